#include "core/containers/string_hash.h"

#include <gtest/gtest.h>

namespace ringwell {
namespace {

// Expected values worked out by hand from the definition, independently of the code.
TEST(StringHash, MatchesTheDefinedValues) {
    struct Case {
        const char* text;
        std::uint32_t exact, noCase;
    };
    const Case cases[] = {
        {"", 0, 0},
        {"a", 0xE40DB1E0, 0xEFE981C0},
        {"Via", 0x1B1FE2E3, 0x19379A63},
        {"VIA", 0x19379A63, 0x19379A63},
        {"M\xC3\xBCller", 0x1E080692, 0x60E096D2},  // bytes above 0x7F count as negative
        {"settings:PushToTalk", 0x7F60197D, 0xD9AB815D},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HashString(c.text), c.exact) << c.text;
        EXPECT_EQ(HashStringNoCase(c.text), c.noCase) << c.text;
    }
}

}  // namespace
}  // namespace ringwell
