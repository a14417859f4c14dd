// The log stream's buffer: a position query right after a seek to the end is
// answered from that seek, and everything else reaches the file buffer as
// it would without it. Checked on the bytes of the file.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "platform/log_stream.h"
#include "test_support.h"

namespace {

using dvplatform::LogStream;

const std::string kEarlier = "0123456789";  // what the file holds before the opening

// As another process would: through a handle of its own, straight to the file.
void AppendElsewhere(const std::string& path, const std::string& bytes) {
    std::ofstream other(path, std::ios_base::binary | std::ios_base::app);
    other << bytes;
}

class LogStreamBuffer : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.join("stream.log");
        ASSERT_TRUE(dvtest::WriteFileBytes(path, kEarlier));
        dvplatform::PrepareLogStream(stream);
        dvplatform::OpenLogStream(stream, path.c_str());
        ASSERT_TRUE(stream.good());
    }

    std::streamoff SeekToTheEnd() {
        stream.seekg(0, std::ios_base::end);
        return static_cast<std::streamoff>(stream.tellg());
    }
    std::streamoff Tell() { return static_cast<std::streamoff>(stream.tellg()); }
    // Moves the file buffer itself, under the stream's own buffer: a query
    // that reaches the file buffer then reports this, a remembered one not.
    void MoveTheFileBufferTo(std::streamoff offset) {
        ASSERT_EQ(static_cast<std::streamoff>(stream.rdbuf()->pubseekpos(offset)), offset);
    }

    dvtest::ScratchDir dir;
    std::string path;
    LogStream stream;
};

}  // namespace

TEST_F(LogStreamBuffer, EverySeekToTheEndLearnsTheSizeFromTheFileWithWhatOthersAppended) {
    std::string expected = kEarlier;
    for (const std::string& bytes :
         {std::string(), std::string("other process\r\n"), std::string(5000, 'o'), std::string("x")}) {
        AppendElsewhere(path, bytes);
        expected += bytes;
        EXPECT_EQ(SeekToTheEnd(), static_cast<std::streamoff>(expected.size()));
        EXPECT_EQ(Tell(), static_cast<std::streamoff>(expected.size()));
        stream << "line\n";
        stream.flush();
        expected += "line\r\n";
        EXPECT_EQ(dvtest::ReadFileBytes(path), expected);
    }
    ASSERT_TRUE(stream.good());
}

TEST_F(LogStreamBuffer, QueryRightAfterTheSeekToTheEndIsAnsweredFromThatSeek) {
    ASSERT_EQ(SeekToTheEnd(), 10);
    MoveTheFileBufferTo(3);
    EXPECT_EQ(Tell(), 10);
    EXPECT_EQ(Tell(), 10);
    // The next seek to the end asks the file again.
    AppendElsewhere(path, "abc");
    EXPECT_EQ(SeekToTheEnd(), 13);
    EXPECT_EQ(dvtest::ReadFileBytes(path), kEarlier + "abc");
}

// What comes between the seek to the end and the query decides whether the
// query still has its answer: anything that writes, seeks elsewhere or
// opens another file makes it ask the file buffer; a second seek to the
// end is remembered in its place.
struct BetweenCase {
    const char* name;
    std::function<void(LogStream&, const std::string&)> between;
    std::streamoff answer;  // of the query, the file buffer having been moved to 2
    std::string stored;     // the file's bytes at the end
};

void PrintTo(const BetweenCase& c, std::ostream* os) { *os << c.name; }

class LogStreamBufferBetween : public LogStreamBuffer, public ::testing::WithParamInterface<BetweenCase> {};

TEST_P(LogStreamBufferBetween, ForgetsTheEndOnlyWhenTheStreamMightHaveMoved) {
    const BetweenCase& c = GetParam();
    ASSERT_EQ(SeekToTheEnd(), 10);
    c.between(stream, path);
    ASSERT_TRUE(stream.good());
    MoveTheFileBufferTo(2);  // writes out what is pending first
    EXPECT_EQ(Tell(), c.answer);
    stream.flush();
    EXPECT_EQ(dvtest::ReadFileBytes(path), c.stored) << dvtest::Printable(dvtest::ReadFileBytes(path));
}

INSTANTIATE_TEST_SUITE_P(
    LogStreamBuffer, LogStreamBufferBetween,
    ::testing::Values(
        BetweenCase{"Nothing", [](LogStream&, const std::string&) {}, 10, kEarlier},
        BetweenCase{"AFlushOfNothing", [](LogStream& s, const std::string&) { s.flush(); }, 10, kEarlier},
        BetweenCase{"AnotherSeekToTheEnd",
                    [](LogStream& s, const std::string& path) {
                        AppendElsewhere(path, "ab");
                        s.seekg(0, std::ios_base::end);
                    },
                    12, kEarlier + "ab"},
        BetweenCase{"AWrite", [](LogStream& s, const std::string&) { s.write("ab\n", 3); }, 2, kEarlier + "ab\r\n"},
        BetweenCase{"AWriteFlushed", [](LogStream& s, const std::string&) { s.write("ab\n", 3).flush(); }, 2,
                    kEarlier + "ab\r\n"},
        BetweenCase{"ACharacter", [](LogStream& s, const std::string&) { s.put('\n'); }, 2, kEarlier + "\r\n"},
        BetweenCase{"ASeekToTheStart", [](LogStream& s, const std::string&) { s.seekg(0, std::ios_base::beg); }, 2,
                    kEarlier},
        BetweenCase{"ASeekToAPosition", [](LogStream& s, const std::string&) { s.seekg(std::streampos(4)); }, 2,
                    kEarlier},
        BetweenCase{"AnotherFileOpened",
                    [](LogStream& s, const std::string& path) {
                        s.close();
                        dvplatform::OpenLogStream(s, path.c_str());
                    },
                    2, kEarlier}),
    [](const ::testing::TestParamInfo<BetweenCase>& info) { return info.param.name; });

TEST_F(LogStreamBuffer, OpeningsAndClosingsAreTheFileStreamsOwn) {
    std::fstream& file = stream;
    EXPECT_TRUE(file.is_open());
    stream.close();
    EXPECT_FALSE(file.is_open());
    EXPECT_TRUE(stream.good());
    // Not open: no position to remember.
    stream.seekg(0, std::ios_base::end);
    EXPECT_TRUE(stream.fail());
    stream.clear();
    EXPECT_EQ(Tell(), -1);

    dvplatform::OpenLogStream(stream, path.c_str());
    ASSERT_TRUE(file.is_open());
    dvplatform::OpenLogStream(stream, path.c_str());  // already holding a file
    EXPECT_TRUE(stream.fail());
    EXPECT_TRUE(file.is_open());
    stream.clear();
    EXPECT_EQ(SeekToTheEnd(), 10);
}
