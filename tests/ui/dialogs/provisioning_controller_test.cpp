// The custom login and provisioning dialogs with the replies of a scripted HTTP manager; with
// RINGWELL_SCREENSHOT_DIR set, each dialog is also saved as a picture.
#include <gtest/gtest.h>
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "resources/embedded_ini.h"
#include "settings/settings_accessors.h"
#include "settings/settings_store.h"
#include "settings/settings_text_loader.h"
#include "temp_folder.h"
#include "ui/dialogs/provisioning_controller.h"
#include "ui/widget_test_support.h"

namespace ringwell {
namespace {

using testing::Screenshot;
using testing::Toolkit;

class FakeHttp final : public IHttpManager {
  public:
    void* QueryInterface(const Guid&) override { return nullptr; }
    std::int32_t AddRef() override { return 1; }
    std::int32_t Release() override { return 1; }
    void CheckForMessages() override { calls.push_back("CheckForMessages"); }
    void SetNatType(bool, FirewallType) override {}
    void FetchProvisioning(const CVsString&) override { calls.push_back("FetchProvisioning"); }
    void FetchSecurityImage(const CVsString& url) override {
        calls.push_back("FetchSecurityImage " + url.str());
    }
    void PostProvisioningForm(const CVsString& url, const CVsString& securityId, const CVsString& name,
                              const CVsString& email, const CVsString& country, const CVsString&) override {
        calls.push_back("Post " + url.str() + " " + securityId.str() + " " + name.str() + " " + email.str() +
                        " " + country.str());
    }
    void FetchPage(const CVsString& url) override { calls.push_back("FetchPage " + url.str()); }
    void CustomLogin(std::uint32_t server, const CVsString&, const CVsString& user, const CVsString&,
                     const CVsString& password) override {
        calls.push_back("CustomLogin " + std::to_string(server) + " " + user.str() + " " + password.str());
    }
    void RequestBalance(const CVsString&, const CVsString&) override {}
    void ObtainSessionId(const CVsString&, const CVsString&, const CVsString&) override {}
    void OnNewLineRecord(std::uint32_t) override {}
    std::vector<std::string> calls;
};

class ProvisioningControllerTest : public ::testing::Test {
  protected:
    ProvisioningControllerTest() {
        Toolkit();
        std::filesystem::create_directories(folder_.ringwell());
        // The dialogs take their texts from the program's store.
        (void)LoadSettingsText(resources::DefaultSettingsIni(), store_.memory(), false, false);
        SetSettingsStore(&store_);
        store_.SetSetting("custom_login:Server", "https://one.example.test/login", true);
        store_.SetSetting("custom_login:Server2", "https://two.example.test/login", true);
        store_.SetSetting("custom_login:FailedLoginText", "Login failed", true);
    }
    ~ProvisioningControllerTest() override { SetSettingsStore(nullptr); }
    void Make() {
        ProviderDialogServices services;
        services.http = [this] { return &http_; };
        services.mayShow = [] { return true; };
        services.isDialogShowing = [this] { return showing_; };
        services.setDialogShowing = [this](bool showing) { showing_ = showing; };
        services.now = [this] { return now_; };
        services.openLink = [this](std::string_view link, bool) { links_.emplace_back(link); };
        services.applySettingsChange = [this](std::uint32_t code) { changes_.push_back(code); };
        services.applyAccountChange = [this] { ++accountChanges_; };
        services.loginDialogClosed = [this] { ++loginClosedNotices_; };
        services.closeApplication = [this] { ++closes_; };
        // What follows a login, the start-minimised question, may show a dialog of its own.
        services.loginSucceeded = [this] {
            if (!showing_) ++loginSuccesses_;
        };
        services.readMessageList = [this](const CVsString&, bool) { ++messageLists_; };
        services.openSettingsDialog = [this] { ++settingsOpened_; };
        services.mainWindow = [] { return nullptr; };
        services.showBox = [this](QWidget*, const CVsString&, const CVsString& text, BoxIcon) {
            boxes_.push_back(text.str());
        };
        // Each dialog runs the script's next step once it is up, then the dialog's own loop.
        services.run = [this](QDialog& dialog) {
            if (!script_.empty()) {
                auto step = script_.front();
                script_.erase(script_.begin());
                QTimer::singleShot(0, &dialog, [&dialog, step] {
                    step(dialog);
                    // A step that failed part-way leaves the dialog up; it must not hang the test.
                    if (dialog.isVisible()) dialog.done(0);
                });
            }
            return dialog.exec();
        };
        services.accountUsable = [] { return false; };
        controller_ = std::make_unique<CProvisioningController>(store_, std::move(services));
    }

