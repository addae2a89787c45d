// The world of a media test in which bob, a user agent that we did not write, speaks a recording and
// calls the phone, registered as alice, which answers by itself: the network, the sound server (started
// where the test says), and the two of them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "e2e/media_phone/media_world.h"
#include "e2e/support/baresip.h"
#include "e2e/support/namespace_phone.h"
#include "e2e/support/pulse_server.h"

namespace ringwell::testing {

class BobCallsAlice : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(kSpeech)) << "the speech recordings are not installed";
        ASSERT_EQ(network_.Start(), "");
    }

    // Bob's settings: his account, speaking the recording; a test adds his player and its sound.
    static BaresipSettings BobSpeaking() {
        auto settings = PeerAgent("bob", "bob-secret", 5081, 4445);
        settings.audioSource = std::string("aufile,") + kSpeech;
        return settings;
    }

    // Bob and then the phone register; bob calls alice, and the call is established. The phone's
    // environment has the sound server's entries and the ones given.
    void Call(BaresipSettings bobSettings = BobSpeaking(),
              const std::vector<std::string>& phoneEnvironment = {}) {
        bob_ = std::make_unique<Baresip>(network_.Folder().path() / "bob", std::move(bobSettings));
        ASSERT_TRUE(bob_->Start()) << bob_->Failure();
        ASSERT_TRUE(bob_->WaitForRegistered()) << bob_->Log();
        std::vector<std::string> environment = pulse_.ClientEnvironment();
        environment.insert(environment.end(), phoneEnvironment.begin(), phoneEnvironment.end());
        phone_ = std::make_unique<NamespacePhone>(network_.Namespace(), home_.path(),
                                                  PhoneIni("alice", 5070, kAutoAnswer),
                                                  std::vector<std::string>{}, std::move(environment));
        ASSERT_TRUE(phone_->WaitUntilReady()) << phone_->Process().Output();
        ASSERT_TRUE(network_.Proxy().WaitForContacts("alice", 1, kRegisterBound)) << network_.Proxy().Log();
        ASSERT_TRUE(bob_->Command("dial", std::string("sip:alice@") + kDomain));
        ASSERT_TRUE(bob_->WaitForEvent("CALL_ESTABLISHED", kCallBound))
            << bob_->Log() << phone_->Process().Output();
    }

    SipNetwork network_{kMediaUsers};
    // Until it is started the phone is pointed at a socket that nobody listens on.
    PulseServer pulse_{network_.Folder().path()};
    std::unique_ptr<Baresip> bob_;
    TempFolder home_;
    std::unique_ptr<NamespacePhone> phone_;
};

}  // namespace ringwell::testing
