#include "settings/settings_text_loader.h"

#include <gtest/gtest.h>

namespace ringwell {
namespace {

CVsString ValueOf(const SettingsMap& map, std::string_view key) {
    const auto* entry = map.Lookup(key);
    return entry != nullptr ? entry->value : CVsString("<absent>");
}

TEST(SettingsText, ReadsSectionsKeysAndValues) {
    const struct {
        const char* text;
        const char* key;
        const char* value;
    } cases[] = {
        {"a=1", "_no_section:a", "1"},
        {"[general]\r\nProxyServer = proxy1 ; main", "general:ProxyServer", "proxy1"},
        {"[s]\n\r  flag\n", "s:flag", ""},
        {"[s]\nk=\"a\\\"b\"", "s:k", "a\"b"},
        {"[s]\nk=\"x\\\\y\"", "s:k", "x\\y"},
        {"[s]\nk=\"two\r\nlines\" ignored", "s:k", "two\r\nlines"},
        {"[s]\rk\t=\tv", "s:k", "v"},
        {"[ spaced ]\nk=v", " spaced :k", "v"},
        {"[s]\n; k=v\nk=w", "s:k", "w"},
        {"[s]\nlast=no line end", "s:last", "no"},
        // A byte-order mark does not hide the first section.
        {"\xEF\xBB\xBF[general]\nDomain=example.org", "general:Domain", "example.org"},
        // A backslash that ends the text has nothing to escape.
        {"[s]\nk=\"abc\\", "s:k", "abc"},
        {"[S]\nKEY=v", "s:key", "v"},
    };
    for (const auto& c : cases) {
        auto map = MakeSettingsMap();
        LoadSettingsText(c.text, map, false, false);
        EXPECT_EQ(ValueOf(map, c.key), c.value) << c.text;
    }
}

TEST(SettingsText, LaterTextsOverrideAndClearFirstEmpties) {
    auto map = MakeSettingsMap();
    LoadSettingsText("[a]\nx=1\ny=2", map, false, false);
    LoadSettingsText("[a]\nx=3", map, false, false);
    EXPECT_EQ(ValueOf(map, "a:x"), "3");
    EXPECT_EQ(ValueOf(map, "a:y"), "2");
    LoadSettingsText("[b]\nz=1", map, true, false);
    EXPECT_EQ(map.GetCount(), 1);
}

TEST(SettingsText, PermanentSectionMarksForLaterTextsOnly) {
    auto map = MakeSettingsMap();
    LoadSettingsText(
        "[permanent]\ngeneral:Domain=1\ngeneral:Domain=0\n"
        "noremove:general:Password=1\nnoremove:general:Password=0\n"
        "general:Username=!0\n[general]\nUsername=first",
        map, false, false);
    EXPECT_FALSE(map.Contains("permanent:general:Domain"));
    EXPECT_EQ(ValueOf(map, "permanent:general:Password"), "");
    EXPECT_EQ(ValueOf(map, "permanent:general:Username"), "");
    EXPECT_EQ(ValueOf(map, "general:Username"), "first");  // the mark came with the same text

    LoadSettingsText("[general]\nUsername=second\nPassword=p", map, false, false);
    EXPECT_EQ(ValueOf(map, "general:Username"), "first");
    EXPECT_FALSE(map.Contains("general:Password"));
    LoadSettingsText("[general]\nUsername=third", map, false, true);
    EXPECT_EQ(ValueOf(map, "general:Username"), "third");
}

TEST(SettingsText, DamagedTextLoadsWhatItCanAndSaysWhere) {
    auto map = MakeSettingsMap();
    const std::string text("[a]\nx=1\n[broken\ny=2\n\0\0garbage=3\nz=\"open", 39);
    const auto problems = LoadSettingsText(text, map, false, false);
    EXPECT_EQ(ValueOf(map, "a:x"), "1");
    EXPECT_EQ(ValueOf(map, "broken:y"), "2");
    EXPECT_EQ(ValueOf(map, "broken:garbage"), "3");
    EXPECT_EQ(ValueOf(map, "broken:z"), "open");
    ASSERT_EQ(problems.size(), 3U);
    EXPECT_NE(problems[0].Find("NUL"), -1);
    EXPECT_NE(problems[1].Find("line 3"), -1) << problems[1].str();
    EXPECT_NE(problems[2].Find("quote"), -1);
}

}  // namespace
}  // namespace ringwell
