#include "core/text/guid.h"

#include <gtest/gtest.h>

#include "core/text/vs_string.h"

namespace ringwell {
namespace {

const Guid kSample =
    Guid::FromFields(0x6870DA88, 0x619D, 0x44C3, {0xA9, 0x87, 0xF8, 0xA6, 0x98, 0x0C, 0x7E, 0xD8});

TEST(Guid, TextFormRoundTrips) {
    EXPECT_EQ(kSample.bytes[0], 0x88);  // the first field is stored least significant byte first
    EXPECT_EQ(kSample.bytes[4], 0x9D);
    EXPECT_EQ(kSample.bytes[8], 0xA9);
    const std::string text = GuidToString(kSample);
    EXPECT_EQ(text, "{6870DA88-619D-44C3-A987-F8A6980C7ED8}");
    EXPECT_EQ(ParseGuid(text), kSample);
    EXPECT_EQ(ParseGuid("{6870da88-619d-44c3-a987-f8a6980c7ed8}"), kSample);
    EXPECT_EQ(CVsString(kSample), text);
    EXPECT_EQ(CVsString().AssignGuid(kSample), text);
}

TEST(Guid, ParsingStopsAtTheFirstFault) {
    EXPECT_TRUE(ParseGuid("{6870DA88-619D-44C3-A987-F8A6980C7ED8").IsNull());   // 37 characters
    EXPECT_TRUE(ParseGuid("6870DA88-619D-44C3-A987-F8A6980C7ED8}}").IsNull());  // no brace
    // A missing dash after the second field keeps the two fields read before it.
    const Guid partial = ParseGuid("{6870DA88-619Dx44C3-A987-F8A6980C7ED8}");
    EXPECT_EQ(partial.Data1(), 0x6870DA88U);
    EXPECT_EQ(partial.Data2(), 0x619D);
    EXPECT_EQ(partial.Data3(), 0);
    // A bad digit in the last group keeps the bytes before it.
    const Guid cut = ParseGuid("{6870DA88-619D-44C3-A987-F8A6G80C7ED8}");
    EXPECT_EQ(cut.bytes[11], 0xA6);
    EXPECT_EQ(cut.bytes[12], 0);
}

TEST(Guid, MatchesItsTextInEitherCase) {
    EXPECT_TRUE(GuidMatchesString(kSample, "{6870DA88-619D-44c3-A987-F8A6980C7ED8}"));
    EXPECT_TRUE(GuidMatchesString(kSample, "6870da88619d44c3a987f8a6980c7ed8"));
    EXPECT_FALSE(GuidMatchesString(kSample, "{6870DA88-619D-44c3-A987-F8A6980C7ED9}"));
    EXPECT_FALSE(GuidMatchesString(kSample, "{6870DA88-619D-44c3-A987-F8A6980C7E}"));  // too few pairs
    EXPECT_FALSE(GuidMatchesString(kSample, "{6870DA88 619D-44c3-A987-F8A6980C7ED8}"));
    EXPECT_FALSE(GuidMatchesString(kSample, ""));
    EXPECT_FALSE(
        GuidMatchesString(kSample, "{6870DA88-619D-44c3-A987-F8A6980C7ED800}"));  // a seventeenth byte
    EXPECT_FALSE(GuidMatchesString(kSample, "{6870DA88-619D-44c3-A987-F8A6980C7ED80}"));  // a half byte left
    EXPECT_FALSE(GuidMatchesString(kSample, "{}"));
}

}  // namespace
}  // namespace ringwell
