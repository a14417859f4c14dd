// The exports' envelope and the thread's cancellation: after a call, and
// after an exception that leaves one, the thread may be cancelled as before.
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <stdexcept>

#include "setup/export_call.h"

namespace {

// The calling thread's cancellation state and type, left as they were.
void CurrentCancellation(int& state, int& type) {
    pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, &state);
    pthread_setcancelstate(state, nullptr);
    pthread_setcanceltype(PTHREAD_CANCEL_DEFERRED, &type);
    pthread_setcanceltype(type, nullptr);
}

void Inside(int& state, int& type) { CurrentCancellation(state, type); }
int Throwing() { throw std::runtime_error("memory ran out"); }

TEST(ExportCallLinux, HoldsCancellationOffAndDeferredDuringTheWorkAndGivesTheThreadsOwnBack) {
    ASSERT_EQ(pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, nullptr), 0);
    int state = -1, type = -1;
    RunExport(Inside, std::ref(state), std::ref(type));
    int after = -1, typeAfter = -1;
    CurrentCancellation(after, typeAfter);
    pthread_setcanceltype(PTHREAD_CANCEL_DEFERRED, nullptr);
    EXPECT_EQ(state, PTHREAD_CANCEL_DISABLE);
    EXPECT_EQ(type, PTHREAD_CANCEL_DEFERRED);
    EXPECT_EQ(after, PTHREAD_CANCEL_ENABLE);
    EXPECT_EQ(typeAfter, PTHREAD_CANCEL_ASYNCHRONOUS);
}

TEST(ExportCallLinux, AnExceptionThatLeavesTheWorkLeavesCancellationAllowedAgain) {
    EXPECT_THROW(RunExportOr(0, Throwing), std::runtime_error);
    int state = -1, type = -1;
    CurrentCancellation(state, type);
    EXPECT_EQ(state, PTHREAD_CANCEL_ENABLE);
    EXPECT_EQ(type, PTHREAD_CANCEL_DEFERRED);
}

}  // namespace
