#include "settings/settings_commands.h"

#include <gtest/gtest.h>

#include <vector>

#include "settings/enciphered_settings.h"
#include "settings_fixture.h"

namespace ringwell {
namespace {

using testing::SettingsTest;

class Commands : public SettingsTest {
  protected:
    // How many commands were carried out: the caller tells the managers only when there were some.
    std::size_t Execute(std::string_view answer, std::string_view prefix = "", bool allowUnlock = true) {
        auto commands = MakeSettingsMap();
        LoadSettingsText(answer, commands, true, false);
        const SettingsMenuTarget target = [this](const CVsString& menu) { menus_.push_back(menu.str()); };
        return ExecuteSettingsCommand(*store_, prefix, commands, &target, allowUnlock);
    }
    std::vector<std::string> menus_;
};

TEST_F(Commands, WriteToTheStoreTheyName) {
    const std::size_t carriedOut = Execute(
        "Success=1\n"
        "[general]\nregistry:string:ProxyServer=proxy.example.org\nregistry:password:Password=pw\n"
        "[settings]\nmemory:dword:PushToTalk=1\nregistry:dword:Negated=!0\nregistry:dword:Empty=\n"
        "[Settings]\nREGISTRY:DWORD:Mixed=7\n"
        "[odd]\nregistry:Foo=1\nregistry:number:x=1\nregistry:dword:=1\nother:dword:x=1\n");
    EXPECT_EQ(carriedOut, 5U) << "the empty dword and the odd lines are not commands carried out";
    EXPECT_FALSE(store_->memory().Contains("_no_section:Success"));
    EXPECT_EQ(OnDisk().Read("general:ProxyServer"), RegistryValue::String("proxy.example.org"));
    EXPECT_EQ(GetEncipheredSetting(*store_, "general:Password", ""), "pw");
    EXPECT_EQ(store_->memory().Lookup("settings:PushToTalk")->value, "1");
    EXPECT_FALSE(OnDisk().Read("settings:PushToTalk"));
    EXPECT_EQ(store_->GetSettingInt("settings:Negated", 9), 1U);
    EXPECT_EQ(store_->GetSettingInt("settings:Empty", 9), 9U);
    EXPECT_EQ(store_->GetSettingInt("settings:Mixed", 0), 7U);
    for (const char* key : {"odd:Foo", "odd:x", "odd:", "odd:dword:x"}) {
        EXPECT_FALSE(OnDisk().Read(key)) << key;
        EXPECT_FALSE(store_->memory().Contains(key)) << key;
    }
}

TEST_F(Commands, DeleteUnlockAndMenus) {
    LoadIni("[general]\nPassword=ini\nDomain=d\n[permanent]\ngeneral:Domain=1");
    store_->SetSetting("general:Password", "typed", false);
    EXPECT_EQ(Execute("[general]\nregistry:delete:Password=0"), 0U);
    EXPECT_EQ(store_->GetSetting("general:Password", ""), "typed");
    EXPECT_EQ(
        Execute(
            "[general]\nregistry:delete:Password=1\nmenu:proxies=1\nmenu:closed=0\nregistry:unlock:Domain=1"),
        3U);
    EXPECT_EQ(store_->GetSetting("general:Password", ""), "ini");
    EXPECT_EQ(menus_, std::vector<std::string>{"proxies:general"});
    EXPECT_FALSE(store_->HasPermanentSetting("general:Domain"));

    LoadIni("[permanent]\ngeneral:Domain=1");
    EXPECT_EQ(Execute("[general]\nregistry:unlock:Domain=1", "", false), 0U);
    EXPECT_TRUE(store_->HasPermanentSetting("general:Domain"));
}

TEST_F(Commands, ThePrefixSelectsAndLeavesTheCodecSection) {
    Execute("[apply_dialup_settings_g711u]\nregistry:dword:Order=2\n[other_g711u]\nregistry:dword:Order=5",
            "apply_dialup_settings_");
    EXPECT_EQ(store_->GetSettingInt("g711u:Order", 0), 2U);
    EXPECT_FALSE(OnDisk().Read("other_g711u:Order"));
}

TEST_F(Commands, TheStoresOwnCommandsRunOverACopy) {
    // The first command writes a second one into the very map being walked; only a walk over the map as
    // it was leaves that one alone.
    LoadIni(
        "[apply_x]\nmemory:string:memory:string:made=v\nregistry:dword:Order=3\n[permanent]\napply_x:a=1");
    const SettingsMenuTarget target = [this](const CVsString& menu) { menus_.push_back(menu.str()); };
    ApplySettingsCommands(*store_, "apply_", &target);
    EXPECT_EQ(store_->GetSetting("x:memory:string:made", ""), "v");
    EXPECT_EQ(store_->GetSetting("x:made", "not run"), "not run");
    EXPECT_EQ(store_->GetSettingInt("x:Order", 0), 3U);
    EXPECT_TRUE(menus_.empty());
}

}  // namespace
}  // namespace ringwell
