// The phone's icon in a desktop's tray, with real clicks on a display of the test's own and a tray host
// that we did not write: Hide takes the window into the tray and a click on the icon brings it back, a
// call to the hidden phone brings it forward ringing and the call key answers it, and the icon's menu
// opens the address book and exits the phone. Without a tray host, Hide leaves the window minimised.
// Screenshots land in the folder that RINGWELL_SCREENSHOTS names, when set.
#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <sstream>
#include <thread>

#include "e2e/support/baresip.h"
#include "e2e/support/namespace_phone.h"
#include "e2e/support/phone_window.h"
#include "e2e/support/pulse_server.h"
#include "e2e/support/sip_network.h"
#include "e2e/ui_walk/window_stage.h"

namespace ringwell::testing {
namespace {

const std::map<std::string, std::string> kUsers = {{"alice", "alice-secret"}, {"bob", "bob-secret"}};
constexpr auto kRegisterBound = std::chrono::seconds(30);
constexpr auto kCallBound = std::chrono::seconds(20);
// The tray host's window, which holds the icons.
constexpr std::string_view kTrayTitle = "panel";
constexpr std::string_view kBookTitle = "Address Book";
constexpr auto kPollStep = std::chrono::milliseconds(100);

std::string AliceSettings() {
    return std::string("[general]\nDisplayName=Alice\nUsername=alice\nDomain=") + kDomain +
           "\nProxyServer=" + kProxyAddress +
           ":5060\nPassword=alice-secret\n[hosts]\nListenSIPPort=5070\n[exit_tip_dialog]\n"
           "user_said_dont_show_again=1\n";
}

class TrayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        shots_ = ScreenshotFolder(home_.path() / "screenshots");
        ASSERT_EQ(StartWindowStage(screen_, network_, pulse_), "");
    }

    // A tray at the top right of the screen, as a desktop's panel holds one.
    void StartTrayHost() {
        tray_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                                     "--height", "32", "--SetDockType", "false", "--SetPartialStrut", "false",
                                     "--transparent", "false"},
            std::vector<std::string>{"DISPLAY=" + screen_.Display()});
        ASSERT_TRUE(tray_->Started()) << "trayer did not start (is the package trayer installed?)";
        ASSERT_TRUE(screen_.WaitForWindow(kTrayTitle)) << tray_->Output();
    }

    void StartPhone() {
        std::vector<std::string> environment = pulse_.ClientEnvironment();
        const std::vector<std::string> display = screen_.Environment();
        environment.insert(environment.end(), display.begin(), display.end());
        phone_ = std::make_unique<NamespacePhone>(network_.Namespace(), home_.path(), AliceSettings(),
                                                  std::vector<std::string>{}, environment, false);
        ASSERT_TRUE(screen_.WaitForWindow()) << phone_->Process().Output();
        ASSERT_TRUE(network_.Proxy().WaitForContacts("alice", 1, kRegisterBound))
            << phone_->Process().Output() << network_.Proxy().Log();
    }

    CommandResult X(std::vector<std::string> argv) const {
        argv.insert(argv.begin(), {"env", "DISPLAY=" + screen_.Display()});
        return RunCommand(argv);
    }

    // The visible windows of the program: its main window, the icon and the icon's menu.
    [[nodiscard]] std::vector<ScreenWindow> ProgramWindows() const {
        return screen_.WindowsOfClass("ringwell");
    }

    // The program's window that the tray holds: the icon, once the tray has taken it in.
    std::optional<ScreenWindow> WaitForIcon() {
        const auto deadline = std::chrono::steady_clock::now() + kWindowBound;
        while (std::chrono::steady_clock::now() < deadline) {
            if (const auto panel = screen_.WaitForWindow(kTrayTitle)) {
                for (const ScreenWindow& window : ProgramWindows()) {
                    if (window.x >= panel->x && window.y >= panel->y &&
                        window.x + window.width <= panel->x + panel->width &&
                        window.y + window.height <= panel->y + panel->height)
                        return window;
                }
            }
            std::this_thread::sleep_for(kPollStep);
        }
        return std::nullopt;
    }

    void ClickIcon(int button = 1) {
        const auto icon = WaitForIcon();
        ASSERT_TRUE(icon) << "no icon in the tray";
        ASSERT_TRUE(screen_.ClickAt(*icon, icon->width / 2, icon->height / 2, button));
    }

    // Opens the icon's menu with the right button and awaits it.
    void OpenIconMenu() {
        const std::size_t before = ProgramWindows().size();
        ClickIcon(3);
        const auto deadline = std::chrono::steady_clock::now() + kWindowBound;
        while (ProgramWindows().size() <= before) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the icon's menu did not open";
            std::this_thread::sleep_for(kPollStep);
        }
    }

    void Shoot(const std::string& state) {
        // What a report changed is drawn on the next pass of the window's loop.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        EXPECT_TRUE(screen_.Screenshot(shots_ / (state + ".png")));
    }

    void TearDown() override {
        if (phone_ && phone_->Process().Running()) {
            EXPECT_EQ(phone_->Process().Stop(SIGTERM, kPhoneCloseBound), 0) << phone_->Process().Output();
        }
        if (tray_) tray_->Stop(SIGTERM);
    }

    // Declared first, so that the display outlives the programs that show their windows there.
    PhoneWindow screen_{1};
    SipNetwork network_{kUsers};
    PulseServer pulse_{network_.Folder().path()};
    Baresip bob_{network_.Folder().path() / "bob", PeerAgent("bob", "bob-secret", 5081, 4445)};
    TempFolder home_;
    std::filesystem::path shots_;
    std::unique_ptr<ChildProcess> tray_;
    std::unique_ptr<NamespacePhone> phone_;
};

