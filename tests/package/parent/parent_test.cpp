// The parent project's own test program, built with its own GoogleTest.
#include <gtest/gtest.h>

TEST(ParentProject, RunsItsOwnGoogleTest) { EXPECT_EQ(::testing::UnitTest::GetInstance()->total_test_count(), 1); }
