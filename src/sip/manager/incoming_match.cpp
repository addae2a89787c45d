#include "sip/manager/incoming_match.h"

#include <string>

#include "core/text/ascii.h"
#include "sip/manager/sip_protocol_manager.h"
#include "sip/manager/sip_registrar.h"
#include "sip/manager/sip_registration.h"
#include "sip/manager/text_scan.h"
#include "sip/message/sip_account.h"

namespace ringwell {
namespace {

struct AccountNames {
    std::string list;  // ",name,alias,...," in lower case
    std::string auth;
    std::string domain;
    std::string proxyHost;
    bool directDial = false;
    bool namesEmpty = false;
};

AccountNames NamesOf(const CSipAccount& account) {
    AccountNames n;
    n.list = "," + sip_text::Lower(account.GetUsernames().view()) + ",";
    n.auth = sip_text::Lower(account.GetAuthorizationUsername().view());
    n.domain = sip_text::Lower(account.GetDomain().view());
    const std::string_view proxy = account.GetProxyServer().view();
    n.proxyHost = sip_text::Lower(proxy.substr(0, proxy.find(':')));
    n.directDial = account.GetDirectDialIP();
    n.namesEmpty = account.GetUsername().IsEmpty() && account.GetAuthorizationUsername().IsEmpty();
    return n;
}

// A user name matches an entry of the list as a whole, never as a part of one.
bool InList(const AccountNames& n, const std::string& user) {
    return !user.empty() && n.list.find("," + user + ",") != std::string::npos;
}

}  // namespace

std::int32_t MatchIncomingAccount(CSipProtocolManager& manager, const CVsInetAddress& source,
                                  const CContactBinding& to, const CSipUri& requestUri, bool* byName) {
    const std::string toUser = sip_text::Lower(to.Uri().User().view());
    const std::string toHost = sip_text::Lower(to.Uri().Host().view());
    const std::string ruUser = sip_text::Lower(requestUri.User().view());
    const std::string ruHost = sip_text::Lower(requestUri.Host().view());
    const auto& slots = manager.Registrar().Slots();
    for (int pass = 0; pass <= 13; ++pass) {
        for (const auto& [slot, registration] : slots) {
            CSipAccount& account = registration->account;
            const AccountNames n = NamesOf(account);
            bool match = false;
            switch (pass) {
                case 0:
                    match = !n.domain.empty() && n.domain == toHost && InList(n, toUser);
                    break;
                case 1:
                    match = !n.domain.empty() && n.domain == toHost && !toUser.empty() && toUser == n.auth;
                    break;
                case 2:
                    match = !n.proxyHost.empty() && n.proxyHost == toHost && InList(n, toUser);
                    break;
                case 3:
                    match =
                        !n.proxyHost.empty() && n.proxyHost == toHost && !toUser.empty() && toUser == n.auth;
                    break;
                case 4:
                    match = InList(n, toUser);
                    break;
                case 5:
                    match = !toUser.empty() && toUser == n.auth;
                    break;
                case 6:
                    match = n.directDial && InList(n, toUser);
                    break;
                case 7:
                    match = n.directDial && !toUser.empty() && toUser == n.auth;
                    break;
                case 8:
                    match = !n.domain.empty() && n.domain == ruHost && InList(n, ruUser);
                    break;
                case 9:
                    match = !n.domain.empty() && n.domain == ruHost && !ruUser.empty() && ruUser == n.auth;
                    break;
                case 10:
                    match = InList(n, ruUser);
                    break;
                case 11:
                    match = !ruUser.empty() && ruUser == n.auth;
                    break;
                case 12:
                    match = n.directDial && n.namesEmpty;
                    break;
                case 13:
                    if (n.directDial || source.IsEmpty()) break;
                    for (const auto& a : account.GetProxyTargets(true, manager.Resolver())) {
                        match = match || a.GetAddress() == source.GetAddress();
                    }
                    for (const auto& a : account.GetOutboundProxyTargets(true, manager.Resolver())) {
                        match = match || a.GetAddress() == source.GetAddress();
                    }
                    break;
                default:
                    break;
            }
            if (match) {
                if (byName != nullptr) *byName = pass <= 12;
                return slot;
            }
        }
    }
    return -1;
}

}  // namespace ringwell
