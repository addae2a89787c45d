#include "sip/manager/background_resolver.h"

#include <algorithm>

#include "core/text/ascii.h"
#include "net/name_resolution.h"
#include "sip/manager/text_scan.h"

namespace ringwell {
namespace {

const AddressList kNothing;

}  // namespace

const AddressList* BackgroundResolver::Known(const SipNameQuestion& question) {
    const std::uint64_t now = clock_();
    if (const auto found = names_.find(question.key); found != names_.end()) {
        if (found->second.pending) {
            ++unanswered_;
            return nullptr;
        }
        if (now <= found->second.expiry) return &found->second.addresses;
        names_.erase(found);
    }
    if (names_.size() >= kMostNames)
        std::erase_if(
            names_, [now](const auto& entry) { return !entry.second.pending && now > entry.second.expiry; });
    // With no room, a stranger's name counts as one that does not resolve, this once: nothing is kept for
    // it. The phone's own names, few as its settings, always find room.
    if (names_.size() >= kMostNames && !question.own) return &kNothing;
    const std::string key = question.key;
    names_[key] = Entry{};
    if (!lookups_.Start(question)) {
        names_.erase(key);
        return &kNothing;
    }
    const auto entry = names_.find(key);
    if (entry == names_.end() || entry->second.pending) {
        ++unanswered_;
        return nullptr;
    }
    return &entry->second.addresses;
}

void BackgroundResolver::OnAnswer(const std::string& key, const AddressList& addresses) {
    const auto found = names_.find(key);
    if (found == names_.end()) return;
    found->second.pending = false;
    found->second.expiry = clock_() + kKeepMs;
    found->second.addresses = addresses;
}

std::size_t BackgroundResolver::Pending() const {
    return static_cast<std::size_t>(
        std::count_if(names_.begin(), names_.end(), [](const auto& entry) { return entry.second.pending; }));
}

std::optional<AddressList> BackgroundResolver::HostAddresses(std::string_view host, std::uint16_t port,
                                                             bool own) {
    const std::string name(sip_text::Trim(host));
    AddressList out;
    if (name.empty() || ParseDottedAddress(name)) {
        // A dotted address, or this machine: nothing to look up.
        VsResolveHost(name, out, port, true);
        return out;
    }
    const AddressList* known = Known({"A " + sip_text::Lower(name), name, {}, own});
    if (known == nullptr) return std::nullopt;
    for (CVsInetAddress address : *known) {
        address.SetPort(port);
        address.SetHostName(name);
        out.push_back(address);
    }
    return out;
}

AddressList BackgroundResolver::ResolveHost(std::string_view hostAndPort, std::uint16_t defaultPort) {
    const HostPortText split = SplitHostPort(hostAndPort);
    const std::uint16_t port = ParsePort(split.portText).value_or(defaultPort);
    return HostAddresses(split.host, port, true).value_or(AddressList{});
}

AddressList BackgroundResolver::Srv(std::string_view service, std::string_view domain, bool own) {
    const auto name = VsSrvQueryName(service, domain);
    if (!name) return {};
    const AddressList* known =
        Known({"SRV " + sip_text::Lower(*name), std::string(domain), std::string(service), own});
    return known != nullptr ? *known : AddressList{};
}

AddressList BackgroundResolver::ResolveSrv(std::string_view service, std::string_view domain) {
    return Srv(service, domain, false);
}

AddressList BackgroundResolver::ResolveOwnSrv(std::string_view service, std::string_view domain) {
    return Srv(service, domain, true);
}

CVsInetAddress BackgroundResolver::ResolveName(std::string_view host, std::uint16_t port) {
    const auto found = HostAddresses(host, port, false);
    if (!found || found->empty()) return {};
    return found->front();
}

}  // namespace ringwell
