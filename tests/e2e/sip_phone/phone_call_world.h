// The world of the phone's calls: the proxy, a sound server for the phone, user agents that we did not
// write (bob, and carol where a call moves on to a third party), and the real phone as alice, all registered
// with the proxy. A test drives the agents and reads back what they and the phone report.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "e2e/support/baresip.h"
#include "e2e/support/namespace_phone.h"
#include "e2e/support/pulse_server.h"
#include "e2e/support/sip_network.h"

namespace ringwell::testing {

inline const std::map<std::string, std::string> kCallUsers = {
    {"alice", "alice-secret"}, {"bob", "bob-secret"}, {"carol", "carol-secret"}};
inline constexpr auto kCallRegisterBound = std::chrono::seconds(20);
inline constexpr auto kCallBound = std::chrono::seconds(15);
// The phone's own SIP port, beside the agents' and the proxy's.
inline constexpr const char* kPhoneSipPort = "5070";

// The phone's settings for alice's account at the proxy, with more sections or keys after it.
inline std::string AliceIni(const std::string& extra) {
    return std::string("[general]\nDisplayName=Alice\nUsername=alice\nDomain=") + kDomain +
           "\nProxyServer=" + kProxyAddress +
           ":5060\nPassword=alice-secret\n[hosts]\nListenSIPPort=" + kPhoneSipPort + "\n" + extra;
}

inline std::string AliceUri() { return std::string("sip:alice@") + kDomain; }
inline std::string UserUri(const std::string& user) { return "sip:" + user + "@" + kDomain; }

// How often the text occurs in the log after the offset.
inline std::size_t Occurrences(const std::string& log, const std::string& text, std::size_t from = 0) {
    std::size_t count = 0;
    for (auto at = log.find(text, from); at != std::string::npos; at = log.find(text, at + text.size()))
        ++count;
    return count;
}

inline bool HasEvent(const Baresip& agent, const std::string& type) {
    return std::any_of(agent.Events().begin(), agent.Events().end(),
                       [&](const BaresipEvent& e) { return e.type == type; });
}

class PhoneCallWorld : public ::testing::Test {
  protected:
    // Starts the proxy, the sound server, the agents (carol only when asked) and the phone with alice's
    // account and the further settings, and waits until all are registered.
    void StartAll(const std::string& extraSettings, bool withCarol = false) {
        StartWith(AliceIni(extraSettings), withCarol, true);
    }

    // The same with the phone's whole settings given; the phone's registration is awaited when it makes one.
    void StartWith(const std::string& tesselIni, bool withCarol, bool phoneRegisters) {
        ASSERT_EQ(network_.Start(), "");
        ASSERT_TRUE(pulse_.Start()) << pulse_.Failure();
        ASSERT_TRUE(bob_.Start()) << bob_.Failure();
        ASSERT_TRUE(bob_.WaitForRegistered()) << bob_.Log();
        if (withCarol) {
            carol_ = std::make_unique<Baresip>(network_.Folder().path() / "carol",
                                               PeerAgent("carol", "carol-secret", 5083, 4446));
            ASSERT_TRUE(carol_->Start()) << carol_->Failure();
            ASSERT_TRUE(carol_->WaitForRegistered()) << carol_->Log();
        }
        phone_ = std::make_unique<NamespacePhone>(network_.Namespace(), home_.path(), tesselIni,
                                                  std::vector<std::string>{}, pulse_.ClientEnvironment());
        ASSERT_TRUE(phone_->WaitUntilReady()) << phone_->Process().Output();
        if (!phoneRegisters) return;
        ASSERT_TRUE(network_.Proxy().WaitForContacts("alice", 1, kCallRegisterBound))
            << phone_->Process().Output() << network_.Proxy().Log();
    }

    // Has the phone call the address, as a later start's argument asks it to.
    void PhoneCalls(const std::string& uri) {
        NamespacePhone later(network_.Namespace(), home_.path(), "", {uri});
        EXPECT_EQ(later.Process().WaitForExit(std::chrono::seconds(30)), 255) << later.Process().Output();
    }

    // The agent ends the established call; the BYE reaches the phone through the proxy and the phone lets
    // it go at once, so the agent sees no time-out.
    void HangsUp(Baresip& agent) {
        const auto logged = network_.Proxy().Log().size();
        ASSERT_TRUE(agent.Command("hangup"));
        const auto closed = agent.WaitForEvent("CALL_CLOSED", kCallBound);
        ASSERT_TRUE(closed) << agent.Log();
        EXPECT_TRUE(
            network_.Proxy().WaitForLog("routed BYE within a dialog", std::chrono::seconds(5), logged))
            << network_.Proxy().Log();
        EXPECT_EQ(closed->param.find("408"), std::string::npos) << agent.Log();
    }

    // What the phone wrote so far: its start report and the SIP traffic it sent and received.
    std::string PhoneLog() {
        phone_->Process().Drain();
        return phone_->Process().Output();
    }

    void TearDown() override {
        if (phone_) {
            EXPECT_EQ(phone_->Process().Stop(SIGTERM, kPhoneCloseBound), 0) << phone_->Process().Output();
        }
    }

    SipNetwork network_{kCallUsers};
    PulseServer pulse_{network_.Folder().path()};
    Baresip bob_{network_.Folder().path() / "bob", PeerAgent("bob", "bob-secret", 5081, 4445)};
    std::unique_ptr<Baresip> carol_;
    TempFolder home_;
    std::unique_ptr<NamespacePhone> phone_;
};

}  // namespace ringwell::testing
