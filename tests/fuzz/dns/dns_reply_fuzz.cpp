// Feeds arbitrary datagrams to the DNS reply readers, as a name server or anyone who guesses its port may
// send them. Every reply either is refused or yields what it promised: an answer has no address 0, an
// address answer no port, and an SRV answer's lifetime is never longer than the longest the cache keeps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "fuzz_check.h"
#include "net/dns_message.h"

using ringwell::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ringwell;
    const std::span<const std::uint8_t> reply(data, size);
    DnsParseOptions options;
    options.isPending = [](std::uint16_t) { return true; };
    options.random = [] { return 7U; };
    options.now = 1000;
    for (const char* name : {"_sip._udp.example.net", "example.net"}) {
        const DnsSrvReply srv = DnsParseSrvResponse(name, reply, options);
        if (srv.status == DnsReplyStatus::Answered) Check(srv.lifetimeMs <= kDnsLongestLifetimeMs);
        const DnsSrvReply host = DnsParseAddressResponse(name, reply, options);
        if (host.status != DnsReplyStatus::Answered) {
            Check(host.results.empty());
            continue;
        }
        Check(host.lifetimeMs <= kDnsLongestLifetimeMs);
        for (const CVsInetAddress& address : host.results)
            Check(address.GetAddress() != 0 && address.GetPort() == 0);
    }
    return 0;
}
