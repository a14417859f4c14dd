// The base of the code page 932 tests, which only the Windows build has:
// defined in test_support_windows.cpp.
#pragma once

#include <gtest/gtest.h>

namespace dvtest {

// Base of the tests written for the double-byte code page 932 (Shift JIS).
// Under Wine, LC_ALL=ja_JP.SJIS gives it, and the test command runs them so;
// in any other code page they are skipped, but a process that LC_ALL asked
// for Shift JIS and that did not get it fails them.
class Cp932Test : public ::testing::Test {
protected:
    void SetUp() override;
};

}  // namespace dvtest
