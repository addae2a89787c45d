#include "core/text/vs_string.h"

#include <gtest/gtest.h>

namespace ringwell {
namespace {

TEST(VsString, SubstringsNeverFault) {
    const CVsString text("abcdefg");
    EXPECT_EQ(text.Mid(2, 3), "cde");
    EXPECT_EQ(text.Mid(2, -1), "cdefg");
    EXPECT_EQ(text.Mid(7, 1), "");
    EXPECT_EQ(text.Mid(2, -5), "");
    EXPECT_EQ(text.Right(3), "efg");
    EXPECT_EQ(text.Right(10), "abcdefg");
    EXPECT_EQ(text.Left(-1), "");
}

TEST(VsString, FindsForwardAndBackward) {
    const CVsString text("abcabc");
    EXPECT_EQ(text.Find("b", -2, false, false), 4);
    EXPECT_EQ(text.Find("b", -2, false, true), 1);
    EXPECT_EQ(text.Find("bc", 2), 4);
    EXPECT_EQ(text.Find("b", -1), -1);
    EXPECT_EQ(CVsString("xabc").Find("ABC", 0, true), 1);
}

TEST(VsString, ReplacesWithinTheLimit) {
    struct Case {
        const char* text;
        const char* pattern;
        const char* replacement;
        int count;
        const char* expected;
        int replaced;
    };
    const Case cases[] = {
        {"aaaa", "aa", "b", -1, "bb", 2},
        {"aaa", "aa", "b", -1, "ba", 1},
        {"xxx", "x", "yz", 1, "yzxx", 1},
        {"xxx", "x", "yz", 0, "xxx", 0},
        {"abab", "ab", "", -1, "", 2},
    };
    for (const auto& c : cases) {
        CVsString text(c.text);
        EXPECT_EQ(text.Replace(c.pattern, c.replacement, false, c.count), c.replaced) << c.text;
        EXPECT_EQ(text, c.expected) << c.text;
    }
}

TEST(VsString, FormatsWithoutCuttingShort) {
    CVsString text;
    EXPECT_EQ(text.Format("%d", 5), "5");
    text.Format("%f", 1.7976931348623157e308);
    EXPECT_GT(text.GetLength(), 300);
}

}  // namespace
}  // namespace ringwell
