#include "settings/setting_macros.h"

#include <gtest/gtest.h>

#include "settings/enciphered_settings.h"
#include "settings_fixture.h"

namespace ringwell {
namespace {

using testing::SettingsTest;

class Macros : public SettingsTest {};

TEST_F(Macros, ExpandsEachKindWithEscapedValues) {
    LoadIni("[general]\nUsername=\"j doe\"\nOther=\"a&b=c\"\nPort=5060\n[weird]\nv=\"$NAT$ \\\"q\\\" \\\\\"");
    SetEncipheredSetting(*store_, "general:Password", "p/w", false);
    const struct {
        const char* text;
        const char* expanded;
    } cases[] = {
        {"a=$NAT$&b=$NAT$", "a=3&b=3"},
        {"u=$string:general:Username$", "u=j%20doe"},
        {"o=$string:general:Other$", "o=a%26b%3dc"},
        {"p=$dword:general:Port$&q=$dword:absent:x$", "p=5060&q=0"},
        {"pw=$password:general:Password$", "pw=p%2fw"},
        {"w=$string:weird:v$", "w=%24NAT%24%20%22q%22%20%5c"},
        {"u=$string:general:Username$&x=$dword:open", "u=j%20doe&x=$dword:open"},
        {"l=$language$", "l=default"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ExpandSettingMacros(*store_, c.text, 3), c.expanded) << c.text;
    EXPECT_EQ(EscapeMacroValue("AZaz09-_.!~*'()\x80 "), "AZaz09-_.!~*'()%80%20");
}

TEST_F(Macros, LanguageName) {
    const struct {
        const char* file;
        const char* name;
    } cases[] = {
        {"lang\\Language_German.ini", "German"},
        {"language_Deutsch.ini", "Deutsch"},
        {"DEFAULT", "default"},
        {"", "default"},
        {"French.ini", "default"},
    };
    for (const auto& c : cases) {
        store_->SetSetting("language:ini_file", c.file, true);
        EXPECT_EQ(GetLanguageName(*store_), c.name) << c.file;
    }
}

TEST_F(Macros, CookieQueryStopsAtTheFirstEmptyCookie) {
    SetEncipheredSetting(*store_, "cookies:cookie1", "abc", false);
    SetEncipheredSetting(*store_, "cookies:cookie2", "x y", false);
    EXPECT_EQ(BuildCookieQuery(*store_), "&cookie1=abc&cookie2=x%20y");
    EXPECT_EQ(ExpandCookiesMacro(*store_, "http://h/?a=1$cookies$#$cookies$"),
              "http://h/?a=1&cookie1=abc&cookie2=x%20y#&cookie1=abc&cookie2=x%20y");
    EXPECT_EQ(ExpandCookiesMacro(*store_, "no macro"), "no macro");

    SetEncipheredSetting(*store_, "cookies:cookie1", "", false);
    EXPECT_EQ(BuildCookieQuery(*store_), "");

    store_->SetSetting("settings:plugin", "acme:c", true);
    SetEncipheredSetting(*store_, "acme:c1", "v", true);
    EXPECT_EQ(BuildCookieQuery(*store_), "&cookie1=v");
}

}  // namespace
}  // namespace ringwell
