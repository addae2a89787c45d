// A scripted STUN server and the owner of a client under test: what the client sends is recorded, and a
// script says, state by state, whether the server answers with the same mapping, another one, or not at all.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "nat/stun/stun_client.h"

namespace ringwell::testing {

inline constexpr std::string_view kTestKey = "test-integrity-key";

struct SentDatagram {
    CVsInetAddress destination;
    StunMessage request;
    bool lifetimeProbe = false;
};

// Answers at once with `servers`, or, while `holdAnswers` is set, keeps the askers until Answer: as a name
// server that takes its time would.
class FakeNetwork final : public IStunNetwork {
  public:
    void LookupServers(const StunServerNames& names, StunServersFound found) override {
        ++lookups;
        lastNames = names;
        if (holdAnswers)
            waiting.push_back(std::move(found));
        else
            found(servers);
    }
    AddressList OwnHostAddresses() override { return ownAddresses; }
    // The held askers hear `servers` now, in the order they asked.
    void Answer() {
        for (const StunServersFound& found : std::exchange(waiting, {})) found(servers);
    }

    AddressList servers;
    AddressList ownAddresses;
    StunServerNames lastNames;
    int lookups = 0;
    bool holdAnswers = false;
    std::vector<StunServersFound> waiting;
};

class RecordingOwner final : public IStunClientOwner {
  public:
    void OnFirewallTypeFound(FirewallType type, const CVsInetAddress& publicAddress) override {
        results.push_back(type);
        reportedAddress = publicAddress;
    }
    void SetTimerInterval(std::uint32_t milliseconds) override { intervals.push_back(milliseconds); }
    void SendStunDatagram(const CVsInetAddress& destination, std::vector<std::uint8_t> datagram,
                          bool lifetimeProbe) override {
        SentDatagram record{destination, {}, lifetimeProbe};
        if (ParseStunMessage(record.request, datagram, nullptr, kTestKey))
            sent.push_back(record);
        else
            ++malformed;
    }
    void OnBindingLifetime(std::uint32_t milliseconds) override { lifetimes.push_back(milliseconds); }
    void OnPublicAddressChanged() override { ++publicChanges; }
    void FetchPublicAddressPage(const CVsString& url) override { fetched.push_back(url); }

    std::vector<FirewallType> results;
    CVsInetAddress reportedAddress;
    std::vector<std::uint32_t> intervals;
    std::vector<SentDatagram> sent;
    int malformed = 0;
    std::vector<std::uint32_t> lifetimes;
    int publicChanges = 0;
    std::vector<CVsString> fetched;
};

// How the scripted server answers a request sent in a given state.
enum class Reply { Same, Other, Silent };

// The server at `primary`, with its second address `alternate`, seen through a NAT that maps the client
// to `mapped`. An answer to a change request comes from the address the request asked for.
struct ScriptedServer {
    CVsInetAddress primary{0xC6336401, 3478};    // 198.51.100.1
    CVsInetAddress alternate{0xC6336402, 3479};  // 198.51.100.2
    CVsInetAddress mapped{0xCB007105, 40000};    // 203.0.113.5
    bool sendsChangedAddress = true;

    // The answer's source and bytes.
    [[nodiscard]] std::pair<CVsInetAddress, std::vector<std::uint8_t>> Answer(const SentDatagram& sent,
                                                                              Reply reply) const {
        StunMessage answer;
        answer.type = static_cast<std::uint32_t>(StunMessageType::BindingResponse);
        answer.transactionId = sent.request.transactionId;
        answer.mappedAddress = mapped;
        if (reply == Reply::Other)
            answer.mappedAddress.SetPort(static_cast<std::uint16_t>(mapped.GetPort() + 7));
        if (sendsChangedAddress) answer.changedAddress = alternate;
        CVsInetAddress source = sent.destination;
        if (sent.request.changeIp)
            source.SetAddress(source.GetAddress() == primary.GetAddress() ? alternate.GetAddress()
                                                                          : primary.GetAddress());
        if (sent.request.changePort)
            source.SetPort(source.GetPort() == primary.GetPort() ? alternate.GetPort() : primary.GetPort());
        return {source, *BuildStunMessage(answer, kTestKey)};
    }
};

// Settings as a fresh phone has them, with one server.
inline StunSettings TestSettings() {
    StunSettings s;
    s.primaryServer = "stun.test";
    s.integrityKey = CVsString(kTestKey);
    return s;
}

}  // namespace ringwell::testing
