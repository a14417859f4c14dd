// A host that has loaded other libraries until the loader's reserve of
// thread storage for dlopen is used up can still load the library: the
// libraries it brings take nothing from that reserve, and it takes only the
// eight bytes of its export gate, which fit in what larger blocks leave. Built without the
// test support, which would bring the portability library in at start-up.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

TEST(StaticThreadStorage, LibraryLoadsAfterOtherLibrariesUsedUpTheReserve) {
    ASSERT_EQ(dlopen(DVLOGGER_LIBRARY, RTLD_NOW | RTLD_NOLOAD), nullptr) << "run this test in a process of its own";
    char pattern[] = "/tmp/dvlogger-tls-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path dir = pattern;
    // Copies of the filler under new names, loaded until the loader refuses
    // one for want of reserve (a few dozen on glibc).
    std::vector<void*> fillers;
    std::string refusal;
    for (int i = 0; i < 1000 && refusal.empty(); ++i) {
        const std::filesystem::path copy = dir / ("libfiller" + std::to_string(i) + ".so");
        std::filesystem::copy_file(DVLOGGER_TLS_FILLER, copy);
        void* handle = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle != nullptr)
            fillers.push_back(handle);
        else
            refusal = dlerror();
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);  // the loaded copies stay mapped
    ASSERT_FALSE(fillers.empty());
    ASSERT_NE(refusal.find("static TLS"), std::string::npos) << "the reserve was not used up: " << refusal;

    void* library = dlopen(DVLOGGER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    EXPECT_NE(dlsym(library, "InitializeLogger"), nullptr);
}

}  // namespace
