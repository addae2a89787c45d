// The provider's web services with the real phone, its window on a display of the test's own and driven
// with real keys: a custom login that finds its first server dead and its second behind a certificate
// that nobody vouches for, is refused with the third server's own text and then registers; the balance
// asked after registering; a new account through the provisioning dialog with its countries and security
// picture; a provider's message shown once and never again, and one whose link is opened with a session id
// from the provider; and a server that never answers, which leaves the window working and the exit prompt.
// Screenshots land in the folder that RINGWELL_SCREENSHOTS names, when set.
#include <gtest/gtest.h>

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "e2e/support/namespace_phone.h"
#include "e2e/support/phone_window.h"
#include "e2e/support/sip_network.h"

namespace ringwell::testing {
namespace {

const std::map<std::string, std::string> kUsers = {{"alice", "alice-secret"}};
constexpr auto kRegisterBound = std::chrono::seconds(30);
constexpr auto kRequestBound = std::chrono::seconds(30);
// The provider's web server shares the peers' address; nothing listens on the dead one's port.
constexpr const char* kWebPort = "8080";
constexpr const char* kDeadPort = "8081";
// A server with a certificate that nobody vouches for: the phone must not trust it.
constexpr const char* kUntrustedPort = "8443";
// Titles of the windows, from the phone's default texts.
constexpr const char* kLoginTitle = "Login";
constexpr const char* kAccountTitle = "New account";
constexpr const char* kRefusalTitle = "Account not created";
constexpr const char* kDiagnosticsTitle = "Diagnostics";
// The text the security picture shows.
constexpr const char* kSecurityText = "7Q4K";

std::string Web(const std::string& path, const char* port = kWebPort, const char* scheme = "http") {
    return std::string(scheme) + "://" + kPeerAddress + ":" + port + path;
}

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool AnyFileHolds(const std::filesystem::path& folder, const std::string& text) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && ReadFile(entry.path()).find(text) != std::string::npos) return true;
    }
    return false;
}

// A security picture as a provider makes one: the text on a noisy ground, at an odd size.
bool WriteSecurityPicture(const std::filesystem::path& file) {
    if (QGuiApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "provider_services_test";
        static char* argv[] = {name, nullptr};
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        new QGuiApplication(argc, argv);  // lives for the test program's run
    }
    QImage image(123, 45, QImage::Format_RGB32);
    image.fill(QColor(236, 228, 200));
    QPainter painter(&image);
    for (int i = 0; i < 12; ++i) {
        painter.setPen(QPen(QColor(90 + i * 10, 140, 200 - i * 8), 2));
        painter.drawLine(i * 11, 0, 123 - i * 7, 45);
    }
    QFont font = painter.font();
    font.setPixelSize(28);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(40, 30, 110));
    painter.drawText(image.rect(), Qt::AlignCenter, kSecurityText);
    painter.end();
    return image.save(QString::fromStdString(file.string()), "JPG", 85);
}

