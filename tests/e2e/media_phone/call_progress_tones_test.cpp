// The tones the phone plays while a call is placed, recorded from its speaker and measured: ring-back
// sounds for two seconds in every six while the far end rings, and once the far end refuses the call as
// busy the failed call sounds the fast busy tone, 200 ms in every 400 ms.
#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <sstream>

#include "e2e/media_phone/media_world.h"
#include "e2e/support/baresip.h"
#include "e2e/support/namespace_phone.h"
#include "e2e/support/pulse_server.h"

namespace ringwell::testing {
namespace {

std::string Describe(const std::vector<ToneRun>& runs) {
    std::ostringstream out;
    for (const auto& run : runs) out << (run.on ? "on " : "off ") << run.samples * 1000 / kRate << " ms, ";
    return out.str();
}

// Every run that begins once the tone has sounded for the settling time and ends before the recording
// does lasts as the cadence says, within the tolerance; at least one of each kind is whole. The tone first
// sounds with an on run of at least half its length: a shorter one is the edge of another sound.
void ExpectCadence(const std::vector<ToneRun>& runs, std::size_t onSamples, std::size_t offSamples,
                   std::size_t tolerance, std::size_t settling = kRate) {
    std::size_t whole[2] = {0, 0};
    std::size_t start = 0;
    std::optional<std::size_t> firstSound;
    for (std::size_t i = 0; i + 1 < runs.size(); start += runs[i].samples, ++i) {
        if (runs[i].on && runs[i].samples >= onSamples / 2 && !firstSound) firstSound = start;
        if (!firstSound || start < *firstSound + settling) continue;
        const std::size_t expected = runs[i].on ? onSamples : offSamples;
        EXPECT_NEAR(static_cast<double>(runs[i].samples), static_cast<double>(expected),
                    static_cast<double>(tolerance))
            << "run " << i << ": " << Describe(runs);
        ++whole[runs[i].on ? 1 : 0];
    }
    EXPECT_GE(whole[1], 1U) << Describe(runs);
    EXPECT_GE(whole[0], 1U) << Describe(runs);
}

class CallProgressTonesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(network_.Start(), "");
        ASSERT_TRUE(pulse_.Start()) << pulse_.Failure();
        ASSERT_TRUE(bob_.Start()) << bob_.Failure();
        ASSERT_TRUE(bob_.WaitForRegistered()) << bob_.Log();
        phone_ = std::make_unique<NamespacePhone>(network_.Namespace(), home_.path(), PhoneIni("alice", 5070),
                                                  std::vector<std::string>{}, pulse_.ClientEnvironment());
        ASSERT_TRUE(phone_->WaitUntilReady()) << phone_->Process().Output();
        ASSERT_TRUE(network_.Proxy().WaitForContacts("alice", 1, kRegisterBound)) << network_.Proxy().Log();
        NamespacePhone later(network_.Namespace(), home_.path(), "", {std::string("sip:bob@") + kDomain});
        EXPECT_EQ(later.Process().WaitForExit(std::chrono::seconds(30)), 255) << later.Process().Output();
        ASSERT_TRUE(bob_.WaitForEvent("CALL_INCOMING", kCallBound))
            << bob_.Log() << phone_->Process().Output();
    }

    void TearDown() override {
        if (phone_) {
            EXPECT_EQ(phone_->Process().Stop(SIGTERM, kPhoneCloseBound), 0) << phone_->Process().Output();
        }
    }

    // What the phone's speaker plays over the next stretch.
    std::vector<std::int16_t> Record(std::size_t samples) {
        EXPECT_TRUE(pulse_.StartRecording(kSpeakerSink));
        EXPECT_TRUE(pulse_.WaitForRecorded(samples, std::chrono::seconds(60), kSpeakerSink));
        return pulse_.StopRecording(kSpeakerSink);
    }

    SipNetwork network_{kMediaUsers};
    PulseServer pulse_{network_.Folder().path()};
    Baresip bob_{network_.Folder().path() / "bob", PeerAgent("bob", "bob-secret", 5081, 4445)};
    TempFolder home_;
    std::unique_ptr<NamespacePhone> phone_;
};

TEST_F(CallProgressTonesTest, RingBackSoundsForTwoSecondsInEverySixWhileTheFarEndRings) {
    // Seventeen seconds hold a whole period after the first second.
    const auto heard = Record(17 * kRate);
    const auto runs = ToneRuns(heard, {440, 480});
    // A little more than one block of the phone's audio, for where a piece cuts an edge.
    ExpectCadence(runs, 2 * kRate, 4 * kRate, kRate * 15 / 100);
    ASSERT_TRUE(bob_.Command("hangup"));
}

TEST_F(CallProgressTonesTest, ACallRefusedAsBusySoundsTheFastBusyTone) {
    ASSERT_TRUE(bob_.Command("hangup"));
    ASSERT_TRUE(bob_.WaitForEvent("CALL_CLOSED", kCallBound)) << bob_.Log();
    // The busy tone takes over from the ring-back as the device's queue drains, which a slow build (under
    // a sanitizer) stretches to several seconds, and the first cadence after the change may be broken; the
    // cadence is measured from a second after the tone first sounds.
    const auto heard = Record(7 * kRate);
    // Pieces of 12.5 ms, of which one at each edge may count on the wrong side.
    const auto runs = ToneRuns(heard, {480, 620}, kRate / 80);
    ExpectCadence(runs, kRate / 5, kRate / 5, kRate * 3 / 100, kRate);
}

}  // namespace
}  // namespace ringwell::testing
