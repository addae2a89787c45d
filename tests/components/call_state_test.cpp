// The shared range tests over call states, and the conversions of stored codes.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "components/call_state.h"
#include "components/firewall_type.h"

namespace ringwell {
namespace {

struct RangeCase {
    std::string name;
    std::function<bool(CallState)> test;
    std::set<std::int32_t> codes;  // the codes for which it holds
};

TEST(CallStateTest, EachRangeTestHoldsForExactlyItsCodes) {
    const RangeCase cases[] = {
        {"IsLineIdle", IsLineIdle, {0, 1, 2}},
        {"IsLineStateIn3To4", IsLineStateIn3To4, {3, 4}},
        {"IsLineState5", IsLineState5, {5}},
        {"IsLineState3Or6", IsLineState3Or6, {3, 6}},
        {"IsLineStateIn8To13Or15", IsLineStateIn8To13Or15, {8, 9, 10, 11, 12, 13, 15}},
        {"IsLineState8Or9", IsLineState8Or9, {8, 9}},
        {"IsLineState9", IsLineState9, {9}},
        {"IsLineState14", IsLineState14, {14}},
        {"IsLineStateIn15To18", IsLineStateIn15To18, {15, 16, 17, 18}},
        {"IsLineState16", IsLineState16, {16}},
        {"IsLineStateInRange", IsLineStateInRange, {4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}},
        {"IsLineStateIn19To24", IsLineStateIn19To24, {19, 20, 21, 22, 23, 24}},
        {"IsLineState20", IsLineState20, {20}},
        {"IsLineState21", IsLineState21, {21}},
    };
    for (const RangeCase& c : cases) {
        // Codes outside 0 to 24 are also tried as they might arrive in a stored value: no test holds.
        for (std::int32_t code = -1; code <= 25; ++code) {
            const bool expected = c.codes.contains(code);
            EXPECT_EQ(c.test(static_cast<CallState>(code)), expected) << c.name << " for code " << code;
        }
    }
}

TEST(CallStateTest, StoredCodesConvertOnlyWithinTheirRange) {
    EXPECT_EQ(CallStateFromCode(16), CallState::Connected);
    EXPECT_EQ(CallStateFromCode(24), CallState::Ended);
    EXPECT_FALSE(CallStateFromCode(-1));
    EXPECT_FALSE(CallStateFromCode(25));
    EXPECT_EQ(CallStateName(CallState::PlacingOnHold), "PlacingOnHold");
    EXPECT_EQ(CallStateName(static_cast<CallState>(25)), "?");

    EXPECT_EQ(FirewallTypeFromCode(9), FirewallType::BurrowWithRtp);
    EXPECT_FALSE(FirewallTypeFromCode(15));
    EXPECT_EQ(FirewallTypeName(FirewallType::NotDiscovered), "NotDiscovered");
}

TEST(FirewallTypeTest, TunnelledAndSingleMappedPortTypes) {
    for (std::uint32_t code = 0; code < kFirewallTypeCount; ++code) {
        const FirewallType type = *FirewallTypeFromCode(code);
        EXPECT_EQ(IsTunnelledFirewallType(type), code == 8 || code == 9) << code;
        EXPECT_EQ(IsSingleMappedPortType(type), code >= 10 && code <= 13) << code;
    }
}

}  // namespace
}  // namespace ringwell