class ProviderServicesTest : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        shots_ = ScreenshotFolder(home_.path() / "screenshots");
        const auto picture = network_.Folder().path() / "picture.jpg";
        ASSERT_TRUE(WriteSecurityPicture(picture));
        ASSERT_TRUE(screen_.Start()) << screen_.Failure();
        ASSERT_EQ(network_.Start(), "");
        web_ = std::make_unique<ChildProcess>(
            network_.Namespace().Exec({"python3", PROVIDER_SERVER, kPeerAddress, kWebPort, picture.string(),
                                       kDomain, std::string(kProxyAddress) + ":5060"}));
        ASSERT_TRUE(web_->WaitForOutput("listening")) << web_->Output();
    }

    void TearDown() override { StopPhone(); }

    // A second web server, on HTTPS with a certificate made here and signed by itself.
    void StartUntrustedServer() {
        const auto folder = network_.Folder().path();
        const std::string key = (folder / "key.pem").string();
        const std::string cert = (folder / "cert.pem").string();
        const CommandResult made =
            RunCommand({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out",
                        cert, "-days", "1", "-subj", std::string("/CN=") + kPeerAddress, "-addext",
                        std::string("subjectAltName=IP:") + kPeerAddress},
                       std::chrono::seconds(30));
        ASSERT_EQ(made.code, 0) << "openssl must be installed\n" << made.output;
        untrusted_ = std::make_unique<ChildProcess>(network_.Namespace().Exec(
            {"python3", PROVIDER_SERVER, kPeerAddress, kUntrustedPort, (folder / "picture.jpg").string(),
             kDomain, std::string(kProxyAddress) + ":5060", cert, key}));
        ASSERT_TRUE(untrusted_->WaitForOutput("listening")) << untrusted_->Output();
    }

    void StartPhone(const std::string& tesselIni, std::vector<std::string> environment = {}) {
        const std::vector<std::string> display = screen_.Environment();
        environment.insert(environment.end(), display.begin(), display.end());
        phone_ = std::make_unique<NamespacePhone>(network_.Namespace(), home_.path(),
                                                  "[hosts]\nListenSIPPort=5070\n" + tesselIni,
                                                  std::vector<std::string>{}, environment, false);
        ASSERT_TRUE(screen_.WaitForWindow()) << phone_->Process().Output();
    }

    void StopPhone() {
        if (!phone_) return;
        EXPECT_EQ(phone_->Process().Stop(SIGTERM, kPhoneCloseBound), 0) << phone_->Process().Output();
        phone_.reset();
    }

    // Types into the login dialog, once it shows, the user name, past its remember box, and the password.
    std::optional<ScreenWindow> TypeLogin(const std::string& user, const std::string& password) {
        auto login = Window(kLoginTitle);
        if (!login || !screen_.Focus(*login) || !screen_.Type(user) || !screen_.Key("Tab Tab") ||
            !screen_.Type(password))
            return std::nullopt;
        return login;
    }

    // A desktop whose handler of links only notes, in Opened(), what it was given; the PATH entry of the
    // phone's environment that finds it.
    std::string FakeLinkOpener() {
        const auto bin = home_.path() / "bin";
        std::filesystem::create_directories(bin);
        std::ofstream(bin / "xdg-open")
            << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << Opened().string() << "'\n";
        std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
        return "PATH=" + bin.string() + ":" + std::getenv("PATH");
    }
    [[nodiscard]] std::filesystem::path Opened() const { return home_.path() / "opened.txt"; }

    // Awaits the request line that the web server prints, after what it printed before.
    bool Requested(const std::string& line, std::size_t from = 0) {
        return web_->WaitForOutput(line, kRequestBound, from);
    }

    // A picture of the screen, named by the state and the scale.
    void Shoot(const std::string& state) {
        // What a reply changed is drawn on the next pass of the window's loop.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_TRUE(screen_.Screenshot(shots_ / (state + "_" + std::to_string(GetParam()) + "x.png")));
    }

    // The message window is a pop-up without a title, kept inside the screen's bottom right corner, where
    // nothing else of the phone shows: it is seen there on a screenshot, over the display's black ground.
    bool MessageWindowShown() {
        const auto file = home_.path() / "screen.png";
        QImage screen;
        if (!screen_.Screenshot(file) || !screen.load(QString::fromStdString(file.string()))) return false;
        for (int y = screen.height() / 2; y < screen.height(); ++y)
            for (int x = screen.width() / 2; x < screen.width(); ++x)
                if ((screen.pixel(x, y) & 0xFFFFFFU) != 0) return true;
        return false;
    }

    // The middle of what the message window covers on the screen, in physical pixels.
    std::optional<std::pair<int, int>> MessageWindowCentre() {
        const auto file = home_.path() / "screen.png";
        QImage screen;
        if (!screen_.Screenshot(file) || !screen.load(QString::fromStdString(file.string())))
            return std::nullopt;
        QRect covered;
        for (int y = screen.height() / 2; y < screen.height(); ++y)
            for (int x = screen.width() / 2; x < screen.width(); ++x)
                if ((screen.pixel(x, y) & 0xFFFFFFU) != 0) covered |= QRect(x, y, 1, 1);
        if (covered.isEmpty()) return std::nullopt;
        return std::pair{covered.center().x(), covered.center().y()};
    }

    // True once the window is shown (or gone), false at the bound.
    bool AwaitMessageWindow(bool shown, std::chrono::seconds bound = std::chrono::seconds(15)) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (MessageWindowShown() != shown) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return true;
    }

    std::optional<ScreenWindow> Window(const char* title) {
        auto window = screen_.WaitForWindow(title);
        EXPECT_TRUE(window) << title << " did not show\n" << (phone_ ? phone_->Process().Output() : "");
        return window;
    }

    // Declared first, so that the display outlives the phone that shows its window there.
    PhoneWindow screen_{GetParam()};
    SipNetwork network_{kUsers};
    std::unique_ptr<ChildProcess> web_;
    std::unique_ptr<ChildProcess> untrusted_;
    TempFolder home_;
    std::filesystem::path shots_;
    std::unique_ptr<NamespacePhone> phone_;
};

