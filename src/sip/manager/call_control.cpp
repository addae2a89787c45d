#include "sip/manager/call_control.h"

#include <algorithm>
#include <string>

#include "core/system/vs_random.h"
#include "sip/manager/line_record.h"
#include "sip/manager/sdp_session.h"
#include "sip/manager/sip_dialog.h"
#include "sip/manager/sip_protocol_manager.h"
#include "sip/manager/sip_registrar.h"
#include "sip/manager/text_scan.h"
#include "sip/message/sip_account.h"

namespace ringwell {
namespace {

constexpr std::uint32_t kMessageForwardingToVoiceMail = 27;
constexpr std::uint32_t kMessageForwardingIncoming = 28;
constexpr std::uint32_t kMessageTransferringNow = 47;

// Ends the dialog's call from our side.
void PostBye(CSipDialog& dialog) {
    CLineRecord bye;
    bye.kind = RequestKind::HangUp;
    dialog.PostRequest(bye);
}

// A Replaces value names its Call-ID as user and host.
CVsString CallIdOf(const CSipUri& replaces) {
    if (replaces.User().IsEmpty()) return replaces.Host();
    return CVsString(std::string(replaces.User().view()) + "@" + std::string(replaces.Host().view()));
}

CSipUri DialTarget(std::string_view dial, const CSipAccount& account) {
    std::string text(sip_text::Trim(dial));
    if (text.empty()) return CSipUri();
    if (!sip_text::StartsWithNoCase(text, "sip:")) {
        if (text.find('@') == std::string::npos) {
            const CVsString& domain =
                account.GetDomain().IsEmpty() ? account.GetProxyServer() : account.GetDomain();
            if (!domain.IsEmpty()) text += "@" + std::string(domain.view());
        }
        text = "sip:" + text;
    }
    return CSipUri(text);
}

}  // namespace

// ---- lines ----

CSipLine* CallControl::FindLine(LineId line) const {
    for (const auto& l : lines_) {
        if (l->line == line && !line.IsNone()) return l.get();
    }
    return nullptr;
}

CSipLine* CallControl::FindByCallId(const CVsString& callId) const {
    for (const auto& l : lines_) {
        if (!callId.IsEmpty() && l->callId == callId) return l.get();
    }
    return nullptr;
}

bool CallControl::HasCalls() const {
    return std::any_of(lines_.begin(), lines_.end(), [](const auto& l) { return !l->removed; });
}

bool CallControl::HasFreeLine() const {
    if (manager_.IsSuspended()) return false;
    for (std::uint32_t n = 1; n <= manager_.LineCounts().total; ++n) {
        if (FindLine(LineId(n)) == nullptr) return true;
    }
    return false;
}

std::uint32_t CallControl::ChooseIncomingLine(bool includeHidden) const {
    const std::uint32_t count = includeHidden ? manager_.LineCounts().total : manager_.LineCounts().visible;
    if (manager_.Settings().incomingStartOnLine1) {
        for (std::uint32_t n = 1; n <= count; ++n) {
            if (FindLine(LineId(n)) == nullptr) return n;
        }
        return 0;
    }
    for (std::uint32_t n = count; n >= 1; --n) {
        if (FindLine(LineId(n)) == nullptr) return n;
    }
    return 0;
}

bool CallControl::LineForwardsCalls(std::uint32_t account) const {
    const CSipAccount* a = manager_.Registrar().AccountOf(static_cast<std::int32_t>(account));
    return a != nullptr && a->IsForwardingInUse();
}

bool CallControl::LineUsesVoiceMail(std::uint32_t account) const {
    const CSipAccount* a = manager_.Registrar().AccountOf(static_cast<std::int32_t>(account));
    return a != nullptr && a->IsVoiceMailInUse();
}

bool CallControl::IsBusyForIncoming(std::uint32_t account) const {
    if (!HasFreeLine()) return true;
    if (manager_.Settings().doNotDisturb) return !(LineForwardsCalls(account) || LineUsesVoiceMail(account));
    return manager_.IsSuspended();
}

const std::vector<std::uint8_t>& CallControl::EnabledFor(const CSipLine& line) const {
    return line.ownCodecs ? *line.ownCodecs : manager_.Codecs().enabled;
}

bool CallControl::HasSeveralCodecsEnabled(std::optional<LineId> line) const {
    const CSipLine* found = line ? FindLine(*line) : nullptr;
    return HasTwoEnabledCodecs(found ? EnabledFor(*found) : manager_.Codecs().enabled);
}

CSipLine& CallControl::MakeLine(LineId line, std::uint32_t account, std::optional<CVsString> callId) {
    const std::size_t codecs = manager_.Codecs().codecs.size();
    std::unique_ptr<CSipLine> made;
    if (callId) {
        made = std::make_unique<CSipLine>(line, account, *callId, codecs, manager_.Now());
    } else {
        made = std::make_unique<CSipLine>(
            line, account, manager_.LineUri(static_cast<std::int32_t>(account), {}).Host().view(), codecs,
            manager_.Now());
    }
    lines_.push_back(std::move(made));
    return *lines_.back();
}

void CallControl::Post(const CSipLine& line, const CLineRecord& record) {
    if (CSipDialog* dialog = manager_.FindDialog(line.callId)) dialog->PostRequest(record);
}

void CallControl::ShowText(const CSipLine& line, std::int32_t category, std::string_view key,
                           std::string_view extra) {
    std::string text(manager_.Peers().UiText(key).view());
    text += extra;
    manager_.Peers().UiLineText(line.line, category, CVsString(text));
}

void CallControl::Clear() {
    lines_.clear();
    active_ = LineId::None();
    conference_ = false;
}

// ---- the state setter ----

void CallControl::SetLineState(CSipLine& line, CallState state) {
    // A new line starts in the state it is first given, yet the other managers must hear of it.
    if (line.removed || (line.state == state && line.announced)) return;
    line.announced = true;
    line.state = state;
    // A new state may be what a pass waits for, such as a ringing line that is to be answered at once.
    manager_.MakeLinePassDue();
    ISipPeers& peers = manager_.Peers();
    peers.AudioAddLine(line.line);
    peers.AudioSetLineState(line.line, state);
    const bool ringing =
        IsLineIncoming(state) && !LineForwardsCalls(line.account) && !manager_.Settings().doNotDisturb;
    peers.UiLineState(line.line, line.account, state, ringing);
    peers.RtpCallState(line.line, state);

    CLineRecord record;
    switch (state) {
        case CallState::Idle:
        case CallState::LineChosen:
        case CallState::LineChosenIdle:
        case CallState::Busy:
        case CallState::Reorder:
            peers.RtpStopSession(line.line);
            peers.CodecStop(line.line);
            break;
        case CallState::IncomingOffered:
        case CallState::Dialling:
            peers.RtpStartSession(line.line);
            peers.CodecStop(line.line);
            break;
        case CallState::Connecting:
            peers.CodecStop(line.line);
            record.kind = RequestKind::Call;
            if (CSipDialog* dialog = manager_.FindDialog(line.callId))
                record.callTarget = dialog->remote.Uri();
            record.replaces = line.outgoingReplaces;
            Post(line, record);
            break;
        case CallState::SessionProgress:
        case CallState::Connected:
            if (!line.relatedCallId.IsEmpty()) {
                const CVsString related = line.relatedCallId;
                line.relatedCallId.Release();
                CSipLine* other = FindByCallId(related);
                if (other != nullptr && !other->removed && other != &line) HangUp(other->line);
            }
            if (line.chosenCodec) peers.CodecStart(line.line, *line.chosenCodec, line.chosenFrame);
            break;
        case CallState::Answering:
            peers.CodecStop(line.line);
            record.kind = RequestKind::Answer;
            Post(line, record);
            break;
        case CallState::Resuming:
            peers.CodecStop(line.line);
            record.kind = RequestKind::Resume;
            Post(line, record);
            break;
        case CallState::PlacingOnHold:
            peers.CodecStop(line.line);
            record.kind = RequestKind::Hold;
            Post(line, record);
            break;
        case CallState::ForwardingRinging: {
            peers.CodecStop(line.line);
            peers.RtpStopSession(line.line);
            const CSipAccount& account = manager_.Account(static_cast<std::int32_t>(line.account));
            if (!LineUsesVoiceMail(line.account) && !LineForwardsCalls(line.account)) {
                // Nowhere to forward to: the caller hears that the phone is busy.
                record.kind = RequestKind::Reject;
                Post(line, record);
                break;
            }
            record.kind = RequestKind::Forward;
            record.forwardTarget =
                LineUsesVoiceMail(line.account) ? account.GetVoiceMailServer() : account.GetForwardTo();
            Post(line, record);
            break;
        }
        case CallState::Ending:
        case CallState::HangingUp:
            peers.CodecStop(line.line);
            peers.RtpStopSession(line.line);
            break;
        default:
            if (state != CallState::Ended) peers.CodecStop(line.line);
            break;
    }
}

void CallControl::EndLine(CSipLine& line) {
    if (line.removed) return;
    line.state = CallState::Ended;
    ISipPeers& peers = manager_.Peers();
    peers.RtpStopSession(line.line);
    if (!line.line.IsNone()) {
        if (active_ == line.line) {
            active_ = LineId::None();
            peers.AudioSetCurrentLine(LineId::None());
        }
        peers.UiEndLine(line.line);
        peers.RtpReleaseLine(line.line);
        peers.CodecStop(line.line);
        peers.AudioRemoveLine(line.line);
        line.line = LineId(freshNumber_++);
    }
    line.transferredCallId.Release();
    line.consultationCallId.Release();
    line.timer = 0;
    line.removed = true;
    line.removedAt = manager_.Now();
    line.inConference = false;
}

void CallControl::DeleteRemoved(std::uint64_t now) {
    // The passes hold line records across state changes, and a state change may select a line, which runs
    // the line pass again: a record deleted inside a pass would be read after it was freed. So records are
    // deleted only here, where no pass is running.
    std::erase_if(lines_, [now](const std::unique_ptr<CSipLine>& l) {
        return l->removed && l->removedAt + kRemovedLingerMs <= now;
    });
}

// ---- operations ----

void CallControl::FailPlacement(LineId line) {
    manager_.Peers().UiEndLine(line);
    manager_.Peers().RtpReleaseLine(line);
}

void CallControl::PlaceCall(LineId lineId, std::string_view dialString, std::uint32_t account,
                            std::string_view displayText) {
    ISipPeers& peers = manager_.Peers();
    if (!peers.HasAudio() || !peers.HasUi()) return;
    // A required custom login comes first: until the user has completed it, no call goes out.
    if (lineId.IsNone() || lineId.value() > manager_.LineCounts().total ||
        manager_.Registrar().AccountOf(static_cast<std::int32_t>(account)) == nullptr ||
        manager_.Registrar().IsCustomLoginPending()) {
        return FailPlacement(lineId);
    }
    CSipLine* line = FindLine(lineId);
    if (line == nullptr) {
        line = &MakeLine(lineId, account, std::nullopt);
        SetLineState(*line, CallState::LineChosen);
    } else {
        line->account = account;
        if (!IsLineIdle(line->state)) return FailPlacement(lineId);
    }
    const CSipUri target = DialTarget(dialString, manager_.Account(static_cast<std::int32_t>(account)));
    if (target.IsEmpty()) return FailPlacement(lineId);
    if (!displayText.empty()) line->dialledTarget = CVsString(displayText);
    PlaceOn(*line, target, CSipUri());
}

void CallControl::PlaceOn(CSipLine& line, const CSipUri& target, const CSipUri& replaces) {
    CSipDialog* dialog = manager_.FindDialog(line.callId);
    if (dialog == nullptr) dialog = manager_.MakeDialog(static_cast<std::int32_t>(line.account), line.callId);
    if (dialog == nullptr) return FailPlacement(line.line);
    SelectCodecsForDialString(line, target.User().view());
    dialog->remote.Reset();
    dialog->remote.SetUri(target);
    dialog->local = manager_.LineContact(static_cast<std::int32_t>(line.account));
    dialog->local.SetTag(CVsString::FromUInt(VsRandomRange(4294967295U, 0)).view());
    line.outgoingReplaces = replaces;
    line.timer = 0;
    manager_.Peers().UiCallPlaced(line.line, line.account, target.Format(), line.callId);
    SetLineState(line, CallState::Dialling);
}

void CallControl::SelectLine(LineId lineId) {
    ISipPeers& peers = manager_.Peers();
    if (manager_.IsStopping() || !peers.HasAudio()) return;
    if (!lineId.IsNone() && lineId.value() > manager_.LineCounts().total) return;
    if (lineId == active_) return;
    if (CSipLine* old = FindLine(active_)) {
        if (IsLineIdle(old->state) || old->state == CallState::Busy || old->state == CallState::Reorder)
            HangUp(old->line);
    }
    if (!lineId.IsNone() && FindLine(lineId) == nullptr) {
        CSipLine& made = MakeLine(lineId, 0, std::nullopt);
        SetLineState(made, CallState::LineChosen);
    }
    active_ = lineId;
    // The user chose again: a line whose hold or resume was refused may be asked once more.
    for (auto& l : lines_) l->holdRefused = false;
    peers.AudioSetCurrentLine(lineId);
    UpdateLineStates();
}

void CallControl::HangUp(LineId lineId) {
    ISipPeers& peers = manager_.Peers();
    if (!peers.HasAudio()) return;
    CSipLine* line = FindLine(lineId);
    if (line == nullptr || line->removed) {
        peers.UiEndLine(lineId);
        return;
    }
    switch (line->state) {
        case CallState::Idle:
        case CallState::LineChosen:
        case CallState::LineChosenIdle:
        case CallState::Dialling:
        case CallState::DiallingBeforeInvite:
        case CallState::Busy:
        case CallState::Reorder:
        case CallState::Ended:
            EndLine(*line);
            return;
        case CallState::IncomingOffered:
        case CallState::IncomingWaiting:
        case CallState::IncomingRinging: {
            // A ringing call is refused at once rather than left to ring out.
            CLineRecord record;
            record.kind = RequestKind::Reject;
            SetLineState(*line, CallState::Ending);
            Post(*line, record);
            return;
        }
        case CallState::Ending:
        case CallState::HangingUp:
            return;
        default: {
            CLineRecord record;
            record.kind = RequestKind::HangUp;
            SetLineState(*line, CallState::HangingUp);
            Post(*line, record);
            return;
        }
    }
}

void CallControl::HangUpAll() {
    std::vector<LineId> held;
    for (const auto& line : lines_)
        if (!line->removed) held.push_back(line->line);
    for (const LineId line : held) HangUp(line);
}

void CallControl::TransferCall(LineId lineId, std::string_view target) {
    CSipLine* line = FindLine(lineId);
    if (line == nullptr || line->removed) return;
    manager_.Peers().UiLineText(line->line, 9, manager_.Peers().UiMessage(kMessageTransferringNow));
    CLineRecord record;
    record.kind = RequestKind::Transfer;
    record.referTo = DialTarget(target, manager_.Account(static_cast<std::int32_t>(line->account)));
    Post(*line, record);
}

void CallControl::TransferToLine(LineId a, LineId b) {
    CSipLine* first = FindLine(a);
    CSipLine* second = FindLine(b);
    if (first == nullptr || second == nullptr || first->removed || second->removed) return;
    CSipDialog* dialogA = manager_.FindDialog(first->callId);
    CSipDialog* dialogB = manager_.FindDialog(second->callId);
    if (dialogA == nullptr || dialogB == nullptr) return;
    second->consultationCallId = first->callId;
    manager_.Peers().UiLineText(second->line, 9, manager_.Peers().UiMessage(kMessageTransferringNow));
    if (dialogA->remote.Uri().IsEmpty()) return;
    // The value is written raw: the URI escapes its headers once, when it is written out.
    std::string replaces(first->callId.view());
    if (!dialogA->remote.Tag().IsEmpty()) replaces += ";to-tag=" + std::string(dialogA->remote.Tag().view());
    if (!dialogA->local.Tag().IsEmpty()) replaces += ";from-tag=" + std::string(dialogA->local.Tag().view());
    CSipUri referTo = dialogA->remote.Uri();
    referTo.ClearParameters();
    referTo.SetHeader("Replaces", replaces);
    CLineRecord record;
    record.kind = RequestKind::Transfer;
    record.referTo = referTo;
    Post(*second, record);
}

void CallControl::SetIdleLineState(LineId lineId, bool idleFlag) {
    CSipLine* line = FindLine(lineId);
    if (line == nullptr || line->removed || !IsLineIdle(line->state)) return;
    SetLineState(*line, idleFlag ? CallState::LineChosenIdle : CallState::LineChosen);
}

void CallControl::SendDtmf(LineId lineId, std::uint32_t digit, bool playLocally, bool localOnly) {
    ISipPeers& peers = manager_.Peers();
    CSipLine* line = FindLine(lineId);
    if (!peers.HasAudio() || line == nullptr || line->removed) return;
    if (playLocally) peers.AudioPlayDigit(line->line, digit, line->telephoneEvent);
    if (line->state == CallState::Connected && !localOnly) {
        if (!line->telephoneEvent) peers.AudioSendDigit(line->line, digit);
        peers.RtpSendDtmf(line->line, digit);
    }
}

void CallControl::RejectLine(LineId lineId) {
    CSipLine* line = FindLine(lineId);
    if (line == nullptr || !IsLineIncoming(line->state)) return;
    manager_.Peers().UiLineText(line->line, 3, manager_.Peers().UiMessage(kMessageForwardingIncoming));
    SetLineState(*line, CallState::Ending);
    CLineRecord record;
    record.kind = RequestKind::Reject;
    Post(*line, record);
}

void CallControl::SendLineToVoiceMail(LineId lineId) {
    CSipLine* line = FindLine(lineId);
    if (line == nullptr || !IsLineIncoming(line->state)) return;
    manager_.Peers().UiLineText(line->line, 1, manager_.Peers().UiMessage(kMessageForwardingIncoming));
    SetLineState(*line, CallState::ForwardingRinging);
}

void CallControl::OnLineAlerting(LineId lineId, std::uint16_t localPort, std::uint16_t publicPort) {
    CSipLine* line = FindLine(lineId);
    if (line == nullptr || line->removed) return;
    line->localRtpPort = localPort;
    line->publicRtpPort = publicPort;
    if (line->state == CallState::IncomingOffered) SetLineState(*line, CallState::IncomingWaiting);
    if (line->state == CallState::Dialling) SetLineState(*line, CallState::DiallingBeforeInvite);
}

void CallControl::OnLineAnnouncementDone(LineId lineId) {
    CSipLine* line = FindLine(lineId);
    if (line != nullptr && !line->removed && line->state == CallState::DiallingBeforeInvite) {
        SetLineState(*line, CallState::Connecting);
    }
}

void CallControl::SetForwardToVoiceMailDelay(std::uint32_t ms) {
    manager_.MutableSettings().forwardToVoiceMailMs = ms;
}

void CallControl::SelectCodecsForDialString(CSipLine& line, std::string_view user) {
    if (user.empty()) return;
    SipCodecTable& table = manager_.Codecs();
    auto applies = [&](std::string_view list) {
        const std::string entries = sip_text::RemoveBlanks(list);
        std::size_t start = 0;
        while (start <= entries.size()) {
            const std::size_t end = entries.find_first_of(",;", start);
            std::string_view entry = std::string_view(entries).substr(
                start, end == std::string::npos ? std::string::npos : end - start);
            start = end == std::string::npos ? entries.size() + 1 : end + 1;
            if (entry.empty()) continue;
            // "prefix" or "prefix:line".
            std::string_view prefix = entry;
            if (const auto colon = entry.find(':'); colon != std::string_view::npos) {
                prefix = entry.substr(0, colon);
                const auto number = sip_text::ParseDecimal(entry.substr(colon + 1));
                if (number && *number != line.line.value()) continue;
            }
            if (!prefix.empty() && sip_text::StartsWithNoCase(user, prefix)) return true;
        }
        return false;
    };
    for (std::size_t i = 0; i < table.codecs.size(); ++i) {
        const bool on = applies(table.forceOn[i].view());
        const bool off = applies(table.forceOff[i].view());
        if (!on && !off) continue;
        if (!line.ownCodecs) line.ownCodecs = table.enabled;
        auto& flags = *line.ownCodecs;
        if (on) flags[i] = 1;
        if (off && !on && HasTwoEnabledCodecs(flags)) flags[i] = 0;
    }
}

// ---- media ----

bool CallControl::StartMedia(CSipLine& line, std::string_view sdp) {
    const SipCodecTable& table = manager_.Codecs();
    const auto answer =
        ParseSdpAnswer(sdp, table.codecs, EnabledFor(line), manager_.Settings().forceInBandDtmf);
    if (!answer) return false;
    ISipPeers& peers = manager_.Peers();
    line.remoteMediaAddress = answer->address;
    line.remoteMediaPort = answer->port;
    peers.RtpSetRemoteAddress(line.line, answer->address, answer->port);
    line.telephoneEvent = answer->telephoneEvent;
    if (answer->telephoneEvent) {
        peers.RtpSetPayloadTypes(line.line, answer->telephoneEventPayload, kDefaultDtmfPayload,
                                 manager_.Settings().dtmfPayload);
    }
    for (const auto& m : answer->mappings) {
        if (m.peerPayload != 0xFFFFFFFFU)
            peers.RtpSetPayloadTypes(line.line, m.peerPayload, m.internalType, m.localPayload);
    }
    line.offered = answer->offered;
    line.frames = answer->frames;
    line.chosenCodec = answer->chosenInternalType;
    line.chosenFrame = answer->chosenFrame;
    peers.RtpSetCurrentCodec(line.line, line.chosenCodec);
    if (!line.chosenCodec) {
        peers.CodecStop(line.line);
        return false;
    }
    peers.UiLineCodec(line.line, *line.chosenCodec);
    if (line.state == CallState::Connected) peers.CodecStart(line.line, *line.chosenCodec, line.chosenFrame);
    return true;
}

// ---- the periodic passes ----

bool CallControl::HasEncryptedLine() const {
    return std::any_of(lines_.begin(), lines_.end(),
                       [](const auto& l) { return !l->removed && IsEncrypted(*l); });
}

bool CallControl::IsConferenceReady() const {
    if (!conference_) return false;
    const CSipLine* active = FindLine(active_);
    return active == nullptr || active->inConference;
}

void CallControl::SetConference(bool on) { EvaluateConference(on); }

void CallControl::UpdateLineStates() {
    const SipSettings& s = manager_.Settings();
    if (conference_) {
        const auto members = std::count_if(lines_.begin(), lines_.end(),
                                           [](const auto& l) { return !l->removed && l->inConference; });
        if (members < 2) SetConference(false);
    }
    if (s.autoConference && (!HasEncryptedLine() || s.autoConferenceSecure)) {
        const bool secure = HasEncryptedLine();
        int in = 0;
        int candidates = 0;
        for (const auto& l : lines_) {
            if (l->removed) continue;
            if (l->inConference) {
                ++in;
            } else if (IsLineStateIn15To18(l->state) && (!secure || IsEncrypted(*l))) {
                ++candidates;
            }
        }
        if (in + candidates >= 2 && candidates > 0) SetConference(true);
    }
    // State changes may post requests that end or add lines; walk a copy of the list. No line is deleted
    // during the walk, nor in anything it calls: ended lines go only in DeleteRemoved, at the top of the
    // manager's tick.
    std::vector<CSipLine*> current;
    for (auto& l : lines_) current.push_back(l.get());
    for (CSipLine* line : current) {
        if (line->removed) continue;
        if (line->state == CallState::IncomingWaiting) {
            SetLineState(*line, CallState::IncomingRinging);
            if (LineForwardsCalls(line->account) || s.doNotDisturb) {
                manager_.Peers().UiLineText(line->line, 1,
                                            manager_.Peers().UiMessage(kMessageForwardingToVoiceMail));
                SetLineState(*line, CallState::ForwardingRinging);
            }
        }
        if (line->holdRefused) continue;
        if (line->line == active_) {
            if (line->state == CallState::IncomingRinging) {
                SetLineState(*line, CallState::Answering);
            } else if (line->state == CallState::OnHold) {
                SetLineState(*line, CallState::Resuming);
            }
        } else if (line->state == CallState::Connected) {
            if (!(conference_ && line->inConference && IsConferenceReady()))
                SetLineState(*line, CallState::PlacingOnHold);
        } else if (line->state == CallState::OnHold) {
            if (IsConferenceReady() && conference_ && line->inConference)
                SetLineState(*line, CallState::Resuming);
        }
    }
}

void CallControl::TakeUp(CSipLine& line) {
    const LineId id = line.line;
    SelectLine(id);
    manager_.Peers().UiShowLine(id, false);
}

void CallControl::IncomingPass(std::uint64_t now) {
    const SipSettings& s = manager_.Settings();
    std::vector<CSipLine*> current;
    for (auto& l : lines_) current.push_back(l.get());
    for (CSipLine* line : current) {
        if (line->removed || line->state != CallState::IncomingRinging) continue;
        const std::uint64_t t0 = line->createdAt;
        const bool autoAnswerDue = s.autoAnswer && t0 + s.autoAnswerMs < now;
        const bool canForward = LineUsesVoiceMail(line->account) || LineForwardsCalls(line->account);
        const bool ringTimeout = t0 + (canForward ? s.forwardToVoiceMailMs : s.stopRingingMs) < now;
        // An auto-answer that cannot happen yet, because another line is active, must not keep the call
        // from ever timing out.
        const bool autoAnswerBlocked = autoAnswerDue && !active_.IsNone() && !s.autoConference;
        if (!line->joinReference.IsEmpty()) {
            const CVsString callId = CallIdOf(line->joinReference);
            line->joinReference = CSipUri();
            CSipLine* other = FindByCallId(callId);
            if (other == nullptr || other == line) continue;
            line->relatedCallId = callId;
            if (active_.IsNone() && other->inConference) {
                if (!s.autoConference) {
                    SetLineState(*line, CallState::Answering);
                    UpdateLineStates();
                } else {
                    TakeUp(*line);
                }
            } else if (other->line == active_) {
                TakeUp(*line);
            } else {
                SetLineState(*line, CallState::Answering);
                UpdateLineStates();
            }
            continue;
        }
        if (ringTimeout && (!autoAnswerDue || autoAnswerBlocked)) {
            manager_.Peers().UiLineText(line->line, 1,
                                        manager_.Peers().UiMessage(kMessageForwardingIncoming));
            SetLineState(*line, CallState::ForwardingRinging);
            continue;
        }
        if (!autoAnswerDue || autoAnswerBlocked) continue;
        if (active_.IsNone() && !s.autoConference) {
            TakeUp(*line);
        } else if (s.autoConference) {
            SetLineState(*line, CallState::Answering);
            UpdateLineStates();
        }
    }
}

std::optional<std::uint64_t> CallControl::NextIncomingDue(std::uint64_t now) const {
    const SipSettings& s = manager_.Settings();
    std::optional<std::uint64_t> next;
    const auto consider = [&](std::uint64_t moment) {
        // The pass has seen what was due by now; what it left is waiting on another line.
        if (moment > now && (!next || moment < *next)) next = moment;
    };
    for (const auto& line : lines_) {
        if (line->removed || line->state != CallState::IncomingRinging) continue;
        const std::uint64_t t0 = line->createdAt;
        // The pass acts once the delay has passed, so a millisecond after it.
        if (s.autoAnswer) consider(t0 + s.autoAnswerMs + 1);
        const bool canForward = LineUsesVoiceMail(line->account) || LineForwardsCalls(line->account);
        consider(t0 + (canForward ? s.forwardToVoiceMailMs : s.stopRingingMs) + 1);
    }
    return next;
}

void CallControl::EvaluateConference(bool join) {
    ISipPeers& peers = manager_.Peers();
    if (!peers.HasUi() || !peers.HasAudio()) return;
    const bool secure = HasEncryptedLine();
    int in = 0;
    int candidates = 0;
    if ((!secure || manager_.Settings().autoConferenceSecure) && join) {
        for (const auto& l : lines_) {
            if (l->removed) continue;
            if (l->inConference) {
                ++in;
            } else if (IsLineStateIn15To18(l->state) && (!secure || IsEncrypted(*l))) {
                ++candidates;
            }
        }
    }
    const bool forms = in + candidates >= 2 && candidates > 0;
    if (!forms && in > 1 && conference_) return;
    if (forms ||
        (conference_ && (active_.IsNone() || (FindLine(active_) && FindLine(active_)->inConference)))) {
        active_ = LineId::None();
    }
    if (forms) {
        peers.UiConferenceMode(true);
        peers.AudioSetConference(true);
        for (auto& l : lines_) {
            if (l->removed) continue;
            if (IsLineStateIn15To18(l->state)) {
                l->inConference = !secure || IsEncrypted(*l);
            } else {
                l->inConference = false;
            }
            if (l->inConference) {
                peers.UiConferenceMember(l->line, true);
                peers.AudioSetLineInConference(l->line, true);
            }
        }
    } else {
        peers.UiConferenceMode(false);
        peers.AudioSetConference(false);
    }
    conference_ = forms;
}

// ---- questions of the dialogs ----

bool CallControl::IsEstablished(const CVsString& callId) const {
    const CSipLine* line = FindByCallId(callId);
    return line != nullptr && !line->removed && IsLineStateIn15To18(line->state);
}

int CallControl::ScreenIncomingInvite(CSipDialog& dialog, const CSipMessage& request) {
    if (FindByCallId(dialog.callId) != nullptr) return 0;
    if (IsBusyForIncoming(static_cast<std::uint32_t>(dialog.slot))) return 486;
    if (!request.replaces.IsEmpty()) {
        // Replaces names a call of ours by both its tags, and only a call that is up may be replaced.
        const CVsString callId = CallIdOf(request.replaces);
        const CVsString toTag = request.replaces.GetParameter("to-tag");
        const CVsString fromTag = request.replaces.GetParameter("from-tag");
        CSipDialog* replaced = manager_.FindDialog(callId);
        if (replaced == nullptr || toTag.IsEmpty() || fromTag.IsEmpty() || toTag != replaced->local.Tag() ||
            fromTag != replaced->remote.Tag() || !IsEstablished(callId)) {
            return 481;
        }
    }
    if (request.bodyIsSdp && !request.body.IsEmpty()) {
        const auto offer = ParseSdpAnswer(request.body.view(), manager_.Codecs().codecs,
                                          manager_.Codecs().enabled, manager_.Settings().forceInBandDtmf);
        if (offer && !offer->chosenInternalType) return 488;
    }
    return 0;
}

std::optional<int> CallControl::AnswerReInvite(CSipDialog& dialog, const CSipMessage& request) {
    CSipLine* line = FindByCallId(dialog.callId);
    if (line == nullptr || line->removed || !dialog.established) return std::nullopt;
    if (request.bodyIsSdp && !request.body.IsEmpty()) {
        const auto offer = ParseSdpAnswer(request.body.view(), manager_.Codecs().codecs, EnabledFor(*line),
                                          manager_.Settings().forceInBandDtmf);
        if (!offer || !offer->chosenInternalType) return 488;
        StartMedia(*line, request.body.view());
    }
    return 200;
}

// ---- outcomes ----

void CallControl::ReportProgress(CSipLine& line, const CSipTransaction& t) {
    if (!t.IsClient() || t.status == 0) return;
    for (const auto& referrer : line.referrers) {
        if (manager_.FindDialog(referrer) == nullptr) continue;
        CLineRecord record;
        record.kind = RequestKind::Progress;
        record.event = CVsString("refer");
        record.subscriptionState = CVsString(t.IsCompleted() ? "terminated" : "active");
        if (t.IsCompleted()) record.subscriptionReason = CVsString("noresource");
        record.notifyBody = CVsString("SIP/2.0 " + std::to_string(t.status) + " " +
                                      std::string(t.reason.view()) + "\r\n\r\n");
        manager_.FindDialog(referrer)->PostRequest(record);
    }
    if (t.IsCompleted()) line.referrers.clear();
}

void CallControl::OnInviteDone(CSipDialog& dialog, CSipTransaction& t) {
    if (t.IsClient() && !t.IsCompleted() && t.status == 0) {
        // A redirect is followed by a new INVITE of the same call, and the user is told the call moves on.
        if (t.record.kind == RequestKind::Call && t.record.redirects > 0) {
            if (CSipLine* line = FindByCallId(dialog.callId); line != nullptr && !line->removed)
                ShowText(*line, 5, "ui_messages:BeingForwarded");
        }
        return;
    }
    ISipPeers& peers = manager_.Peers();
    CSipLine* line = FindByCallId(dialog.callId);
    if (line == nullptr) {
        if (!t.IsServer() || t.status != 180) return;
        std::uint32_t number = ChooseIncomingLine(false);
        if (number == 0) number = ChooseIncomingLine(true);
        if (number == 0) return;
        CSipLine& made = MakeLine(LineId(number), static_cast<std::uint32_t>(dialog.slot), dialog.callId);
        made.joinReference = t.record.replaces;
        SetLineState(made, CallState::IncomingOffered);
        if (t.bodyIsSdp && !t.body.IsEmpty()) StartMedia(made, t.body.view());
        peers.UiRemoteParty(made.line, dialog.callId, dialog.remote.DisplayName(),
                            dialog.remote.Uri().Format());
        return;
    }
    if (line->removed || line->state == CallState::Busy || line->state == CallState::Reorder) return;

    ReportProgress(*line, t);
    const bool ending = IsLineStateIn19To24(line->state);
    const RequestKind kind = t.record.kind;

    if (t.IsProvisional()) {
        if (!t.IsClient() || kind != RequestKind::Call || ending || !IsLineStateIn8To13Or15(line->state))
            return;
        peers.UiRemoteParty(line->line, dialog.callId, dialog.remote.DisplayName(),
                            dialog.remote.Uri().Format());
        switch (t.status) {
            case 100:
                SetLineState(*line, CallState::Trying);
                break;
            case 180:
                SetLineState(*line, CallState::RemoteRinging);
                break;
            case 181:
                SetLineState(*line, CallState::BeingForwarded);
                break;
            case 182:
                SetLineState(*line, CallState::Queued);
                break;
            case 183:
                if (t.bodyIsSdp && !t.body.IsEmpty()) StartMedia(*line, t.body.view());
                SetLineState(*line, CallState::SessionProgress);
                break;
            default:
                break;
        }
        return;
    }

    if (t.IsServer() && t.ackMissing) {
        // Our answer was never confirmed: the caller may not know the call is up, so it is hung up.
        if (!ending) {
            PostBye(dialog);
            ShowText(*line, 4, "ui_messages:HungUp");
            EndLine(*line);
        }
        return;
    }
    if (t.IsSuccess() && (ending || kind == RequestKind::HangUp) && t.IsClient()) {
        // A 200 crossed our CANCEL: the far end is in a call, and only a BYE ends it.
        PostBye(dialog);
        if (!line->removed) ShowText(*line, 4, "ui_messages:HungUp");
        EndLine(*line);
        return;
    }
    if (!ending && t.status != 487) {
        if (t.IsSuccess()) {
            peers.UiRemoteParty(line->line, dialog.callId, dialog.remote.DisplayName(),
                                dialog.remote.Uri().Format());
            if (t.IsClient()) {
                if (kind == RequestKind::Call || kind == RequestKind::Resume) {
                    if (t.bodyIsSdp && !t.body.IsEmpty() && !StartMedia(*line, t.body.view())) {
                        // An answer without a codec in common would connect in silence.
                        PostBye(dialog);
                        ShowText(*line, 7, "ui_messages:CallFailed", "488 Not Acceptable Here");
                        SetLineState(*line, CallState::Reorder);
                        return;
                    }
                    line->holdRefused = false;
                    SetLineState(*line, CallState::Connected);
                } else if (kind == RequestKind::Hold) {
                    SetLineState(*line, CallState::OnHold);
                }
            } else {
                if (t.bodyIsSdp && !t.body.IsEmpty()) StartMedia(*line, t.body.view());
                if (line->state == CallState::IncomingRinging || line->state == CallState::Answering) {
                    SetLineState(*line, CallState::Connected);
                }
            }
            return;
        }
        if (t.IsServer()) return;
        if ((kind == RequestKind::Hold || kind == RequestKind::Resume) && t.status != 408 &&
            t.status != 481) {
            // A refused hold or resume keeps the call as it was.
            line->holdRefused = true;
            SetLineState(*line, kind == RequestKind::Hold ? CallState::Connected : CallState::OnHold);
            return;
        }
        if (kind == RequestKind::Hold || kind == RequestKind::Resume) {
            if (t.status == 408) {
                PostBye(dialog);
            }
            ShowText(*line, 4, "ui_messages:HungUp");
            EndLine(*line);
            return;
        }
        SetLineState(*line, CallState::Reorder);
        // The text ends in its own blank: "Call failed: 486 Busy Here".
        ShowText(*line, 7, "ui_messages:CallFailed",
                 std::to_string(t.status) + " " + std::string(t.reason.view()));
        return;
    }
    if (!t.IsSuccess()) {
        if (!line->removed) ShowText(*line, 4, "ui_messages:HungUp");
        EndLine(*line);
    }
}

void CallControl::OnByeDone(CSipDialog& dialog, CSipTransaction& t) {
    CSipLine* line = FindByCallId(dialog.callId);
    if (line == nullptr || line->removed) return;
    if (t.IsClient() && !t.IsCompleted()) return;
    const bool established = IsEstablished(dialog.callId);
    const LineId id = line->line;
    const std::uint32_t account = line->account;
    const bool wasActive = id == active_;
    ShowText(*line, 4, "ui_messages:HungUp");
    EndLine(*line);
    // "BYE with Also" asks us to call someone: only a peer we are in a call with may ask that.
    if (t.IsServer() && !t.record.also.IsEmpty() && established) {
        CSipLine& fresh = MakeLine(id, account, std::nullopt);
        SetLineState(fresh, CallState::LineChosen);
        PlaceOn(fresh, t.record.also, CSipUri());
        ShowText(fresh, 5, "ui_messages:BeingForwarded");
        if (wasActive) {
            SelectLine(id);
            manager_.Peers().UiShowLine(id, false);
        }
    }
}

void CallControl::OnReferDone(CSipDialog& dialog, CSipTransaction& t) {
    CSipLine* line = FindByCallId(dialog.callId);
    if (!t.IsCompleted()) return;
    if (t.IsClient()) {
        if (t.IsSuccess() || line == nullptr) return;
        CLineRecord bye;
        bye.kind = RequestKind::HangUp;
        bye.also = t.record.referTo;
        dialog.PostRequest(bye);
        if (!line->removed) {
            line->state = CallState::HangingUp;
            EndLine(*line);
        }
        return;
    }
    if (!t.IsSuccess() || t.record.referTo.IsEmpty()) return;
    std::uint32_t number = ChooseIncomingLine(false);
    if (number == 0) number = ChooseIncomingLine(true);
    if (number == 0) return;
    const std::uint32_t account =
        line != nullptr ? line->account : static_cast<std::uint32_t>(std::max(dialog.slot, 0));
    CSipLine& fresh = MakeLine(LineId(number), account, std::nullopt);
    SetLineState(fresh, CallState::LineChosen);
    SelectLine(fresh.line);
    manager_.Peers().UiShowLine(fresh.line, false);
    fresh.relatedCallId = dialog.callId;
    fresh.referrers.push_back(dialog.callId);
    PlaceOn(fresh, t.record.referTo, t.record.replaces);
}

void CallControl::OnNotifyDone(CSipDialog& dialog, CSipTransaction& t) {
    if (!t.IsServer()) return;
    CSipLine* line = FindByCallId(dialog.callId);
    if (line == nullptr || line->removed) return;
    const auto report = CSipMessage::Parse(t.request.body.view());
    if (!report || report->isRequest) return;
    if (!report->reasonPhrase.IsEmpty())
        ShowText(*line, 9, "ui_messages:ReferCallForward", report->reasonPhrase.view());
    if (report->statusCode < 200) return;
    if (report->statusCode <= 299) {
        if (!line->consultationCallId.IsEmpty()) {
            if (CSipLine* consultation = FindByCallId(line->consultationCallId)) HangUp(consultation->line);
        }
        HangUp(line->line);
        return;
    }
    line->consultationCallId.Release();
    const LineId id = line->line;
    SelectLine(id);
    manager_.Peers().UiShowLine(id, false);
}

}  // namespace ringwell
