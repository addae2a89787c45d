// The phone started before its sound server: a call it answers finds no sound device, the user is told
// so, and the phone goes on; once the server is there, the call's sound starts by itself.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "e2e/media_phone/bob_calls_alice.h"

namespace ringwell::testing {
namespace {

// What the phone shows when no sound device can be opened, and when one has been.
constexpr const char* kNoDeviceText = "No audio driver is available.";
constexpr const char* kReadyText = "Audio ready";
// The phone tries the device again every four seconds while a call needs it.
constexpr auto kRetryBound = std::chrono::seconds(15);

// Bob calls the phone, which answers by itself; the sound server is the test's to start or not.
using NoSoundDevice = BobCallsAlice;

TEST_F(NoSoundDevice, TheUserIsToldAndSoundStartsWhenTheServerAppears) {
    ASSERT_NO_FATAL_FAILURE(Call());
    const std::size_t toldAt = phone_->Process().Output().size();
    EXPECT_TRUE(phone_->Process().WaitForOutput(kNoDeviceText, kCallBound)) << phone_->Process().Output();
    // A retry without a device changes nothing: the phone keeps running and the call stays up.
    EXPECT_FALSE(phone_->Process().WaitForOutput(kReadyText, std::chrono::seconds(5), toldAt))
        << phone_->Process().Output();
    ASSERT_TRUE(phone_->Process().Running()) << phone_->Process().Output();

    ASSERT_TRUE(pulse_.Start()) << pulse_.Failure();
    const std::size_t startedAt = phone_->Process().Output().size();
    EXPECT_TRUE(phone_->Process().WaitForOutput(kReadyText, kRetryBound, startedAt))
        << phone_->Process().Output();
    ASSERT_TRUE(pulse_.StartRecording(kSpeakerSink));
    EXPECT_TRUE(pulse_.WaitForRecorded(5 * kRate / 2, kCallBound, kSpeakerSink));
    const auto heard = pulse_.StopRecording(kSpeakerSink);
    EXPECT_GT(LoudSamples(heard), kRate / 4) << heard.size() << " samples\n" << phone_->Process().Output();

    ASSERT_TRUE(bob_->Command("hangup"));
    EXPECT_TRUE(bob_->WaitForEvent("CALL_CLOSED", kCallBound)) << bob_->Log();
    EXPECT_EQ(phone_->Process().Stop(SIGTERM, kPhoneCloseBound), 0) << phone_->Process().Output();
}

// The sound server goes away in the middle of a call: the phone goes on and its call stays up. ALSA's
// plugin for the server can then hold the audio thread for ever; closing still ends the phone within its
// bound, without that thread, and says so.
TEST_F(NoSoundDevice, TheServerGoingAwayInMidCallStopsNeitherThePhoneNorItsClosing) {
    ASSERT_TRUE(pulse_.Start()) << pulse_.Failure();
    ASSERT_NO_FATAL_FAILURE(Call());
    ASSERT_TRUE(pulse_.StartRecording(kSpeakerSink));
    EXPECT_TRUE(pulse_.WaitForRecorded(kRate, kCallBound, kSpeakerSink));
    pulse_.StopRecording(kSpeakerSink);

    pulse_.Kill();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    phone_->Process().Drain();
    ASSERT_TRUE(phone_->Process().Running()) << phone_->Process().Output();
    EXPECT_FALSE(bob_->WaitForEvent("CALL_CLOSED", std::chrono::seconds(1))) << bob_->Log();
    const auto code = phone_->Process().Stop(SIGTERM, kPhoneCloseBound + std::chrono::seconds(10));
    ASSERT_TRUE(code) << phone_->Process().Output();
    if (*code != 0) {
        EXPECT_EQ(*code, 1);
        EXPECT_NE(phone_->Process().Output().find("the phone ends without it"), std::string::npos)
            << phone_->Process().Output();
    }
    // The call was hung up before the threads were stopped.
    EXPECT_TRUE(bob_->WaitForEvent("CALL_CLOSED", kCallBound)) << bob_->Log();
}

}  // namespace
}  // namespace ringwell::testing
