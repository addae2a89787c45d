#include "sip/manager/sip_registrar.h"

#include <algorithm>
#include <string>

#include "core/system/vs_random.h"
#include "settings/settings_store.h"
#include "sip/manager/call_control.h"
#include "sip/manager/digest_response.h"
#include "sip/manager/sip_protocol_manager.h"
#include "sip/manager/sip_registration.h"
#include "sip/message/load_account_settings.h"
#include "sip/message/sip_addressing.h"

namespace ringwell {
namespace {

// A registration Call-ID needs a host; this one names no real host.
constexpr std::string_view kPlaceholderHost = "ringwell.invalid";

using Status = RegistrationStatus;

// The overall status with one more account's: a failure outweighs a time-out, which outweighs the rest.
Status Fold(Status overall, Status status, bool usable) {
    const bool quiet = overall == Status::None || overall == Status::Pending ||
                       overall == Status::Registered || overall == Status::NotStarted;
    switch (status) {
        case Status::Pending:
            return usable && quiet ? Status::Pending : overall;
        case Status::Registered:
            return overall == Status::None || overall == Status::Registered || overall == Status::NotStarted
                       ? Status::Registered
                       : overall;
        case Status::Failed:
            return Status::Failed;
        case Status::TimedOut:
            return quiet || overall == Status::TimedOut ? Status::TimedOut : overall;
        default:
            return overall;
    }
}

}  // namespace

std::uint64_t RefreshInterval(std::uint32_t expiresSeconds, std::uint64_t reregisterMs) {
    const std::uint64_t interval = expiresSeconds != 0 ? std::uint64_t{expiresSeconds} * 1000 : reregisterMs;
    return interval - std::min<std::uint64_t>(10000, interval / 2);
}

SipRegistrar::SipRegistrar(CSipProtocolManager& manager) : manager_(manager) {}
SipRegistrar::~SipRegistrar() = default;

void SipRegistrar::Clear() { slots_.clear(); }

CSipRegistration* SipRegistrar::Registration(std::int32_t slot) const {
    const auto it = slots_.find(slot);
    return it == slots_.end() ? nullptr : it->second.get();
}

CSipRegistration* SipRegistrar::FindByCallId(const CVsString& callId) const {
    for (const auto& [slot, registration] : slots_) {
        if (!registration->callId.IsEmpty() && registration->callId == callId) return registration.get();
    }
    return nullptr;
}

const CSipAccount* SipRegistrar::AccountOf(std::int32_t slot) const {
    const CSipRegistration* registration = Registration(slot);
    return registration != nullptr ? &registration->account : nullptr;
}

bool SipRegistrar::IsRegistered(std::int32_t slot, std::uint64_t now) const {
    const CSipRegistration* r = Registration(slot);
    return r != nullptr && r->boundUntil > now;
}

void SipRegistrar::ReloadAccounts() {
    manager_.MakeStartupDue();
    for (std::int32_t slot = 0; slot < kSlotCount; ++slot) {
        auto it = slots_.find(slot);
        CSipAccount fresh;
        if (it != slots_.end()) fresh = it->second->account;
        bool changed = false;
        const bool loaded = LoadAccountSettings(manager_.Store(), slot, fresh, false, changed);
        if (!loaded || changed) {
            if (it != slots_.end()) {
                slots_.erase(it);
                // The user interface forgets the account unless it comes back below, as a new one.
                manager_.Peers().UiAccountStatus(static_cast<std::uint32_t>(slot), ToCode(Status::None));
            }
            CSipAccount blank;
            changed = true;
            if (!LoadAccountSettings(manager_.Store(), slot, blank, false, changed)) continue;
            fresh = blank;
        } else {
            continue;
        }
        if (fresh.IsConfigured() && fresh.GetProxyServerEnabled()) {
            auto registration = std::make_unique<CSipRegistration>(slot, manager_.Now());
            registration->account = fresh;
            slots_[slot] = std::move(registration);
        }
    }
}

void SipRegistrar::AllowStartup() {
    startAllowed_ = true;
    manager_.MakeStartupDue();
}

void SipRegistrar::SetLinesConfigured() {
    linesConfigured_ = true;
    manager_.MakeStartupDue();
}

void SipRegistrar::SetCustomLoginDone(bool done) { customLoginDone_ = done; }

void SipRegistrar::OnCustomLoginDone() {
    customLoginAsked_ = false;
    customLoginDone_ = true;
    manager_.MakeStartupDue();
}

void SipRegistrar::RegisterAgain() {
    if (closing_) return;
    for (auto& [slot, r] : slots_) r->lastAttempt = 0;
    manager_.MakeStartupDue();
}

void SipRegistrar::BeginClosing() {
    if (closing_) return;
    closing_ = true;
    for (auto& [slot, r] : slots_) {
        r->registered = false;
        r->timedOut = false;
        r->lastAttempt = 0;
        r->retryInterval = CSipRegistration::kFirstRetryMs;
        r->attemptedWhileClosing = false;
    }
    lastOverall_ = 0;
    manager_.MakeStartupDue();
}

void SipRegistrar::OnRegisterResponse(const CSipTransaction& t) {
    if (t.IsServer() || !t.IsCompleted()) return;
    CSipRegistration* r = FindByCallId(t.dialog->callId);
    if (r == nullptr) return;
    const std::uint64_t now = manager_.Now();
    // The account's status, and at close the rest of the unregistrations, need not wait for the tick.
    manager_.MakeStartupDue();
    r->requestQueued = false;
    r->registered = false;
    r->timedOut = false;
    r->lastResponse = now;
    if (t.IsSuccess()) {
        r->retryInterval = CSipRegistration::kFirstRetryMs;
        if (t.record.expires != 0) {
            r->registered = true;
            r->hasRegistered = true;
            r->expires = t.record.expires;
            r->boundUntil = now + std::uint64_t{t.record.expires} * 1000;
        } else {
            r->boundUntil = 0;  // the binding was removed
        }
        if (!r->reported && r->registered) {
            r->reported = true;
            manager_.Peers().UiAccountStatus(static_cast<std::uint32_t>(r->slot), ToCode(Status::Registered));
        }
        return;
    }
    if (t.status == 408) r->timedOut = true;
    if (!manager_.IsSuspended())
        r->retryInterval = std::min(r->retryInterval * 2, CSipRegistration::kLongestRetryMs);
}

bool SipRegistrar::IsUsable(CSipRegistration& r, std::uint64_t now) {
    CSipAccount& account = r.account;
    if (account.GetDirectDialIP()) return true;
    if (!account.IsConfigured() || !account.GetProxyServerEnabled()) return false;
    // A proxy that does not resolve is asked for again only after a pause.
    if (r.lookupFailed && now < r.nextLookup) return false;
    const std::uint64_t awaited = manager_.Resolver().Unanswered();
    const bool found = account.HasProxyTargets(manager_.Resolver());
    // A proxy whose name is still being looked up has not failed: a later step sees its answer.
    if (!found && manager_.Resolver().Unanswered() != awaited) return false;
    r.lookupFailed = !found;
    if (!found) r.nextLookup = now + CSipRegistration::kFirstRetryMs;
    return found;
}

void SipRegistrar::SendKeepAlives(CSipRegistration& r, std::uint64_t now) {
    const SipSettings& s = manager_.Settings();
    CSipAccount& account = r.account;
    if (!s.keepAlives || account.GetDirectDialIP() || !account.ShouldRegister()) return;
    if (r.lastKeepAlive + manager_.KeepAliveInterval() >= now) return;
    r.lastKeepAlive = now;
    if (manager_.IsTunnelled()) return;
    const auto firewall = static_cast<FirewallType>(manager_.FirewallTypeCode());
    const AddressList targets = account.ShouldUseOutboundProxy(firewall, manager_.Resolver())
                                    ? account.GetOutboundProxyTargets(true, manager_.Resolver())
                                    : account.GetProxyTargets(true, manager_.Resolver());
    for (const auto& target : targets) {
        if (target.IsEmpty()) continue;
        manager_.Transport().SendDatagram(target, {'\r', '\n'});
    }
}

void SipRegistrar::Queue(CSipRegistration& r, std::uint64_t now) {
    r.pending = false;
    r.lastAttempt = now;
    if (closing_) r.attemptedWhileClosing = true;
    CSipDialog* dialog = manager_.FindDialog(r.callId);
    if (dialog == nullptr) {
        dialog = manager_.MakeDialog(r.slot, r.callId);
        if (dialog == nullptr) return;
        dialog->local = manager_.LineContact(r.slot);
        dialog->local.SetTag(CVsString::FromUInt(VsRandomRange(4294967295U, 0)).view());
        dialog->remote = manager_.LineContact(r.slot);
    }
    CLineRecord record;
    record.kind = RequestKind::Register;
    record.expires = closing_ ? 0 : static_cast<std::uint32_t>(manager_.Settings().reregisterMs / 1000);
    r.requestQueued = true;
    dialog->PostRequest(record);
}

RegistrationStatus SipRegistrar::Work(CSipRegistration& r, std::uint64_t now, bool& stillPending,
                                      bool& usable) {
    SendKeepAlives(r, now);
    usable = IsUsable(r, now);
    const bool bound = r.boundUntil > now;
    if (r.requestQueued || !usable) {
        if (usable) stillPending = true;
        return bound ? Status::Registered : Status::Pending;
    }
    if (!r.account.ShouldRegister()) return Status::Registered;

    const std::uint64_t interval = RefreshInterval(r.expires, manager_.Settings().reregisterMs);
    if (r.lastAttempt == 0 || r.lastAttempt + interval < now) {
        if (!closing_) {
            r.registered = false;
            r.timedOut = false;
            r.retryInterval = CSipRegistration::kFirstRetryMs;
            r.pending = true;
        }
        if (r.lastAttempt == 0 && !closing_) {
            for (const auto& a : r.account.GetProxyTargets(true, manager_.Resolver())) {
                manager_.Peers().UiDiagnostic(CVsString("PROXY#" + std::to_string(r.slot) + ": " +
                                                        std::string(a.ToNumericString().view()) +
                                                        "\r\n\r\n"));
            }
            for (const auto& a : r.account.GetOutboundProxyTargets(true, manager_.Resolver())) {
                manager_.Peers().UiDiagnostic(CVsString("OUTBOUND-PROXY#" + std::to_string(r.slot) + ": " +
                                                        std::string(a.ToNumericString().view()) +
                                                        "\r\n\r\n"));
            }
        }
        if (r.callId.IsEmpty()) {
            std::string host(r.account.GetDomain().view());
            if (host.empty()) host = manager_.LineContact(r.slot).Uri().Host().view();
            if (host.empty()) host = kPlaceholderHost;
            r.callId = CVsString(std::string(RandomHexId().view()) + "@" + host);
        }
    }

    Status status = Status::None;
    bool settled = false;
    if (closing_) {
        settled = !(r.hasRegistered && !r.attemptedWhileClosing);
        status = settled ? Status::Registered : Status::Pending;
    } else if (bound && !r.pending) {
        status = Status::Registered;
        settled = true;
    } else {
        status = r.pending ? Status::Pending : (r.timedOut ? Status::TimedOut : Status::Failed);
    }
    if (!settled) {
        stillPending = true;
        if (r.lastAttempt == 0 || r.lastAttempt + r.retryInterval <= now) {
            Queue(r, now);
            // A binding that still holds is still the truth while its refresh is under way.
            if (status == Status::Pending && bound) status = Status::Registered;
            if (status == Status::TimedOut && r.hasRegistered) status = Status::Pending;
        }
    }
    return status;
}

void SipRegistrar::RunStartupStep(std::uint64_t now) {
    Status overall = Status::NotStarted;
    bool anyPending = false;
    auto finish = [&] {
        if (!tunnelDetectionStarted_ && static_cast<std::int32_t>(overall) != lastOverall_) {
            lastOverall_ = static_cast<std::int32_t>(overall);
            manager_.Peers().UiOverallStatus(ToCode(overall));
        }
        // Closing is complete once every account is unbound and every call has ended.
        if (closing_ && !anyPending && !closingReported_ && !manager_.Calls().HasCalls()) {
            closingReported_ = true;
            if (manager_.IsTunnelled()) {
                // The tunnel is no longer used, which each manager that worked through it is told.
                manager_.Peers().HttpTunnelClosed();
                manager_.Peers().RtpFirewallType(0);
                manager_.Peers().TunnelNoLongerUsed();
            }
            manager_.Peers().UiClosingComplete();
        }
    };
    if (!manager_.Transport().IsListening()) return finish();
    manager_.PollPortDiscovery(now);
    if (!startAllowed_) return finish();
    if (!tunnelDetectionStarted_ && !manager_.IsFirewallTypeKnown()) {
        manager_.Peers().TunnelStartDetection();
        tunnelDetectionStarted_ = true;
    }
    if (!manager_.IsFirewallTypeKnown() || manager_.IsDiscoveringPort() || !linesConfigured_) return finish();
    if (slots_.empty()) {
        if (!closing_) {
            const CSettingsStore& store = manager_.Store();
            const bool provisioning = !store.GetSetting("provisioning:ProvisioningURL", "").IsEmpty() &&
                                      store.GetSettingInt("settings:AllowProvisioningDialog", 1) != 0 &&
                                      store.GetSettingInt("provisioning:ProvisioningSuccess", 0) == 0;
            const bool customLogin = !store.GetSetting("custom_login:Server", "").IsEmpty() &&
                                     store.GetSettingInt("settings:AllowCustomLoginDialog", 1) != 0;
            if (provisioning) {
                manager_.Peers().UiShowProvisioningDialog();
            } else if (customLogin) {
                manager_.Peers().UiShowCustomLoginDialog();
            } else if (customLoginDone_) {
                manager_.Peers().UiShowSettingsDialog();
            }
        }
        return finish();
    }
    if (!customLoginDone_) {
        if (!customLoginAsked_) {
            customLoginAsked_ = true;
            manager_.Peers().UiShowCustomLoginDialog();
        }
        return finish();
    }
    if (manager_.IsTunnelled() &&
        (manager_.TunnelServer().IsEmpty() || manager_.TunnelServer().GetPort() == 0)) {
        return finish();
    }
    for (auto& [slot, r] : slots_) {
        bool usable = false;
        const Status status = Work(*r, now, anyPending, usable);
        overall = Fold(overall, status, usable);
        if (r->lastReported != status) {
            r->lastReported = status;
            manager_.Peers().UiAccountStatus(static_cast<std::uint32_t>(slot), ToCode(status));
        }
    }
    finish();
}

}  // namespace ringwell
