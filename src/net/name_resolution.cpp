#include "net/name_resolution.h"

#include <netdb.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/text/ascii.h"
#include "core/time/tick.h"
#include "net/dns_cache.h"
#include "net/dns_message.h"
#include "net/local_host.h"
#include "net/net_random.h"
#include "net/socket.h"

namespace ringwell {

namespace {

constexpr std::size_t kLargestReply = 1024;

void Place(AddressList& out, const CVsInetAddress& address, bool shuffle) {
    if (!shuffle || (VsNetRandom() & 1U) == 0)
        out.push_back(address);
    else
        out.insert(out.begin(), address);
}

struct SentQuery {
    std::uint16_t id;
    CVsInetAddress server;
};

}  // namespace

void VsResolveHost(std::string_view text, AddressList& out, std::uint16_t port, bool shuffle) {
    out.clear();
    const HostPortText parts = SplitHostPort(text);
    if (const auto given = ParsePort(parts.portText)) port = *given;
    std::string host(parts.host);
    if (!host.empty()) {
        if (const auto dotted = ParseDottedAddress(host)) {
            CVsInetAddress address(*dotted, port);
            address.SetHostName(host);
            out.push_back(address);
            return;
        }
    }
    if (host.empty()) {
        // This machine. Its own name often resolves to a loopback alias only, so ask the interfaces.
        const CVsString name = VsGetLocalHostName();
        for (CVsInetAddress address : VsGetInterfaceAddresses()) {
            address.SetPort(port);
            address.SetHostName(name.view());
            Place(out, address, shuffle);
        }
        return;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return;
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET || entry->ai_addr == nullptr) continue;
        sockaddr_in raw{};
        std::memcpy(&raw, entry->ai_addr, sizeof(raw));
        CVsInetAddress address(ntohl(raw.sin_addr.s_addr), port);
        address.SetHostName(host);
        Place(out, address, shuffle);
    }
    ::freeaddrinfo(found);
}

bool VsResolveSrv(std::string_view service, std::string_view domain, const AddressList& servers,
                  AddressList& results, unsigned tries, std::uint32_t waitMs) {
    results.clear();
    if (service.empty() || domain.empty() || servers.empty()) return false;
    while (!service.empty() && service.back() == '.') service.remove_suffix(1);
    while (!domain.empty() && domain.front() == '.') domain.remove_prefix(1);
    if (domain.empty() || domain.find(':') != std::string_view::npos || ParseDottedAddress(domain))
        return false;
    const std::string name = std::string(service) + "." + std::string(domain);

    CVsDnsCache& cache = VsDnsCache();
    if (cache.Lookup(name, results)) return true;

    if (tries == 0) tries = 2 * static_cast<unsigned>(servers.size());
    CVsSocket socket;
    std::vector<SentQuery> sent;
    std::vector<bool> refusing(servers.size(), false);
    auto finish = [&](bool answered) {
        socket.Close();
        return answered;
    };

    for (unsigned i = 0; i < tries; ++i) {
        const std::size_t index = i % servers.size();
        if (std::all_of(refusing.begin(), refusing.end(), [](bool r) { return r; })) break;
        // A server that failed or refused is not asked again while others remain.
        if (refusing[index]) continue;
        if (!socket.IsOpen() && !socket.Create(true)) return finish(false);
        CVsInetAddress server = servers[index];
        if (server.GetPort() == 0) server.SetPort(kDnsPort);

        // Ids are random, so that an outsider cannot guess one to forge an answer.
        std::uint16_t id = 0;
        do {
            id = static_cast<std::uint16_t>(VsNetUnpredictable32() % 65535U);
        } while (std::any_of(sent.begin(), sent.end(), [&](const SentQuery& q) { return q.id == id; }));
        const auto query = DnsBuildSrvQuery(id, name);
        if (!query) return finish(false);
        sent.push_back({id, server});
        socket.SendTo(query->data(), query->size(), server);

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            const int ready = socket.WaitReadable(static_cast<std::uint32_t>(left.count()));
            if (ready < 0) {
                socket.Close();
                break;
            }
            if (ready == 0) break;
            std::vector<std::uint8_t> reply(kLargestReply, 0);
            std::size_t count = 0;
            CVsInetAddress source;
            if (!socket.RecvFrom(reply.data(), reply.size(), count, source) || count == 0) continue;
            reply.resize(count);
            // Only the server a query went to may answer it, with that query's id.
            DnsParseOptions options;
            options.isPending = [&](std::uint16_t replyId) {
                return std::any_of(sent.begin(), sent.end(), [&](const SentQuery& q) {
                    return q.id == replyId && q.server.Equals(source);
                });
            };
            options.random = VsNetRandom;
            options.resolveHost = [](const std::string& host, std::uint16_t port, AddressList& out) {
                VsResolveHost(host, out, port, true);
            };
            options.cache = &cache;
            options.now = VsGetTickCount64();
            DnsSrvReply parsed = DnsParseSrvResponse(name, reply, options);
            if (parsed.status == DnsReplyStatus::Malformed) continue;  // keep waiting for the real answer
            if (parsed.status == DnsReplyStatus::NameError) return finish(false);
            if (parsed.status == DnsReplyStatus::ServerFailure) {
                for (std::size_t s = 0; s < servers.size(); ++s) {
                    CVsInetAddress candidate = servers[s];
                    if (candidate.GetPort() == 0) candidate.SetPort(kDnsPort);
                    if (candidate.Equals(source)) refusing[s] = true;
                }
                break;
            }
            if (!parsed.results.empty()) {
                results = std::move(parsed.results);
                return finish(true);
            }
            break;
        }
    }
    cache.Store(name, VsGetTickCount64() + kDnsFailureLifetimeMs, {});
    return finish(false);
}

