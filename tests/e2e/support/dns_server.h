// A name server of the test's own: dnsmasq answering for the test's domain only, with the SRV record that
// points SIP over UDP at the proxy, and a log of the questions it was asked.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "e2e/support/child_process.h"

namespace ringwell::testing {

struct DnsSettings {
    std::string address;     // listened on, port 53
    std::string domain;      // "_sip._udp.<domain>" points at sip.<domain>
    std::string sipAddress;  // the address of sip.<domain>
    int sipPort = 5060;
    // Where names outside the domain are forwarded ("address#port"); none answers them with a refusal.
    std::string upstream;
};

class DnsServer {
  public:
    explicit DnsServer(DnsSettings settings) : settings_(std::move(settings)) {}

    // Starts the server and waits until it listens; false with the reason in Failure().
    bool Start();
    [[nodiscard]] const std::string& Failure() const { return failure_; }
    // Whether the server was asked for the SRV record.
    bool WasAskedForSrv();
    // Whether its log shows the text within the bound; Log() then holds what was read so far.
    bool Logged(const std::string& text, std::chrono::milliseconds bound = std::chrono::seconds(2));
    [[nodiscard]] std::string Log() const { return process_ ? process_->Output() : std::string(); }

  private:
    DnsSettings settings_;
    std::string failure_;
    std::unique_ptr<ChildProcess> process_;
};

}  // namespace ringwell::testing
