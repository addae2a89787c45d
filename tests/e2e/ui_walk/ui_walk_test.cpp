// The phone's window walked as a new user walks it, with real clicks and keys on a display of the test's
// own, at scale 1 and 2: the first start asks for the proxy, the typed account registers without a
// restart, and the calls to and from user agents that we did not write are placed, held, joined,
// transferred, answered and ended from the window. Screenshots of each state land in the folder that
// RINGWELL_SCREENSHOTS names, when set.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "e2e/support/baresip.h"
#include "e2e/support/namespace_phone.h"
#include "e2e/support/phone_window.h"
#include "e2e/support/pulse_server.h"
#include "e2e/support/sip_network.h"
#include "e2e/ui_walk/window_stage.h"
#include "ui/diagnostics_text.h"

namespace ringwell::testing {
namespace {

const std::map<std::string, std::string> kUsers = {
    {"alice", "alice-secret"}, {"bob", "bob-secret"}, {"carol", "carol-secret"}, {"dave", "dave-secret"}};
constexpr auto kRegisterBound = std::chrono::seconds(30);
constexpr auto kCallBound = std::chrono::seconds(20);
constexpr const char* kSheetTitle = "Proxies";

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Every file under the folder whose bytes hold the text.
std::vector<std::string> FilesHolding(const std::filesystem::path& folder, const std::string& text) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && ReadFile(entry.path()).find(text) != std::string::npos)
            found.push_back(entry.path().string());
    }
    return found;
}

// Alice's account, as a user who has been through the proxy sheet has it.
std::string AliceSettings() {
    return std::string("[general]\nDisplayName=Alice\nUsername=alice\nDomain=") + kDomain +
           "\nProxyServer=" + kProxyAddress + ":5060\nPassword=alice-secret\n[hosts]\nListenSIPPort=5070\n";
}

// The Call-ID in an agent's event.
std::string CallIdOf(const std::string& event) {
    constexpr std::string_view kField = "\"id\":\"";
    const std::size_t start = event.find(kField);
    if (start == std::string::npos) return {};
    const std::size_t from = start + kField.size();
    return event.substr(from, event.find('"', from) - from);
}

class UiWalkTest : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        shots_ = ScreenshotFolder(home_.path() / "screenshots");
        ASSERT_EQ(StartWindowStage(screen_, network_, pulse_), "");
        for (Baresip* agent : {&bob_, &carol_, &dave_}) {
            ASSERT_TRUE(agent->Start()) << agent->Failure();
            ASSERT_TRUE(agent->WaitForRegistered()) << agent->Log();
        }
    }

    void StartPhone(const std::string& tesselIni, const std::vector<std::string>& arguments = {}) {
        std::vector<std::string> environment = pulse_.ClientEnvironment();
        const std::vector<std::string> display = screen_.Environment();
        environment.insert(environment.end(), display.begin(), display.end());
        phone_ = std::make_unique<NamespacePhone>(network_.Namespace(), home_.path(), tesselIni, arguments,
                                                  environment, false);
        ASSERT_TRUE(screen_.WaitForWindow()) << phone_->Process().Output();
        EXPECT_EQ(screen_.Phone().width, 240 * GetParam());
    }

    // Alice's phone, started and registered with the proxy.
    void StartRegistered(const std::vector<std::string>& arguments = {}) {
        StartPhone(AliceSettings(), arguments);
        ASSERT_TRUE(network_.Proxy().WaitForContacts("alice", 1, kRegisterBound))
            << phone_->Process().Output() << network_.Proxy().Log();
    }

    // The diagnostics window, opened with its key from the main window and given the keyboard.
    std::optional<ScreenWindow> OpenDiagnostics() {
        if (!screen_.Focus(screen_.Phone()) || !screen_.Key("F9")) return std::nullopt;
        auto diagnostics = screen_.WaitForWindow("Diagnostics");
        if (!diagnostics || !screen_.Focus(*diagnostics)) return std::nullopt;
        return diagnostics;
    }

    // A picture of the screen, named by the state and the scale.
    void Shoot(const std::string& state) {
        // What a report changed is drawn on the next pass of the window's loop.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        // The window and what opens over it and beside it.
        const ScreenWindow& phone = screen_.Phone();
        EXPECT_TRUE(screen_.Screenshot(shots_ / (state + "_" + std::to_string(GetParam()) + "x.png"), phone.x,
                                       phone.y, 560 * GetParam(), phone.height));
    }

    // Gives the keyboard to the main window and types the address and Enter.
    void Dial(const std::string& address) {
        ASSERT_TRUE(screen_.Focus(screen_.Phone()));
        ASSERT_TRUE(screen_.Type(address));
        ASSERT_TRUE(screen_.Key("Return"));
    }

    // The agent is called by alice and answers.
    void Answers(Baresip& agent) {
        const auto incoming = agent.WaitForEvent("CALL_INCOMING", kCallBound);
        ASSERT_TRUE(incoming) << agent.Log() << phone_->Process().Output();
        EXPECT_NE(incoming->param.find("alice"), std::string::npos) << incoming->message;
        answeredCall_ = CallIdOf(incoming->message);
        ASSERT_TRUE(agent.Command("accept"));
        ASSERT_TRUE(agent.WaitForEvent("CALL_ESTABLISHED", kCallBound)) << agent.Log();
    }

    // A click that sends a re-INVITE within a call (hold, resume).
    void ClickAndAwaitReinvite(const std::string& element) {
        const auto logged = network_.Proxy().Log().size();
        ASSERT_TRUE(screen_.Click(element));
        EXPECT_TRUE(network_.Proxy().WaitForLog("routed INVITE within a dialog", kCallBound, logged))
            << element << "\n"
            << network_.Proxy().Log();
    }

    void TearDown() override {
        if (phone_) {
            EXPECT_EQ(phone_->Process().Stop(SIGTERM, kPhoneCloseBound), 0) << phone_->Process().Output();
        }
    }

    // Declared first, so that the display outlives the phone that shows its window there.
    PhoneWindow screen_{GetParam()};
    SipNetwork network_{kUsers};
    PulseServer pulse_{network_.Folder().path()};
    Baresip bob_{network_.Folder().path() / "bob", PeerAgent("bob", "bob-secret", 5081, 4445)};
    Baresip carol_{network_.Folder().path() / "carol", PeerAgent("carol", "carol-secret", 5083, 4446)};
    Baresip dave_{network_.Folder().path() / "dave", PeerAgent("dave", "dave-secret", 5085, 4447)};
    TempFolder home_;
    std::filesystem::path shots_;
    std::unique_ptr<NamespacePhone> phone_;
    // The Call-ID of the call that an agent answered last.
    std::string answeredCall_;
};

