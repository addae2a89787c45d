// The provisioning dialog's decisions: requests and their replies, the country list, the typed form, the
// web form reply and the links it opens.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "settings/settings_store.h"
#include "temp_folder.h"
#include "ui/dialogs/provisioning_flow.h"
#include "ui/dialogs/provisioning_link.h"

namespace ringwell {
namespace {

class ProvisioningTest : public ::testing::Test {
  protected:
    ProvisioningTest() { std::filesystem::create_directories(folder_.ringwell()); }
    testing::TempUserFolder folder_;
    std::unique_ptr<CSettingsStore> store_ = std::make_unique<CSettingsStore>();
};

TEST(ReplyMatcherTest, AReplyToAnAbandonedRequestDoesNotAnswerTheNextOne) {
    ReplyMatcher form;
    EXPECT_FALSE(form.Take());  // a reply nobody asked for
    form.Sent();
    form.AbandonAll();
    form.Sent();
    EXPECT_TRUE(form.IsAwaiting());
    EXPECT_FALSE(form.Take());  // the old reply is dropped
    EXPECT_TRUE(form.Take());   // the new one answers
    EXPECT_FALSE(form.IsAwaiting());
}

TEST(ProvisioningFlowTest, InformationThenPictureWithBoundedRetries) {
    ProvisioningFlow flow;
    flow.OnDialogOpened();
    auto asked = flow.TakeMissing(true);
    EXPECT_TRUE(asked.info);
    EXPECT_FALSE(asked.picture);
    EXPECT_FALSE(flow.TakeMissing(true).info);  // already out

    // A failed reply is not asked again until the dialog opens again.
    EXPECT_TRUE(flow.TakeInfoReply(false));
    EXPECT_TRUE(flow.infoFailed());
    EXPECT_FALSE(flow.TakeMissing(true).info);
    flow.OnDialogOpened();
    EXPECT_TRUE(flow.TakeMissing(true).info);
    EXPECT_TRUE(flow.TakeInfoReply(true));
    EXPECT_FALSE(flow.TakeInfoReply(true));  // a stray second reply

    int pictures = 0;
    for (int refresh = 0; refresh < 10; ++refresh) {
        if (!flow.TakeMissing(true).picture) continue;
        ++pictures;
        EXPECT_TRUE(flow.TakePictureReply(false));
    }
    EXPECT_EQ(pictures, static_cast<int>(ProvisioningFlow::kPictureAttempts));
    flow.OnDialogOpened();
    EXPECT_TRUE(flow.TakeMissing(true).picture);
    EXPECT_TRUE(flow.TakePictureReply(true));
    EXPECT_FALSE(flow.TakeMissing(false).picture);
}

TEST(ProvisioningFlowTest, ReadinessNeedsEverythingAndNoPendingForm) {
    ProvisioningFlow flow;
    (void)flow.TakeMissing(true);
    (void)flow.TakeInfoReply(true);
    EXPECT_TRUE(IsFormReady(flow, true, true, true));
    EXPECT_FALSE(IsFormReady(flow, false, true, true));
    EXPECT_FALSE(IsFormReady(flow, true, false, true));
    EXPECT_FALSE(IsFormReady(flow, true, true, false));
    flow.form().Sent();
    EXPECT_FALSE(IsFormReady(flow, true, true, true));
}

TEST_F(ProvisioningTest, CountryListEndsAtTheFirstGapAndSelectsTheDefault) {
    store_->SetSetting("provisioning:CountryName1", "Austria", true);
    store_->SetSetting("provisioning:CountryCode1", "43", true);
    store_->SetSetting("provisioning:CountryName2", "Germany", true);
    store_->SetSetting("provisioning:CountryCode2", "49", true);
    store_->SetSetting("provisioning:CountryName3", "No code", true);
    store_->SetSetting("provisioning:CountryName4", "Later", true);
    store_->SetSetting("provisioning:CountryCode4", "1", true);
    auto list = ReadCountryList(*store_);
    ASSERT_EQ(list.countries.size(), 2U);
    EXPECT_EQ(list.countries[1].name.str(), "Germany");
    EXPECT_EQ(list.countries[1].code, 49);
    EXPECT_EQ(list.selected, 0U);
    store_->SetSettingInt("provisioning:DefaultCountry", 49, true);
    EXPECT_EQ(ReadCountryList(*store_).selected, 1U);
    store_->SetSettingInt("provisioning:DefaultCountry", 7, true);
    EXPECT_EQ(ReadCountryList(*store_).selected, 0U);
}

TEST(ProvisioningFormTest, NormalisesAsTyped) {
    ProvisioningForm form{" Type the text \t", "\nAnn ", "a@b.test", "Secret", "secret"};
    form = NormaliseForm(form, "type the TEXT");
    EXPECT_TRUE(form.securityId.IsEmpty());
    EXPECT_EQ(form.name.str(), "Ann");
    EXPECT_TRUE(form.password.IsEmpty());
    EXPECT_TRUE(form.passwordAgain.IsEmpty());
    EXPECT_FALSE(IsFormComplete(form));
    const ProvisioningForm good = NormaliseForm({"x7", "Ann", "a@b.test", "pw", "pw"}, "hint");
    EXPECT_TRUE(IsFormComplete(good));
}

TEST(WebReplyTest, SuccessFailureAndAnAbsentReply) {
    const WebReply success = ParseWebReply("Success=1\nWelcomeWebURL=https://example.test/hi\n");
    EXPECT_TRUE(success.success);
    EXPECT_EQ(success.welcomeUrl.str(), "https://example.test/hi");
    const WebReply failure = ParseWebReply("Success=0\nFailure=\"Name taken\"\n");
    EXPECT_FALSE(failure.success);
    EXPECT_EQ(failure.failure.str(), "Name taken");
    const WebReply none = ParseWebReply(std::nullopt);
    EXPECT_FALSE(none.success);
    EXPECT_TRUE(none.failure.IsEmpty());
    EXPECT_TRUE(none.values.IsEmpty());
}

TEST_F(ProvisioningTest, LinksOnlyOpenWebPagesAndRepliesCannotPullSecrets) {
    store_->SetSetting("general:Username", "ann", true);
    EXPECT_FALSE(PrepareLink(*store_, "", LinkSource::Reply, 0));
    EXPECT_FALSE(PrepareLink(*store_, "file:///etc/passwd", LinkSource::Reply, 0));
    EXPECT_FALSE(PrepareLink(*store_, "/usr/bin/xterm", LinkSource::Settings, 0));
    EXPECT_FALSE(PrepareLink(*store_, "javascript:alert(1)", LinkSource::Reply, 0));

    const auto page = PrepareLink(*store_, "https://example.test/?u=$string:general:Username$&n=$NAT$",
                                  LinkSource::Reply, 5);
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->needsSessionId);
    EXPECT_EQ(page->url, "https://example.test/?u=ann&n=5");

    const auto secret = PrepareLink(
        *store_, "https://example.test/?p=$password:general:Password$&c=$cookies$", LinkSource::Reply, 0);
    ASSERT_TRUE(secret);
    EXPECT_EQ(secret->url.find("$password"), std::string::npos);
    EXPECT_EQ(secret->url.find("cookie"), std::string::npos);

    const auto session = PrepareLink(*store_, "https://example.test/?s=$sessionid$", LinkSource::Reply, 0);
    ASSERT_TRUE(session);
    EXPECT_TRUE(session->needsSessionId);
    EXPECT_EQ(session->url, "https://example.test/?s=$sessionid$");
}

}  // namespace
}  // namespace ringwell
