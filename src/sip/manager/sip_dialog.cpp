#include "sip/manager/sip_dialog.h"

#include <algorithm>

#include "core/system/vs_random.h"
#include "sip/manager/stateless_answers.h"
#include "sip/manager/text_scan.h"

namespace ringwell {
namespace {

constexpr std::string_view kBranchPrefix = "z9hG4bK";

SipMethod MethodOf(RequestKind kind) {
    switch (kind) {
        case RequestKind::Register:
            return SipMethod::Register;
        case RequestKind::Call:
        case RequestKind::Resume:
        case RequestKind::Hold:
            return SipMethod::Invite;
        case RequestKind::HangUp:
            return SipMethod::Bye;
        case RequestKind::Transfer:
            return SipMethod::Refer;
        case RequestKind::Subscribe:
            return SipMethod::Subscribe;
        case RequestKind::Progress:
            return SipMethod::Notify;
        default:
            return SipMethod::Unknown;
    }
}

CVsString RandomTag() { return CVsString::FromUInt(VsRandomRange(4294967295U, 0)); }

// The address a Via entry names for the response: maddr, else received, else its host; with rport, the
// port the request came from. A received address is the source's (RFC 3261 18.2.1), so only maddr or a
// Via that no request of ours has marked is ever looked up; without `lookUp`, a name counts as empty.
CVsInetAddress ViaDestination(ISipDialogHost& host, const CSipUri& via, const CVsInetAddress& source,
                              bool lookUp = true) {
    CVsString target = via.GetParameter("maddr");
    if (target.IsEmpty()) target = via.GetParameter("received");
    if (target.IsEmpty()) target = via.Host();
    std::uint16_t port = 5060;
    if (auto p = sip_text::ParseDecimal(via.Port().view()); p && *p <= 0xFFFF && *p != 0) {
        port = static_cast<std::uint16_t>(*p);
    }
    if (via.HasParameter("rport", true) && source.GetPort() != 0) port = source.GetPort();
    if (!lookUp && !ParseDottedAddress(sip_text::Trim(target.view()))) return {};
    return host.ResolveHostPort(target.view(), port);
}

}  // namespace

CSipDialog::CSipDialog(ISipDialogHost& owner, std::int32_t accountSlot, CVsString id)
    : host(owner), slot(accountSlot), callId(std::move(id)) {
    createdAt = host.Now();
    cseq = VsRandomRange(65536, 1);
    sessionId = VsRandomRange(4294967295U, 0);
    ResolveOutboundProxy();
}

CSipDialog::~CSipDialog() { Shutdown(); }

void CSipDialog::Shutdown() {
    closing = true;
    closed = true;
    requests.clear();
    transactions.clear();
}

void CSipDialog::ResolveOutboundProxy() {
    const std::uint64_t awaited = host.NamesAwaited();
    outboundProxies = host.OutboundProxies(slot);
    outboundAwaited = host.NamesAwaited() != awaited;
}

CSipTransaction* CSipDialog::PendingServerInvite() {
    for (auto& t : transactions) {
        if (t->IsServer() && t->method == SipMethod::Invite && !t->IsCompleted() &&
            t->record.kind == RequestKind::None) {
            return t.get();
        }
    }
    return nullptr;
}

CSipTransaction* CSipDialog::FindTransaction(const CVsString& branch) {
    for (auto& t : transactions) {
        if (t->branch == branch) return t.get();
    }
    return nullptr;
}

CSipTransaction* CSipDialog::FirstOpenTransaction() {
    for (auto& t : transactions) {
        if (t->IsClient() && !t->IsCompleted()) return t.get();
    }
    return nullptr;
}

bool CSipDialog::HasLiveTransaction() const {
    return std::any_of(transactions.begin(), transactions.end(), [](const auto& t) {
        if (!t->IsCompleted()) return true;
        // A final answer to an INVITE is repeated until its ACK arrives.
        return t->IsServer() && t->method == SipMethod::Invite && !t->acknowledged;
    });
}

bool CSipDialog::AwaitsAckOfAnswer() const {
    return std::any_of(transactions.begin(), transactions.end(), [](const auto& t) {
        return t->IsServer() && t->method == SipMethod::Invite && t->IsSuccess() && !t->acknowledged;
    });
}

void CSipDialog::PostRequest(const CLineRecord& record) {
    if (closed) return;
    if (record.kind == RequestKind::None) return;
    if (IsAnswerKind(record.kind)) {
        // An answer goes to the pending INVITE; it is no request of its own.
        CSipTransaction* invite = PendingServerInvite();
        if (invite == nullptr) return;
        invite->status =
            record.kind == RequestKind::Answer ? 200 : (record.kind == RequestKind::Reject ? 486 : 302);
        invite->reason.Release();
        if (record.kind != RequestKind::Answer) closing = true;
        invite->record = record;
        invite->ResetTimer();
        ReportTransaction(*invite);
        Tick(host.Now(), true);
        return;
    }
    if (record.kind == RequestKind::HangUp) closing = true;
    requests.push_back(record);
    ProcessRequests();
}

void CSipDialog::ProcessRequests() {
    if (closed) return;
    bool hangUpSeen = false;
    for (auto it = requests.begin(); it != requests.end();) {
        if (hangUpSeen && it->kind != RequestKind::Subscribe && it->kind != RequestKind::Progress) {
            it = requests.erase(it);
            continue;
        }
        if (it->kind == RequestKind::HangUp) hangUpSeen = true;
        ++it;
    }
    CSipTransaction* open = FirstOpenTransaction();
    const bool cancelling = std::any_of(transactions.begin(), transactions.end(), [](const auto& t) {
        return !t->IsCompleted() && t->record.kind == RequestKind::HangUp;
    });
    // Only the INVITE that opens the call is cancelled; a BYE waits for a re-INVITE to end, since
    // cancelling that would leave the call up.
    if (!cancelling && open != nullptr && open->method == SipMethod::Invite &&
        open->record.kind == RequestKind::Call && open->kind != TransactionKind::Cancelling) {
        auto hangUp = std::find_if(requests.begin(), requests.end(),
                                   [](const CLineRecord& r) { return r.kind == RequestKind::HangUp; });
        if (hangUp != requests.end()) {
            open->record.kind = RequestKind::HangUp;
            open->record.also = hangUp->also;
            requests.erase(hangUp);
            // A CANCEL waits for a provisional response to its INVITE (RFC 3261 9.1): the first one sends
            // it, a final one makes it needless, and without any the INVITE times out as it would.
            if (!open->IsProvisional()) return;
            open->kind = TransactionKind::Cancelling;
            open->ResetTimer();
            Tick(host.Now(), true);
            return;
        }
    }
    if (requests.empty()) return;
    // Until our 2xx to an INVITE is acknowledged the caller may not know the dialog yet: a request of ours
    // could overtake the answer, and a re-INVITE would cross that INVITE (RFC 3261 14.1 and 15). The ACK,
    // or the answer's time-out, lets the queue go on.
    if (FirstOpenTransaction() == nullptr && !AwaitsAckOfAnswer()) StartNextRequest();
}

void CSipDialog::StartNextRequest() {
    if (requests.empty()) return;
    CLineRecord record = requests.front();
    requests.pop_front();
    auto transaction = std::make_unique<CSipTransaction>(*this);
    CSipTransaction& t = *transaction;
    t.cseq = ++cseq;
    t.kind = TransactionKind::Client;
    t.method = MethodOf(record.kind);
    t.record = record;
    if (record.kind == RequestKind::Call) {
        remote.Reset();
        remote.SetUri(record.callTarget);
        if (host.IsDirectDial(slot)) {
            const AddressList direct = host.DirectTargets(record.callTarget);
            if (!direct.empty()) outboundProxies = direct;
        }
        // A redirected call starts over from the new target.
        routeSet.clear();
        remoteTarget.Reset();
        established = false;
        if (local.Uri().IsEmpty()) {
            local = host.LineContact(slot);
            local.ClearPort();
            local.SetTag(RandomTag().view());
        }
    } else if (record.kind == RequestKind::Register) {
        const CVsString tag = local.Tag();
        remote = host.LineContact(slot);
        remote.ClearPort();
        local = remote;
        local.SetTag(tag.IsEmpty() ? RandomTag().view() : tag.view());
        remote.SetTag("");
    }
    t.remote = remote;
    t.local = local;
    t.routeSet = routeSet;
    t.remoteTarget = remoteTarget;
    t.nonceCount = host.NextTransactionNumber();
    transactions.push_back(std::move(transaction));
    ReportTransaction(t);
    Tick(host.Now(), true);
}

int CSipDialog::OnMessage(const CSipMessage& message, const CVsInetAddress& source) {
    const std::uint64_t now = host.Now();
    CSipUri top;
    message.GetTopVia(top);
    const CVsString branch = top.GetParameter("branch");
    CSipTransaction* match = nullptr;
    const bool rfc3261 = sip_text::StartsWithNoCase(branch.view(), kBranchPrefix);
    // A request belongs to a server transaction of its own method, or is the ACK or CANCEL of one
    // (RFC 3261 17.2.3): another request that repeats a branch must not answer the INVITE in its place.
    const auto belongs = [&message](const CSipTransaction& t) {
        return t.IsServer() && (message.method == t.method || message.method == SipMethod::Ack ||
                                message.method == SipMethod::Cancel);
    };
    if (!message.isRequest || rfc3261) {
        for (auto& t : transactions) {
            if (t->branch == branch && (message.isRequest ? belongs(*t) : t->IsClient())) match = t.get();
        }
        if (match == nullptr && !message.isRequest) return 0;
    }
    if (match == nullptr && message.isRequest &&
        (message.method == SipMethod::Ack || message.method == SipMethod::Cancel || !rfc3261)) {
        for (auto& t : transactions) {
            if (belongs(*t) && message.cseq >= 0 && t->cseq == static_cast<std::uint32_t>(message.cseq)) {
                match = t.get();
            }
        }
    }
    if (match != nullptr) {
        lastActivity = now;
        match->OnMessage(message, source);
        ProcessRequests();
        return 0;
    }
    if (!message.isRequest || message.method == SipMethod::Ack || message.cseq < 0) return 0;
    if (message.method == SipMethod::Cancel) return 481;
    if (const int refusal = Screen(message)) return refusal;

    lastActivity = now;
    remoteCseq = message.cseq;
    auto transaction = std::make_unique<CSipTransaction>(*this);
    CSipTransaction& t = *transaction;
    t.kind = TransactionKind::Server;
    t.cseq = static_cast<std::uint32_t>(message.cseq);
    t.method = message.method;
    t.methodName = message.methodName;
    t.branch = branch;
    t.vias = message.vias;
    AddViaReceived(t.vias, source);
    t.peer = source;
    t.body = message.body;
    t.bodyIsSdp = message.bodyIsSdp;
    t.requestUri = message.requestUri;
    if (message.from) t.remote = *message.from;
    if (message.to) t.local = *message.to;
    if (t.local.Tag().IsEmpty()) {
        t.local.SetTag(local.Tag().view());
        if (message.method == SipMethod::Invite) {
            // The callee's route set is the Record-Route list as it came, its target the caller's Contact.
            routeSet = message.recordRoutes;
            if (!message.contacts.empty()) remoteTarget = CContactBinding(message.contacts.front().Uri());
            t.routeSet = routeSet;
        }
    }
    if (message.method == SipMethod::Invite) {
        // The first request record of a call decides whether an answer carries held media.
        for (auto& other : transactions) {
            const auto k = other->record.kind;
            if (static_cast<std::uint32_t>(k) >= 2 && static_cast<std::uint32_t>(k) <= 8) {
                t.hold = k == RequestKind::Reject || k == RequestKind::Forward || k == RequestKind::Hold ||
                         k == RequestKind::HangUp;
                break;
            }
        }
    }
    transactions.push_back(std::move(transaction));
    t.OnMessage(message, source);
    ProcessRequests();
    return 0;
}

int CSipDialog::Screen(const CSipMessage& request) const {
    const CVsString toTag = request.to ? request.to->Tag() : CVsString();
    const CVsString fromTag = request.from ? request.from->Tag() : CVsString();
    if (toTag.IsEmpty()) {
        // Only the request that opened the dialog comes without our tag (RFC 3261 12.2).
        if (!incoming || remoteCseq >= 0) return 481;
    } else if (toTag != local.Tag() || fromTag != remote.Tag()) {
        return 481;
    }
    // Requests of the far end come in order of their CSeq (RFC 3261 12.2.2).
    if (remoteCseq >= 0 && request.cseq <= remoteCseq) return 500;
    if (request.method == SipMethod::Invite) {
        // Our own INVITE on the dialog is still under way.
        const bool crossing = std::any_of(transactions.begin(), transactions.end(), [](const auto& t) {
            return t->IsClient() && t->method == SipMethod::Invite && !t->IsCompleted();
        });
        if (crossing) return 486;
    }
    return 0;
}

void CSipDialog::ReportTransaction(CSipTransaction& t) {
    if (t.IsCompleted()) {
        const bool reInvite = t.record.kind == RequestKind::Resume || t.record.kind == RequestKind::Hold;
        // A refused hold or resume leaves the call as it was; only a lost dialog ends it.
        const bool keeps = reInvite && t.status != 408 && t.status != 481;
        if (t.method == SipMethod::Invite && t.IsClient() && !t.IsSuccess() && !keeps) closing = true;
        if (t.method == SipMethod::Invite && t.IsServer() && !t.IsSuccess() &&
            t.record.kind != RequestKind::None && t.status != 200) {
            closing = true;
        }
        if (t.method == SipMethod::Bye) closing = true;
        if (t.endedAt == 0) t.endedAt = host.Now();
    }
    if (t.reason.IsEmpty() && t.status != 0) t.reason = CVsString(SipReasonPhrase(t.status));
    host.DispatchTransaction(*this, t);
}

void CSipDialog::Tick(std::uint64_t now, bool force) {
    // A transaction's clock may add or remove transactions, so it runs on a stable copy of the list.
    std::vector<CSipTransaction*> current;
    for (auto& t : transactions) current.push_back(t.get());
    for (auto* t : current) {
        const bool stillThere = std::any_of(transactions.begin(), transactions.end(),
                                            [t](const auto& owned) { return owned.get() == t; });
        if (stillThere) t->OnTimer(now);
    }
    // A queue held back for an ACK goes on once the answer's time-out has given up on it.
    if (!closed && !requests.empty() && FirstOpenTransaction() == nullptr && !AwaitsAckOfAnswer())
        StartNextRequest();
    if (!force && lastTick != 0 && lastTick + kPurgeEveryMs > now) return;
    lastTick = now;
    std::erase_if(transactions, [now](const std::unique_ptr<CSipTransaction>& t) {
        if (!t->IsCompleted() || t->endedAt == 0) return false;
        if (t->IsServer() && t->method == SipMethod::Invite && !t->acknowledged) return false;
        const std::uint64_t keep = t->IsServer() ? kKeepServerMs : kKeepClientMs;
        return t->endedAt + keep <= now;
    });
}

bool CSipDialog::IsExpired(std::uint64_t now, bool inUse) const {
    const std::uint64_t last = lastActivity != 0 ? lastActivity : createdAt;
    if (closed || closing) {
        if (HasLiveTransaction()) return false;
        return lastActivity == 0 || lastActivity + kExpireAfterMs <= now;
    }
    // Nothing keeps a dialog that no call or registration uses: every stray request would leak one.
    return !inUse && !HasLiveTransaction() && last + kExpireAfterMs <= now;
}

std::optional<CVsInetAddress> CSipDialog::SelectNextHop(const CSipTransaction& t) {
    const std::uint64_t awaited = host.NamesAwaited();
    const auto waiting = [&] { return host.NamesAwaited() != awaited; };
    CVsInetAddress chosen;
    if (!t.routeSet.empty()) chosen = host.Resolve(t.routeSet.front().Uri());
    if (chosen.IsEmpty() && !t.remoteTarget.Uri().IsEmpty() && !waiting())
        chosen = host.Resolve(t.remoteTarget.Uri());
    if (waiting()) return std::nullopt;
    if (chosen.IsEmpty()) chosen = destination;
    if (chosen.IsEmpty() && outboundAwaited) ResolveOutboundProxy();
    if (waiting()) return std::nullopt;
    if (chosen.IsEmpty() && !outboundProxies.empty()) chosen = outboundProxies.front();
    if (chosen.IsEmpty()) chosen = t.peer;
    if (chosen.IsEmpty()) chosen = host.Resolve(t.remote.Uri());
    if (waiting()) return std::nullopt;
    if (host.Settings().obeyReverseUdp && host.IsDirectDial(slot) && !t.peer.IsEmpty() &&
        chosen.GetAddress() == t.peer.GetAddress() && t.peer.GetPort() != 0) {
        chosen.SetPort(t.peer.GetPort());
    }
    if (!chosen.IsEmpty() && chosen.GetPort() == 0) chosen.SetPort(5060);
    return chosen;
}

std::optional<CVsInetAddress> CSipDialog::SelectResponseDestination(const CSipTransaction& t) {
    // Where the top Via says (RFC 3261 18.2.2, with rport); failing that, the ways a request of ours would
    // take, and at last the request URI.
    const std::uint64_t awaited = host.NamesAwaited();
    const auto waiting = [&] { return host.NamesAwaited() != awaited; };
    CVsInetAddress chosen;
    if (!t.vias.empty()) chosen = ViaDestination(host, t.vias.front(), t.peer);
    if (chosen.IsEmpty() && !waiting())
        chosen = t.routeSet.empty() ? t.peer : host.Resolve(t.routeSet.front().Uri());
    if (chosen.IsEmpty() && !t.remoteTarget.Uri().IsEmpty() && !waiting())
        chosen = host.Resolve(t.remoteTarget.Uri());
    if (waiting()) return std::nullopt;
    if (chosen.IsEmpty()) chosen = t.peer;
    const bool direct = host.IsDirectDial(slot);
    if (chosen.IsEmpty() && !direct) {
        chosen = destination;
        if (chosen.IsEmpty() && !outboundProxies.empty()) chosen = outboundProxies.front();
    }
    if (chosen.IsEmpty() && !t.requestUri.IsEmpty()) {
        const auto port = sip_text::ParseDecimal(t.requestUri.Port().view());
        chosen = host.ResolveHostPort(t.requestUri.Host().view(), port && *port != 0 && *port <= 0xFFFF
                                                                      ? static_cast<std::uint16_t>(*port)
                                                                      : 0);
        if (waiting()) return std::nullopt;
    }
    if (direct) {
        if (!t.peer.IsEmpty() && chosen.GetAddress() == t.peer.GetAddress() && t.peer.GetPort() != 0) {
            chosen.SetPort(t.peer.GetPort());
        }
    } else if (!chosen.IsEmpty()) {
        // The port is the one that the Via naming the chosen host gives. Only the top one's name is looked
        // up: the Vias below it were written by hops further away, and looking their names up would let one
        // datagram ask for as many look-ups as it carries Vias.
        for (const CSipUri& via : t.vias) {
            const CVsInetAddress named = ViaDestination(host, via, t.peer, &via == &t.vias.front());
            if (waiting()) return std::nullopt;
            if (!named.IsEmpty() && named.GetAddress() == chosen.GetAddress()) {
                chosen.SetPort(named.GetPort());
                break;
            }
        }
    }
    if (!chosen.IsEmpty() && chosen.GetPort() == 0) chosen.SetPort(5060);
    return chosen;
}

}  // namespace ringwell
