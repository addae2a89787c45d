#include "net/name_resolution.h"

#include <netdb.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <span>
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

enum class Exchange {
    Answered,   // a server answered with at least one address
    NameError,  // a server said that the name does not exist
    NoAnswer,   // every try used up, or every server refused
    CannotAsk,  // no socket, or a name that cannot be sent
};

using ReplyParser = std::function<DnsSrvReply(std::span<const std::uint8_t>, const DnsParseOptions&)>;

// Asks the servers in turn, each try waiting at most `waitMs`, until one gives a usable answer.
Exchange AskServers(std::string_view name, std::uint16_t type, const AddressList& servers, unsigned tries,
                    std::uint32_t waitMs, const ReplyParser& parse, AddressList& results,
                    std::uint64_t& lifetimeMs) {
    if (tries == 0) tries = 2 * static_cast<unsigned>(servers.size());
    CVsSocket socket;
    std::vector<SentQuery> sent;
    std::vector<bool> refusing(servers.size(), false);
    auto finish = [&](Exchange outcome) {
        socket.Close();
        return outcome;
    };

    for (unsigned i = 0; i < tries; ++i) {
        const std::size_t index = i % servers.size();
        if (std::all_of(refusing.begin(), refusing.end(), [](bool r) { return r; })) break;
        // A server that failed or refused is not asked again while others remain.
        if (refusing[index]) continue;
        if (!socket.IsOpen() && !socket.Create(true)) return finish(Exchange::CannotAsk);
        CVsInetAddress server = servers[index];
        if (server.GetPort() == 0) server.SetPort(kDnsPort);

        // Ids are random, so that an outsider cannot guess one to forge an answer.
        std::uint16_t id = 0;
        do {
            id = static_cast<std::uint16_t>(VsNetUnpredictable32() % 65535U);
        } while (std::any_of(sent.begin(), sent.end(), [&](const SentQuery& q) { return q.id == id; }));
        const auto query = DnsBuildQuery(id, name, type);
        if (!query) return finish(Exchange::CannotAsk);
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
            options.cache = &VsDnsCache();
            options.now = VsGetTickCount64();
            DnsSrvReply parsed = parse(reply, options);
            if (parsed.status == DnsReplyStatus::Malformed) continue;  // keep waiting for the real answer
            if (parsed.status == DnsReplyStatus::NameError) return finish(Exchange::NameError);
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
                lifetimeMs = parsed.lifetimeMs;
                return finish(Exchange::Answered);
            }
            break;
        }
    }
    return finish(Exchange::NoAnswer);
}

// Host names are cached beside the SRV answers; no SRV query name holds a space.
std::string HostCacheKey(std::string_view host) { return "A " + std::string(host); }

// The addresses of a dotted text or of this machine, which need no name server; false for a host name.
bool AnswerLocally(const std::string& host, AddressList& out, std::uint16_t port, bool shuffle) {
    if (!host.empty()) {
        const auto dotted = ParseDottedAddress(host);
        if (!dotted) return false;
        CVsInetAddress address(*dotted, port);
        address.SetHostName(host);
        out.push_back(address);
        return true;
    }
    // This machine. Its own name often resolves to a loopback alias only, so ask the interfaces.
    const CVsString name = VsGetLocalHostName();
    for (CVsInetAddress address : VsGetInterfaceAddresses()) {
        address.SetPort(port);
        address.SetHostName(name.view());
        Place(out, address, shuffle);
    }
    return true;
}

std::string ReadFile(const char* path) {
    std::ifstream file(path);
    if (!file) return {};
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

std::vector<std::uint32_t> VsParseHostsFile(std::string_view text, std::string_view host) {
    std::vector<std::uint32_t> found;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string address;
        if (!(words >> address)) continue;
        const auto dotted = ParseDottedAddress(address);
        if (!dotted) continue;
        std::string name;
        while (words >> name) {
            if (!EqualsNoCase(name, host)) continue;
            if (std::find(found.begin(), found.end(), *dotted) == found.end()) found.push_back(*dotted);
            break;
        }
    }
    return found;
}

