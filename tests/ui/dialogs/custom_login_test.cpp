// The custom login dialog's decisions: the fields, their order, how they are stored, and the server walk.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "settings/enciphered_settings.h"
#include "settings/settings_fixture.h"
#include "settings/settings_store.h"
#include "ui/dialogs/custom_login_fields.h"
#include "ui/dialogs/custom_login_walk.h"

namespace ringwell {
namespace {

using Fields = std::vector<LoginField>;

class CustomLoginTest : public testing::SettingsTest {
  protected:
    void AskAll() {
        for (const char* key : {"custom_login:AskForDisplayName", "custom_login:AskForUsername",
                                "custom_login:AskForAuthorizationUsername", "custom_login:AskForPassword"})
            store_->SetSettingInt(key, 1, true);
    }
};

TEST_F(CustomLoginTest, NothingAskedGivesUserNameAndPassword) {
    const CustomLoginState state = LoadCustomLoginState(*store_);
    EXPECT_EQ(ArrangeLoginFields(*store_, state), (Fields{LoginField::Username, LoginField::Password}));
    EXPECT_EQ(ChooseLoginLayout(*store_, state).layout, LoginTemplate::TwoRows);
    EXPECT_FALSE(ChooseLoginLayout(*store_, state).doNotAskAgain);
}

TEST_F(CustomLoginTest, RememberFlagsComeFromStoredValues) {
    store_->SetSettingInt("custom_login:AskForUsername", 1, true);
    store_->SetSetting("custom_login:Username", "ann", false);
    SetEncipheredSetting(*store_, "custom_login:Password", "pw", false);
    const CustomLoginState state = LoadCustomLoginState(*store_);
    EXPECT_TRUE(state.remember[1]);
    // The password was added to make two fields: it starts unremembered.
    EXPECT_FALSE(state.remember[3]);
    EXPECT_EQ(LoadLoginField(*store_, state, LoginField::Username).str(), "ann");
    EXPECT_TRUE(LoadLoginField(*store_, state, LoginField::Password).IsEmpty());
}

TEST_F(CustomLoginTest, OrderKeysMoveRowsOnlyWhenTheyNumberEveryField) {
    AskAll();
    struct Case {
        std::uint32_t display, user, authorization, password;
        Fields expected;
    };
    const Fields fixed{LoginField::DisplayName, LoginField::Username, LoginField::AuthorizationUsername,
                       LoginField::Password};
    const Case cases[] = {
        {4,
         3,
         2,
         1,
         {LoginField::Password, LoginField::AuthorizationUsername, LoginField::Username,
          LoginField::DisplayName}},
        {1, 2, 2, 4, fixed},  // a repeat
        {1, 2, 5, 4, fixed},  // a gap
    };
    for (const auto& c : cases) {
        store_->SetSettingInt("custom_login_dialog:order_login_display_name", c.display, true);
        store_->SetSettingInt("custom_login_dialog:order_login_user_name", c.user, true);
        store_->SetSettingInt("custom_login_dialog:order_authorization_user", c.authorization, true);
        store_->SetSettingInt("custom_login_dialog:order_login_password", c.password, true);
        const CustomLoginState state = LoadCustomLoginState(*store_);
        EXPECT_EQ(ArrangeLoginFields(*store_, state), c.expected);
        EXPECT_EQ(ChooseLoginLayout(*store_, state).layout, LoginTemplate::FourRows);
    }
}

TEST_F(CustomLoginTest, DoNotAskAgainShowsTwoRowsAndTheOthersKeepTheirValues) {
    AskAll();
    store_->SetSettingInt("custom_login:DoNotAskAgainOption", 1, true);
    store_->SetSetting("custom_login:Server", "MEMORY", true);
    CustomLoginState state = LoadCustomLoginState(*store_);
    const LoginLayout layout = ChooseLoginLayout(*store_, state);
    EXPECT_EQ(layout.layout, LoginTemplate::DoNotAskAgain);
    EXPECT_EQ(layout.doNotAskAgain, false);
    const auto order = ArrangeLoginFields(*store_, state);
    const std::span<const LoginField> shown(order.data(), RowCount(layout.layout));

    state[LoginField::AuthorizationUsername] = "auth";
    state[LoginField::Password] = "pw";
    PerField<CVsString> edits{" Ann \t Lee\n", "  ann ", "", ""};
    ReadBackLoginValues(state, shown, edits);
    EXPECT_EQ(state[LoginField::DisplayName].str(), "Ann Lee");
    EXPECT_EQ(state[LoginField::Username].str(), "ann");
    EXPECT_EQ(state[LoginField::AuthorizationUsername].str(), "auth");
    EXPECT_EQ(state[LoginField::Password].str(), "pw");
}

TEST_F(CustomLoginTest, MemoryModeKeepsTheAccountInMemoryUnlessTheBoxIsChecked) {
    store_->SetSettingInt("custom_login:DoNotAskAgainOption", 1, true);
    store_->SetSetting("custom_login:Server", "MEMORY", true);
    CustomLoginState state = LoadCustomLoginState(*store_);
    state[LoginField::Username] = "ann";
    state[LoginField::Password] = "pw";
    StoreLoginFields(*store_, state, true);
    EXPECT_EQ(store_->GetSetting("custom_login:Server", "").str(), "MEMORY");
    EXPECT_EQ(store_->GetSetting("general:Username", "").str(), "ann");
    EXPECT_FALSE(Stored("general:Username"));
    EXPECT_FALSE(Stored("general:Password"));
    EXPECT_FALSE(Stored("custom_login:Username"));  // not remembered

    state.doNotAskAgain = true;
    state.remember = {false, true, false, true};
    store_->SetSettingInt("custom_login:SaveToProxy", 2, true);
    StoreLoginFields(*store_, state, true);
    EXPECT_EQ(store_->GetSetting("custom_login:Server", "").str(), "REGISTRY");
    EXPECT_TRUE(Stored("general:Username2"));
    EXPECT_TRUE(Stored("custom_login:Username"));
    Restart();
    EXPECT_EQ(GetEncipheredSetting(*store_, "general:Password2", "").str(), "pw");
    EXPECT_EQ(GetEncipheredSetting(*store_, "custom_login:Password", "").str(), "pw");
    EXPECT_EQ(store_->GetSetting("general:Username2", "").str(), "ann");
}

TEST_F(CustomLoginTest, DoNotAskAgainNeverOverwritesALoginServer) {
    store_->SetSettingInt("custom_login:DoNotAskAgainOption", 1, true);
    store_->SetSetting("custom_login:Server", "https://login.example.test/", false);
    CustomLoginState state = LoadCustomLoginState(*store_);
    EXPECT_EQ(ChooseLoginLayout(*store_, state).doNotAskAgain, true);
    state.doNotAskAgain = true;
    state[LoginField::Username] = "ann";
    StoreLoginFields(*store_, state, true);
    EXPECT_EQ(store_->GetSetting("custom_login:Server", "").str(), "https://login.example.test/");
    EXPECT_TRUE(store_->GetSetting("general:Username", "").IsEmpty());
}

TEST_F(CustomLoginTest, ForcedFieldsKeepOkDisabled) {
    CustomLoginState state = LoadCustomLoginState(*store_);
    const Fields shown{LoginField::Username, LoginField::Password};
    state[LoginField::Username] = "ann";
    EXPECT_FALSE(ForcedFieldsFilled(*store_, state, shown));
    store_->SetSettingInt("custom_login:ForcePasswordEntry", 0, true);
    EXPECT_TRUE(ForcedFieldsFilled(*store_, state, shown));
    // A field without a row never blocks.
    EXPECT_TRUE(ForcedFieldsFilled(*store_, state, Fields{LoginField::Username}));
}

TEST_F(CustomLoginTest, ServerWalkStopsOnCancelAndAfterTheLastServer) {
    store_->SetSetting("custom_login:Server", "https://one.example.test/", true);
    store_->SetSetting("custom_login:Server2", "https://two.example.test/", true);
    CustomLoginState state = LoadCustomLoginState(*store_);
    ReplyMatcher form;

    StartLoginWalk(state, form);
    auto step = OnLoginServerFailed(*store_, state, form, 1);
    EXPECT_EQ(step.kind, LoginFailureStep::Kind::TryServer);
    EXPECT_EQ(step.server, 2U);
    EXPECT_TRUE(state.waiting);
    step = OnLoginServerFailed(*store_, state, form, 2);
    EXPECT_EQ(step.kind, LoginFailureStep::Kind::Final);
    EXPECT_FALSE(state.waiting);
    EXPECT_FALSE(form.IsAwaiting());

    // Cancel while server 1 is asked: its failure sends the password nowhere else.
    StartLoginWalk(state, form);
    CancelLoginWalk(state, form);
    EXPECT_EQ(OnLoginServerFailed(*store_, state, form, 1).kind, LoginFailureStep::Kind::Ignore);
    EXPECT_FALSE(form.IsAwaiting());
    EXPECT_EQ(LoginServerKey(1), "custom_login:Server");
    EXPECT_EQ(LoginServerKey(3), "custom_login:Server3");
}

TEST_F(CustomLoginTest, HelpFileMustLieInAnAllowedFolder) {
    testing::TempFolder program;
    std::filesystem::create_directories(program.path() / "help");
    std::ofstream(program.path() / "help" / "login.html") << "help";
    std::ofstream(folder_.path() / "outside.html") << "no";
    const std::vector<std::filesystem::path> allowed{program.path()};
    EXPECT_FALSE(FindLoginHelpFile(*store_, program.path(), allowed));
    store_->SetSetting("custom_login:HelpLocalFileName", "help\\..\\help\\login.html", true);
    const auto found = FindLoginHelpFile(*store_, program.path(), allowed);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->filename(), "login.html");
    const std::string escape = std::string("..\\") + folder_.path().filename().string() + "\\outside.html";
    store_->SetSetting("custom_login:HelpLocalFileName", escape, true);
    EXPECT_FALSE(FindLoginHelpFile(*store_, program.path(), allowed));
    store_->SetSetting("custom_login:HelpLocalFileName", "missing.html", true);
    EXPECT_FALSE(FindLoginHelpFile(*store_, program.path(), allowed));
}

}  // namespace
}  // namespace ringwell
