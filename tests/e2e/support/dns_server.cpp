#include "e2e/support/dns_server.h"

#include <vector>

namespace ringwell::testing {

bool DnsServer::Start() {
    const std::string host = "sip." + settings_.domain;
    std::vector<std::string> argv = {"dnsmasq",
                                     "--keep-in-foreground",
                                     "--no-resolv",
                                     "--no-hosts",
                                     "--bind-interfaces",
                                     "--listen-address=" + settings_.address,
                                     "--port=53",
                                     "--pid-file=",
                                     "--user=root",
                                     "--log-queries",
                                     "--log-facility=-",
                                     "--host-record=" + host + "," + settings_.sipAddress,
                                     "--srv-host=_sip._udp." + settings_.domain + "," + host + "," +
                                         std::to_string(settings_.sipPort) + ",0,0"};
    if (!settings_.upstream.empty()) {
        // The domain stays the server's own; everything else goes to the upstream server.
        argv.push_back("--local=/" + settings_.domain + "/");
        argv.push_back("--server=" + settings_.upstream);
    }
    process_ = std::make_unique<ChildProcess>(argv);
    if (!process_->Started()) {
        failure_ = "dnsmasq is not installed";
        return false;
    }
    // With bound interfaces, the sockets exist before the start is reported.
    if (!process_->WaitForOutput("started, version")) {
        failure_ = "dnsmasq did not start:\n" + process_->Output();
        return false;
    }
    return true;
}

bool DnsServer::Logged(const std::string& text, std::chrono::milliseconds bound) {
    return process_ && process_->WaitForOutput(text, bound);
}

bool DnsServer::WasAskedForSrv() {
    if (!process_) return false;
    // The server writes its log when its loop next runs, a moment after the answer.
    return process_->WaitForOutput("query[SRV] _sip._udp." + settings_.domain, std::chrono::seconds(2));
}

}  // namespace ringwell::testing
