#include "sip/manager/call_actions.h"

#include <string>

#include "core/system/vs_random.h"
#include "sip/manager/call_control.h"
#include "sip/manager/line_record.h"
#include "sip/manager/line_table.h"
#include "sip/manager/sdp_session.h"
#include "sip/manager/sip_dialog.h"
#include "sip/manager/sip_protocol_manager.h"
#include "sip/manager/sip_registrar.h"
#include "sip/manager/text_scan.h"
#include "sip/message/sip_account.h"

namespace ringwell {
namespace {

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

void CallActions::FailPlacement(LineId line) {
    manager_.Peers().UiEndLine(line);
    manager_.Peers().RtpReleaseLine(line);
}

void CallActions::PlaceCall(LineId lineId, std::string_view dialString, std::uint32_t account,
                            std::string_view displayText) {
    ISipPeers& peers = manager_.Peers();
    if (!peers.HasAudio() || !peers.HasUi()) return;
    // A required custom login comes first: until the user has completed it, no call goes out.
    if (lineId.IsNone() || lineId.value() > manager_.LineCounts().total ||
        manager_.Registrar().AccountOf(static_cast<std::int32_t>(account)) == nullptr ||
        manager_.Registrar().IsCustomLoginPending()) {
        return FailPlacement(lineId);
    }
    CSipLine* line = table_.FindLine(lineId);
    if (line == nullptr) {
        line = &table_.MakeLine(lineId, account, std::nullopt);
        table_.SetLineState(*line, CallState::LineChosen);
    } else {
        line->account = account;
        if (!IsLineIdle(line->state)) return FailPlacement(lineId);
    }
    const CSipUri target = DialTarget(dialString, manager_.Account(static_cast<std::int32_t>(account)));
    if (target.IsEmpty()) return FailPlacement(lineId);
    if (!displayText.empty()) line->dialledTarget = CVsString(displayText);
    PlaceOn(*line, target, CSipUri());
}

void CallActions::PlaceOn(CSipLine& line, const CSipUri& target, const CSipUri& replaces) {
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
    table_.SetLineState(line, CallState::Dialling);
}

void CallActions::SelectLine(LineId lineId) {
    ISipPeers& peers = manager_.Peers();
    if (manager_.IsStopping() || !peers.HasAudio()) return;
    if (!lineId.IsNone() && lineId.value() > manager_.LineCounts().total) return;
    if (lineId == table_.ActiveLine()) return;
    if (CSipLine* old = table_.FindLine(table_.ActiveLine())) {
        if (IsLineIdle(old->state) || old->state == CallState::Busy || old->state == CallState::Reorder)
            HangUp(old->line);
    }
    if (!lineId.IsNone() && table_.FindLine(lineId) == nullptr) {
        CSipLine& made = table_.MakeLine(lineId, 0, std::nullopt);
        table_.SetLineState(made, CallState::LineChosen);
    }
    table_.SetActiveLine(lineId);
    // The user chose again: a line whose hold or resume was refused may be asked once more.
    for (auto& l : table_.Lines()) l->holdRefused = false;
    peers.AudioSetCurrentLine(lineId);
    calls_.UpdateLineStates();
}

void CallActions::HangUp(LineId lineId) {
    ISipPeers& peers = manager_.Peers();
    if (!peers.HasAudio()) return;
    CSipLine* line = table_.FindLine(lineId);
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
            table_.EndLine(*line);
            return;
        case CallState::IncomingOffered:
        case CallState::IncomingWaiting:
        case CallState::IncomingRinging: {
            // A ringing call is refused at once rather than left to ring out.
            CLineRecord record;
            record.kind = RequestKind::Reject;
            table_.SetLineState(*line, CallState::Ending);
            table_.Post(*line, record);
            return;
        }
        case CallState::Ending:
        case CallState::HangingUp:
            return;
        default: {
            CLineRecord record;
            record.kind = RequestKind::HangUp;
            table_.SetLineState(*line, CallState::HangingUp);
            table_.Post(*line, record);
            return;
        }
    }
}

void CallActions::HangUpAll() {
    std::vector<LineId> held;
    for (const auto& line : table_.Lines())
        if (!line->removed) held.push_back(line->line);
    for (const LineId line : held) HangUp(line);
}

void CallActions::TransferCall(LineId lineId, std::string_view target) {
    CSipLine* line = table_.FindLine(lineId);
    if (line == nullptr || line->removed) return;
    manager_.Peers().UiLineText(line->line, 9, manager_.Peers().UiMessage(kMessageTransferringNow));
    CLineRecord record;
    record.kind = RequestKind::Transfer;
    record.referTo = DialTarget(target, manager_.Account(static_cast<std::int32_t>(line->account)));
    table_.Post(*line, record);
}

void CallActions::TransferToLine(LineId a, LineId b) {
    CSipLine* first = table_.FindLine(a);
    CSipLine* second = table_.FindLine(b);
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
    table_.Post(*second, record);
}

void CallActions::SetIdleLineState(LineId lineId, bool idleFlag) {
    CSipLine* line = table_.FindLine(lineId);
    if (line == nullptr || line->removed || !IsLineIdle(line->state)) return;
    table_.SetLineState(*line, idleFlag ? CallState::LineChosenIdle : CallState::LineChosen);
}

void CallActions::SendDtmf(LineId lineId, std::uint32_t digit, bool playLocally, bool localOnly) {
    ISipPeers& peers = manager_.Peers();
    CSipLine* line = table_.FindLine(lineId);
    if (!peers.HasAudio() || line == nullptr || line->removed) return;
    if (playLocally) peers.AudioPlayDigit(line->line, digit, line->telephoneEvent);
    if (line->state == CallState::Connected && !localOnly) {
        if (!line->telephoneEvent) peers.AudioSendDigit(line->line, digit);
        peers.RtpSendDtmf(line->line, digit);
    }
}

void CallActions::RejectLine(LineId lineId) {
    CSipLine* line = table_.FindLine(lineId);
    if (line == nullptr || !IsLineIncoming(line->state)) return;
    manager_.Peers().UiLineText(line->line, 3, manager_.Peers().UiMessage(kMessageForwardingIncoming));
    table_.SetLineState(*line, CallState::Ending);
    CLineRecord record;
    record.kind = RequestKind::Reject;
    table_.Post(*line, record);
}

void CallActions::SendLineToVoiceMail(LineId lineId) {
    CSipLine* line = table_.FindLine(lineId);
    if (line == nullptr || !IsLineIncoming(line->state)) return;
    manager_.Peers().UiLineText(line->line, 1, manager_.Peers().UiMessage(kMessageForwardingIncoming));
    table_.SetLineState(*line, CallState::ForwardingRinging);
}

void CallActions::OnLineAlerting(LineId lineId, std::uint16_t localPort, std::uint16_t publicPort) {
    CSipLine* line = table_.FindLine(lineId);
    if (line == nullptr || line->removed) return;
    line->localRtpPort = localPort;
    line->publicRtpPort = publicPort;
    if (line->state == CallState::IncomingOffered) table_.SetLineState(*line, CallState::IncomingWaiting);
    if (line->state == CallState::Dialling) table_.SetLineState(*line, CallState::DiallingBeforeInvite);
}

void CallActions::OnLineAnnouncementDone(LineId lineId) {
    CSipLine* line = table_.FindLine(lineId);
    if (line != nullptr && !line->removed && line->state == CallState::DiallingBeforeInvite) {
        table_.SetLineState(*line, CallState::Connecting);
    }
}

void CallActions::SetForwardToVoiceMailDelay(std::uint32_t ms) {
    manager_.MutableSettings().forwardToVoiceMailMs = ms;
}

void CallActions::SelectCodecsForDialString(CSipLine& line, std::string_view user) {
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

}  // namespace ringwell
