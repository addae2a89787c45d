#include "nat/stun/stun_network.h"

#include <string>

#include "core/thread/message_queue.h"
#include "core/thread/work_dispatcher.h"
#include "nat/stun/stun_settings.h"
#include "net/local_host.h"
#include "net/lookup_workers.h"
#include "net/name_resolution.h"

namespace ringwell {
namespace {

constexpr std::string_view kStunService = "_stun._udp.";
// One worker is enough: the servers are looked up when the settings change, a detection starts or a
// probe starts, and probes that ask for the same names share one look-up.
constexpr std::size_t kLookupThreads = 1;
constexpr std::size_t kMostLookups = 4;

bool NeedsNameServer(const CVsString& name) {
    return !name.IsEmpty() && !ParseDottedAddress(SplitHostPort(name.view()).host);
}

std::string LookupKey(const StunServerNames& names) {
    return std::string(names.primary.view()) + '\n' + std::string(names.secondary.view()) + '\n' +
           std::string(names.defaultHost.view());
}

}  // namespace

AddressList LookupStunServer(const CVsString& name, const AddressList& nameServers) {
    AddressList found;
    if (name.IsEmpty()) return found;
    const HostPortText parts = SplitHostPort(name.view());
    // A numeric address needs no name server at all.
    if (const auto numeric = ParseDottedAddress(parts.host)) {
        const auto port =
            parts.portText.empty() ? std::optional<std::uint16_t>(kStunPort) : ParsePort(parts.portText);
        if (port && *numeric != 0) found.emplace_back(*numeric, *port);
        return found;
    }
    if (!nameServers.empty())
        VsResolveSrv(kStunService, name.view(), nameServers, found, 0, kDnsWaitPerTryMs);
    if (found.empty()) VsResolveHost(name.view(), found, kStunPort, false);
    return found;
}

AddressList LookupStunServers(const StunServerNames& names, const AddressList& nameServers) {
    AddressList servers =
        LookupStunServer(names.primary.IsEmpty() ? names.defaultHost : names.primary, nameServers);
    const AddressList secondary = LookupStunServer(names.secondary, nameServers);
    servers.insert(servers.end(), secondary.begin(), secondary.end());
    return servers;
}

SystemStunNetwork::SystemStunNetwork()
    : workers_(std::make_unique<CVsLookupWorkers>(kLookupThreads, kMostLookups)) {}

SystemStunNetwork::~SystemStunNetwork() { workers_->Stop(); }

void SystemStunNetwork::LookupServers(const StunServerNames& names, StunServersFound found) {
    auto lookup = [names] {
        AddressList nameServers;
        VsGetSystemNameServers(nameServers);
        return LookupStunServers(names, nameServers);
    };
    const auto& queue = CVsMessageQueue::ForCurrentThread();
    const bool named = NeedsNameServer(names.primary.IsEmpty() ? names.defaultHost : names.primary) ||
                       NeedsNameServer(names.secondary);
    // Numeric servers are known at once; so is everything on a thread without a queue to answer on.
    if (!named || !queue) {
        found(lookup());
        return;
    }
    auto answer = [here = VsWorkTarget::ForQueue(queue), found](const AddressList& servers) {
        CVsWorkDispatcher::PostWork(here, VsWork([found, servers] { found(servers); }));
    };
    // The worker takes no more: the look-up has found nothing, as a name server that is down would.
    if (!workers_->Submit(LookupKey(names), std::move(lookup), std::move(answer))) found({});
}

StunServersFound StunLookupTicket::Issue(std::function<void(const AddressList&)> work) {
    current_ = std::make_shared<int>(0);
    return [this, ticket = std::weak_ptr<int>(current_), work = std::move(work)](const AddressList& servers) {
        // An expired ticket means its holder is gone: `this` is not touched then.
        const auto held = ticket.lock();
        if (!held || held != current_) return;
        current_.reset();
        work(servers);
    };
}

AddressList SystemStunNetwork::OwnHostAddresses() { return VsGetInterfaceAddresses(); }

}  // namespace ringwell