    testing::TempUserFolder folder_;
    CSettingsStore store_;
    FakeHttp http_;
    bool showing_ = false;
    std::uint64_t now_ = 100'000;
    std::vector<std::string> links_;
    std::vector<std::uint32_t> changes_;
    std::vector<std::string> boxes_;
    int accountChanges_ = 0;
    int loginClosedNotices_ = 0;
    int closes_ = 0;
    int loginSuccesses_ = 0;
    int messageLists_ = 0;
    int settingsOpened_ = 0;
    std::vector<std::function<void(QDialog&)>> script_;
    std::unique_ptr<CProvisioningController> controller_;
};

TEST_F(ProvisioningControllerTest, LoginWalksToTheSecondServerAndEndsInARegistration) {
    Make();
    script_.push_back([this](QDialog&) {
        CCustomLoginDialog* dialog = controller_->loginDialog();
        ASSERT_NE(dialog, nullptr);
        ASSERT_EQ(dialog->Shown().size(), 2U);
        QTest::keyClicks(dialog->Edit(LoginField::Username), " ann ");
        QTest::keyClicks(dialog->Edit(LoginField::Password), "pw");
        dialog->RememberBox(LoginField::Username)->setChecked(true);
        Screenshot(*dialog, "custom_login_dialog");
        QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
        EXPECT_FALSE(dialog->Edit(LoginField::Username)->isEnabled());
        controller_->OnCustomLoginFailed(1);  // the first server is dead
        EXPECT_EQ(controller_->loginDialog(), dialog);
        controller_->OnWebFormReply("Success=1\nWelcomeWebURL=https://example.test/welcome\n");
    });
    controller_->ShowCustomLoginDialog();
    EXPECT_EQ(http_.calls, (std::vector<std::string>{"CustomLogin 1 ann pw", "CustomLogin 2 ann pw"}));
    EXPECT_EQ(links_, std::vector<std::string>{"https://example.test/welcome"});
    EXPECT_EQ(changes_, (std::vector<std::uint32_t>{0, 1, 2, 4, 3}));
    EXPECT_EQ(store_.GetSetting("custom_login:Username", "").str(), "ann");
    EXPECT_EQ(store_.GetSettingInt("provisioning:ProvisioningSuccess", 0), 1U);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_FALSE(showing_);
    EXPECT_EQ(closes_, 0);
    EXPECT_EQ(loginClosedNotices_, 1);
    EXPECT_EQ(loginSuccesses_, 1) << "told before the dialog had let go of the screen, or not at all";

    // Closed just now: the gate holds a second request back.
    controller_->ShowCustomLoginDialog();
    EXPECT_EQ(http_.calls.size(), 2U);
    EXPECT_EQ(loginClosedNotices_, 1);
}

TEST_F(ProvisioningControllerTest, ARefusedLoginShowsTheServersTextAndCancelStopsTheWalk) {
    Make();
    script_.push_back([this](QDialog&) {
        CCustomLoginDialog* dialog = controller_->loginDialog();
        QTest::keyClicks(dialog->Edit(LoginField::Username), "ann");
        QTest::keyClicks(dialog->Edit(LoginField::Password), "bad");
        QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
        controller_->OnWebFormReply("Success=0\nFailure=\"Wrong password\"\n");
        EXPECT_TRUE(dialog->Edit(LoginField::Username)->isEnabled());
        // Again, then Cancel while waiting: the dialog stays, and the failure of server 1 goes nowhere.
        QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
        QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
        EXPECT_TRUE(dialog->isVisible());
        controller_->OnCustomLoginFailed(1);
        controller_->OnWebFormReply("Success=1\n");
        EXPECT_TRUE(dialog->isVisible());
        QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
    });
    controller_->ShowCustomLoginDialog();
    EXPECT_EQ(boxes_, std::vector<std::string>{"Wrong password"});
    EXPECT_EQ(http_.calls, (std::vector<std::string>{"CustomLogin 1 ann bad", "CustomLogin 1 ann bad"}));
    EXPECT_TRUE(changes_.empty());
    EXPECT_EQ(closes_, 1);
    EXPECT_EQ(loginClosedNotices_, 1) << "a cancelled dialog lets the SIP manager go on as well";
    EXPECT_EQ(loginSuccesses_, 0);
}

TEST_F(ProvisioningControllerTest, TheLastFailedServerReportsAndCloses) {
    Make();
    script_.push_back([this](QDialog&) {
        CCustomLoginDialog* dialog = controller_->loginDialog();
        QTest::keyClicks(dialog->Edit(LoginField::Username), "ann");
        QTest::keyClicks(dialog->Edit(LoginField::Password), "pw");
        QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
        controller_->OnCustomLoginFailed(1);
        controller_->OnCustomLoginFailed(2);
    });
    controller_->ShowCustomLoginDialog();
    EXPECT_EQ(boxes_, std::vector<std::string>{"Login failed"});
    EXPECT_FALSE(controller_->loginState().waiting);
    EXPECT_FALSE(controller_->provisioning().flow.form().IsAwaiting());
    EXPECT_EQ(loginSuccesses_, 0) << "a login that failed everywhere was followed up as a success";
}

Picture Checkerboard(std::uint32_t width, std::uint32_t height) {
    Picture picture{width, height, {}};
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            picture.pixels.push_back(((x / 8 + y / 8) % 2) ? 0xFF203080U : 0xFFF0F0F0U);
    return picture;
}

TEST_F(ProvisioningControllerTest, ProvisioningFetchesCountriesAndPictureThenPostsTheForm) {
    store_.SetSetting("provisioning:SecurityJPGURL", "https://example.test/pic.jpg", true);
    store_.SetSetting("provisioning:CreateAccountURL", "https://example.test/create", true);
    store_.SetSetting("provisioning:SecurityJPGText", "Type the text", true);
    Make();
    controller_->DownloadAccountInfo(3);
    script_.push_back([this](QDialog&) {
        CProvisioningDialog* dialog = controller_->provisioningDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(http_.calls, std::vector<std::string>{"FetchProvisioning"});
        EXPECT_FALSE(dialog->IsReady());
        controller_->OnProvisioningReply(
            "Success=1\n[provisioning]\nmemory:string:CountryName1=Austria\nmemory:string:CountryCode1=43\n"
            "memory:string:CountryName2=Chile\nmemory:string:CountryCode2=56\n");
        EXPECT_EQ(http_.calls.back(), "FetchSecurityImage https://example.test/pic.jpg");
        controller_->OnSecurityImage(Checkerboard(96, 32));
        EXPECT_TRUE(dialog->IsReady());
        QTest::keyClicks(dialog->SecurityId(), "x7k");
        QTest::keyClicks(dialog->Name(), "Ann Lee");
        QTest::keyClicks(dialog->Email(), "ann@example.test");
        QTest::keyClicks(dialog->Password(), "pw");
        QTest::keyClicks(dialog->PasswordAgain(), "pw");
        Screenshot(*dialog, "provisioning_dialog");
        QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
        EXPECT_FALSE(dialog->IsReady());
        controller_->OnWebFormReply("Success=1\n");
    });
    controller_->ShowProvisioningDialog();
    ASSERT_GE(http_.calls.size(), 3U);
    const auto& post = http_.calls.back();
    EXPECT_EQ(post, "Post https://example.test/create x7k Ann Lee ann@example.test 43");
    EXPECT_EQ(store_.GetSettingInt("provisioning:ProvisioningSuccess", 0), 1U);
}

TEST_F(ProvisioningControllerTest, ABadPictureIsNotFetchedForEverAndUseExistingOpensSettings) {
    Make();
    script_.push_back([this](QDialog& shown) {
        controller_->OnProvisioningReply("Success=1\n");
        CProvisioningDialog* dialog = controller_->provisioningDialog();
        for (int refresh = 0; refresh < 10; ++refresh) {
            controller_->OnSecurityImage(std::nullopt);
            dialog->Refresh();
        }
        // A stray picture reply, with nothing asked, changes nothing.
        controller_->OnSecurityImage(Checkerboard(8, 8));
        EXPECT_FALSE(controller_->provisioning().picture);
        QTest::mouseClick(dialog->UseExisting(), Qt::LeftButton);
        (void)shown;
    });
    controller_->ShowProvisioningDialog();
    int pictures = 0;
    for (const auto& call : http_.calls) pictures += call.rfind("FetchSecurityImage", 0) == 0 ? 1 : 0;
    EXPECT_EQ(pictures, static_cast<int>(ProvisioningFlow::kPictureAttempts));
    EXPECT_EQ(settingsOpened_, 1);
    now_ += 60'000;
    controller_->ShowProvisioningDialog();  // not again in this run
    EXPECT_EQ(controller_->provisioningDialog(), nullptr);
}

TEST_F(ProvisioningControllerTest, AFailedInformationReplyIsShownNotWaitedOn) {
    store_.SetSetting("provisioning:FailedLoginText", "No service", true);
    Make();
    script_.push_back([this](QDialog& dialog) {
        controller_->OnProvisioningReply(std::nullopt);
        controller_->provisioningDialog()->Refresh();
        dialog.done(CProvisioningDialog::kCancel);
    });
    controller_->ShowProvisioningDialog();
    EXPECT_EQ(boxes_, std::vector<std::string>{"No service"});
    EXPECT_EQ(http_.calls, std::vector<std::string>{"FetchProvisioning"});
}

}  // namespace
}  // namespace ringwell