// A first start knows no proxy: the sheet opens by itself, once, ready to type into. What the user types
// registers at once, the password stays masked on screen, and neither the diagnostics nor any file of the
// phone's holds it in the clear.
TEST_P(UiWalkTest, FirstStartAsksForTheProxyAndRegistersWhatIsTyped) {
    StartPhone("");
    const auto sheet = screen_.WaitForWindow(kSheetTitle);
    ASSERT_TRUE(sheet) << phone_->Process().Output();
    Shoot("first_start");

    ASSERT_TRUE(screen_.Focus(*sheet));
    // ProxyName, Username, Auth User (none), Password, Domain; the proxy comes from the domain's record.
    // Each field is copied as it is left: the user name comes out, the masked password does not.
    std::map<std::string, std::string> copied;
    for (const std::string text : {"Alice", "alice", "", "alice-secret", kDomain}) {
        if (!text.empty()) {
            ASSERT_TRUE(screen_.Type(text));
            ASSERT_TRUE(screen_.Key("ctrl+a ctrl+c End"));
            copied[text] = screen_.Clipboard();
        }
        ASSERT_TRUE(screen_.Key("Tab"));
    }
    EXPECT_EQ(copied["alice"], "alice");
    EXPECT_NE(copied["alice-secret"], "alice-secret");
    Shoot("proxy_sheet_filled");
    ASSERT_TRUE(screen_.Key("Return"));
    ASSERT_TRUE(screen_.WaitForWindowGone(kSheetTitle)) << phone_->Process().Output();

    ASSERT_TRUE(network_.Proxy().WaitForContacts("alice", 1, kRegisterBound))
        << phone_->Process().Output() << network_.Proxy().Log();
    Shoot("registered");

    // The sheet asked once; it does not come back while the phone goes on.
    std::this_thread::sleep_for(std::chrono::seconds(6));
    EXPECT_FALSE(screen_.HasWindow(kSheetTitle));

    // The diagnostics, read as a user copies them out of their window.
    ASSERT_TRUE(OpenDiagnostics());
    Shoot("diagnostics");
    ASSERT_TRUE(screen_.Key("ctrl+a ctrl+c"));
    const std::string diagnosticsText = screen_.Clipboard();
    EXPECT_NE(diagnosticsText.find(DiagnosticsText::kNotice), std::string::npos) << diagnosticsText;
    EXPECT_EQ(diagnosticsText.find("alice-secret"), std::string::npos) << diagnosticsText;

    // Stored, but not in the clear.
    EXPECT_NE(FilesHolding(home_.path(), "Password"), std::vector<std::string>{});
    EXPECT_EQ(FilesHolding(home_.path(), "alice-secret"), std::vector<std::string>{});
    EXPECT_EQ(phone_->Process().Output().find("alice-secret"), std::string::npos);
}

