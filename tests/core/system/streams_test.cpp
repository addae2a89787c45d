#include <gtest/gtest.h>

#include <fstream>

#include "core/system/vs_file.h"
#include "core/system/vs_memory_buffer.h"
#include "core/text/vs_string.h"
#include "temp_folder.h"

namespace ringwell {
namespace {

std::span<const std::byte> Bytes(std::string_view text) { return std::as_bytes(std::span(text)); }

std::string Contents(const std::string& path) { return testing::FileText(path); }

TEST(File, OpenModesCreateEmptyAndKeep) {
    testing::TempFolder folder;
    const std::string path = folder / "f.bin";
    CVsFile file;
    EXPECT_FALSE(file.Open(path, VsFileMode::Read));
    EXPECT_FALSE(file.IsOpen());
    ASSERT_TRUE(file.Open(path, VsFileMode::ReadWrite));  // created
    EXPECT_TRUE(file.WriteText("abc"));
    EXPECT_TRUE(file.WriteText(""));
    file.Close();
    EXPECT_EQ(Contents(path), "abc") << "no terminator";
    ASSERT_TRUE(file.Open(path, VsFileMode::ReadWrite));
    file.Close();
    EXPECT_EQ(Contents(path), "abc") << "kept";

    ASSERT_TRUE(file.Open(path, VsFileMode::Read));
    std::byte buffer[8];
    std::size_t done = 99;
    EXPECT_TRUE(file.Read(std::span(buffer, 0), done));
    EXPECT_EQ(done, 0U);
    EXPECT_TRUE(file.Read(buffer, done));
    EXPECT_EQ(done, 3U);
    EXPECT_TRUE(file.Read(buffer, done));
    EXPECT_EQ(done, 0U) << "the end of the file";
    EXPECT_FALSE(file.Write(Bytes("x"), done)) << "opened for reading";

    // Opening another file on the same object closes the first.
    ASSERT_TRUE(file.Open(path, VsFileMode::Write));
    file.Close();
    EXPECT_EQ(Contents(path), "") << "emptied";
    EXPECT_FALSE(file.Read(buffer, done));
}

TEST(MemoryBuffer, GrowsInStepsAndReadsFromAPosition) {
    CVsMemoryBuffer buffer(1024);
    EXPECT_NE(buffer.GetData(), nullptr);
    EXPECT_EQ(buffer.GetSize(), 0U);
    std::size_t done = 0;
    ASSERT_TRUE(buffer.Write(Bytes(std::string(10, 'a')), done));
    EXPECT_EQ(buffer.GetCapacity(), 1024U);
    ASSERT_TRUE(buffer.Write(Bytes(std::string(1020, 'b')), done));
    EXPECT_EQ(buffer.GetCapacity(), 2048U);
    EXPECT_TRUE(buffer.Write({}, done));
    EXPECT_EQ(done, 0U);

    CVsMemoryBuffer exact(0);
    ASSERT_TRUE(exact.Write(Bytes("abc"), done));
    EXPECT_EQ(exact.GetCapacity(), 3U) << "a step of 0 is a step of 1";

    CVsMemoryBuffer small;
    std::string thirty;
    for (char c = 'A'; thirty.size() < 30; ++c) thirty += c;
    ASSERT_TRUE(small.Write(Bytes(thirty), done));
    std::byte out[100];
    ASSERT_TRUE(small.Read(std::span(out, 10), done));
    EXPECT_EQ(done, 10U);
    EXPECT_EQ(small.Compact(), 10U);
    EXPECT_EQ(small.GetSize(), 20U);
    EXPECT_EQ(small.GetPosition(), 0U);
    ASSERT_TRUE(small.Read(out, done));
    EXPECT_EQ(done, 20U);
    EXPECT_EQ(static_cast<char>(out[0]), 'K') << "the eleventh byte comes first";
    EXPECT_TRUE(small.Read(out, done));
    EXPECT_EQ(done, 0U);
    EXPECT_EQ(small.Rewind(5), 15U);
    EXPECT_EQ(small.Rewind(100), 0U);
    EXPECT_EQ(small.Rewind(0), 0U);

    const std::size_t capacity = small.GetCapacity();
    small.Reset();
    ASSERT_TRUE(small.Write(Bytes(std::string(capacity, 'z')), done));
    EXPECT_EQ(small.GetCapacity(), capacity) << "refilling up to the capacity allocates nothing";
    small.FreeStorage();
    EXPECT_EQ(small.GetCapacity(), 0U);
    EXPECT_NE(small.GetData(), nullptr);
}

TEST(MemoryBuffer, SizesThatWouldWrapAreRefused) {
    CVsMemoryBuffer buffer(1024);
    std::size_t done = 0;
    ASSERT_TRUE(buffer.Write(Bytes("held"), done));
    // A span this long is never dereferenced: the size check refuses it first.
    const std::span<const std::byte> huge(buffer.GetData(), SIZE_MAX - 2);
    EXPECT_FALSE(buffer.Write(huge, done));
    EXPECT_EQ(done, 0U);
    EXPECT_FALSE(buffer.Reserve(SIZE_MAX));
    EXPECT_EQ(buffer.GetSize(), 4U);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.GetData()), 4), "held");
}

TEST(Stream, StringRecordsRoundTripAndRefuseDamage) {
    CVsMemoryBuffer buffer;
    ASSERT_TRUE(buffer.WriteString("Müller £ 😀"));
    ASSERT_TRUE(buffer.WriteString(""));
    CVsString text("old");
    ASSERT_TRUE(buffer.ReadString(text));
    EXPECT_EQ(text, "Müller £ 😀");
    ASSERT_TRUE(buffer.ReadString(text));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(buffer.ReadString(text)) << "no record left";

    struct Case {
        std::string bytes;
        const char* why;
    };
    for (const auto& c : {Case{std::string("\x05\x00\x00\x00"
                                           "abc",
                                           7),
                               "shorter than its length"},
                          Case{std::string("\xFF\xFF\xFF\xFF"
                                           "abc",
                                           7),
                               "a length no text has"},
                          Case{std::string("\x02\x00", 2), "a cut length"}}) {
        CVsMemoryBuffer damaged;
        ASSERT_TRUE(damaged.Append(Bytes(c.bytes)));
        text = "old";
        EXPECT_FALSE(damaged.ReadString(text)) << c.why;
        EXPECT_EQ(text, "") << c.why;
    }
    CVsMemoryBuffer withZero;
    ASSERT_TRUE(
        withZero.Append(Bytes(std::string("\x03\x00\x00\x00"
                                          "a\0b",
                                          7))));
    ASSERT_TRUE(withZero.ReadString(text));
    EXPECT_EQ(text, "a") << "a record is text: it ends at a zero byte";
}

}  // namespace
}  // namespace ringwell