TEST_F(TrayTest, TheIconBringsTheHiddenWindowBackACallShowsItAndItsMenuReachesTheBookAndExit) {
    ASSERT_TRUE(bob_.Start()) << bob_.Failure();
    ASSERT_TRUE(bob_.WaitForRegistered()) << bob_.Log();
    StartTrayHost();
    StartPhone();
    ASSERT_TRUE(WaitForIcon()) << "no icon in the tray\n" << phone_->Process().Output();

    ASSERT_TRUE(screen_.Click("hide_button"));
    ASSERT_TRUE(screen_.WaitForWindowGone(kPhoneWindowTitle));
    Shoot("tray_hidden");
    ClickIcon();
    ASSERT_TRUE(screen_.WaitForWindow()) << phone_->Process().Output();

    // Bob calls the hidden phone: the window comes forward ringing, and its call key answers.
    ASSERT_TRUE(screen_.Click("hide_button"));
    ASSERT_TRUE(screen_.WaitForWindowGone(kPhoneWindowTitle));
    ASSERT_TRUE(bob_.Command("dial", std::string("sip:alice@") + kDomain));
    ASSERT_TRUE(bob_.WaitForEvent("CALL_RINGING", kCallBound)) << bob_.Log() << phone_->Process().Output();
    ASSERT_TRUE(screen_.WaitForWindow()) << phone_->Process().Output();
    Shoot("tray_ringing");
    ASSERT_TRUE(screen_.Click("call_button"));
    ASSERT_TRUE(bob_.WaitForEvent("CALL_ESTABLISHED", kCallBound))
        << bob_.Log() << phone_->Process().Output();
    ASSERT_TRUE(screen_.Click("hangup_button"));
    ASSERT_TRUE(bob_.WaitForEvent("CALL_CLOSED", kCallBound)) << bob_.Log();

    // The icon's menu, with the window hidden: Show, then the window's entries; the first of them opens
    // the address book, and closing the book leaves the phone running.
    ASSERT_TRUE(screen_.Click("hide_button"));
    ASSERT_TRUE(screen_.WaitForWindowGone(kPhoneWindowTitle));
    OpenIconMenu();
    Shoot("tray_menu");
    ASSERT_TRUE(screen_.Key("Down Down Return"));
    const auto book = screen_.WaitForWindow(kBookTitle);
    ASSERT_TRUE(book) << phone_->Process().Output();
    Shoot("tray_address_book");
    ASSERT_TRUE(screen_.Focus(*book));
    ASSERT_TRUE(screen_.Key("Escape"));
    ASSERT_TRUE(screen_.WaitForWindowGone(kBookTitle));
    EXPECT_TRUE(phone_->Process().Running());

    // The last entry exits the phone, which unregisters first.
    OpenIconMenu();
    ASSERT_TRUE(screen_.Key("Up Return"));
    EXPECT_EQ(phone_->Process().WaitForExit(kPhoneCloseBound), 0) << phone_->Process().Output();
    EXPECT_TRUE(network_.Proxy().WaitForContacts("alice", 0, kRegisterBound)) << network_.Proxy().Log();
}

// With no tray on the desktop nothing could bring a hidden window back: Hide minimises it instead, and
// it stays on screen as the task bar's entry would keep it.
TEST_F(TrayTest, WithoutATrayHostHideLeavesTheWindowMinimised) {
    StartPhone();
    const ScreenWindow window = screen_.Phone();
    ASSERT_TRUE(screen_.Click("hide_button"));
    // No window manager takes the window away here: the toolkit's request to iconify it is all there is.
    const auto deadline = std::chrono::steady_clock::now() + kWindowBound;
    while (X({"xprop", "-id", window.id, "WM_HINTS"}).output.find("Iconic") == std::string::npos) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the window was not minimised\n"
                                                              << phone_->Process().Output();
        std::this_thread::sleep_for(kPollStep);
    }
    EXPECT_TRUE(screen_.HasWindow(kPhoneWindowTitle))
        << "the window was hidden with no tray to come back from";
}

}  // namespace
}  // namespace ringwell::testing