std::vector<std::string> VsParseResolvConf(std::string_view text) {
    std::vector<std::string> servers;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string keyword;
        std::string value;
        if (!(words >> keyword >> value) || keyword != "nameserver") continue;
        if (ParseDottedAddress(value)) servers.push_back(value);
    }
    return servers;
}

bool VsAddNameServers(std::string_view commaList, AddressList& servers) {
    bool added = false;
    std::size_t pos = 0;
    while (pos <= commaList.size()) {
        const std::size_t comma = std::min(commaList.find(',', pos), commaList.size());
        std::string item(commaList.substr(pos, comma - pos));
        pos = comma + 1;
        while (!item.empty() && IsSpaceAscii(item.back())) item.pop_back();
        while (!item.empty() && IsSpaceAscii(item.front())) item.erase(item.begin());
        if (item.empty()) continue;
        AddressList found;
        VsResolveHost(item, found, kDnsPort, true);
        for (const auto& address : found) {
            const bool known = std::any_of(servers.begin(), servers.end(),
                                           [&](const CVsInetAddress& s) { return s.Equals(address); });
            if (known) continue;
            servers.push_back(address);
            added = true;
        }
    }
    return added;
}

bool VsGetSystemNameServers(AddressList& servers) {
    std::ifstream file("/etc/resolv.conf");
    if (!file) return false;
    std::stringstream text;
    text << file.rdbuf();
    std::string list;
    for (const auto& server : VsParseResolvConf(text.str())) list += "," + server;
    return VsAddNameServers(list, servers);
}

bool VsReverseLookup(const CVsInetAddress& in, CVsInetAddress& out) {
    out = in;
    sockaddr_in raw{};
    raw.sin_family = AF_INET;
    raw.sin_addr.s_addr = htonl(in.GetAddress());
    char host[NI_MAXHOST] = {};
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&raw), sizeof(raw), host, sizeof(host), nullptr, 0,
                      NI_NAMEREQD) == 0 &&
        host[0] != '\0') {
        out.SetFromText(host, 0);
        return true;
    }
    out.Clear();
    return false;
}

}  // namespace ringwell
