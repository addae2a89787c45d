// The real phone against a scripted SIP peer that plays its registrar and the far end of its calls, and
// that does what a well-behaved peer never would: requests outside a dialog or with wrong tags, a flood of
// strangers, re-INVITEs, refused holds, offers without a common codec, endless redirects, two
// Record-Routes, lost and repeated messages, early media, an answer that crosses our CANCEL. The peer
// judges each scenario; when it asks for a call, a later start of the program hands the phone the address,
// and when it asks for the user's hang-up, the key is pressed on the phone's window.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <iostream>
#include <string>

#include "e2e/support/child_process.h"
#include "e2e/support/namespace_phone.h"
#include "e2e/support/net_namespace.h"
#include "e2e/support/phone_window.h"
#include "e2e/support/pulse_server.h"
#include "platform/temp_folder.h"

namespace ringwell::testing {
namespace {

constexpr const char* kPhoneAddress = "10.78.0.1";
constexpr const char* kPeerAddress = "10.78.0.10";
// Generous: the slowest scenario waits out a transaction's 30 s life and the expiry of a flood.
constexpr auto kScenarioBound = std::chrono::seconds(150);
constexpr auto kDialBound = std::chrono::seconds(30);
constexpr auto kLogReadEvery = std::chrono::milliseconds(200);
// The peer's tone lasts 3 s; a second of it, at 8 kHz, shows it was played.
constexpr double kToneHz = 400;
constexpr std::size_t kHeardToneSamples = 8000;

struct Scenario {
    const char* name;
    const char* settings;
    // The peer plays a 400 Hz tone to the phone, which its speaker must sound.
    bool hearsTone = false;
    // The phone shows its window, so that the user's keys can reach it.
    bool windowed = false;
};

void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

constexpr const char* kAutoAnswer = "[settings]\nAutoAnswerEnabled=1\nSecondsUntilAutoAnswer=1\n";

const Scenario kScenarios[] = {
    {"refer_and_also_outside_a_dialog", ""},
    {"a_cancel_is_always_answered", ""},
    {"wrong_tags_get_481", kAutoAnswer},
    {"subscribe_is_refused", kAutoAnswer},
    {"stray_requests_are_bounded", kAutoAnswer},
    {"reinvite_of_an_incoming_call", kAutoAnswer},
    {"reinvite_of_an_outgoing_call", ""},
    {"refused_hold_keeps_the_call", ""},
    {"no_common_codec", kAutoAnswer},
    {"invite_without_sdp", kAutoAnswer},
    {"redirects_have_a_limit", ""},
    {"two_record_routes_as_caller", ""},
    {"two_record_routes_as_callee", kAutoAnswer},
    {"lost_and_repeated_as_callee", kAutoAnswer},
    {"lost_and_repeated_as_caller", ""},
    {"early_media", "", true},
    {"a_200_crossing_our_cancel", "", false, true},
    {"refusing_a_ringing_call", "", false, true},
};

std::string TesselIni(const std::string& extra) {
    return std::string("[general]\nDisplayName=Alice\nUsername=alice\nDomain=example.test\nProxyServer=") +
           kPeerAddress + ":5060\nPassword=alice-secret\n[hosts]\nListenSIPPort=5070\n" +
           "[codecs]\ncodec1=g711u\ncodec2=g711a\ncodec3=gsm\n" + extra;
}

class SipScenarioTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(SipScenarioTest, PeerFindsThePhoneSound) {
    const Scenario& scenario = GetParam();
    // No name server answers inside: look-ups fail at once instead of waiting on the machine's.
    NetNamespace net({kPhoneAddress, kPeerAddress}, kPeerAddress);
    ASSERT_TRUE(net.Ready()) << net.Failure();
    TempFolder folder;
    PulseServer pulse(folder.path());
    ASSERT_TRUE(pulse.Start()) << pulse.Failure();
    ChildProcess peer({"python3", SCRIPTED_PEER, "--scenario", scenario.name, "--address", kPeerAddress});
    ASSERT_TRUE(peer.WaitForOutput("LISTENING")) << peer.Output();
    if (scenario.hearsTone) {
        ASSERT_TRUE(pulse.StartRecording());
    }
    PhoneWindow screen;
    std::vector<std::string> environment = pulse.ClientEnvironment();
    if (scenario.windowed) {
        ASSERT_TRUE(screen.Start()) << screen.Failure();
        const std::vector<std::string> display = screen.Environment();
        environment.insert(environment.end(), display.begin(), display.end());
    }
    TempFolder home;
    NamespacePhone phone(net, home.path(), TesselIni(scenario.settings), {}, environment, !scenario.windowed);
    // A phone with a window writes its start-up report there, not on its standard error.
    if (scenario.windowed) {
        ASSERT_TRUE(screen.WaitForWindow()) << phone.Process().Output();
    } else {
        ASSERT_TRUE(phone.WaitUntilReady()) << phone.Process().Output();
    }

    // The peer's report, line by line: a call to ask for, or its verdict. Meanwhile the phone's log is
    // read as it comes: a flood fills the pipe in moments, and a phone whose threads wait to write their
    // log stops answering.
    std::size_t read = 0;
    std::string verdict;
    const auto deadline = std::chrono::steady_clock::now() + kScenarioBound;
    while (verdict.empty()) {
        phone.Process().Drain();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        if (!peer.WaitForOutput("\n", std::min(left, kLogReadEvery), read)) {
            if (!peer.Running()) break;
            continue;
        }
        const std::string& out = peer.Output();
        for (std::size_t end = out.find('\n', read); end != std::string::npos; end = out.find('\n', read)) {
            const std::string line = out.substr(read, end - read);
            read = end + 1;
            if (line.starts_with("DIAL ")) {
                NamespacePhone later(net, home.path(), "", {line.substr(5)});
                EXPECT_TRUE(later.Process().WaitForExit(kDialBound).has_value()) << later.Process().Output();
            } else if (line == "HANGUP") {
                EXPECT_TRUE(screen.Focus(screen.Phone()) && screen.Key("Escape"));
            } else if (line == "PASS" || line.starts_with("FAIL")) {
                verdict = line;
                break;
            } else if (!line.starts_with(" ") && !line.starts_with("REGISTERED") &&
                       !line.starts_with("LISTENING")) {
                std::cout << "peer: " << line << "\n";  // what the peer measured
            }
        }
    }
    EXPECT_EQ(verdict, "PASS") << peer.Output() << "\n--- phone ---\n" << phone.Process().Output();
    if (scenario.hearsTone) {
        // The tone must sound for a while on its own, not merely leave a trace among other sounds.
        const std::vector<std::int16_t> heard = pulse.StopRecording();
        std::size_t sounded = 0;
        std::string runs;
        for (const ToneRun& run : ToneRuns(heard, {kToneHz})) {
            if (run.on) sounded += run.samples;
            runs += (run.on ? " +" : " -") + std::to_string(run.samples);
        }
        EXPECT_GE(sounded, kHeardToneSamples) << "runs:" << runs << "\n" << peer.Output();
    }
    EXPECT_EQ(peer.WaitForExit(std::chrono::seconds(10)), verdict == "PASS" ? 0 : 1);
    EXPECT_EQ(phone.Process().Stop(SIGTERM, kPhoneCloseBound), 0) << phone.Process().Output();
}

INSTANTIATE_TEST_SUITE_P(Scripted, SipScenarioTest, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace ringwell::testing
