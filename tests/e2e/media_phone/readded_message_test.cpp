// A call in which the phone plays a stored message to the far end at connect while the message is added
// again and again, as the voice-message cache adds its items: the message plays to its end, and the far
// end then hears the phone's microphone.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <fstream>
#include <numbers>

#include "e2e/media_phone/bob_calls_alice.h"

namespace ringwell::testing {
namespace {

constexpr std::size_t kMessageSeconds = 2;

// A loud tone of the given length as the cache stores a message: raw 16-bit samples, little-endian.
void WriteToneMessage(const std::filesystem::path& path) {
    std::ofstream out(path, std::ios::binary);
    for (std::size_t n = 0; n < kMessageSeconds * kRate; ++n) {
        const auto sample = static_cast<std::int16_t>(
            8000 * std::sin(2 * std::numbers::pi * 440 * static_cast<double>(n) / kRate));
        out.put(static_cast<char>(sample & 0xFF));
        out.put(static_cast<char>((sample >> 8) & 0xFF));
    }
}

using ReaddedMessageTest = BobCallsAlice;

TEST_F(ReaddedMessageTest, TheFarEndHearsTheMicrophoneAfterAMessageAddedAgainWhileItPlayed) {
    ASSERT_TRUE(pulse_.Start()) << pulse_.Failure();
    const auto message = network_.Folder().path() / "message.vox";
    const auto enough = network_.Folder().path() / "enough";
    WriteToneMessage(message);
    auto settings = BobSpeaking();
    settings.audioPlayer = "alsa,default";
    settings.environment = pulse_.ClientEnvironment(kPeerSink);
    ASSERT_NO_FATAL_FAILURE(Call(std::move(settings), {"RINGWELL_TEST_MESSAGE=" + message.string(),
                                                       "RINGWELL_TEST_ADD_UNTIL=" + enough.string()}));
    ASSERT_TRUE(pulse_.Play(kSpeech, kMicrophoneSink));
    // The message plays at connect for two seconds; the second after it is the microphone's.
    ASSERT_TRUE(pulse_.StartRecording(kPeerSink));
    EXPECT_TRUE(pulse_.WaitForRecorded((kMessageSeconds + 3) * kRate, kCallBound, kPeerSink));
    const auto heardByBob = pulse_.StopRecording(kPeerSink);
    {
        const std::ofstream mark(enough);  // its being there ends the adding
    }
    EXPECT_TRUE(phone_->Process().WaitForOutput("The message is added no more", kCallBound))
        << phone_->Process().Output();

    ASSERT_GE(heardByBob.size(), (kMessageSeconds + 3) * kRate);
    const std::vector<std::int16_t> after(heardByBob.end() - 2 * kRate, heardByBob.end());
    EXPECT_GT(LoudSamples(heardByBob), kRate / 4) << "nothing reached the agent\n"
                                                  << phone_->Process().Output();
    EXPECT_GT(LoudSamples(after), kRate / 8) << "the far end heard nothing after the message\n"
                                             << phone_->Process().Output();

    ASSERT_TRUE(bob_->Command("hangup"));
    EXPECT_TRUE(bob_->WaitForEvent("CALL_CLOSED", kCallBound)) << bob_->Log();
    EXPECT_EQ(phone_->Process().Stop(SIGTERM, kPhoneCloseBound), 0) << phone_->Process().Output();
}

}  // namespace
}  // namespace ringwell::testing
