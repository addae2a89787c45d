// The command line's switches, and the two texts that outside callers hand the phone at start: the
// settings root of "-r=" and the argument a later start forwards.
#include "app/start_switches.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/forwarded_argument.h"

namespace ringwell {
namespace {

TEST(StartSwitchesTest, ReadsEachSwitchAndThePendingArgument) {
    const std::vector<std::string> arguments = {"-M=Setup", "-R=SOFTWARE\\Test", "-HEADLESS", "-headlessx",
                                                "5551234",  "-language",         "second",    "-unknown"};
    const StartSwitches s = ReadStartSwitches(arguments);
    EXPECT_EQ(s.ownedMutexName, "Setup");
    EXPECT_EQ(s.settingsRoot, "SOFTWARE\\Test");
    EXPECT_FALSE(s.settingsRootRefused);
    EXPECT_TRUE(s.headless);
    EXPECT_TRUE(s.chooseLanguage);
    EXPECT_EQ(s.pendingArgument, "5551234") << "the first plain argument wins";

    const StartSwitches none = ReadStartSwitches(std::vector<std::string>{"-headlessx", "-languages"});
    EXPECT_FALSE(none.headless) << "a longer word is not the switch";
    EXPECT_FALSE(none.chooseLanguage);
    EXPECT_EQ(none.pendingArgument, "");
    EXPECT_FALSE(none.settingsRoot);
}

TEST(StartSwitchesTest, ASettingsRootIsARegistryPathOfBareNames) {
    const struct {
        std::string path;
        bool acceptable;
    } cases[] = {
        {"SOFTWARE\\NorvaleNetworksInc\\Tessel", true},
        {"Tessel Test 2", true},
        {"", false},
        {"SOFTWARE\\..\\..\\etc", false},
        {"..", false},
        {"SOFTWARE\\.", false},
        {"a/b", false},
        {"/etc/passwd", false},
        {"SOFTWARE\\\\Tessel", false},
        {"SOFTWARE\\", false},
        {std::string("a\nb"), false},
        {std::string(779, 'x'), true},
        {std::string(780, 'x'), false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsAcceptableSettingsRoot(c.path), c.acceptable) << c.path;

    const StartSwitches refused = ReadStartSwitches(std::vector<std::string>{"-r=" + std::string(780, 'x')});
    EXPECT_FALSE(refused.settingsRoot);
    EXPECT_TRUE(refused.settingsRootRefused);
}

TEST(ForwardedArgumentTest, OnlyAPrefixedBoundedTextIsTaken) {
    const std::string prefix(kForwardPrefix);
    const struct {
        std::string received;
        std::optional<std::string> argument;
    } cases[] = {
        {prefix + "sip:bob@example.org", "sip:bob@example.org"},
        {prefix, ""},  // a later start without an argument: the window only comes forward
        {prefix.substr(0, 10), std::nullopt},
        {"TAV685DBC1B49BF4AF4BC999C3A7CD25C9B5551234", std::nullopt},  // the prefix compares exactly
        {"5551234", std::nullopt},
        {"", std::nullopt},
        {prefix + "555\n1234", std::nullopt},
        {prefix + "555\x7f", std::nullopt},
        {prefix + std::string(kMaxForwardedArgument, '5'), std::string(kMaxForwardedArgument, '5')},
        {prefix + std::string(kMaxForwardedArgument + 1, '5'), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseForwardedCommandLine(c.received), c.argument) << c.received;

    EXPECT_EQ(FormForwardedText("5551234"), prefix + "5551234");
    EXPECT_EQ(ParseForwardedCommandLine(FormForwardedText("5551234")), "5551234");
    EXPECT_EQ(FormForwardedText(""), prefix) << "a start without an argument still asks for the window";
    EXPECT_EQ(FormForwardedText(std::string(kMaxForwardedArgument + 1, '5')), "");
}

}  // namespace
}  // namespace ringwell