TEST_P(ProviderServicesTest, LoginPastADeadServerAndARefusalRegistersAndShowsTheBalance) {
    StartUntrustedServer();
    StartPhone(std::string("[custom_login]\nServer=") + Web("/login", kDeadPort) +
               "\nServer2=" + Web("/login", kUntrustedPort, "https") + "\nServer3=" + Web("/login") +
               "\nCloseApplicationOnCancel=0\n"
               "[balance_text]\nhref=" +
               Web("/balance") + "\n");
    auto login = TypeLogin("alice", "wrong");
    ASSERT_TRUE(login);
    Shoot("custom_login");
    ASSERT_TRUE(screen_.Key("Return"));

    // The first server is not there, the second is not trusted; the third refuses, in its own words.
    ASSERT_TRUE(Requested("POST /login &DisplayName=&Username=alice&AuthorizationUser=&Password=wrong&NAT="))
        << web_->Output();
    auto refusal = Window(kRefusalTitle);
    ASSERT_TRUE(refusal);
    Shoot("custom_login_refused");
    EXPECT_TRUE(screen_.HasWindow(kLoginTitle)) << "a refusal leaves the dialog open";
    ASSERT_TRUE(screen_.Focus(*refusal));
    ASSERT_TRUE(screen_.Key("Return"));
    ASSERT_TRUE(screen_.WaitForWindowGone(kRefusalTitle));

    // The right password: the dialog closes, the account the server sent registers.
    const std::size_t asked = web_->Output().size();
    ASSERT_TRUE(screen_.Focus(*login));
    ASSERT_TRUE(screen_.Key("ctrl+a"));
    ASSERT_TRUE(screen_.Type("alice-secret"));
    Shoot("custom_login_again");
    ASSERT_TRUE(screen_.Key("Return"));
    ASSERT_TRUE(Requested("Password=alice-secret&NAT=", asked)) << web_->Output();
    EXPECT_TRUE(screen_.WaitForWindowGone(kLoginTitle)) << phone_->Process().Output();
    ASSERT_TRUE(network_.Proxy().WaitForContacts("alice", 1, kRegisterBound))
        << phone_->Process().Output() << network_.Proxy().Log();

    // Registered: the balance is asked for with the account's credentials and shown.
    EXPECT_TRUE(Requested("POST /balance &Username=alice&Password=alice-secret", asked)) << web_->Output();
    Shoot("balance");
    // The phone went to the untrusted server and turned back at its certificate, before sending a byte.
    phone_->Process().Drain();
    EXPECT_NE(
        phone_->Process().Output().find(std::string("no reply from ") + Web("", kUntrustedPort, "https")),
        std::string::npos)
        << phone_->Process().Output();
    untrusted_->Drain();
    EXPECT_EQ(untrusted_->Output(), "listening\n") << "the untrusted server was sent a login";
    const std::string output = web_->Output();
    EXPECT_EQ(output.find("/balance", asked), output.rfind("/balance")) << "asked once: " << output;
}

