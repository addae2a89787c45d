#include "sip/manager/sip_transaction.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/system/vs_random.h"
#include "core/text/ascii.h"
#include "sip/manager/digest_response.h"
#include "sip/manager/sip_dialog.h"
#include "sip/manager/stateless_answers.h"
#include "sip/manager/text_scan.h"

namespace ringwell {
namespace {

constexpr std::string_view kAllow = "INVITE,ACK,BYE,CANCEL,OPTIONS,REFER,NOTIFY";
constexpr std::string_view kBranchPrefix = "z9hG4bK";
// A CANCEL that was answered leaves the INVITE this long to end with its own final response.
constexpr std::uint64_t kCancelledInviteWaitMs = 32000;

CVsString NewBranch() {
    VsId128 id{};
    VsGenerateId128(id);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out(kBranchPrefix);
    for (auto b : id) {
        out += kHex[b >> 4];
        out += kHex[b & 0x0F];
    }
    return CVsString(out);
}

CContactBinding WithoutPort(CContactBinding binding) {
    binding.ClearPort();
    return binding;
}

// The later party replaces the earlier one, except that an empty URI or tag keeps what was known.
void TakeParty(CContactBinding& party, const std::optional<CContactBinding>& from) {
    if (!from) return;
    CContactBinding next = *from;
    if (next.Uri().IsEmpty()) next.SetUri(party.Uri());
    if (next.Tag().IsEmpty() && !party.Tag().IsEmpty()) next.SetTag(party.Tag().view());
    party = next;
}

BindingList Reversed(BindingList list) {
    std::reverse(list.begin(), list.end());
    return list;
}

bool IsLooseRoute(const CContactBinding& route) { return route.Uri().HasParameter("lr", true); }

}  // namespace

CSipTransaction::CSipTransaction(CSipDialog& owner) : dialog(&owner) { MakeBranchIds(); }

void CSipTransaction::MakeBranchIds() {
    branch = NewBranch();
    ackBranch = NewBranch();
}

void CSipTransaction::SetStatus(int code) {
    status = code;
    reason.Release();
}

void CSipTransaction::MarkSent(std::uint64_t now) {
    lastSend = now;
    resendInterval =
        resendInterval != 0 ? resendInterval * 2 : dialog->host.Settings().timings.resendInterval;
}

bool CSipTransaction::IsTimedOut(std::uint64_t now, bool bye) const {
    if (lastSend == 0) return false;
    const auto& t = dialog->host.Settings().timings;
    return lastSend + (bye ? t.byeTimeout : t.messageTimeout) < now;
}

bool CSipTransaction::IsResendDue(std::uint64_t now) const {
    if (lastSend == 0) return true;
    const std::uint64_t interval =
        resendInterval != 0 ? resendInterval : dialog->host.Settings().timings.resendInterval;
    return lastSend + interval < now;
}

void CSipTransaction::Report() {
    if (IsCompleted() && endedAt == 0) endedAt = dialog->host.Now();
    dialog->ReportTransaction(*this);
}

void CSipTransaction::Fail(std::uint64_t now) {
    SetStatus(408);
    MarkSent(now);
    Report();
}

void CSipTransaction::Reissue(const CLineRecord& copy) {
    if (endedAt == 0) endedAt = dialog->host.Now();
    dialog->PostRequest(copy);
}

void CSipTransaction::OnMessage(const CSipMessage& message, const CVsInetAddress& source) {
    lastReceive = dialog->host.Now();
    if (IsServer()) {
        if (message.isRequest) OnRequest(message, source);
        return;
    }
    if (!message.isRequest) OnResponse(message, source);
}

// ---- client side ----

void CSipTransaction::OnResponse(const CSipMessage& message, const CVsInetAddress& source) {
    CSipDialog& d = *dialog;
    const std::uint64_t now = d.host.Now();
    if (d.destination.IsEmpty() && !d.outboundProxies.empty()) d.destination = d.outboundProxies.front();

    if (message.cseqMethod == SipMethod::Cancel) {
        // The answer to our CANCEL only stops its resends; the INVITE still ends with its own response.
        if (message.statusCode >= 200) cancelAnswered = true;
        return;
    }
    if (IsCompleted()) {
        if (method == SipMethod::Invite) {
            ResetTimer();
            OnTimer(now);  // the ACK again, for a repeated final response
        }
        return;
    }

    const int code = message.statusCode;
    status = code;
    reason = message.reasonPhrase;
    peer = source;
    if (!message.body.IsEmpty()) {
        body = message.body;
        bodyIsSdp = message.bodyIsSdp;
    }
    const bool provisional = IsProvisional();
    if (method == SipMethod::Invite && !provisional && message.to) finalTo = *message.to;
    if (!provisional) TakeParty(remote, message.to);

    if (code >= 200 && code <= 299) {
        if (message.hasExpires) {
            record.expires = message.expires;
        } else if (auto least = message.GetMinContactExpires()) {
            record.expires = *least;
        }
        TakeParty(local, message.from);
        vias = message.vias;
        if (method == SipMethod::Invite) {
            // The caller's route set is the Record-Route list in reverse (RFC 3261, 12.1.2).
            if (routeSet.empty()) routeSet = Reversed(message.recordRoutes);
            if (!message.contacts.empty()) remoteTarget = CContactBinding(message.contacts.front().Uri());
            if (!routeSet.empty()) d.routeSet = routeSet;
            if (!remoteTarget.Uri().IsEmpty()) d.remoteTarget = remoteTarget;
            d.remote = remote;
            d.local = local;
            d.established = true;
        }
    }
    if (code >= 300 && code <= 399 && !message.contacts.empty()) {
        redirectTarget = CContactBinding(message.contacts.front().Uri());
    }

    if (provisional) {
        Report();
        if (method == SipMethod::Invite && record.kind == RequestKind::HangUp &&
            kind != TransactionKind::Cancelling) {
            // The hang-up that waited for this response cancels the INVITE now.
            kind = TransactionKind::Cancelling;
            ResetTimer();
            OnTimer(now);
        }
        return;
    }

    if (method == SipMethod::Invite && code >= 300 && code <= 399) {
        ResetTimer();
        OnTimer(now);  // the ACK, to where the INVITE went
        if (record.kind == RequestKind::Call && !redirectTarget.Uri().IsEmpty() &&
            record.redirects < kMaxRedirects) {
            CLineRecord copy = record;
            copy.callTarget = redirectTarget.Uri();
            copy.redirects = record.redirects + 1;
            copy.challenge = DigestChallengeCopy();
            Reissue(copy);
            return;
        }
        Report();
        return;
    }

    if ((code == 401 || code == 407) && !record.challenge.answerWww && !record.challenge.answerProxy &&
        record.kind != RequestKind::HangUp) {
        const auto challenge = code == 401 ? message.GetWwwAuthenticate() : message.GetProxyAuthenticate();
        const bool readable = challenge && !challenge->nonce.IsEmpty() &&
                              (challenge->algorithm.IsEmpty() ||
                               sip_text::StartsWithNoCase(challenge->algorithm.view(), "MD5"));
        if (method == SipMethod::Invite) {
            ResetTimer();
            OnTimer(now);
        }
        if (readable) {
            CLineRecord copy = record;
            copy.challenge.answerWww = code == 401;
            copy.challenge.answerProxy = code == 407;
            copy.challenge.realm = challenge->realm;
            copy.challenge.nonce = challenge->nonce;
            copy.challenge.opaque = challenge->opaque;
            copy.challenge.algorithm = challenge->algorithm;
            copy.challenge.qop = ChooseQop(challenge->qop.view());
            Reissue(copy);
            return;
        }
        Report();
        return;
    }

    if (code >= 600 && record.kind == RequestKind::Register) {
        d.destination.Clear();
        if (!d.outboundProxies.empty()) d.outboundProxies.erase(d.outboundProxies.begin());
        if (d.outboundProxies.empty()) d.ResolveOutboundProxy();
    }
    if (method == SipMethod::Invite) ResetTimer();
    Report();
    if (method == SipMethod::Invite) OnTimer(now);
}

void CSipTransaction::AddAuthorization(CSipMessage& message, std::string_view methodText,
                                       const CSipUri& uri) {
    const auto& c = record.challenge;
    if (!c.answerWww && !c.answerProxy) return;
    const LineCredentials who = dialog->host.Credentials(dialog->slot);
    SipCredentials credentials;
    credentials.username = who.userName;
    credentials.realm = c.realm;
    credentials.nonce = c.nonce;
    credentials.uri = uri.Format();
    credentials.opaque = c.opaque;
    credentials.algorithm = c.algorithm;
    credentials.qop = c.qop;
    if (!c.qop.IsEmpty()) {
        credentials.cnonce = MakeClientNonce();
        char nc[16];
        std::snprintf(nc, sizeof nc, "%08x", nonceCount);
        credentials.nc = CVsString(nc);
    }
    credentials.response = DigestResponse({.userName = who.userName.view(),
                                           .password = who.password.view(),
                                           .realm = c.realm.view(),
                                           .nonce = c.nonce.view(),
                                           .method = methodText,
                                           .digestUri = credentials.uri.view(),
                                           .algorithm = c.algorithm.view(),
                                           .qop = c.qop.view(),
                                           .cnonce = credentials.cnonce.view(),
                                           .nc = credentials.nc.view(),
                                           .body = message.body.view()});
    if (c.answerWww) message.SetAuthorization(credentials);
    if (c.answerProxy) message.SetProxyAuthorization(credentials);
}

void CSipTransaction::SendRequest(std::uint64_t now) {
    CSipDialog& d = *dialog;
    ISipDialogHost& host = d.host;
    if (d.slot < 0) return;

    SipMethod sent = method;
    if (method == SipMethod::Invite && IsCompleted()) {
        sent = SipMethod::Ack;
    } else if (kind == TransactionKind::Cancelling) {
        sent = SipMethod::Cancel;
    }
    // The ACK of a failure and the CANCEL repeat the INVITE's Request-URI, branch, route and next hop.
    const bool repeatsInvite = sent == SipMethod::Cancel || (sent == SipMethod::Ack && !IsSuccess());

    CSipUri uri;
    bool strict = false;
    if (repeatsInvite) {
        uri = requestUri;
    } else {
        if (!routeSet.empty()) {
            strict = !IsLooseRoute(routeSet.front());
            uri = strict ? routeSet.front().Uri() : remoteTarget.Uri();
        } else {
            uri = remoteTarget.Uri();
        }
        if (uri.IsEmpty()) uri = remote.Uri();
    }
    if (uri.IsEmpty()) return;

    // A request whose next hop, or whose body's address, needs a name still being looked up is sent when
    // the answer comes: the clock tries again, as nothing counts as sent.
    const std::uint64_t awaited = host.NamesAwaited();
    const std::optional<CVsInetAddress> next =
        repeatsInvite && !sentTo.IsEmpty() ? std::optional(sentTo) : d.SelectNextHop(*this);
    if (!next) return;
    const CVsInetAddress& destination = *next;
    if (sent == SipMethod::Register) {
        uri.ClearComponent(SIPURI_USER);
        uri.ClearComponent(SIPURI_PORT);
        uri.ClearExplicitPort();
    }
    uri.RemoveParameter("maddr");

    CSipMessage message(sent, uri);
    message.useCompactHeaders = host.Settings().compactMessages;
    CSipUri via = host.ViaAddress(d.slot, destination);
    via.SetParameter("branch", (sent == SipMethod::Ack && IsSuccess() ? ackBranch : branch).view());
    message.AddVia(via);
    message.hasMaxForwards = true;
    message.maxForwards = 70;
    if (sent == SipMethod::Register) {
        CContactBinding contact(host.LineUri(d.slot, destination));
        contact.SetDisplayName(host.LineContact(d.slot).DisplayName().view());
        message.AddContact(contact);
    } else if (sent != SipMethod::Cancel) {
        message.AddContactUri(host.LineUri(d.slot, destination));
    }
    if (!routeSet.empty()) {
        BindingList routes = routeSet;
        if (strict) {
            routes.erase(routes.begin());
            if (!remoteTarget.Uri().IsEmpty()) routes.push_back(CContactBinding(remoteTarget.Uri()));
        }
        message.SetRoutes(routes);
    }
    if (sent == SipMethod::Register) {
        message.SetTo(WithoutPort(remote));
        message.SetFrom(WithoutPort(local));
    } else if (sent == SipMethod::Ack) {
        message.SetTo(finalTo.Uri().IsEmpty() ? remote : finalTo);
        message.SetFrom(local);
    } else {
        message.SetTo(remote);
        message.SetFrom(local);
    }
    message.callId = d.callId;
    message.cseq = static_cast<std::int32_t>(cseq);
    message.cseqMethod = sent;

    switch (sent) {
        case SipMethod::Register:
            message.hasExpires = true;
            message.expires = record.expires;
            break;
        case SipMethod::Invite:
            host.WriteSdp(message, d.callId, record.kind == RequestKind::Hold, destination, d.sdp,
                          d.sessionId);
            // An INVITE whose CANCEL waits is still the call's, repeated as it went.
            if ((record.kind == RequestKind::Call || record.kind == RequestKind::HangUp) &&
                !record.replaces.IsEmpty())
                message.replaces = record.replaces;
            break;
        case SipMethod::Bye:
            if (!record.also.IsEmpty()) message.also = record.also.Format();
            break;
        case SipMethod::Refer:
            if (!record.referTo.IsEmpty()) {
                CSipUri target = record.referTo;
                target.SetParameter("method", "INVITE");
                message.SetReferTo(CContactBinding(target));
                message.SetReferredBy(host.LineContact(d.slot));
            }
            break;
        case SipMethod::Subscribe:
            message.event = record.event;
            break;
        case SipMethod::Notify:
            if (!record.notifyBody.IsEmpty()) {
                message.body = record.notifyBody;
                message.bodyIsSipfrag = true;
            }
            message.event = record.event;
            if (!record.subscriptionState.IsEmpty()) {
                SipSubscriptionState state;
                state.present = true;
                state.state = record.subscriptionState;
                state.reason = record.subscriptionReason;
                message.SetSubscriptionState(state);
            }
            break;
        default:
            break;
    }
    if ((sent == SipMethod::Refer || sent == SipMethod::Subscribe || sent == SipMethod::Notify) &&
        record.expires != 0) {
        message.hasExpires = true;
        message.expires = record.expires;
    }
    if (sent != SipMethod::Ack) AddAuthorization(message, SipMethodName(sent), uri);

    if (host.NamesAwaited() != awaited) return;
    if (!repeatsInvite && sent != SipMethod::Ack) {
        requestUri = uri;
        sentTo = destination;
    }
    host.Send(destination, message);
    MarkSent(now);
}

// ---- server side ----

void CSipTransaction::OnRequest(const CSipMessage& message, const CVsInetAddress& source) {
    CSipDialog& d = *dialog;
    const std::uint64_t now = d.host.Now();
    peer = source;
    if (d.destination.IsEmpty()) {
        for (const auto& candidate : d.outboundProxies) {
            if (candidate.Equals(source)) d.destination = candidate;
        }
    }

    if (message.method == SipMethod::Ack) {
        if (IsCompleted()) acknowledged = true;
        if (IsSuccess() && message.bodyIsSdp && !message.body.IsEmpty()) {
            body = message.body;
            bodyIsSdp = true;
            Report();  // the answer of an INVITE that came without an offer
        }
        return;
    }
    if (message.method == SipMethod::Cancel) {
        cancelVias = message.vias;
        AddViaReceived(cancelVias, source);
        // A CANCEL always gets its answer; only a pending INVITE is ended by it.
        if (method != SipMethod::Invite || (IsCompleted() && status != 487)) {
            SendCancelAnswer(200, now);
            return;
        }
        if (status == 487) {
            // The CANCEL again: its answer again, and the 487 again while its ACK is still awaited.
            SendCancelAnswer(200, now);
            if (!acknowledged) {
                ResetTimer();
                OnTimer(now);
            }
            return;
        }
        // The CANCEL is answered first; then the INVITE ends in 487 (RFC 3261 9.2).
        SendCancelAnswer(200, now);
        SetStatus(487);
        ResetTimer();
        Report();
        OnTimer(now);
        return;
    }
    if (IsCompleted()) {
        ResetTimer();
        OnTimer(now);
        return;
    }
    if (d.slot < 0) {
        if (auto line = d.host.LineForIncoming(message, source)) d.slot = *line;
    }
    request = message;
    if (message.method == SipMethod::Invite) {
        OnServerInvite(message);
    } else {
        OnServerNonInvite(message);
    }
    ResetTimer();
    OnTimer(now);
}

void CSipTransaction::OnServerNonInvite(const CSipMessage& message) {
    CSipDialog& d = *dialog;
    switch (message.method) {
        case SipMethod::Options:
            SetStatus(200);
            return;
        case SipMethod::Bye:
            if (!message.also.IsEmpty()) record.also = CSipUri(message.also.view());
            SetStatus(200);
            Report();
            return;
        case SipMethod::Notify: {
            const std::string_view event =
                sip_text::Trim(message.event.view().substr(0, message.event.view().find(';')));
            if (!EqualsNoCase(event, "refer")) {
                SetStatus(489);
            } else if (!d.host.AwaitsTransferReport(d)) {
                SetStatus(481);
            } else {
                SetStatus(200);
                Report();
            }
            return;
        }
        case SipMethod::Refer: {
            // A transfer is the peer's to ask only once the call is up: otherwise anyone could make the
            // phone dial on the user's account.
            if (!d.host.IsEstablished(d)) {
                SetStatus(403);
                return;
            }
            CContactBinding target;
            message.GetReferTo(target);
            CSipUri referTo;
            referTo.ClearComponents();
            for (auto part : {SIPURI_USER, SIPURI_PASSWORD, SIPURI_HOST, SIPURI_PORT}) {
                referTo.SetComponent(part, target.Uri().GetComponent(part).view());
            }
            if (target.Uri().HasExplicitPort()) referTo.SetExplicitPort();
            if (target.Uri().HasParameter("user"))
                referTo.SetParameter("user", target.Uri().GetParameter("user").view());
            referTo.ApplyDefaults();
            record.referTo = referTo;
            const CVsString replaces = target.Uri().GetHeader("Replaces");
            if (!replaces.IsEmpty()) {
                const std::string text = sip_text::StartsWithNoCase(replaces.view(), "sip:")
                                             ? std::string(replaces.view())
                                             : "sip:" + std::string(replaces.view());
                record.replaces = CSipUri(text);
            }
            if (referTo.IsEmpty()) {
                SetStatus(484);
            } else {
                SetStatus(d.host.CanTakeTransfer() ? 202 : 486);
            }
            Report();
            return;
        }
        default:
            SetStatus(405);
            return;
    }
}

void CSipTransaction::OnServerInvite(const CSipMessage& message) {
    CSipDialog& d = *dialog;
    const std::uint64_t now = d.host.Now();
    if (d.slot < 0) {
        SetStatus(404);
        return;
    }
    SetStatus(100);
    SendResponse(now);
    if (d.closed || d.closing) {
        SetStatus(410);
        Report();
        return;
    }
    if (auto answer = d.host.AnswerReInvite(d, message)) {
        SetStatus(*answer);
        if (IsSuccess()) Report();
        return;
    }
    const int screened = d.host.ScreenIncomingInvite(d, message);
    if (screened != 0) {
        SetStatus(screened);
        return;
    }
    SetStatus(180);
    record.replaces = message.replaces;
    Report();
}

void CSipTransaction::SendCancelAnswer(int code, std::uint64_t now) {
    CSipDialog& d = *dialog;
    CSipMessage answer(code);
    answer.useCompactHeaders = d.host.Settings().compactMessages;
    answer.SetVias(cancelVias);
    answer.SetFrom(remote);
    answer.SetTo(local);
    answer.callId = d.callId;
    answer.cseq = static_cast<std::int32_t>(cseq);
    answer.cseqMethod = SipMethod::Cancel;
    CSipTransaction shape(d);
    shape.vias = cancelVias;
    shape.peer = peer;
    // A way back that waits for a name is taken by the CANCEL's own resend.
    if (const auto destination = d.SelectResponseDestination(shape)) d.host.Send(*destination, answer);
    (void)now;
}

void CSipTransaction::SendResponse(std::uint64_t now) {
    CSipDialog& d = *dialog;
    ISipDialogHost& host = d.host;
    if (status == 0) return;
    CSipMessage response(status);
    if (!reason.IsEmpty()) response.reasonPhrase = reason;
    response.useCompactHeaders = host.Settings().compactMessages;
    response.SetVias(vias);
    if (!routeSet.empty() && status > 100) response.SetRecordRoutes(routeSet);
    if (status >= 300 && status <= 399) {
        if (record.forwardTarget.IsEmpty()) return;
        response.AddContactUri(record.forwardTarget);
    } else if (status > 100) {
        if (d.slot < 0) return;
        response.AddContactUri(host.LineUri(d.slot, peer));
    }
    response.SetFrom(remote);
    response.SetTo(local);
    response.callId = d.callId;
    response.cseq = static_cast<std::int32_t>(cseq);
    response.cseqMethod = method;
    if (method == SipMethod::Unknown) response.cseqMethodName = methodName;
    if (status == 405 || method == SipMethod::Options) response.allow = CVsString(kAllow);
    // A response whose way back needs a name still being looked up is sent when the answer comes.
    const std::uint64_t awaited = host.NamesAwaited();
    const std::optional<CVsInetAddress> destination = d.SelectResponseDestination(*this);
    if (!destination) return;
    if (method == SipMethod::Invite && IsSuccess()) {
        // Our 2xx sets the call up on the callee's side, as the caller's receipt of it does on the other:
        // from here on a re-INVITE of the far end is answered, not rung. A re-INVITE moves the far end's
        // target only once it is taken (RFC 3261 12.2.2).
        if (IsServer()) {
            d.established = true;
            if (!request.contacts.empty()) d.remoteTarget = CContactBinding(request.contacts.front().Uri());
        }
        host.WriteSdp(response, d.callId, hold, *destination, d.sdp, d.sessionId);
        if (host.NamesAwaited() != awaited) return;
    }
    host.Send(*destination, response);
    MarkSent(now);
}

// ---- the clock ----

void CSipTransaction::OnTimer(std::uint64_t now) {
    CSipDialog& d = *dialog;
    if ((d.closing || d.closed) && IsProvisional() && kind != TransactionKind::Cancelling) {
        if (endingSince == 0) {
            endingSince = now;
        } else if (endingSince + CSipDialog::kEndingGuardMs <= now) {
            endingSince = 0;
            Fail(now);
            return;
        }
    }

    if (IsServer()) {
        if (status == 0) return;
        if (method == SipMethod::Invite && IsCompleted()) {
            if (acknowledged) return;
            if (IsTimedOut(now, false)) {
                acknowledged = true;
                // A 2xx that no ACK confirmed leaves the caller unsure whether the call is up; the call
                // control ends it with a BYE rather than hold the line for good.
                if (IsSuccess()) {
                    ackMissing = true;
                    Report();
                }
                return;
            }
            if (IsResendDue(now)) SendResponse(now);
            return;
        }
        if (lastSend == 0) SendResponse(now);
        return;
    }

    if (IsCompleted()) {
        if (method == SipMethod::Invite && lastSend == 0) SendRequest(now);
        return;
    }

    if (kind == TransactionKind::Cancelling) {
        if (cancelAnswered) {
            if (lastSend + kCancelledInviteWaitMs < now) Fail(now);
            return;
        }
        if (IsTimedOut(now, true)) {
            Fail(now);
            return;
        }
        if (IsResendDue(now)) SendRequest(now);
        return;
    }

    if (IsProvisional()) {
        if (method == SipMethod::Invite) return;
        if (lastSend == 0) lastSend = now;
        const auto& t = d.host.Settings().timings;
        if (lastSend + t.provisionalTimeout < now) {
            Fail(now);
            return;
        }
        if (IsResendDue(now) && lastReceive + t.provisionalResendWait < now) SendRequest(now);
        return;
    }

    if (IsTimedOut(now, method == SipMethod::Bye)) {
        if (record.kind == RequestKind::Register) d.destination.Clear();
        if (d.destination.IsEmpty() && d.outboundProxies.size() > 1) {
            // The next candidate gets its own full try.
            d.outboundProxies.erase(d.outboundProxies.begin());
            ResetTimer();
            SendRequest(now);
            return;
        }
        if (d.destination.IsEmpty()) d.ResolveOutboundProxy();
        Fail(now);
        return;
    }
    if (IsResendDue(now)) SendRequest(now);
}

}  // namespace ringwell
