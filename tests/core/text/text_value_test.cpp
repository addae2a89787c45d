#include "core/text/text_value.h"

#include <gtest/gtest.h>

#include <limits>

namespace ringwell {
namespace {

TEST(TextValue, SignedNumbersFollowTheStrictRules) {
    struct Case {
        const char* text;
        bool ok;
        std::int32_t value;
    };
    const Case cases[] = {
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},
        {"0x7fffffff", true, INT32_MAX},
        {"0X10", true, 16},
        {" 5", false, 0},
        {"5 ", true, 5},
        {"12345678901", false, 0},
        {"00000000012", true, 12},
        {"-0x10", false, 0},
        {"", false, 0},
        {"+", false, 0},
        {"+7", true, 7},
        {"-", false, 0},
        {"1a", false, 0},
        {"0x123456789", false, 0},
    };
    for (const auto& c : cases) {
        std::int32_t out = -99;
        EXPECT_EQ(CVsTextValue(c.text).ToInt(out), c.ok) << c.text;
        EXPECT_EQ(out, c.ok ? c.value : -99) << c.text;  // untouched on failure
    }
    CVsTextValue strict("5 ");
    strict.strict = true;
    std::int32_t out = 0;
    EXPECT_FALSE(strict.ToInt(out));
    std::int16_t small = 0;
    EXPECT_FALSE(CVsTextValue("32768").ToShort(small));
    EXPECT_TRUE(CVsTextValue("-32768").ToShort(small));
    EXPECT_EQ(small, -32768);
    std::int8_t tiny = 0;
    EXPECT_FALSE(CVsTextValue("-129").ToChar(tiny));
    CVsTextValue hex("ff");
    hex.radix = 16;
    EXPECT_TRUE(hex.ToInt(out));
    EXPECT_EQ(out, 255);
}

TEST(TextValue, UnsignedNumbersSkipLeadingBlanksAndRefuseSigns) {
    struct Case {
        const char* text;
        bool ok;
        std::uint32_t value;
    };
    const Case cases[] = {
        {"4294967295", true, UINT32_MAX},
        {"4294967296", false, 0},
        {" 5", true, 5},
        {"5 ", true, 5},
        {"0x", false, 0},
        {"0x1F", true, 31},
        {"", true, 0},
        {"+1", false, 0},
        {"-1", false, 0},
        {" 0x1F", false, 0},
    };
    for (const auto& c : cases) {
        std::uint32_t out = 99;
        EXPECT_EQ(CVsTextValue(c.text).ToUInt(out), c.ok) << c.text;
        EXPECT_EQ(out, c.ok ? c.value : 99U) << c.text;
    }
    std::uint16_t port = 7;
    EXPECT_FALSE(CVsTextValue("65536").ToUShort(port));
    EXPECT_EQ(port, 7);
    EXPECT_TRUE(CVsTextValue("65535").ToUShort(port));
    EXPECT_EQ(port, 65535);
    std::uint8_t byte = 0;
    EXPECT_FALSE(CVsTextValue("+1").ToUChar(byte));
    CVsTextValue blanks("   ");
    std::uint32_t out = 1;
    EXPECT_TRUE(blanks.ToUInt(out));
    blanks.strict = true;
    EXPECT_FALSE(blanks.ToUInt(out));
}

TEST(TextValue, Unsigned64ReadsDigitsUpToWhiteSpace) {
    std::uint64_t out = 5;
    EXPECT_TRUE(CVsTextValue("18446744073709551615").ToUInt64(out));
    EXPECT_EQ(out, std::numeric_limits<std::uint64_t>::max());
    EXPECT_FALSE(CVsTextValue("18446744073709551616").ToUInt64(out));  // does not wrap
    EXPECT_EQ(out, 0U);
    out = 5;
    EXPECT_FALSE(CVsTextValue("12a").ToUInt64(out));
    EXPECT_EQ(out, 0U);
    EXPECT_TRUE(CVsTextValue("12 a").ToUInt64(out));
    EXPECT_EQ(out, 12U);
    CVsTextValue strict("12 a");
    strict.strict = true;
    EXPECT_FALSE(strict.ToUInt64(out));
    EXPECT_EQ(out, 0U);
}

TEST(TextValue, FloatsReadLikeAtofInTheCLocale) {
    double d = 1;
    EXPECT_TRUE(CVsTextValue("abc").ToDouble(d));
    EXPECT_EQ(d, 0.0);
    EXPECT_TRUE(CVsTextValue(" 2.5xyz").ToDouble(d));
    EXPECT_EQ(d, 2.5);
    float f = 0;
    EXPECT_TRUE(CVsTextValue("1e300").ToFloat(f));
    EXPECT_EQ(f, std::numeric_limits<float>::infinity());
    EXPECT_TRUE(CVsTextValue("-0.75").ToFloat(f));
    EXPECT_EQ(f, -0.75F);
}

TEST(TextValue, BooleansFromWordsOrNumbers) {
    struct Case {
        const char* text;
        bool ok;
        bool value;
    };
    const Case cases[] = {
        {" Yes ", true, true},   {"NON", true, false}, {"2", true, true},   {"0", true, false},
        {"maybe", false, false}, {" 1", false, false}, {"oui", true, true}, {"f", true, false},
    };
    for (const auto& c : cases) {
        bool out = !c.value;
        EXPECT_EQ(CVsTextValue(c.text).ToBool(out), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(out, c.value) << c.text;
        }
    }
}

TEST(TextValue, GuidsWithOrWithoutBracesAndDashes) {
    const Guid expected =
        Guid::FromFields(0x6870DA88, 0x619D, 0x44C3, {0xA9, 0x87, 0xF8, 0xA6, 0x98, 0x0C, 0x7E, 0xD8});
    for (const char* text : {"{6870DA88-619D-44c3-A987-F8A6980C7ED8}", "6870DA88619D44c3A987F8A6980C7ED8"}) {
        Guid out;
        EXPECT_TRUE(CVsTextValue(text).ToGuid(out)) << text;
        EXPECT_EQ(out, expected) << text;
    }
    Guid out = expected;
    EXPECT_FALSE(CVsTextValue("6870DA88619D44c3A987F8A6980C7ED").ToGuid(out));  // 31 digits
    EXPECT_TRUE(out.IsNull());
}

}  // namespace
}  // namespace ringwell
