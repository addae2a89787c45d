// Keys pressed on the phone's window in a call with a user agent that we did not write: "55" reaches the
// agent as two telephone events when it takes them, and, with in-band sending forced, as two bursts of
// the digit's pair of tones in what the agent hears.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sstream>
#include <thread>

#include "e2e/media_phone/media_world.h"
#include "e2e/support/baresip.h"
#include "e2e/support/namespace_phone.h"
#include "e2e/support/phone_window.h"
#include "e2e/support/pulse_server.h"

namespace ringwell::testing {
namespace {

// The pair of the digit 5.
constexpr double kFiveLow = 770;
constexpr double kFiveHigh = 1336;
constexpr auto kBetweenPresses = std::chrono::milliseconds(300);

class DtmfTest : public ::testing::Test {
  protected:
    // Bob calls the phone, whose window is on the test's display, and the phone answers by itself.
    void Connect(const std::string& extraSettings) {
        ASSERT_EQ(network_.Start(), "");
        ASSERT_TRUE(pulse_.Start()) << pulse_.Failure();
        ASSERT_TRUE(screen_.Start()) << screen_.Failure();
        auto settings = PeerAgent("bob", "bob-secret", 5081, 4445);
        settings.audioPlayer = "alsa,default";
        settings.environment = pulse_.ClientEnvironment(kPeerSink);
        bob_ = std::make_unique<Baresip>(network_.Folder().path() / "bob", settings);
        ASSERT_TRUE(bob_->Start()) << bob_->Failure();
        ASSERT_TRUE(bob_->WaitForRegistered()) << bob_->Log();

        std::vector<std::string> environment = pulse_.ClientEnvironment();
        const auto display = screen_.Environment();
        environment.insert(environment.end(), display.begin(), display.end());
        phone_ = std::make_unique<NamespacePhone>(
            network_.Namespace(), home_.path(),
            PhoneIni("alice", 5070,
                     "[settings]\nAutoAnswerEnabled=1\nSecondsUntilAutoAnswer=1\n" + extraSettings),
            std::vector<std::string>{}, environment, false);
        ASSERT_TRUE(screen_.WaitForWindow()) << phone_->Process().Output();
        ASSERT_TRUE(network_.Proxy().WaitForContacts("alice", 1, kRegisterBound)) << network_.Proxy().Log();
        ASSERT_TRUE(bob_->Command("dial", std::string("sip:alice@") + kDomain));
        ASSERT_TRUE(bob_->WaitForEvent("CALL_ESTABLISHED", kCallBound))
            << bob_->Log() << phone_->Process().Output();
    }

    // The user presses 5 twice on the window's dial pad, a moment apart as a hand would.
    void PressFiveTwice() {
        ASSERT_TRUE(screen_.Click("dial_pad_5"));
        std::this_thread::sleep_for(kBetweenPresses);
        ASSERT_TRUE(screen_.Click("dial_pad_5"));
    }

    void TearDown() override {
        if (bob_) bob_->Command("hangup");
        if (phone_) {
            EXPECT_EQ(phone_->Process().Stop(SIGTERM, kPhoneCloseBound), 0) << phone_->Process().Output();
        }
    }

    SipNetwork network_{kMediaUsers};
    PulseServer pulse_{network_.Folder().path()};
    PhoneWindow screen_;
    std::unique_ptr<Baresip> bob_;
    TempFolder home_;
    std::unique_ptr<NamespacePhone> phone_;
};

// The phone's user talks while pressing the keys, so that speech flows beside the events, or is silent, so
// that the events are all the phone sends.
class DtmfEventTest : public DtmfTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DtmfEventTest, FiveFiveReachesTheAgentAsTwoTelephoneEvents) {
    const bool talking = GetParam();
    Connect("");
    if (talking) {
        ASSERT_TRUE(pulse_.Play(kSpeech, kMicrophoneSink));
    }
    ASSERT_TRUE(pulse_.StartRecording(kPeerSink));
    ASSERT_TRUE(pulse_.WaitForRecorded(kRate, kCallBound, kPeerSink));
    PressFiveTwice();
    for (int digit = 0; digit < 2; ++digit) {
        SCOPED_TRACE(digit);
        const auto event = bob_->WaitForEvent("CALL_DTMF_START", kCallBound);
        ASSERT_TRUE(event) << bob_->Log() << phone_->Process().Output();
        EXPECT_EQ(event->param, "5") << event->message;
    }
    // Nothing more: each press is one digit, however many packets carry it.
    EXPECT_FALSE(bob_->WaitForEvent("CALL_DTMF_START", std::chrono::seconds(2))) << bob_->Log();
    pulse_.StopRecording(kPeerSink);
}

INSTANTIATE_TEST_SUITE_P(, DtmfEventTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? "Talking" : "Silent";
                         });

TEST_F(DtmfTest, FiveFiveSentInBandIsHeardAsTwoBurstsOfTheDigitsTones) {
    Connect("DTMFForceSendInBand=1\n");
    ASSERT_TRUE(pulse_.StartRecording(kPeerSink));
    PressFiveTwice();
    EXPECT_TRUE(pulse_.WaitForRecorded(3 * kRate, kCallBound, kPeerSink));
    const auto heard = pulse_.StopRecording(kPeerSink);
    const auto runs = ToneRuns(heard, {kFiveLow, kFiveHigh});
    std::ostringstream shape;
    for (const auto& run : runs) shape << (run.on ? "on " : "off ") << run.samples * 1000 / kRate << " ms, ";
    // Two bursts with a gap between them; each at least the phone's 100 ms block, less a piece at each
    // edge.
    ASSERT_EQ(std::count_if(runs.begin(), runs.end(), [](const ToneRun& r) { return r.on; }), 2)
        << shape.str() << "\n"
        << phone_->Process().Output();
    for (const auto& run : runs) {
        if (run.on) {
            EXPECT_GE(run.samples, kRate / 20) << shape.str();
        }
    }
}

}  // namespace
}  // namespace ringwell::testing
