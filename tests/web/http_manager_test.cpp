#include "web/http_manager.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "web/jpeg_test_writer.h"
#include "web/web_test_support.h"

namespace ringwell {
namespace {

using test::RecordingReplies;
using test::ScopedSettings;

// Hands the timer's ticks to the manager, which exists only after its services are made.
class TickForwarder final : public CVsSimpleComponent, public IVsNotify {
  public:
    std::int32_t Notify(std::uint32_t id, std::uint32_t reason) override {
        return to ? to->Notify(id, reason) : 0;
    }
    CHttpManager* to = nullptr;
};

// The manager with a scripted web: each exchange is recorded and answered from a table of URLs; an
// address that is not in the table gets no reply.
class Manager : public ::testing::Test {
  protected:
    Manager() : timers_(MakeComponent<CVsTimerQueue>(clock_)), forwarder_(MakeComponent<TickForwarder>()) {
        HttpManagerServices services;
        services.fetch = [this](const WebExchange& exchange) -> std::optional<std::string> {
            exchanges_.push_back(exchange);
            const auto it = replies_.find(exchange.url);
            if (it == replies_.end()) return std::nullopt;
            return it->second;
        };
        services.events = &replies;
        services.openLink = [this](std::string_view url) {
            opened_.emplace_back(url);
            return true;
        };
        services.clock = &clock_;
        services.timers = timers_.get();
        // The timer calls the manager itself: there is no thread to queue the tick to.
        services.timerTarget = forwarder_.get();
        manager_ = MakeComponent<CHttpManager>(std::move(services));
        forwarder_->to = manager_.get();
        manager_->OnStart(1);
    }
    ~Manager() override {
        timers_.reset();
        forwarder_->to = nullptr;
    }

    // Ends a pause: the clock moves on and the timer fires.
    void Wait(std::uint64_t milliseconds) {
        clock_.Advance(milliseconds);
        timers_->Process();
    }

