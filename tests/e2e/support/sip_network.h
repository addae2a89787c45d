// The SIP world of one test, inside a network namespace of its own: a name server that holds the domain's
// SRV record and a proxy and registrar with the test's users, both started by Start() and ended with it.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "e2e/support/baresip.h"
#include "e2e/support/dns_server.h"
#include "e2e/support/kamailio.h"
#include "e2e/support/net_namespace.h"
#include "platform/temp_folder.h"

namespace ringwell::testing {

// The addresses inside: peers and the name server share the first, the proxy has the second.
inline constexpr const char* kPeerAddress = "10.77.0.1";
inline constexpr const char* kProxyAddress = "10.77.0.10";
inline constexpr const char* kDomain = "example.test";

// A user agent's settings for an account of the domain, registering through the SRV record; each agent
// of a test takes SIP and control ports of its own.
inline BaresipSettings PeerAgent(const std::string& user, const std::string& password, int sipPort,
                                 int controlPort) {
    BaresipSettings settings;
    settings.listen = std::string(kPeerAddress) + ":" + std::to_string(sipPort);
    settings.controlPort = controlPort;
    settings.dnsServer = std::string(kPeerAddress) + ":53";
    settings.account = "<sip:" + user + "@" + kDomain + ">;auth_pass=" + password + ";regint=600";
    return settings;
}

class SipNetwork {
  public:
    // With an upstream ("address#port"), the name server forwards every name outside the domain to it.
    explicit SipNetwork(std::map<std::string, std::string> users, std::string upstream = {})
        : net_({kPeerAddress, kProxyAddress}, kPeerAddress),
          dns_({kPeerAddress, kDomain, kProxyAddress, 5060, std::move(upstream)}),
          kamailio_(folder_.path(), {kProxyAddress, kDomain, std::move(users)}) {}

    // Empty when everything runs, else what did not start.
    std::string Start() {
        if (!net_.Ready()) return net_.Failure();
        if (!dns_.Start()) return dns_.Failure();
        if (!kamailio_.Start()) return kamailio_.Failure();
        return {};
    }

    [[nodiscard]] const TempFolder& Folder() const { return folder_; }
    [[nodiscard]] const NetNamespace& Namespace() const { return net_; }
    DnsServer& Dns() { return dns_; }
    Kamailio& Proxy() { return kamailio_; }

  private:
    // Declared first, so that it is removed after every program in it has ended.
    TempFolder folder_;
    NetNamespace net_;
    DnsServer dns_;
    Kamailio kamailio_;
};

}  // namespace ringwell::testing
