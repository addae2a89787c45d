// A three-way conference held by the phone: two user agents that we did not write call it, and with
// automatic conferencing on it answers both and joins them. Each party sends a tone of its own, so what
// each speaker plays tells whom it hears: every party hears the other two and never itself.
#include <gtest/gtest.h>

#include <csignal>

#include "e2e/media_phone/media_world.h"
#include "e2e/support/baresip.h"
#include "e2e/support/namespace_phone.h"
#include "e2e/support/pulse_server.h"

namespace ringwell::testing {
namespace {

// The parties' tones, apart from each other and from their harmonics.
constexpr double kAliceHz = 500;
constexpr double kBobHz = 900;
constexpr double kCarolHz = 1400;
// A party that is heard holds a good part of what a speaker plays; one that is not, next to nothing.
constexpr double kHeardShare = 0.2;
constexpr double kUnheardShare = 0.01;

std::vector<std::int16_t> LastSeconds(const std::vector<std::int16_t>& samples, std::size_t seconds) {
    const std::size_t keep = std::min(samples.size(), seconds * kRate);
    return {samples.end() - static_cast<std::ptrdiff_t>(keep), samples.end()};
}

BaresipSettings Caller(const std::string& user, int sipPort, int controlPort,
                       const std::filesystem::path& tone, const PulseServer& pulse, const std::string& sink) {
    auto settings = PeerAgent(user, kMediaUsers.at(user), sipPort, controlPort);
    settings.audioSource = "aufile," + tone.string();
    settings.audioPlayer = "alsa,default";
    settings.environment = pulse.ClientEnvironment(sink);
    return settings;
}

TEST(Conference, EachOfThreePartiesHearsTheOtherTwoAndNotItself) {
    SipNetwork network(kMediaUsers);
    ASSERT_EQ(network.Start(), "");
    PulseServer pulse(network.Folder().path());
    ASSERT_TRUE(pulse.Start()) << pulse.Failure();
    const auto folder = network.Folder().path();
    ASSERT_TRUE(WriteToneWav(folder / "alice.wav", kAliceHz, 60));
    ASSERT_TRUE(WriteToneWav(folder / "bob.wav", kBobHz, 60));
    ASSERT_TRUE(WriteToneWav(folder / "carol.wav", kCarolHz, 60));

    Baresip bob(folder / "bob", Caller("bob", 5081, 4445, folder / "bob.wav", pulse, kPeerSink));
    Baresip carol(folder / "carol",
                  Caller("carol", 5091, 4446, folder / "carol.wav", pulse, kSecondPeerSink));
    ASSERT_TRUE(bob.Start()) << bob.Failure();
    ASSERT_TRUE(carol.Start()) << carol.Failure();
    ASSERT_TRUE(bob.WaitForRegistered()) << bob.Log();
    ASSERT_TRUE(carol.WaitForRegistered()) << carol.Log();

    TempFolder home;
    NamespacePhone phone(network.Namespace(), home.path(),
                         PhoneIni("alice", 5070,
                                  "[settings]\nAutoAnswerEnabled=1\nSecondsUntilAutoAnswer=1\n"
                                  "AutoConferenceEnabled=1\n"),
                         {}, pulse.ClientEnvironment());
    ASSERT_TRUE(phone.WaitUntilReady()) << phone.Process().Output();
    ASSERT_TRUE(network.Proxy().WaitForContacts("alice", 1, kRegisterBound)) << network.Proxy().Log();
    ASSERT_TRUE(pulse.Play(folder / "alice.wav", kMicrophoneSink));

    ASSERT_TRUE(bob.Command("dial", std::string("sip:alice@") + kDomain));
    ASSERT_TRUE(bob.WaitForEvent("CALL_ESTABLISHED", kCallBound)) << bob.Log() << phone.Process().Output();
    ASSERT_TRUE(carol.Command("dial", std::string("sip:alice@") + kDomain));
    ASSERT_TRUE(carol.WaitForEvent("CALL_ESTABLISHED", kCallBound))
        << carol.Log() << phone.Process().Output();

    for (const char* sink : {kSpeakerSink, kPeerSink, kSecondPeerSink})
        ASSERT_TRUE(pulse.StartRecording(sink));
    // The conference forms as the second call connects; the last two of four seconds are measured.
    for (const char* sink : {kSpeakerSink, kPeerSink, kSecondPeerSink})
        EXPECT_TRUE(pulse.WaitForRecorded(4 * kRate, kCallBound, sink)) << sink;
    const auto alice = LastSeconds(pulse.StopRecording(kSpeakerSink), 2);
    const auto bobHeard = LastSeconds(pulse.StopRecording(kPeerSink), 2);
    const auto carolHeard = LastSeconds(pulse.StopRecording(kSecondPeerSink), 2);
    phone.Process().Drain();

    struct Party {
        const char* name;
        const std::vector<std::int16_t>& heard;
        double own;
        double first;
        double second;
    };
    for (const Party& p : {Party{"alice", alice, kAliceHz, kBobHz, kCarolHz},
                           Party{"bob", bobHeard, kBobHz, kAliceHz, kCarolHz},
                           Party{"carol", carolHeard, kCarolHz, kAliceHz, kBobHz}}) {
        SCOPED_TRACE(p.name);
        EXPECT_GT(ToneShare(p.heard, {p.first}), kHeardShare) << phone.Process().Output();
        EXPECT_GT(ToneShare(p.heard, {p.second}), kHeardShare);
        EXPECT_LT(ToneShare(p.heard, {p.own}), kUnheardShare);
    }

    ASSERT_TRUE(bob.Command("hangup"));
    ASSERT_TRUE(carol.Command("hangup"));
    EXPECT_TRUE(bob.WaitForEvent("CALL_CLOSED", kCallBound)) << bob.Log();
    EXPECT_TRUE(carol.WaitForEvent("CALL_CLOSED", kCallBound)) << carol.Log();
    EXPECT_EQ(phone.Process().Stop(SIGTERM, kPhoneCloseBound), 0) << phone.Process().Output();
}

}  // namespace
}  // namespace ringwell::testing
