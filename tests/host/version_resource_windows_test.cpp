// The DLL's version resource, as an installer or Explorer reads it.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

class VersionResource : public ::testing::Test {
protected:
    // A failed assertion here is fatal, so the test body does not run on an empty or unfilled
    // block.
    void SetUp() override {
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeA(DVLOGGER_LIBRARY, &ignored);
        ASSERT_NE(size, 0u) << "no version resource in " << DVLOGGER_LIBRARY << ", error " << GetLastError();
        m_block.resize(size);
        ASSERT_TRUE(GetFileVersionInfoA(DVLOGGER_LIBRARY, 0, size, m_block.data()));
    }

    // A name absent under this one language and code page key gives "(missing)", so a comparison
    // fails with a readable value instead of reading through null.
    std::string Text(const char* name) {
        const std::string path = std::string("\\StringFileInfo\\040904B0\\") + name;
        char* value = nullptr;
        UINT length = 0;
        // The zero check also keeps length - 1 from wrapping round; "1.2.3" comes with length 6
        // and gives five characters.
        if (!VerQueryValueA(m_block.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) || length == 0)
            return "(missing)";
        return std::string(value, length - 1);  // the length counts the terminator
    }

    // Queries return pointers into this block, so it must stay unchanged while they are in use.
    std::vector<char> m_block;
};

TEST_F(VersionResource, NumbersAreTheProjectVersionOfADll) {
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(m_block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // MAKELONG takes the low word first: version 1.2.3 gives 0x00010002 here and 0x00030000 in the
    // next check.
    EXPECT_EQ(fixed->dwFileVersionMS, static_cast<DWORD>(MAKELONG(DVLOGGER_VERSION_MINOR, DVLOGGER_VERSION_MAJOR)));
    EXPECT_EQ(fixed->dwFileVersionLS, static_cast<DWORD>(MAKELONG(0, DVLOGGER_VERSION_PATCH)));
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
}

TEST_F(VersionResource, TextsNameTheFileAndItsVersion) {
    EXPECT_EQ(Text("FileVersion"), DVLOGGER_VERSION);
    EXPECT_EQ(Text("ProductVersion"), DVLOGGER_VERSION);
    EXPECT_EQ(Text("OriginalFilename"), "dvlogger.dll");
    EXPECT_EQ(Text("ProductName"), "dvlogger");
}

}  // namespace
