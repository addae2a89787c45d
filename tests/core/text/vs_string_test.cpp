#include "core/text/vs_string.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <limits>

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
        {"aaaa", "aa", "b", -1, "bb", 2}, {"aaa", "aa", "b", -1, "ba", 1}, {"xxx", "x", "yz", 1, "yzxx", 1},
        {"xxx", "x", "yz", 0, "xxx", 0},  {"abab", "ab", "", -1, "", 2},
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

TEST(VsString, BuildsFromValues) {
    EXPECT_EQ(CVsString(-5), "-5");
    EXPECT_EQ(CVsString(4294967295U), "4294967295");
    EXPECT_EQ(CVsString(std::uint64_t{0}), "0");
    EXPECT_EQ(CVsString(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
    EXPECT_EQ(CVsString(1.5), "1.500000");
    EXPECT_EQ(CVsString(true), "true");
    EXPECT_EQ(CVsString('x', 0), "");
    EXPECT_EQ(CVsString('\0', 5), "");
    EXPECT_EQ(CVsString('-', 3), "---");
    EXPECT_EQ(CVsString(u'\u00E9', 2), "\xC3\xA9\xC3\xA9");
    EXPECT_EQ(CVsString("abcdef", 3), "abc");
    EXPECT_EQ(CVsString("abc", -1), "");
    EXPECT_EQ(CVsString(static_cast<const char16_t*>(nullptr)), "");

    CVsString text("kept");
    text.Assign(nullptr);
    EXPECT_EQ(text, "kept");
    text.Assign("");
    EXPECT_TRUE(text.IsEmpty());
    text = 'c';
    EXPECT_EQ(text, "c");
    text = 42;
    EXPECT_EQ(text, "42");
    text = false;
    EXPECT_EQ(text, "false");

    CVsString line("n=");
    line += 7U;
    line += ' ';
    line += 0.25;
    line += u" \u00FC";
    EXPECT_EQ(line, "n=7 0.250000 \xC3\xBC");
    EXPECT_EQ("x" + CVsString("y") + 1 + true, "xy1true");
    EXPECT_EQ('<' + CVsString("a") + '>', "<a>");
}

TEST(VsString, NumbersIgnoreTheUserLocale) {
    // A locale with a decimal comma: the text must not follow it.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        FAIL() << "the de_DE.UTF-8 locale is missing (Debian: locales-all)";
    EXPECT_EQ(CVsString(1.5), "1.500000");
    EXPECT_EQ(CVsString().Format("%.2f", 2.25), "2.25");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(VsString, ComparesAsStrcmpAndWithoutCase) {
    const CVsString abc("abc");
    EXPECT_NE(abc.Compare("ABC"), 0);
    EXPECT_EQ(abc.Compare("ABC", true), 0);
    EXPECT_LT(abc.Compare("abd"), 0);
    EXPECT_GT(abc.Compare("ab"), 0);
    EXPECT_EQ(CVsString().Compare(static_cast<const char*>(nullptr)), 0);
    EXPECT_EQ(CVsString("12").Compare(12), 0);
    EXPECT_EQ(CVsString("true").Compare(true), 0);
    EXPECT_EQ(CVsString("\xC3\xBC").Compare(u"\u00FC"), 0);
    EXPECT_EQ(abc.CompareN("abX", 2), 0);
    EXPECT_NE(abc.CompareN("abX", 3), 0);
    EXPECT_TRUE("abc" == abc);
    EXPECT_TRUE("abb" < abc);
    EXPECT_TRUE(u"abc" == abc);
}

TEST(VsString, ReadsAndWritesSingleCharacters) {
    CVsString text("a\xC3\xA9z");  // a, e acute, z: three characters in four bytes
    EXPECT_EQ(text.GetCharCount(), 3);
    EXPECT_EQ(text.GetLength(), 4);
    EXPECT_EQ(text.GetAt(4), '\0');
    EXPECT_EQ(text.GetAt(-3), 'a');
    EXPECT_EQ(text.GetCharAt(1), u'\u00E9');
    EXPECT_EQ(text.GetCharAt(3), u'\0');

    text.GetPointerAt(0) = 'b';
    text.GetPointerAt(4) = 'q';  // past the end: ignored
    text.SetAt(3, '\0');         // NUL never shortens the text
    EXPECT_EQ(text, "b\xC3\xA9z");
    text.SetCharAt(1, u'\u00FC');
    EXPECT_EQ(text, "b\xC3\xBCz");
    text.SetCharAt(9, u'x');
    EXPECT_EQ(text, "b\xC3\xBCz");

    CVsString emoji("x\xF0\x9F\x98\x80y");
    emoji.TruncateChars(2);  // would end inside the pair
    EXPECT_EQ(emoji, "x");
}

TEST(VsString, WritesThroughTheBuffer) {
    CVsString text("old");
    char* buffer = text.GetBuffer(8);
    std::snprintf(buffer, 9, "%s", "written");
    text.ReleaseBuffer();
    EXPECT_EQ(text, "written");
    buffer = text.GetBufferSetLength(3);
    buffer[0] = 'W';
    text.ReleaseBuffer(3);
    EXPECT_EQ(text, "Wri");
    EXPECT_STREQ(text.GetBuffer(0), "");
    text.SetLength(-1);
    EXPECT_EQ(text, "Wri");
    text.SetLength(1);
    EXPECT_EQ(text, "W");
}

TEST(VsString, CharacterOperationsCountUtf16Units) {
    const CVsString text(
        "\xC3\xA4"
        "bc\xF0\x9F\x98\x80"
        "d");  // ä b c 😀 d: six units
    EXPECT_EQ(text.GetCharCount(), 6);
    EXPECT_EQ(text.MidChars(1, 2), "bc");
    EXPECT_EQ(text.LeftChars(1), "\xC3\xA4");
    EXPECT_EQ(text.RightChars(3),
              "\xF0\x9F\x98\x80"
              "d");
    EXPECT_EQ(text.FindChars("d"), 5);
    EXPECT_EQ(text.Find("d"), 8);
    EXPECT_EQ(text.FindChars(u"BC", 0, true), 1);

    CVsString edited = text;
    EXPECT_EQ(edited.DeleteChars(1, 2), 7);
    EXPECT_EQ(edited,
              "\xC3\xA4\xF0\x9F\x98\x80"
              "d");
    edited.InsertChars(1, "-");
    EXPECT_EQ(edited,
              "\xC3\xA4-\xF0\x9F\x98\x80"
              "d");
    edited.InsertChars(-1, "!");
    EXPECT_EQ(edited,
              "\xC3\xA4-\xF0\x9F\x98\x80"
              "d!");
    EXPECT_EQ(CVsString("a\xC3\xA9z").MakeReverse(),
              "z\xC3\xA9"
              "a");
}

TEST(VsString, InsertsDeletesAndTrims) {
    CVsString text("abcdef");
    EXPECT_EQ(text.Delete(1, 2), 4);
    EXPECT_EQ(text, "adef");
    EXPECT_EQ(text.Delete(10, 1), 4);
    EXPECT_EQ(text.Delete(2, 100), 2);
    EXPECT_EQ(text, "ad");
    EXPECT_EQ(text.Insert(1, "bc"), 4);
    EXPECT_EQ(text.Insert(-1, 'e'), 5);
    EXPECT_EQ(text.Insert(0, '\0'), 5);
    EXPECT_EQ(text, "abcde");

    CVsString padded("ab \t ");
    padded.TrimRight(" \t");
    EXPECT_EQ(padded, "ab");
    CVsString blanks("   ");
    blanks.TrimRight(" ");
    EXPECT_TRUE(blanks.IsEmpty());
    CVsString cased("xXaX");
    cased.TrimLeft('x', true);
    EXPECT_EQ(cased, "aX");
    CVsString wide(
        "\xC2\xA0\xC2\xA0"
        "a"
        "\xC2\xA0");
    wide.TrimLeftChars(u"\u00A0").TrimRightChars(u"\u00A0");
    EXPECT_EQ(wide, "a");
    CVsString single("a");
    single.TrimRightChars(" ");
    EXPECT_EQ(single, "a");
}

TEST(VsString, ReplacesSingleCharacters) {
    CVsString text("aAa");
    EXPECT_EQ(text.ReplaceChar('a', 'b', true), 3);
    EXPECT_EQ(text, "bbb");
    EXPECT_EQ(text.ReplaceChar('b', 'b'), 0);
    EXPECT_EQ(text.ReplaceChar('b', 'c', false, 2), 2);
    EXPECT_EQ(text, "ccb");
    EXPECT_EQ(text.RemoveChar('c'), 2);
    EXPECT_EQ(text, "b");
    // A character beyond ASCII is replaced whole, never by its first byte alone.
    CVsString umlaut("M\xC3\xBCller");
    EXPECT_EQ(umlaut.ReplaceChar(u'\u00FC', u'u'), 1);
    EXPECT_EQ(umlaut, "Muller");
}

TEST(VsString, FormatsWideAndPreparedFormats) {
    CVsString text("unchanged");
    text.Format(static_cast<const char*>(nullptr));
    EXPECT_EQ(text, "unchanged");
    text.Format(static_cast<const char16_t*>(nullptr));
    EXPECT_TRUE(text.IsEmpty());
    text.Format(u"%s \u00FC %d", "x", 3);
    EXPECT_EQ(text, "x \xC3\xBC 3");
    const std::string huge(5000, 'z');
    text.Format("[%s]", huge.c_str());
    EXPECT_EQ(text.GetLength(), 5002);
}

}  // namespace
}  // namespace ringwell
