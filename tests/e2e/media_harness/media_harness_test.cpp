// The sound side of the test world, proven on the peers alone: speech that one user agent sends from a
// file comes out of the other's speaker, a null sink of the test's own sound server, and is recorded from
// the sink's monitor. The media tests of the phone hear its audio the same way.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "e2e/support/baresip.h"
#include "e2e/support/pulse_server.h"
#include "e2e/support/sip_network.h"

namespace ringwell::testing {
namespace {

const std::map<std::string, std::string> kUsers = {{"alice", "alice-secret"}, {"bob", "bob-secret"}};
// Real 8 kHz speech, half a minute of it.
constexpr const char* kSpeech = "/usr/share/asterisk/sounds/en/demo-congrats.wav";
constexpr std::size_t kRate = 8000;

TEST(MediaHarness, SpeechSentByOneAgentComesOutOfTheOthersSpeaker) {
    ASSERT_TRUE(std::filesystem::exists(kSpeech)) << "the speech recordings are not installed";
    SipNetwork network(kUsers);
    ASSERT_EQ(network.Start(), "");
    PulseServer pulse(network.Folder().path());
    ASSERT_TRUE(pulse.Start()) << pulse.Failure();

    auto aliceSettings = PeerAgent("alice", "alice-secret", 5071, 4444);
    aliceSettings.audioSource = std::string("aufile,") + kSpeech;
    auto bobSettings = PeerAgent("bob", "bob-secret", 5081, 4445);
    bobSettings.audioPlayer = "alsa,default";
    bobSettings.environment = pulse.ClientEnvironment();
    Baresip alice(network.Folder().path() / "alice", aliceSettings);
    Baresip bob(network.Folder().path() / "bob", bobSettings);
    ASSERT_TRUE(alice.Start()) << alice.Failure();
    ASSERT_TRUE(bob.Start()) << bob.Failure();
    ASSERT_TRUE(alice.WaitForRegistered()) << alice.Log();
    ASSERT_TRUE(bob.WaitForRegistered()) << bob.Log();

    ASSERT_TRUE(alice.Command("dial", std::string("sip:bob@") + kDomain));
    ASSERT_TRUE(bob.WaitForEvent("CALL_INCOMING")) << bob.Log();
    ASSERT_TRUE(bob.Command("accept"));
    ASSERT_TRUE(bob.WaitForEvent("CALL_ESTABLISHED")) << bob.Log();
    // Two and a half seconds of the call, which a null sink that was idle may take longer to render.
    ASSERT_TRUE(pulse.StartRecording(kSpeakerSink));
    EXPECT_TRUE(pulse.WaitForRecorded(5 * kRate / 2, std::chrono::seconds(15)));
    const auto recorded = pulse.StopRecording();
    ASSERT_TRUE(alice.Command("hangup"));
    // Speech is loud for much of the time; silence, or a speaker that got nothing, never is.
    EXPECT_GT(LoudSamples(recorded), kRate / 4) << recorded.size() << " samples recorded\n" << bob.Log();
}

}  // namespace
}  // namespace ringwell::testing