TEST_P(ProviderServicesTest, ProvisioningShowsCountriesAndPictureAndCreatesTheAccount) {
    StartPhone(std::string("[provisioning]\nProvisioningURL=") + Web("/provisioning") +
               "\nSecurityJPGURL=" + Web("/picture.jpg") + "\nCreateAccountURL=" + Web("/create") +
               "\nSecurityJPGText=\"Type the text above\"\n");
    auto account = Window(kAccountTitle);
    ASSERT_TRUE(account);
    ASSERT_TRUE(Requested("GET /provisioning")) << web_->Output();
    ASSERT_TRUE(Requested("GET /picture.jpg")) << web_->Output();
    Shoot("provisioning");

    // The fields open with the cursor in the first; Enter sends the form.
    ASSERT_TRUE(screen_.Focus(*account));
    const std::vector<std::string> typed = {kSecurityText, "Liddell, Alice", "alice@example.test",
                                            "alice-secret", "alice-secret"};
    for (std::size_t i = 0; i < typed.size(); ++i) {
        if (i != 0) {
            ASSERT_TRUE(screen_.Key("Tab"));
        }
        ASSERT_TRUE(screen_.Type(typed[i]));
    }
    Shoot("provisioning_filled");
    ASSERT_TRUE(screen_.Key("Return"));
    ASSERT_TRUE(
        Requested("POST /create &SecurityID=7Q4K&FirstName=Alice&LastName=Liddell&FirstNameLastName="
                  "Liddell%2C%20Alice&Email=alice%40example.test&Address=&CountryID=578"
                  "&Password=alice-secret&NAT="))
        << web_->Output();
    EXPECT_TRUE(screen_.WaitForWindowGone(kAccountTitle)) << phone_->Process().Output();
    EXPECT_TRUE(network_.Proxy().WaitForContacts("alice", 1, kRegisterBound))
        << phone_->Process().Output() << network_.Proxy().Log();
}

TEST_P(ProviderServicesTest, AMessageIsShownOnceAndNeverAgain) {
    const std::string settings = std::string("[general]\nDisplayName=Alice\nUsername=alice\nDomain=") +
                                 kDomain + "\nProxyServer=" + kProxyAddress +
                                 ":5060\nPassword=alice-secret\n"
                                 "[message_window_settings]\nCheckForMessagesURL=" +
                                 Web("/messages") + "\n";
    StartPhone(settings);
    ASSERT_TRUE(Requested("GET /messages")) << web_->Output();
    ASSERT_TRUE(AwaitMessageWindow(true)) << phone_->Process().Output();
    Shoot("message_window");
    // Shown for its three seconds, then recorded as shown.
    EXPECT_TRUE(AwaitMessageWindow(false));
    StopPhone();
    EXPECT_TRUE(AnyFileHolds(home_.path() / "ringwell", "welcome-2026"));

    // The next start asks again and is given the same message, which stays unseen.
    const std::size_t before = web_->Output().size();
    StartPhone(settings);
    ASSERT_TRUE(Requested("GET /messages", before)) << web_->Output();
    EXPECT_FALSE(AwaitMessageWindow(true, std::chrono::seconds(6))) << "a message shown before came back";
}

// A click on a message follows its link; one that asks for a session id gets it from the provider, escaped,
// before the desktop opens it. The desktop's handler here only notes what it was given.
TEST_P(ProviderServicesTest, AMessagesLinkOpensWithTheSessionIdFromTheProvider) {
    const auto opened = Opened();
    StartPhone(std::string("[general]\nDisplayName=Alice\nUsername=alice\nDomain=") + kDomain +
                   "\nProxyServer=" + kProxyAddress +
                   ":5060\nPassword=alice-secret\n"
                   "[custom_login]\nObtainSessionIDURL=" +
                   Web("/session") +
                   "\n"
                   "[message_window_settings]\nCheckForMessagesURL=" +
                   Web("/offer") + "\n",
               {FakeLinkOpener()});
    ASSERT_TRUE(Requested("GET /offer")) << web_->Output();
    ASSERT_TRUE(AwaitMessageWindow(true)) << phone_->Process().Output();
    Shoot("message_window_link");
    const auto centre = MessageWindowCentre();
    ASSERT_TRUE(centre);
    ASSERT_TRUE(screen_.ClickAt(ScreenWindow{}, centre->first / GetParam(), centre->second / GetParam()));
    EXPECT_TRUE(Requested("POST /session &Username=alice&Password=alice-secret")) << web_->Output();
    EXPECT_TRUE(AwaitMessageWindow(false)) << "a followed link closes the message";

    std::string handed;
    const auto deadline = std::chrono::steady_clock::now() + kRequestBound;
    while (handed.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        handed = ReadFile(opened);
    }
    EXPECT_EQ(handed, Web("/account?sid=s3ss%2010n") + "\n");
}