// A day of calls from the window: bob is called and held by choosing the second line, carol is called on
// it, the conference joins both and a second click splits it, carol is sent on to dave, bob is hung up,
// and bob's next call is answered and ended with the window's keys.
TEST_P(UiWalkTest, CallsHoldsConfersTransfersAndAnswersFromTheWindow) {
    StartRegistered();

    // The menu and a level slider open over the window, and Escape closes them.
    ASSERT_TRUE(screen_.Click("menu_button"));
    Shoot("menu");
    ASSERT_TRUE(screen_.Key("Escape"));
    ASSERT_TRUE(screen_.Click("speaker_button"));
    Shoot("speaker_slider");
    ASSERT_TRUE(screen_.Key("Escape"));

    Dial("bob");
    Answers(bob_);
    Shoot("connected");

    // Choosing the free line holds bob; carol is called there.
    ClickAndAwaitReinvite("line_button_2");
    Shoot("held");
    Dial("carol");
    Answers(carol_);
    Shoot("two_calls");

    // The conference takes bob off hold; a second click splits it again and holds the other line.
    ClickAndAwaitReinvite("conference_button");
    Shoot("conference");
    ClickAndAwaitReinvite("conference_button");

    // Carol, on the current line, is sent on to dave by the address in the field.
    ASSERT_TRUE(screen_.Click("line_button_2"));
    ASSERT_TRUE(screen_.Focus(screen_.Phone()));
    ASSERT_TRUE(screen_.Type("dave"));
    ASSERT_TRUE(screen_.Click("transfer_button"));
    ASSERT_TRUE(carol_.WaitForEvent("TRANSFER", kCallBound)) << carol_.Log();
    ASSERT_TRUE(dave_.WaitForEvent("CALL_INCOMING", kCallBound)) << dave_.Log() << carol_.Log();
    ASSERT_TRUE(dave_.Command("accept"));
    EXPECT_TRUE(dave_.WaitForEvent("CALL_ESTABLISHED", kCallBound)) << dave_.Log();
    EXPECT_TRUE(carol_.WaitForEvent("CALL_CLOSED", kCallBound)) << carol_.Log();

    // Back on bob's line, the hang-up key ends his call.
    ASSERT_TRUE(screen_.Click("line_button_1"));
    ASSERT_TRUE(screen_.Click("hangup_button"));
    ASSERT_TRUE(bob_.WaitForEvent("CALL_CLOSED", kCallBound)) << bob_.Log();
    Shoot("hung_up");
    // The numbers called so far are offered by the redial key's list.
    ASSERT_TRUE(screen_.Click("redial_button", 3));
    Shoot("redial_list");
    ASSERT_TRUE(screen_.Key("Escape"));

    // Bob calls again: the window rings, the call key answers and Escape hangs up.
    ASSERT_TRUE(bob_.Command("dial", std::string("sip:alice@") + kDomain));
    ASSERT_TRUE(bob_.WaitForEvent("CALL_RINGING", kCallBound)) << bob_.Log() << phone_->Process().Output();
    Shoot("incoming");
    ASSERT_TRUE(screen_.Click("call_button"));
    ASSERT_TRUE(bob_.WaitForEvent("CALL_ESTABLISHED", kCallBound))
        << bob_.Log() << phone_->Process().Output();
    Shoot("answered");
    ASSERT_TRUE(screen_.Focus(screen_.Phone()));
    ASSERT_TRUE(screen_.Key("Escape"));
    ASSERT_TRUE(bob_.WaitForEvent("CALL_CLOSED", kCallBound)) << bob_.Log();
}

// The window's key connects the two calls to each other: bob is asked to call carol in place of the
// phone, by an address that names the call with carol that his call replaces. (The agent cannot place a
// call that replaces another, so the test ends with the request that it received.)
TEST_P(UiWalkTest, ConnectsItsTwoCallsToEachOther) {
    StartRegistered();
    Dial("bob");
    Answers(bob_);
    ClickAndAwaitReinvite("line_button_2");
    Dial("carol");
    Answers(carol_);
    const std::string carolsCall = answeredCall_;
    ASSERT_FALSE(carolsCall.empty());

    ASSERT_TRUE(screen_.Click("attended_transfer_button"));
    const auto transfer = bob_.WaitForEvent("TRANSFER", kCallBound);
    ASSERT_TRUE(transfer) << bob_.Log() << phone_->Process().Output();
    EXPECT_NE(transfer->param.find("sip:carol@example.test"), std::string::npos) << transfer->message;
    // The agent's report garbles the escaped characters of the address, from the "@" of the Call-ID on.
    EXPECT_NE(transfer->param.find("Replaces=" + carolsCall.substr(0, carolsCall.find('@'))),
              std::string::npos)
        << transfer->message;
    Shoot("connecting");
}

