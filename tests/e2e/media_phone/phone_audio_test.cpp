// The phone's audio in a call with a user agent that we did not write, for each codec they share: real
// speech that the agent sends comes out of the phone's speaker, and speech played into the phone's
// microphone comes out of the agent's. Both speakers are null sinks of the test's own sound server, and the
// assertions are on what they recorded.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>

#include "e2e/support/baresip.h"
#include "e2e/support/namespace_phone.h"
#include "e2e/support/pulse_server.h"
#include "e2e/support/sip_network.h"

namespace ringwell::testing {
namespace {

const std::map<std::string, std::string> kUsers = {{"alice", "alice-secret"}, {"bob", "bob-secret"}};
// Real 8 kHz speech, half a minute of it.
constexpr const char* kSpeech = "/usr/share/asterisk/sounds/en/demo-congrats.wav";
constexpr std::size_t kRate = 8000;
constexpr auto kCallBound = std::chrono::seconds(15);

std::string TesselIni() {
    return std::string("[general]\nDisplayName=Alice\nUsername=alice\nDomain=") + kDomain +
           "\nProxyServer=" + kProxyAddress +
           ":5060\nPassword=alice-secret\n[hosts]\nListenSIPPort=5070\n"
           "[settings]\nAutoAnswerEnabled=1\nSecondsUntilAutoAnswer=1\n"
           "[codecs]\ncodec1=g711u\ncodec2=g711a\ncodec3=gsm\n";
}

TEST(PhoneAudio, SpeechCrossesACallWithTheAgentBothWaysForEachSharedCodec) {
    ASSERT_TRUE(std::filesystem::exists(kSpeech)) << "the speech recordings are not installed";
    for (const std::string codec : {"PCMU", "PCMA", "GSM"}) {
        SCOPED_TRACE(codec);
        SipNetwork network(kUsers);
        ASSERT_EQ(network.Start(), "");
        PulseServer pulse(network.Folder().path());
        ASSERT_TRUE(pulse.Start()) << pulse.Failure();

        auto settings = PeerAgent("bob", "bob-secret", 5081, 4445);
        // The agent offers the one codec, so a call that is established carries it.
        settings.account += ";audio_codecs=" + codec;
        settings.audioSource = std::string("aufile,") + kSpeech;
        settings.audioPlayer = "alsa,default";
        settings.environment = pulse.ClientEnvironment(kPeerSink);
        Baresip bob(network.Folder().path() / "bob", settings);
        ASSERT_TRUE(bob.Start()) << bob.Failure();
        ASSERT_TRUE(bob.WaitForRegistered()) << bob.Log();

        TempFolder home;
        NamespacePhone phone(network.Namespace(), home.path(), TesselIni(), {}, pulse.ClientEnvironment());
        ASSERT_TRUE(phone.WaitUntilReady()) << phone.Process().Output();
        ASSERT_TRUE(network.Proxy().WaitForContacts("alice", 1, std::chrono::seconds(20)))
            << network.Proxy().Log();

        ASSERT_TRUE(bob.Command("dial", std::string("sip:alice@") + kDomain));
        ASSERT_TRUE(bob.WaitForEvent("CALL_ESTABLISHED", kCallBound))
            << bob.Log() << phone.Process().Output();
        ASSERT_TRUE(pulse.Play(kSpeech, kMicrophoneSink));
        ASSERT_TRUE(pulse.StartRecording(kSpeakerSink));
        ASSERT_TRUE(pulse.StartRecording(kPeerSink));
        // Two and a half seconds of the call, which a null sink that was idle may take longer to render.
        EXPECT_TRUE(pulse.WaitForRecorded(5 * kRate / 2, kCallBound, kSpeakerSink));
        EXPECT_TRUE(pulse.WaitForRecorded(5 * kRate / 2, kCallBound, kPeerSink));
        const auto heardByPhone = pulse.StopRecording(kSpeakerSink);
        const auto heardByBob = pulse.StopRecording(kPeerSink);
        ASSERT_TRUE(bob.Command("hangup"));
        EXPECT_TRUE(bob.WaitForEvent("CALL_CLOSED", kCallBound)) << bob.Log();

        // Speech is loud for much of the time; silence, or a speaker that got nothing, never is.
        EXPECT_GT(LoudSamples(heardByPhone), kRate / 4)
            << "the phone's speaker, " << heardByPhone.size() << " samples\n"
            << phone.Process().Output();
        EXPECT_GT(LoudSamples(heardByBob), kRate / 4)
            << "the agent's speaker, " << heardByBob.size() << " samples\n"
            << phone.Process().Output();
        EXPECT_EQ(phone.Process().Stop(SIGTERM, kPhoneCloseBound), 0) << phone.Process().Output();
    }
}

}  // namespace
}  // namespace ringwell::testing
