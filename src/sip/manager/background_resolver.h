// The SIP thread's name look-ups, which never wait: a name is answered from what is known, or its look-up
// is started on a worker and the caller hears "not known yet". The answer comes back as a queued call;
// what needed the name then tries again. Answers and failures are both kept for a while, and the names
// kept and looked up at a time are bounded, so that a stream of made-up names costs bounded work.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "sip/message/sip_addressing.h"

namespace ringwell {

// One look-up to start: a host name, or an SRV service under a domain.
struct SipNameQuestion {
    std::string key;      // how the answer is handed back
    std::string host;     // the host name, or the SRV domain
    std::string service;  // empty for a host look-up
    bool own = false;     // named by the phone's own settings, not by a message
};

class ISipNameLookups {
  public:
    virtual ~ISipNameLookups() = default;
    // Starts the look-up; its answer reaches BackgroundResolver::OnAnswer on the SIP thread later. False
    // when no look-up can be started now.
    virtual bool Start(const SipNameQuestion& question) = 0;
};

class BackgroundResolver final : public ISipResolver {
  public:
    // What a look-up found, or that it found nothing, holds this long.
    static constexpr std::uint64_t kKeepMs = 60000;
    static constexpr std::size_t kMostNames = 1024;

    BackgroundResolver(ISipNameLookups& lookups, std::function<std::uint64_t()> clock)
        : lookups_(lookups), clock_(std::move(clock)) {}

    AddressList ResolveHost(std::string_view hostAndPort, std::uint16_t defaultPort) override;
    AddressList ResolveSrv(std::string_view service, std::string_view domain) override;
    AddressList ResolveOwnSrv(std::string_view service, std::string_view domain) override;
    CVsInetAddress ResolveName(std::string_view host, std::uint16_t port) override;
    [[nodiscard]] std::uint64_t Unanswered() const override { return unanswered_; }

    // The answer to a look-up started here; empty when the name does not resolve.
    void OnAnswer(const std::string& key, const AddressList& addresses);
    [[nodiscard]] std::size_t Pending() const;

  private:
    struct Entry {
        bool pending = true;
        std::uint64_t expiry = 0;
        AddressList addresses;
    };
    // The addresses known for the question, or nothing while they are looked up.
    const AddressList* Known(const SipNameQuestion& question);
    // The host's addresses with the port, named by the host; nothing while they are looked up.
    std::optional<AddressList> HostAddresses(std::string_view host, std::uint16_t port, bool own);
    AddressList Srv(std::string_view service, std::string_view domain, bool own);

    ISipNameLookups& lookups_;
    std::function<std::uint64_t()> clock_;
    std::unordered_map<std::string, Entry> names_;
    std::uint64_t unanswered_ = 0;
};

}  // namespace ringwell