INSTANTIATE_TEST_SUITE_P(Scales, UiWalkTest, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& scale) {
                             return "Scale" + std::to_string(scale.param);
                         });

// What does not depend on the window's scale is walked at one scale only.
class UiWalkOnceTest : public UiWalkTest {};

// A starter that names the settings file's own lock with "-m=" holds nothing up: the lock is taken apart
// from the phone's files, and every setting that is stored afterwards is stored. The numbers dialled are
// stored as they are dialled, so that a phone that is killed offers them again with its redial key.
TEST_P(UiWalkOnceTest, AStartersLockHoldsNoSettingUpAndTheRedialListOutlivesAKill) {
    StartRegistered({"-m=current-user.registry"});
    EXPECT_TRUE(
        std::filesystem::exists(home_.path() / "ringwell" / "starter-locks" / "current-user.registry.lock"));

    // Each toggle and each dial stores a setting; the window still answers after them.
    ASSERT_TRUE(screen_.Click("auto_conference_button"));
    ASSERT_TRUE(screen_.Click("auto_conference_button"));
    Dial("bob");
    ASSERT_TRUE(bob_.WaitForEvent("CALL_INCOMING", kCallBound)) << bob_.Log() << phone_->Process().Output();
    ASSERT_TRUE(screen_.Key("Escape"));
    ASSERT_TRUE(bob_.WaitForEvent("CALL_CLOSED", kCallBound)) << bob_.Log();
    Dial("carol");
    ASSERT_TRUE(carol_.WaitForEvent("CALL_INCOMING", kCallBound)) << carol_.Log();
    ASSERT_TRUE(screen_.Key("Escape"));
    ASSERT_TRUE(carol_.WaitForEvent("CALL_CLOSED", kCallBound)) << carol_.Log();
    const std::string stored = ReadFile(home_.path() / "ringwell" / "current-user.registry");
    EXPECT_NE(stored.find("\"last_dialed:Number1\" = string \"carol\""), std::string::npos) << stored;

    // Killed, the phone has no chance to save; started again, its redial key calls carol.
    EXPECT_EQ(phone_->Process().Stop(SIGKILL), 1000 + SIGKILL);
    StartRegistered();
    ASSERT_TRUE(screen_.Click("redial_button"));
    ASSERT_TRUE(carol_.WaitForEvent("CALL_INCOMING", kCallBound))
        << carol_.Log() << phone_->Process().Output();
    ASSERT_TRUE(screen_.Key("Escape"));
    EXPECT_TRUE(carol_.WaitForEvent("CALL_CLOSED", kCallBound)) << carol_.Log();
}

// The status strip goes on telling the registration once a call has opened the audio device: the strip
// reads the same during the call as before it, though the diagnostics tell that the audio is ready.
TEST_P(UiWalkOnceTest, TheStatusStripTellsTheRegistrationWhileTheAudioRuns) {
    StartRegistered();
    // The strip left of its buttons, as raw pixels, so that equal pictures are equal files.
    const auto strip = [this](const std::string& name) {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        const ScreenWindow& phone = screen_.Phone();
        const auto file = home_.path() / (name + ".rgb");
        EXPECT_TRUE(screen_.Screenshot(file, phone.x, phone.y, 168 * GetParam(), 24 * GetParam()));
        return ReadFile(file);
    };
    const std::string registered = strip("registered");
    Dial("bob");
    Answers(bob_);
    const std::string inCall = strip("in_call");
    Shoot("strip_in_call");
    ASSERT_FALSE(registered.empty());
    EXPECT_TRUE(registered == inCall) << "the strip changed once the audio started";

    ASSERT_TRUE(OpenDiagnostics());
    ASSERT_TRUE(screen_.Key("ctrl+a ctrl+c"));
    EXPECT_NE(screen_.Clipboard().find("Audio ready"), std::string::npos) << screen_.Clipboard();
}

