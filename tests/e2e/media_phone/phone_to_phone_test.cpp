// Two of our phones in a call, each with a sound server of its own, for every codec the phone offers:
// alice places the call with the address a later start hands her, bob answers by himself, and the speech
// played into each microphone comes out of the other's speaker.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "e2e/media_phone/media_world.h"
#include "e2e/support/namespace_phone.h"
#include "e2e/support/pulse_server.h"

namespace ringwell::testing {
namespace {

// The codec sections of the phone's settings, each offered alone, so that an established call carries it.
constexpr const char* kCodecSections[] = {"g711u", "g711a", "g729", "gsm", "Speex", "iLBC"};

TEST(PhoneToPhone, SpeechCrossesACallBetweenTwoPhonesBothWaysForEveryCodec) {
    ASSERT_TRUE(std::filesystem::exists(kSpeech)) << "the speech recordings are not installed";
    for (const std::string codec : kCodecSections) {
        SCOPED_TRACE(codec);
        SipNetwork network(kMediaUsers);
        ASSERT_EQ(network.Start(), "");
        PulseServer aliceSound(network.Folder().path() / "alice");
        PulseServer bobSound(network.Folder().path() / "bob");
        ASSERT_TRUE(aliceSound.Start()) << aliceSound.Failure();
        ASSERT_TRUE(bobSound.Start()) << bobSound.Failure();

        const std::string codecs = "[codecs]\ncodec1=" + codec + "\n";
        TempFolder aliceHome;
        TempFolder bobHome;
        NamespacePhone bob(network.Namespace(), bobHome.path(),
                           PhoneIni("bob", 5080, std::string(kAutoAnswer) + codecs), {},
                           bobSound.ClientEnvironment());
        NamespacePhone alice(network.Namespace(), aliceHome.path(), PhoneIni("alice", 5070, codecs), {},
                             aliceSound.ClientEnvironment());
        ASSERT_TRUE(bob.WaitUntilReady()) << bob.Process().Output();
        ASSERT_TRUE(alice.WaitUntilReady()) << alice.Process().Output();
        ASSERT_TRUE(network.Proxy().WaitForContacts("bob", 1, kRegisterBound)) << network.Proxy().Log();
        ASSERT_TRUE(network.Proxy().WaitForContacts("alice", 1, kRegisterBound)) << network.Proxy().Log();

        NamespacePhone later(network.Namespace(), aliceHome.path(), "", {std::string("sip:bob@") + kDomain});
        EXPECT_EQ(later.Process().WaitForExit(std::chrono::seconds(30)), 255) << later.Process().Output();

        ASSERT_TRUE(aliceSound.Play(kSpeech, kMicrophoneSink));
        ASSERT_TRUE(bobSound.Play(kSpeech, kMicrophoneSink));
        ASSERT_TRUE(aliceSound.StartRecording(kSpeakerSink));
        ASSERT_TRUE(bobSound.StartRecording(kSpeakerSink));
        // The answer comes after a second of ringing; then two and a half seconds of the call.
        EXPECT_TRUE(aliceSound.WaitForRecorded(6 * kRate, kCallBound + kCallBound, kSpeakerSink));
        EXPECT_TRUE(bobSound.WaitForRecorded(6 * kRate, kCallBound + kCallBound, kSpeakerSink));
        const auto heardByAlice = aliceSound.StopRecording(kSpeakerSink);
        const auto heardByBob = bobSound.StopRecording(kSpeakerSink);

        // Alice heard ring-back before the answer, so speech is looked for in the last two seconds only;
        // bob's phone, answering by itself, plays nothing loud but the far end.
        const std::vector<std::int16_t> aliceInCall(
            heardByAlice.end() - static_cast<std::ptrdiff_t>(std::min(heardByAlice.size(), 2 * kRate)),
            heardByAlice.end());
        EXPECT_GT(LoudSamples(aliceInCall), kRate / 4) << "alice's speaker\n" << alice.Process().Output();
        EXPECT_GT(LoudSamples(heardByBob), kRate / 4) << "bob's speaker\n" << bob.Process().Output();
        // Speech, not a tone: the loudest tone of the call-progress pairs holds little of it.
        EXPECT_LT(ToneShare(aliceInCall, {440, 480}), 0.5) << alice.Process().Output();

        EXPECT_EQ(alice.Process().Stop(SIGTERM, kPhoneCloseBound), 0) << alice.Process().Output();
        EXPECT_EQ(bob.Process().Stop(SIGTERM, kPhoneCloseBound), 0) << bob.Process().Output();
    }
}

}  // namespace
}  // namespace ringwell::testing
