#include "core/text/text_utilities.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "core/text/string_record.h"

namespace ringwell {
namespace {

TEST(TextUtilities, HexTextFillsBytesLeastSignificantFirst) {
    std::uint8_t one = 0xEE;
    EXPECT_TRUE(VsHexToBytes("1a", &one));
    EXPECT_EQ(one, 0x1A);
    std::uint8_t two[2] = {0xEE, 0xEE};
    EXPECT_TRUE(VsHexToBytes("abc", std::span<std::uint8_t>(two)));
    EXPECT_EQ(two[0], 0xBC);
    EXPECT_EQ(two[1], 0x0A);
    std::uint16_t number = 0;
    EXPECT_TRUE(VsHexToBytes("12345", &number));  // only the first four digits count
    EXPECT_EQ(number, 0x1234);
    std::uint32_t wide = 0;
    EXPECT_TRUE(VsHexToBytes(u"DEADbeef", &wide));
    EXPECT_EQ(wide, 0xDEADBEEFU);
    one = 0xEE;
    EXPECT_FALSE(VsHexToBytes("1g", &one));
    EXPECT_EQ(one, 0);
    EXPECT_TRUE(VsHexToBytes("1g", static_cast<std::uint8_t*>(nullptr)));
}

class TableModule : public IVsTextSource {
  public:
    std::optional<CVsString> LoadResourceText(std::uint32_t id) const override {
        if (id == 1) return CVsString("from the module");
        if (id == 2) return CVsString();  // an empty text falls back to the table
        return std::nullopt;
    }
    std::span<const VsMessageText> GetTextTable() const override { return table_; }

  private:
    static constexpr VsMessageText table_[] = {
        {2, "from the table"}, {3, "three"}, {3, "second three"}, {0, {}}, {4, "after the end"}};
};

TEST(TextUtilities, TextsByIdComeFromTheModuleThenItsTable) {
    const TableModule module;
    bool found = false;
    EXPECT_EQ(VsLoadResourceString(&module, 1, &found), "from the module");
    EXPECT_TRUE(found);
    EXPECT_EQ(VsLoadResourceString(&module, 2, &found), "from the table");
    EXPECT_TRUE(found);
    EXPECT_EQ(VsLoadResourceString(&module, 3, &found), "three");
    EXPECT_EQ(VsLoadResourceString(&module, 9, &found), "");
    EXPECT_FALSE(found);
    EXPECT_EQ(VsLoadResourceString(&module, 4, &found), "") << "a text behind the ending pair";
    EXPECT_EQ(VsLoadResourceString(nullptr, 1, &found), "");
    EXPECT_FALSE(found);
}

TEST(TextUtilities, SystemErrorTextsAndUnknownCodes) {
    EXPECT_EQ(VsGetSystemErrorText(ENOENT), "No such file or directory");
    EXPECT_TRUE(VsGetSystemErrorText(999999).IsEmpty());
}

// A stream over memory that hands out at most `chunk` bytes a call, to show that short reads are
// continued and that data ending early is an error.
class MemoryStream {
  public:
    bool Read(std::span<std::byte> buffer, std::size_t& done) {
        done = std::min({buffer.size(), chunk, data.size() - position});
        std::memcpy(buffer.data(), data.data() + position, done);
        position += done;
        return true;
    }
    bool Write(std::span<const std::byte> bytes, std::size_t& done) {
        done = std::min(bytes.size(), chunk);
        data.insert(data.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(done));
        return true;
    }
    std::vector<std::byte> data;
    std::size_t position = 0;
    std::size_t chunk = 3;
};

TEST(StringRecord, RoundTripsThroughShortReadsAndWrites) {
    MemoryStream stream;
    EXPECT_TRUE(VsWriteString(stream, ""));
    EXPECT_TRUE(VsWriteString(stream, "M\xC3\xBCller"));
    ASSERT_EQ(stream.data.size(), 4U + 4U + 7U);
    EXPECT_EQ(stream.data[4], std::byte{7});  // length, least significant byte first

    CVsString text("old");
    EXPECT_TRUE(VsReadString(stream, text));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_TRUE(VsReadString(stream, text));
    EXPECT_EQ(text, "M\xC3\xBCller");
    EXPECT_FALSE(VsReadString(stream, text));  // nothing left
}

TEST(StringRecord, RefusesTruncatedAndOversizedRecords) {
    MemoryStream cut;
    ASSERT_TRUE(VsWriteString(cut, "hello"));
    cut.data.pop_back();
    CVsString text("old");
    EXPECT_FALSE(VsReadString(cut, text));
    EXPECT_TRUE(text.IsEmpty());

    MemoryStream huge;
    huge.data = {std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}, std::byte{'x'}};
    EXPECT_FALSE(VsReadString(huge, text));

    MemoryStream headerOnly;
    headerOnly.data = {std::byte{1}, std::byte{0}};
    EXPECT_FALSE(VsReadString(headerOnly, text));

    MemoryStream embedded;
    embedded.data = {std::byte{3},   std::byte{0}, std::byte{0},  std::byte{0},
                     std::byte{'a'}, std::byte{0}, std::byte{'b'}};
    EXPECT_TRUE(VsReadString(embedded, text));
    EXPECT_EQ(text, "a");  // the text ends at its first zero byte
}

}  // namespace
}  // namespace ringwell
