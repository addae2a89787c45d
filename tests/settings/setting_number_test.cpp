#include "settings/setting_number.h"

#include <gtest/gtest.h>

namespace ringwell {
namespace {

TEST(ParseSettingDword, ReadsPlainNegatedAndSignedNumbers) {
    const struct {
        const char* text;
        std::uint32_t number;
    } cases[] = {
        {"12", 12},
        {"0", 0},
        {"4294967295", 0xFFFFFFFFU},
        {"!0", 1},
        {"!7", 0},
        {"x", 0},
        {"", 0},
        {"12x", 0},
        // The documented "decide automatically" value of tri-state switches.
        {"-1", 0xFFFFFFFFU},
        {"-2", 0xFFFFFFFEU},
        {"-2147483648", 0x80000000U},
        {"-2147483649", 0},
        {"-", 0},
        {"--1", 0},
        {"!-1", 0},
        {"!", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseSettingDword(c.text), c.number) << '"' << c.text << '"';
}

TEST(BuildValue, EveryBuildTextCountsAlike) {
    EXPECT_EQ(GetPrivateBuildValue("1103v"), GetPrivateBuildValue("0"));
    EXPECT_EQ(GetShortBuildValue("1103v"), 0U);
}

}  // namespace
}  // namespace ringwell