    ScopedSettings settings_;
    RecordingReplies replies;
    ManualTickClock clock_{1000};
    ComponentPtr<CVsTimerQueue> timers_;
    ComponentPtr<TickForwarder> forwarder_;
    ComponentPtr<CHttpManager> manager_;
    std::map<std::string, std::string> replies_;
    std::vector<WebExchange> exchanges_;
    std::vector<std::string> opened_;
};

TEST_F(Manager, ChecksForMessagesOnlyWhenTheUrlIsSet) {
    manager_->CheckForMessages();
    EXPECT_TRUE(exchanges_.empty());
    EXPECT_TRUE(replies.messages.empty());

    settings_.Set("message_window_settings:CheckForMessagesURL", "http://h/messages?nat=$NAT$");
    manager_->SetNatType(true, FirewallType::SymmetricNat);  // still discovering: not kept
    replies_["http://h/messages?nat=0"] = "first";
    manager_->CheckForMessages();
    manager_->SetNatType(false, FirewallType::SymmetricNat);
    replies_["http://h/messages?nat=4"] = "[message1]\ntext=hello";
    manager_->CheckForMessages();
    ASSERT_EQ(exchanges_.size(), 2U);
    EXPECT_FALSE(exchanges_[1].body.has_value()) << "a GET";
    EXPECT_EQ(replies.messages, (std::vector<std::string>{"first", "[message1]\ntext=hello"}));

    // A failure raises nothing.
    replies_.clear();
    manager_->CheckForMessages();
    EXPECT_EQ(replies.messages.size(), 2U);
}

TEST_F(Manager, AFailedProvisioningFetchReportsEmptyAndHoldsTheNextRequests) {
    manager_->FetchProvisioning("");
    EXPECT_TRUE(exchanges_.empty()) << "no configured address: nothing to fetch";
    EXPECT_EQ(replies.countries, std::vector<std::string>{""});

    settings_.Set("provisioning:ProvisioningURL", "http://h/prov?nat=$NAT$");
    replies_["http://h/prov?nat=$NAT$"] = "CountryName1=Chile";
    manager_->FetchProvisioning("");
    manager_->FetchProvisioning("http://h/given");
    EXPECT_TRUE(exchanges_.empty()) << "held while the pause lasts";
    EXPECT_EQ(manager_->GetPendingCount(), 2U);
    Wait(CHttpManager::kProvisioningPauseMs - 1);
    EXPECT_TRUE(exchanges_.empty());
    Wait(1);
    // The configured address is used as it stands; the given one then fails and pauses again.
    ASSERT_EQ(exchanges_.size(), 2U);
    EXPECT_EQ(exchanges_[0].url, "http://h/prov?nat=$NAT$");
    EXPECT_EQ(exchanges_[1].url, "http://h/given");
    EXPECT_EQ(replies.countries, (std::vector<std::string>{"", "CountryName1=Chile", ""}));
    EXPECT_EQ(manager_->GetPendingCount(), 0U);
}

TEST_F(Manager, SecurityImageIsDecodedOrReportedMissing) {
    test::JpegWriterOptions options;
    options.width = 20;
    options.height = 10;
    const auto jpeg = test::WriteTestJpeg(test::MakeTestPattern(20, 10), options);
    replies_["http://h/pic"] = std::string(jpeg.begin(), jpeg.end());
    replies_["http://h/notjpeg"] = "<html>not a picture</html>";
    manager_->FetchSecurityImage("http://h/pic");
    ASSERT_EQ(replies.images.size(), 1U);
    ASSERT_TRUE(replies.images[0].has_value());
    EXPECT_EQ(replies.images[0]->width, 20U);
    EXPECT_EQ(replies.images[0]->height, 10U);

    manager_->FetchSecurityImage("http://h/notjpeg");
    ASSERT_EQ(replies.images.size(), 2U);
    EXPECT_FALSE(replies.images[1].has_value());
    manager_->FetchSecurityImage("http://h/pic");
    EXPECT_EQ(replies.images.size(), 2U) << "a failed picture holds the next request";
    Wait(CHttpManager::kSecurityImagePauseMs);
    EXPECT_EQ(replies.images.size(), 3U);
}

TEST_F(Manager, PostsTheProvisioningFormWithItsQueryInTheBody) {
    replies_["https://h/create"] = "Result=1";
    manager_->SetNatType(false, FirewallType::FullConeNat);
    manager_->PostProvisioningForm("https://h/create?lang=en", "AB12", "Smith,  John ", "j@x.org", "56",
                                   "p&ss=1");
    ASSERT_EQ(exchanges_.size(), 1U);
    EXPECT_EQ(exchanges_[0].url, "https://h/create");
    EXPECT_EQ(exchanges_[0].body.value_or("(GET)"),
              "&lang=en&SecurityID=AB12&FirstName=John&LastName=Smith&FirstNameLastName=Smith%2C%20%20John%20"
              "&Email=j%40x.org&Address=&CountryID=56&Password=p%26ss%3D1&NAT=1");
    EXPECT_EQ(replies.results, std::vector<std::string>{"Result=1"});

    // Without a reply the dialog still hears of it, with nothing.
    manager_->PostProvisioningForm("https://h/other", "", "Cher", "", "", "");
    EXPECT_EQ(exchanges_[1].body.value_or(""),
              "&SecurityID=&FirstName=Cher&LastName=&FirstNameLastName=Cher&Email=&Address=&CountryID=&"
              "Password=&NAT=1");
    EXPECT_EQ(replies.results, (std::vector<std::string>{"Result=1", ""}));
}

TEST_F(Manager, ProvisioningModeZeroSendsTheFormAsAQuery) {
    settings_.Set("provisioning:ProvisioningPOST", "0");
    manager_->PostProvisioningForm("https://h/create?x=1", "S", "A B", "e", "1", "p");
    ASSERT_EQ(exchanges_.size(), 1U);
    EXPECT_FALSE(exchanges_[0].body.has_value());
    EXPECT_EQ(
        exchanges_[0].url,
        "https://h/create?x=1&SecurityID=S&FirstName=A&LastName=B&FirstNameLastName=A%20B&Email=e&Address="
        "&CountryID=1&Password=p&NAT=0");
}

TEST_F(Manager, FetchesAPageForTheForms) {
    replies_["http://h/account"] = "ok";
    manager_->FetchPage("http://h/account");
    manager_->FetchPage("http://h/none");
    EXPECT_EQ(replies.results, (std::vector<std::string>{"ok", ""}));
}

TEST_F(Manager, CustomLoginTriesTheNamedServerAndReportsEachFailure) {
    // No address for server 3: a failure without traffic.
    manager_->CustomLogin(3, "D", "u", "a", "p");
    EXPECT_TRUE(exchanges_.empty());
    EXPECT_EQ(replies.failedServers, std::vector<std::uint32_t>{3});

    settings_.Set("custom_login:Server", "https://login1/check?v=2");
    settings_.Set("custom_login:Server2", "https://login2/check");
    settings_.Set("custom_login:ConnectionTimeoutMilliseconds", "4000");
    replies_["https://login2/check"] = "LoginResult=1";
    // Server 1 gives no reply (an error page is no reply either): the dialog moves on to server 2.
    manager_->CustomLogin(1, "Jo Doe", "jo", "jo@x", "s&cret");
    manager_->CustomLogin(2, "Jo Doe", "jo", "jo@x", "s&cret");
    ASSERT_EQ(exchanges_.size(), 2U);
    EXPECT_EQ(exchanges_[0].url, "https://login1/check");
    EXPECT_EQ(exchanges_[0].body.value_or(""),
              "&v=2&DisplayName=Jo%20Doe&Username=jo&AuthorizationUser=jo%40x&Password=s%26cret&NAT=0");
    EXPECT_EQ(exchanges_[0].timeoutMs, 4000U);
    EXPECT_EQ(exchanges_[1].url, "https://login2/check");
    EXPECT_EQ(replies.failedServers, (std::vector<std::uint32_t>{3, 1}));
    EXPECT_EQ(replies.results, std::vector<std::string>{"LoginResult=1"});
}

TEST_F(Manager, AFailureLogsTheHostButNoCredentials) {
    settings_.Set("custom_login:Server",
                  "https://jo:first-secret@login1:8443/jo/check?Password=second-secret");
    ::testing::internal::CaptureStderr();
    manager_->CustomLogin(1, "d", "jo", "jo", "third-secret");
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("https://login1:8443"), std::string::npos) << log;
    for (const char* secret : {"first-secret", "second-secret", "third-secret", "/jo/"})
        EXPECT_EQ(log.find(secret), std::string::npos) << log;
}

TEST_F(Manager, AsksForTheBalanceWhenItsUrlIsSet) {
    manager_->RequestBalance("u", "p");
    EXPECT_TRUE(exchanges_.empty());
    settings_.Set("balance_text:href", "http://h/balance?a=b");
    replies_["http://h/balance"] = "Balance=5.00";
    manager_->RequestBalance("u 1", "p/2");
    ASSERT_EQ(exchanges_.size(), 1U);
    EXPECT_EQ(exchanges_[0].body.value_or(""), "&a=b&Username=u%201&Password=p%2F2");
    EXPECT_EQ(replies.balances, std::vector<std::string>{"Balance=5.00"});
}

TEST_F(Manager, SessionIdGoesIntoTheLinkLastAndEscaped) {
    settings_.Set("custom_login:ObtainSessionIDURL", "https://h/sid");
    settings_.Set("general:Username", "alice");
    // A server that tries to have the phone expand a macro, or add to the URL, through the id.
    replies_["https://h/sid"] = "SessionID=\"a b&x=$string:general:Username$\"\n[other]\nSessionID=wrong";
    manager_->ObtainSessionId("u", "p",
                              "https://h/page?user=$string:general:Username$&sid=$sessionid$&s2=$sessionID$");
    ASSERT_EQ(exchanges_.size(), 1U);
    EXPECT_EQ(exchanges_[0].body.value_or(""), "&Username=u&Password=p");
    ASSERT_EQ(opened_.size(), 1U);
    EXPECT_EQ(opened_[0],
              "https://h/page?user=alice&sid=a%20b%26x%3d%24string%3ageneral%3aUsername%24"
              "&s2=a%20b%26x%3d%24string%3ageneral%3aUsername%24");
}

TEST_F(Manager, SessionIdFailuresOpenTheTemplate) {
    // No id in the reply: the placeholders give nothing.
    settings_.Set("custom_login:ObtainSessionIDURL", "https://h/sid");
    replies_["https://h/sid"] = "[section]\nSessionID=late";
    manager_->ObtainSessionId("u", "p", "https://h/page?sid=$sessionid$");
    // No reply: the template as it is.
    replies_.clear();
    manager_->ObtainSessionId("u", "p", "https://h/page?sid=$sessionid$");
    // Only web pages are opened, whatever the template says.
    manager_->ObtainSessionId("u", "p", "file:///etc/passwd");
    EXPECT_EQ(opened_, (std::vector<std::string>{"https://h/page?sid=", "https://h/page?sid=$sessionid$"}));
}

TEST_F(Manager, AStoppedManagerSendsAndRaisesNothing) {
    settings_.Set("message_window_settings:CheckForMessagesURL", "http://h/m");
    settings_.Set("balance_text:href", "http://h/b");
    manager_->FetchProvisioning("http://h/fails");  // leaves a pause with requests behind it
    manager_->CheckForMessages();
    EXPECT_EQ(manager_->GetPendingCount(), 1U);
    manager_->OnStop(5);
    EXPECT_EQ(manager_->GetPendingCount(), 0U);
    Wait(CHttpManager::kProvisioningPauseMs);
    manager_->RequestBalance("u", "p");
    manager_->CustomLogin(1, "", "", "", "");
    EXPECT_EQ(exchanges_.size(), 1U);
    EXPECT_TRUE(replies.messages.empty());
    EXPECT_TRUE(replies.balances.empty());
}

TEST_F(Manager, TheStopIsMarkedBeforeItIsQueued) {
    // The phase proxy is the dispatcher's way in; it marks the stop on the caller's thread, so the
    // exchange that the manager's thread is inside ends without waiting for its turn.
    IVsThreadComponent* phases = manager_->BindPhaseProxy(VsWorkTarget{});
    ASSERT_NE(phases, nullptr);
    phases->OnStop(4);
    settings_.Set("balance_text:href", "http://h/b");
    manager_->RequestBalance("u", "p");
    EXPECT_TRUE(exchanges_.empty());
}

}  // namespace
}  // namespace ringwell
