// The real program's start and end: headless without a display, one phone per user's folder that a later
// start asks to come forward and hands its argument, phones of different folders side by side, and a clean
// exit on SIGINT and SIGTERM.
#include <gtest/gtest.h>

#include <csignal>

#include "e2e/phone_process.h"
#include "platform/temp_folder.h"

namespace ringwell::testing {
namespace {

// The last line of the start-up's report: the managers run from here on.
constexpr const char* kReady = "Audio/Codec Manager Thread ID: ";
// Closing waits a few seconds at most for the proxy to let go.
constexpr auto kCloseBound = std::chrono::seconds(8);

TEST(StartupTest, HeadlessRunsWithoutADisplayAndEndsCleanlyOnEitherSignal) {
    for (const int signal : {SIGTERM, SIGINT}) {
        TempFolder home;
        PhoneProcess phone(home.path(), {"-headless"});
        ASSERT_TRUE(phone.Started());
        ASSERT_TRUE(phone.WaitForOutput(kReady)) << phone.Output();
        EXPECT_NE(phone.Output().find("Tessel release 1103v build stamp 99999"), std::string::npos)
            << "the diagnostics text goes to standard error";
        phone.Signal(signal);
        EXPECT_EQ(phone.WaitForExit(kCloseBound), 0) << "signal " << signal << "\n" << phone.Output();
    }
}

TEST(StartupTest, ALaterStartHandsItsArgumentToTheRunningPhoneAndEndsWith255) {
    TempFolder home;
    PhoneProcess first(home.path(), {"-headless"});
    ASSERT_TRUE(first.WaitForOutput(kReady)) << first.Output();

    // Each later start asks for the window first, which a headless phone does not have.
    const std::string forward = "A later start finds no window to bring forward";
    PhoneProcess second(home.path(), {"-headless", "sip:5551234@example.net"});
    EXPECT_EQ(second.WaitForExit(std::chrono::seconds(30)), 255) << second.Output();
    EXPECT_TRUE(first.WaitForOutput("Argument: sip:5551234@example.net\r\n")) << first.Output();
    EXPECT_TRUE(first.WaitForOutputTimes(forward, 1)) << first.Output();

    // A start without an argument only asks for the window, and ends the same way.
    PhoneProcess third(home.path(), {});
    EXPECT_EQ(third.WaitForExit(std::chrono::seconds(30)), 255) << third.Output();
    EXPECT_TRUE(first.WaitForOutputTimes(forward, 2)) << first.Output();

    first.Signal(SIGTERM);
    EXPECT_EQ(first.WaitForExit(kCloseBound), 0) << first.Output();
    EXPECT_EQ(first.Output().find("Argument: \r\n"), std::string::npos);
}

TEST(StartupTest, ALanguageChoiceEndsTheStartBeforeThePhoneTakesItsFolder) {
    TempFolder home;
    PhoneProcess phone(home.path(), {"-headless", "-language"});
    EXPECT_EQ(phone.WaitForExit(std::chrono::seconds(30)), 255) << phone.Output();
    EXPECT_FALSE(std::filesystem::exists(home.path() / "ringwell" / "instance.lock"));
}

TEST(StartupTest, PhonesOfDifferentFoldersRunSideBySide) {
    TempFolder homeA;
    TempFolder homeB;
    PhoneProcess a(homeA.path(), {"-headless", "from-a"});
    PhoneProcess b(homeB.path(), {"-headless", "from-b"});
    ASSERT_TRUE(a.WaitForOutput(kReady)) << a.Output();
    ASSERT_TRUE(b.WaitForOutput(kReady)) << b.Output();
    EXPECT_TRUE(a.WaitForOutput("Argument: from-a\r\n"));
    EXPECT_TRUE(b.WaitForOutput("Argument: from-b\r\n"));
    a.Signal(SIGTERM);
    b.Signal(SIGTERM);
    EXPECT_EQ(a.WaitForExit(kCloseBound), 0) << a.Output();
    EXPECT_EQ(b.WaitForExit(kCloseBound), 0) << b.Output();
}

}  // namespace
}  // namespace ringwell::testing
