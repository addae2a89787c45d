#include "sip/manager/line_passes.h"

#include <algorithm>

#include "sip/manager/call_control.h"
#include "sip/manager/line_table.h"
#include "sip/manager/sip_protocol_manager.h"

namespace ringwell {

void LinePasses::UpdateLineStates() {
    const SipSettings& s = manager_.Settings();
    if (conference_) {
        const auto members = std::count_if(table_.Lines().begin(), table_.Lines().end(),
                                           [](const auto& l) { return !l->removed && l->inConference; });
        if (members < 2) EvaluateConference(false);
    }
    if (s.autoConference && (!table_.HasEncryptedLine() || s.autoConferenceSecure)) {
        if (CountConference(table_.HasEncryptedLine()).Forms()) EvaluateConference(true);
    }
    // State changes may post requests that end or add lines; walk a copy of the list. No line is deleted
    // during the walk, nor in anything it calls: ended lines go only in the table's DeleteRemoved, at the
    // top of the manager's tick.
    for (CSipLine* line : table_.Snapshot()) {
        if (line->removed) continue;
        if (line->state == CallState::IncomingWaiting) {
            table_.SetLineState(*line, CallState::IncomingRinging);
            if (table_.LineForwardsCalls(line->account) || s.doNotDisturb) {
                manager_.Peers().UiLineText(line->line, 1,
                                            manager_.Peers().UiMessage(kMessageForwardingToVoiceMail));
                table_.SetLineState(*line, CallState::ForwardingRinging);
            }
        }
        if (line->holdRefused) continue;
        if (line->line == table_.ActiveLine()) {
            if (line->state == CallState::IncomingRinging) {
                table_.SetLineState(*line, CallState::Answering);
            } else if (line->state == CallState::OnHold) {
                table_.SetLineState(*line, CallState::Resuming);
            }
        } else if (line->state == CallState::Connected) {
            if (!(conference_ && line->inConference && IsConferenceReady()))
                table_.SetLineState(*line, CallState::PlacingOnHold);
        } else if (line->state == CallState::OnHold) {
            if (IsConferenceReady() && conference_ && line->inConference)
                table_.SetLineState(*line, CallState::Resuming);
        }
    }
}

std::uint64_t LinePasses::RingsFor(const CSipLine& line) const {
    const SipSettings& s = manager_.Settings();
    const bool canForward = table_.LineUsesVoiceMail(line.account) || table_.LineForwardsCalls(line.account);
    return canForward ? s.forwardToVoiceMailMs : s.stopRingingMs;
}

void LinePasses::TakeUp(CSipLine& line) {
    const LineId id = line.line;
    calls_.SelectLine(id);
    manager_.Peers().UiShowLine(id, false);
}

void LinePasses::IncomingPass(std::uint64_t now) {
    const SipSettings& s = manager_.Settings();
    for (CSipLine* line : table_.Snapshot()) {
        if (line->removed || line->state != CallState::IncomingRinging) continue;
        const std::uint64_t t0 = line->createdAt;
        const bool autoAnswerDue = s.autoAnswer && t0 + s.autoAnswerMs < now;
        const bool ringTimeout = t0 + RingsFor(*line) < now;
        // An auto-answer that cannot happen yet, because another line is active, must not keep the call
        // from ever timing out.
        const bool autoAnswerBlocked = autoAnswerDue && !table_.ActiveLine().IsNone() && !s.autoConference;
        if (!line->joinReference.IsEmpty()) {
            const CVsString callId = CallIdOf(line->joinReference);
            line->joinReference = CSipUri();
            CSipLine* other = table_.FindByCallId(callId);
            if (other == nullptr || other == line) continue;
            line->relatedCallId = callId;
            if (table_.ActiveLine().IsNone() && other->inConference) {
                if (!s.autoConference) {
                    table_.SetLineState(*line, CallState::Answering);
                    UpdateLineStates();
                } else {
                    TakeUp(*line);
                }
            } else if (other->line == table_.ActiveLine()) {
                TakeUp(*line);
            } else {
                table_.SetLineState(*line, CallState::Answering);
                UpdateLineStates();
            }
            continue;
        }
        if (ringTimeout && (!autoAnswerDue || autoAnswerBlocked)) {
            manager_.Peers().UiLineText(line->line, 1,
                                        manager_.Peers().UiMessage(kMessageForwardingIncoming));
            table_.SetLineState(*line, CallState::ForwardingRinging);
            continue;
        }
        if (!autoAnswerDue || autoAnswerBlocked) continue;
        if (table_.ActiveLine().IsNone() && !s.autoConference) {
            TakeUp(*line);
        } else if (s.autoConference) {
            table_.SetLineState(*line, CallState::Answering);
            UpdateLineStates();
        }
    }
}

std::optional<std::uint64_t> LinePasses::NextIncomingDue(std::uint64_t now) const {
    const SipSettings& s = manager_.Settings();
    std::optional<std::uint64_t> next;
    const auto consider = [&](std::uint64_t moment) {
        // The pass has seen what was due by now; what it left is waiting on another line.
        if (moment > now && (!next || moment < *next)) next = moment;
    };
    for (const auto& line : table_.Lines()) {
        if (line->removed || line->state != CallState::IncomingRinging) continue;
        const std::uint64_t t0 = line->createdAt;
        // The pass acts once the delay has passed, so a millisecond after it.
        if (s.autoAnswer) consider(t0 + s.autoAnswerMs + 1);
        consider(t0 + RingsFor(*line) + 1);
    }
    return next;
}

void LinePasses::EvaluateConference(bool join) {
    ISipPeers& peers = manager_.Peers();
    if (!peers.HasUi() || !peers.HasAudio()) return;
    const bool secure = table_.HasEncryptedLine();
    ConferenceCount count;
    if ((!secure || manager_.Settings().autoConferenceSecure) && join) count = CountConference(secure);
    const bool forms = count.Forms();
    if (!forms && count.in > 1 && conference_) return;
    const CSipLine* active = table_.FindLine(table_.ActiveLine());
    if (forms || (conference_ && (table_.ActiveLine().IsNone() || (active && active->inConference)))) {
        table_.SetActiveLine(LineId::None());
    }
    if (forms) {
        peers.UiConferenceMode(true);
        peers.AudioSetConference(true);
        for (auto& l : table_.Lines()) {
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

LinePasses::ConferenceCount LinePasses::CountConference(bool secure) const {
    ConferenceCount count;
    for (const auto& l : table_.Lines()) {
        if (l->removed) continue;
        if (l->inConference) {
            ++count.in;
        } else if (IsLineStateIn15To18(l->state) && (!secure || IsEncrypted(*l))) {
            ++count.candidates;
        }
    }
    return count;
}

bool LinePasses::IsConferenceReady() const {
    if (!conference_) return false;
    const CSipLine* active = table_.FindLine(table_.ActiveLine());
    return active == nullptr || active->inConference;
}

}  // namespace ringwell