void VsResolveHostVia(std::string_view text, const AddressList& servers, AddressList& out, std::uint16_t port,
                      bool shuffle) {
    out.clear();
    const HostPortText parts = SplitHostPort(text);
    if (const auto given = ParsePort(parts.portText)) port = *given;
    const std::string host(parts.host);
    if (AnswerLocally(host, out, port, shuffle)) return;
    auto place = [&](const AddressList& found) {
        for (CVsInetAddress address : found) {
            address.SetPort(port);
            address.SetHostName(host);
            Place(out, address, shuffle);
        }
    };
    // The names this machine gives itself come first, as the system's own look-up has them.
    AddressList listed;
    for (const std::uint32_t a : VsParseHostsFile(ReadFile("/etc/hosts"), host)) listed.emplace_back(a, 0);
    if (!listed.empty()) return place(listed);

    CVsDnsCache& cache = VsDnsCache();
    const std::string key = HostCacheKey(host);
    AddressList known;
    if (cache.Lookup(key, known)) return place(known);
    // Without a configured server the system asks the one on this machine.
    const AddressList asked = servers.empty() ? AddressList{CVsInetAddress(0x7F000001U, kDnsPort)} : servers;
    AddressList found;
    std::uint64_t lifetime = 0;
    const Exchange outcome = AskServers(
        host, kDnsTypeA, asked, 0, kDnsWaitPerTryMs,
        [&](std::span<const std::uint8_t> reply, const DnsParseOptions& options) {
            return DnsParseAddressResponse(host, reply, options);
        },
        found, lifetime);
    if (outcome == Exchange::CannotAsk) return;
    if (outcome != Exchange::Answered) {
        // A host that does not resolve is not asked for again at every send.
        cache.Store(key, VsGetTickCount64() + kDnsFailureLifetimeMs, {});
        return;
    }
    cache.Store(key, lifetime == 0 ? 0 : VsGetTickCount64() + lifetime, found);
    place(found);
}

void VsResolveHost(std::string_view text, AddressList& out, std::uint16_t port, bool shuffle) {
    const HostPortText parts = SplitHostPort(text);
    if (const auto given = ParsePort(parts.portText)) port = *given;
    out.clear();
    if (AnswerLocally(std::string(parts.host), out, port, shuffle)) return;
    AddressList servers;
    VsGetSystemNameServers(servers);
    VsResolveHostVia(text, servers, out, port, shuffle);
}

std::optional<std::string> VsSrvQueryName(std::string_view service, std::string_view domain) {
    while (!service.empty() && service.back() == '.') service.remove_suffix(1);
    while (!domain.empty() && domain.front() == '.') domain.remove_prefix(1);
    if (service.empty() || domain.empty() || domain.find(':') != std::string_view::npos ||
        ParseDottedAddress(domain))
        return std::nullopt;
    return std::string(service) + "." + std::string(domain);
}

bool VsResolveSrv(std::string_view service, std::string_view domain, const AddressList& servers,
                  AddressList& results, unsigned tries, std::uint32_t waitMs) {
    results.clear();
    if (servers.empty()) return false;
    const auto name = VsSrvQueryName(service, domain);
    if (!name) return false;

    CVsDnsCache& cache = VsDnsCache();
    if (cache.Lookup(*name, results)) return true;

    // A target named without its address is looked up through the same servers.
    const auto resolveHost = [&servers](const std::string& host, std::uint16_t port, AddressList& out) {
        VsResolveHostVia(host, servers, out, port, true);
    };
    std::uint64_t lifetime = 0;
    const Exchange outcome = AskServers(
        *name, kDnsTypeSrv, servers, tries, waitMs,
        [&](std::span<const std::uint8_t> reply, DnsParseOptions options) {
            options.resolveHost = resolveHost;
            return DnsParseSrvResponse(*name, reply, options);
        },
        results, lifetime);
    if (outcome == Exchange::Answered) return true;
    if (outcome == Exchange::NoAnswer) cache.Store(*name, VsGetTickCount64() + kDnsFailureLifetimeMs, {});
    return false;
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
    std::string list;
    for (const auto& server : VsParseResolvConf(ReadFile("/etc/resolv.conf"))) list += "," + server;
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
