#include "sip/manager/line_table.h"

#include <algorithm>
#include <string>

#include "sip/manager/call_control.h"
#include "sip/manager/line_record.h"
#include "sip/manager/sdp_session.h"
#include "sip/manager/sip_dialog.h"
#include "sip/manager/sip_protocol_manager.h"
#include "sip/manager/sip_registrar.h"
#include "sip/message/sip_account.h"

namespace ringwell {

CVsString CallIdOf(const CSipUri& replaces) {
    if (replaces.User().IsEmpty()) return replaces.Host();
    return CVsString(std::string(replaces.User().view()) + "@" + std::string(replaces.Host().view()));
}

std::vector<CSipLine*> LineTable::Snapshot() const {
    std::vector<CSipLine*> current;
    current.reserve(lines_.size());
    for (const auto& l : lines_) current.push_back(l.get());
    return current;
}

CSipLine* LineTable::FindLine(LineId line) const {
    for (const auto& l : lines_) {
        if (l->line == line && !line.IsNone()) return l.get();
    }
    return nullptr;
}

CSipLine* LineTable::FindByCallId(const CVsString& callId) const {
    for (const auto& l : lines_) {
        if (!callId.IsEmpty() && l->callId == callId) return l.get();
    }
    return nullptr;
}

bool LineTable::HasCalls() const {
    return std::any_of(lines_.begin(), lines_.end(), [](const auto& l) { return !l->removed; });
}

bool LineTable::HasFreeLine() const {
    if (manager_.IsSuspended()) return false;
    for (std::uint32_t n = 1; n <= manager_.LineCounts().total; ++n) {
        if (FindLine(LineId(n)) == nullptr) return true;
    }
    return false;
}

std::uint32_t LineTable::ChooseIncomingLine(bool includeHidden) const {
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

bool LineTable::LineForwardsCalls(std::uint32_t account) const {
    const CSipAccount* a = manager_.Registrar().AccountOf(static_cast<std::int32_t>(account));
    return a != nullptr && a->IsForwardingInUse();
}

bool LineTable::LineUsesVoiceMail(std::uint32_t account) const {
    const CSipAccount* a = manager_.Registrar().AccountOf(static_cast<std::int32_t>(account));
    return a != nullptr && a->IsVoiceMailInUse();
}

bool LineTable::IsBusyForIncoming(std::uint32_t account) const {
    if (!HasFreeLine()) return true;
    if (manager_.Settings().doNotDisturb) return !(LineForwardsCalls(account) || LineUsesVoiceMail(account));
    return manager_.IsSuspended();
}

const std::vector<std::uint8_t>& LineTable::EnabledFor(const CSipLine& line) const {
    return line.ownCodecs ? *line.ownCodecs : manager_.Codecs().enabled;
}

bool LineTable::HasSeveralCodecsEnabled(std::optional<LineId> line) const {
    const CSipLine* found = line ? FindLine(*line) : nullptr;
    return HasTwoEnabledCodecs(found ? EnabledFor(*found) : manager_.Codecs().enabled);
}

CSipLine& LineTable::MakeLine(LineId line, std::uint32_t account, std::optional<CVsString> callId) {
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

void LineTable::Post(const CSipLine& line, const CLineRecord& record) {
    if (CSipDialog* dialog = manager_.FindDialog(line.callId)) dialog->PostRequest(record);
}

void LineTable::Clear() {
    lines_.clear();
    active_ = LineId::None();
}

void LineTable::SetLineState(CSipLine& line, CallState state) {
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
                if (other != nullptr && !other->removed && other != &line) calls_.HangUp(other->line);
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

void LineTable::EndLine(CSipLine& line) {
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

void LineTable::DeleteRemoved(std::uint64_t now) {
    // The passes hold line records across state changes, and a state change may select a line, which runs
    // the line pass again: a record deleted inside a pass would be read after it was freed. So records are
    // deleted only here, where no pass is running.
    std::erase_if(lines_, [now](const std::unique_ptr<CSipLine>& l) {
        return l->removed && l->removedAt + kRemovedLingerMs <= now;
    });
}

bool LineTable::HasEncryptedLine() const {
    return std::any_of(lines_.begin(), lines_.end(),
                       [](const auto& l) { return !l->removed && IsEncrypted(*l); });
}

}  // namespace ringwell