// A starter's lock that another program holds is told on standard error, even one named like the phone's
// single-instance lock, and the phone goes on.
TEST_P(UiWalkOnceTest, AStartersLockThatIsHeldIsToldAndThePhoneGoesOn) {
    const auto locks = home_.path() / "ringwell" / "starter-locks";
    std::filesystem::create_directories(locks);
    const int held = ::open((locks / "instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    StartPhone(AliceSettings(), {"-m=instance"});
    EXPECT_TRUE(phone_->Process().WaitForOutput(
        "ringwell: -m=instance: the lock is not taken: another program holds it"))
        << phone_->Process().Output();
    ASSERT_TRUE(network_.Proxy().WaitForContacts("alice", 1, kRegisterBound))
        << phone_->Process().Output() << network_.Proxy().Log();
    Dial("bob");
    EXPECT_TRUE(bob_.WaitForEvent("CALL_INCOMING", kCallBound)) << bob_.Log() << phone_->Process().Output();
    ::close(held);
}

// Once the phone's own request has opened the sheet, the diagnostics window's F8 still opens it at once.
TEST_P(UiWalkOnceTest, TheDiagnosticsKeyOpensTheSheetAfterThePhoneAskedForIt) {
    StartPhone("");
    const auto sheet = screen_.WaitForWindow(kSheetTitle);
    ASSERT_TRUE(sheet) << phone_->Process().Output();
    ASSERT_TRUE(screen_.Focus(*sheet));
    ASSERT_TRUE(screen_.Key("Escape"));
    ASSERT_TRUE(screen_.WaitForWindowGone(kSheetTitle)) << phone_->Process().Output();

    ASSERT_TRUE(OpenDiagnostics());
    ASSERT_TRUE(screen_.Key("F8"));
    EXPECT_TRUE(screen_.WaitForWindow(kSheetTitle, std::chrono::seconds(10))) << phone_->Process().Output();
}

// The import refuses at once, and says why, a pipe chosen under "All files" (which nobody writes to) and a
// file too large to be an address book; the window goes on answering.
TEST_P(UiWalkOnceTest, TheImportRefusesAPipeAndAFileTooLargeForAnAddressBook) {
    const auto pipe = home_.path() / "pipe.csv";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const auto large = home_.path() / "large.csv";
    {
        std::ofstream out(large, std::ios::binary);
        out << "Name,Phone\n";
        for (int row = 0; row < 500000; ++row) out << "Someone,5551234\n";
    }
    StartPhone(AliceSettings());
    const struct {
        std::filesystem::path file;
        std::string said;
    } cases[] = {{pipe, "only a regular file can be imported"}, {large, "too large to be an address book"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(screen_.Click("menu_button"));
        // Address, Calls, Import.
        ASSERT_TRUE(screen_.Key("Down Down Down Return"));
        const auto options = screen_.WaitForWindow("Import Options");
        ASSERT_TRUE(options) << phone_->Process().Output();
        ASSERT_TRUE(screen_.Focus(*options));
        ASSERT_TRUE(screen_.Key("Return"));
        const auto chooser = screen_.WaitForWindow("Import contacts");
        ASSERT_TRUE(chooser);
        ASSERT_TRUE(screen_.Focus(*chooser));
        ASSERT_TRUE(screen_.Type(c.file.string()));
        ASSERT_TRUE(screen_.Key("Return"));
        // The answer has the chooser's title; its text is copied as a user copies it out of the box.
        std::string copied;
        const auto deadline = std::chrono::steady_clock::now() + kCallBound;
        while (copied.find(c.said) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            if (const auto box = screen_.WaitForWindow("Import contacts", std::chrono::seconds(1))) {
                ASSERT_TRUE(screen_.Focus(*box));
                // A click on the text, beside the icon, gives it the keyboard.
                ASSERT_TRUE(screen_.ClickAt(*box, 100, 18));
                ASSERT_TRUE(screen_.Key("ctrl+a ctrl+c"));
                copied = screen_.Clipboard();
            }
        }
        EXPECT_NE(copied.find(c.said), std::string::npos) << copied << phone_->Process().Output();
        Shoot("import_refused");
        ASSERT_TRUE(screen_.Key("Return"));
        ASSERT_TRUE(screen_.WaitForWindowGone("Import contacts")) << phone_->Process().Output();
    }
    // Still answering: a call goes out.
    Dial("bob");
    EXPECT_TRUE(bob_.WaitForEvent("CALL_INCOMING", kCallBound)) << bob_.Log() << phone_->Process().Output();
}

INSTANTIATE_TEST_SUITE_P(Scales, UiWalkOnceTest, ::testing::Values(1),
                         [](const ::testing::TestParamInfo<int>& scale) {
                             return "Scale" + std::to_string(scale.param);
                         });

}  // namespace
}  // namespace ringwell::testing
