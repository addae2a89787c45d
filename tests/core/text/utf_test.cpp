#include "core/text/utf.h"

#include <gtest/gtest.h>

#include "core/text/vs_string.h"

namespace ringwell {
namespace {

TEST(Utf, TextSurvivesTheWideFormAndBack) {
    // Two-byte, three-byte and four-byte characters, the last one a surrogate pair in UTF-16.
    const std::string text = "M\xC3\xBCller \xC2\xA3 \xE2\x82\xAC \xF0\x9F\x98\x80";
    const std::u16string wide = VsUtf8ToWide(text);
    EXPECT_EQ(wide, u"Müller £ € 😀");
    EXPECT_EQ(VsWideToUtf8(wide), text);
    EXPECT_EQ(Utf16Length(text), wide.size());

    const CVsString string(text);
    EXPECT_EQ(string.ToWide(), wide);
    EXPECT_EQ(CVsString(wide), text);
    EXPECT_EQ(string.GetCharCount(), 13);
    EXPECT_EQ(string.GetLength(), 19);
}

TEST(Utf, MalformedInputBecomesReplacementCharacters) {
    struct Case {
        std::string bytes;
        std::u16string wide;
    };
    const Case cases[] = {
        {"a\x80z", u"a\uFFFDz"},                            // stray continuation byte
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong '/'
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
        {"ab\xE2\x82", u"ab\uFFFD\uFFFD"},                  // cut short at the end
    };
    for (const auto& c : cases) EXPECT_EQ(VsUtf8ToWide(c.bytes), c.wide) << c.bytes;
    // Unpaired surrogates in wide text are replaced too, never written as broken UTF-8.
    EXPECT_EQ(VsWideToUtf8(u"x\xD83Dy"), "x\xEF\xBF\xBDy");
    EXPECT_EQ(VsWideToUtf8(std::u16string(1, u'\xDE00')), "\xEF\xBF\xBD");
}

TEST(Utf, UnitOffsetsNeverSplitACharacter) {
    const std::string text =
        "a\xF0\x9F\x98\x80"
        "b";  // a, one pair, b
    EXPECT_EQ(Utf8OffsetOfUnits(text, 0), 0U);
    EXPECT_EQ(Utf8OffsetOfUnits(text, 1), 1U);
    EXPECT_EQ(Utf8OffsetOfUnits(text, 2), 1U);  // inside the pair: stops before it
    EXPECT_EQ(Utf8OffsetOfUnits(text, 3), 5U);
    EXPECT_EQ(Utf8OffsetOfUnits(text, 99), 6U);
}

}  // namespace
}  // namespace ringwell
