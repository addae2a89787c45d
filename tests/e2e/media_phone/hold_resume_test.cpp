// A call between the phone and a user agent that we did not write, put on hold and resumed by the agent
// with its own commands: after the resume, speech crosses the call both ways again.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "e2e/media_phone/bob_calls_alice.h"

namespace ringwell::testing {
namespace {

class HoldResumeTest : public BobCallsAlice {
  protected:
    // Two and a half seconds of what each side hears, which a null sink that was idle may take longer to
    // render; true when both heard speech.
    void ExpectSpeechBothWays(const std::string& when) {
        SCOPED_TRACE(when);
        ASSERT_TRUE(pulse_.StartRecording(kSpeakerSink));
        ASSERT_TRUE(pulse_.StartRecording(kPeerSink));
        EXPECT_TRUE(pulse_.WaitForRecorded(5 * kRate / 2, kCallBound, kSpeakerSink));
        EXPECT_TRUE(pulse_.WaitForRecorded(5 * kRate / 2, kCallBound, kPeerSink));
        const auto heardByPhone = pulse_.StopRecording(kSpeakerSink);
        const auto heardByBob = pulse_.StopRecording(kPeerSink);
        phone_->Process().Drain();
        EXPECT_GT(LoudSamples(heardByPhone), kRate / 4) << "the phone's speaker\n"
                                                        << phone_->Process().Output();
        EXPECT_GT(LoudSamples(heardByBob), kRate / 4) << "the agent's speaker\n" << bob_->Log();
    }
};

TEST_F(HoldResumeTest, SpeechReturnsBothWaysWhenTheFarEndResumesAHeldCall) {
    ASSERT_TRUE(pulse_.Start()) << pulse_.Failure();
    auto settings = BobSpeaking();
    settings.audioPlayer = "alsa,default";
    settings.environment = pulse_.ClientEnvironment(kPeerSink);
    ASSERT_NO_FATAL_FAILURE(Call(std::move(settings)));
    ASSERT_TRUE(pulse_.Play(kSpeech, kMicrophoneSink));
    ExpectSpeechBothWays("before the hold");

    // Each of the agent's commands is a re-INVITE, which the proxy routes within the dialog.
    std::size_t logged = network_.Proxy().Log().size();
    ASSERT_TRUE(bob_->Command("hold"));
    ASSERT_TRUE(network_.Proxy().WaitForLog("routed INVITE within a dialog", kCallBound, logged))
        << network_.Proxy().Log();
    logged = network_.Proxy().Log().size();
    ASSERT_TRUE(bob_->Command("resume"));
    ASSERT_TRUE(network_.Proxy().WaitForLog("routed INVITE within a dialog", kCallBound, logged))
        << network_.Proxy().Log();
    ExpectSpeechBothWays("after the resume");

    ASSERT_TRUE(bob_->Command("hangup"));
    EXPECT_TRUE(bob_->WaitForEvent("CALL_CLOSED", kCallBound)) << bob_->Log();
    EXPECT_EQ(phone_->Process().Stop(SIGTERM, kPhoneCloseBound), 0) << phone_->Process().Output();
}

}  // namespace
}  // namespace ringwell::testing
