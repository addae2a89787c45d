// The phone started before its sound server: a call it answers finds no sound device, the user is told
// so, and the phone goes on; once the server is there, the call's sound starts by itself.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "e2e/media_phone/media_world.h"
#include "e2e/support/baresip.h"
#include "e2e/support/namespace_phone.h"
#include "e2e/support/pulse_server.h"

namespace ringwell::testing {
namespace {

// What the phone shows when no sound device can be opened, and when one has been.
constexpr const char* kNoDeviceText = "No audio driver is available.";
constexpr const char* kReadyText = "Audio ready";
// The phone tries the device again every four seconds while a call needs it.
constexpr auto kRetryBound = std::chrono::seconds(15);

TEST(NoSoundDevice, TheUserIsToldAndSoundStartsWhenTheServerAppears) {
    ASSERT_TRUE(std::filesystem::exists(kSpeech)) << "the speech recordings are not installed";
    SipNetwork network(kMediaUsers);
    ASSERT_EQ(network.Start(), "");
    // Made but not started: the phone is pointed at a socket that nobody listens on yet.
    PulseServer pulse(network.Folder().path());

    auto settings = PeerAgent("bob", "bob-secret", 5081, 4445);
    settings.audioSource = std::string("aufile,") + kSpeech;
    Baresip bob(network.Folder().path() / "bob", settings);
    ASSERT_TRUE(bob.Start()) << bob.Failure();
    ASSERT_TRUE(bob.WaitForEvent("REGISTER_OK")) << bob.Log();
    TempFolder home;
    NamespacePhone phone(network.Namespace(), home.path(), PhoneIni("alice", 5070, kAutoAnswer), {},
                         pulse.ClientEnvironment());
    ASSERT_TRUE(phone.WaitUntilReady()) << phone.Process().Output();
    ASSERT_TRUE(network.Proxy().WaitForContacts("alice", 1, kRegisterBound)) << network.Proxy().Log();

    ASSERT_TRUE(bob.Command("dial", std::string("sip:alice@") + kDomain));
    ASSERT_TRUE(bob.WaitForEvent("CALL_ESTABLISHED", kCallBound)) << bob.Log() << phone.Process().Output();
    const std::size_t toldAt = phone.Process().Output().size();
    EXPECT_TRUE(phone.Process().WaitForOutput(kNoDeviceText, kCallBound)) << phone.Process().Output();
    // A retry without a device changes nothing: the phone keeps running and the call stays up.
    EXPECT_FALSE(phone.Process().WaitForOutput(kReadyText, std::chrono::seconds(5), toldAt))
        << phone.Process().Output();
    ASSERT_TRUE(phone.Process().Running()) << phone.Process().Output();

    ASSERT_TRUE(pulse.Start()) << pulse.Failure();
    const std::size_t startedAt = phone.Process().Output().size();
    EXPECT_TRUE(phone.Process().WaitForOutput(kReadyText, kRetryBound, startedAt))
        << phone.Process().Output();
    ASSERT_TRUE(pulse.StartRecording(kSpeakerSink));
    EXPECT_TRUE(pulse.WaitForRecorded(5 * kRate / 2, kCallBound, kSpeakerSink));
    const auto heard = pulse.StopRecording(kSpeakerSink);
    EXPECT_GT(LoudSamples(heard), kRate / 4) << heard.size() << " samples\n" << phone.Process().Output();

    ASSERT_TRUE(bob.Command("hangup"));
    EXPECT_TRUE(bob.WaitForEvent("CALL_CLOSED", kCallBound)) << bob.Log();
    EXPECT_EQ(phone.Process().Stop(SIGTERM, kPhoneCloseBound), 0) << phone.Process().Output();
}

}  // namespace
}  // namespace ringwell::testing