TEST_P(ProviderServicesTest, AStalledServerLeavesTheWindowWorkingAndTheExitPrompt) {
    StartPhone(std::string("[general]\nDisplayName=Alice\nUsername=alice\nDomain=") + kDomain +
               "\nProxyServer=" + kProxyAddress +
               ":5060\nPassword=alice-secret\n"
               "[message_window_settings]\nCheckForMessagesURL=" +
               Web("/stall") + "\n");
    ASSERT_TRUE(Requested("GET /stall")) << web_->Output();
    // The phone registers and its window answers while the request hangs.
    EXPECT_TRUE(network_.Proxy().WaitForContacts("alice", 1, kRegisterBound)) << network_.Proxy().Log();
    ASSERT_TRUE(screen_.Focus(screen_.Phone()));
    ASSERT_TRUE(screen_.Key("F9"));
    EXPECT_TRUE(screen_.WaitForWindow(kDiagnosticsTitle, std::chrono::seconds(10)))
        << phone_->Process().Output();
    // The exchange in flight does not hold up the exit.
    const auto stopping = std::chrono::steady_clock::now();
    StopPhone();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, kPhoneCloseBound);
}

// What does not depend on the window's scale is walked at one scale only.
class ProviderServicesOnceTest : public ProviderServicesTest {};

// A refusal that is markup is shown as the text it is: no link to follow, by keyboard or by a click, and
// the keys that would reach a link reach the box's button.
TEST_P(ProviderServicesOnceTest, AProvidersRefusalIsShownAsPlainText) {
    const auto opened = Opened();
    StartPhone(std::string("[custom_login]\nServer=") + Web("/login") + "\nCloseApplicationOnCancel=0\n",
               {FakeLinkOpener()});
    ASSERT_TRUE(TypeLogin("mallory", "guess"));
    ASSERT_TRUE(screen_.Key("Return"));
    ASSERT_TRUE(Requested("POST /login &DisplayName=&Username=mallory")) << web_->Output();
    auto refusal = Window(kRefusalTitle);
    ASSERT_TRUE(refusal);
    Shoot("refusal_plain");

    // A click where the link's words stand, then the keys that would move to a link and follow it.
    ASSERT_TRUE(screen_.ClickAt(*refusal, 100, 18));
    ASSERT_TRUE(screen_.Focus(*refusal));
    ASSERT_TRUE(screen_.Key("ctrl+a ctrl+c"));
    EXPECT_NE(screen_.Clipboard().find("<a href='file:///etc/passwd'>"), std::string::npos)
        << "the markup was not shown as it stands: " << screen_.Clipboard();
    ASSERT_TRUE(screen_.Key("Tab Return"));
    EXPECT_TRUE(screen_.WaitForWindowGone(kRefusalTitle, std::chrono::seconds(10)));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(ReadFile(opened), "") << "a link in the provider's text was opened";
}

INSTANTIATE_TEST_SUITE_P(Scales, ProviderServicesOnceTest, ::testing::Values(1),
                         [](const ::testing::TestParamInfo<int>& scale) {
                             return "scale" + std::to_string(scale.param);
                         });

INSTANTIATE_TEST_SUITE_P(Scales, ProviderServicesTest, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& scale) {
                             return "scale" + std::to_string(scale.param);
                         });

}  // namespace
}  // namespace ringwell::testing
