// The runtime log's opening: a file it makes takes its writes where the
// stream stands, after the seek to the end that comes before each; a file
// that was there already keeps every byte and is appended to as before.
// Checked on the bytes of the file.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/log_stream.h"
#include "test_support.h"

namespace {

using dvplatform::LogStream;

void AppendElsewhere(const std::string& path, const std::string& bytes) {
    std::ofstream other(path, std::ios_base::binary | std::ios_base::app);
    other << bytes;
}

struct OpenCase {
    const char* name;
    bool exists;          // the file is there before the opening
    std::string earlier;  // its bytes then
};

void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class SeekingLogStream : public ::testing::TestWithParam<OpenCase> {
protected:
    void SetUp() override {
        path = dir.join("runtime.log");
        if (GetParam().exists) {
            ASSERT_TRUE(dvtest::WriteFileBytes(path, GetParam().earlier));
        }
        dvplatform::PrepareLogStream(stream);
        dvplatform::OpenSeekingLogStream(stream, path.c_str());
        ASSERT_TRUE(stream.good());
        ASSERT_TRUE(stream.is_open());
    }

    std::streamoff SeekToTheEnd() {
        stream.seekg(0, std::ios_base::end);
        return static_cast<std::streamoff>(stream.tellg());
    }

    dvtest::ScratchDir dir;
    std::string path;
    LogStream stream;
};

}  // namespace

TEST_P(SeekingLogStream, KeepsTheBytesThereAndWritesAfterTheEndEachSeekFinds) {
    const std::string& earlier = GetParam().earlier;
    EXPECT_EQ(dvtest::ReadFileBytes(path), earlier);
    std::string expected = earlier;
    for (const std::string& bytes : {std::string(), std::string("other process\r\n"), std::string(600, 'o')}) {
        AppendElsewhere(path, bytes);
        expected += bytes;
        EXPECT_EQ(SeekToTheEnd(), static_cast<std::streamoff>(expected.size()));
        stream << "line\n";
        stream.flush();
        expected += "line\r\n";
        EXPECT_EQ(dvtest::ReadFileBytes(path), expected) << dvtest::Printable(dvtest::ReadFileBytes(path));
    }
    EXPECT_TRUE(stream.good());
}

// Nothing but the seek before each write puts a made file's writes at its
// end; a file that was there already is still appended to without one.
TEST(SeekingLogStreamOpening, AFileThatWasThereIsAppendedToWithoutASeek) {
    for (const std::string& earlier : {std::string(), std::string("a\r\r\nb\r\r\n"), std::string("a\r\r\n\x1A")}) {
        SCOPED_TRACE(dvtest::Printable(earlier));
        dvtest::ScratchDir dir;
        const std::string path = dir.join("runtime.log");
        ASSERT_TRUE(dvtest::WriteFileBytes(path, earlier));
        LogStream stream;
        dvplatform::PrepareLogStream(stream);
        dvplatform::OpenSeekingLogStream(stream, path.c_str());
        stream.seekg(0, std::ios_base::beg);
        stream << "line\n";
        stream.flush();
        EXPECT_TRUE(stream.good());
        EXPECT_EQ(dvtest::ReadFileBytes(path), earlier + "line\r\n") << dvtest::Printable(dvtest::ReadFileBytes(path));
    }
}

TEST_P(SeekingLogStream, AStreamHoldingAFileAlreadyIsFailedAndKeepsIt) {
    dvplatform::OpenSeekingLogStream(stream, dir.join("other.log").c_str());
    EXPECT_TRUE(stream.fail());
    EXPECT_TRUE(stream.is_open());
    EXPECT_FALSE(dvtest::FileExists(dir.join("other.log")));
    stream.clear();
    stream << "line\n";
    stream.flush();
    EXPECT_EQ(dvtest::ReadFileBytes(path), GetParam().earlier + "line\r\n");
}

INSTANTIATE_TEST_SUITE_P(LogStream, SeekingLogStream,
                         ::testing::Values(OpenCase{"Missing", false, ""}, OpenCase{"Empty", true, ""},
                                           OpenCase{"WithLines", true, "a\r\r\nb\r\r\n"},
                                           // The C runtime drops a text file's final Ctrl+Z when
                                           // it opens one for reading and writing.
                                           OpenCase{"EndingInACtrlZ", true, "a\r\r\n\x1A"}),
                         [](const ::testing::TestParamInfo<OpenCase>& info) { return info.param.name; });
