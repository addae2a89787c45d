#include "ui/ui_lines.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/diagnostics/vs_trace.h"
#include "platform/free_memory.h"
#include "settings/settings_accessors.h"
#include "settings/ui_messages.h"
#include "ui/dial_address.h"
#include "ui/dialogs/call_history.h"

namespace ringwell {
namespace {

// The message shown for each call state code.
constexpr std::array<std::uint32_t, kCallStateCount> kStateMessages = {
    0,  0,  0,                                        // idle, chosen: dial tone
    1,  1,  1,                                        // incoming
    2,  2,  3,  4,  5,  6,  7, 8, 9, 10, 11, 12, 13,  // the call's progress
    14, 15, 16, 17, 17, 17,                           // forwarding, busy, failed, ending
};

std::string CodecName(PayloadType type) {
    switch (type) {
        case PayloadType::G711uLaw:
            return "G.711u";
        case PayloadType::Gsm:
            return "GSM";
        case PayloadType::G711aLaw:
            return "G.711a";
        case PayloadType::G729:
            return "G.729";
        case PayloadType::Speex:
            return "Speex";
        case PayloadType::Ilbc:
            return "iLBC";
        default:
            return "#" + std::to_string(ToCode(type));
    }
}

// The DTMF event code of a dial-pad key.
std::optional<std::uint32_t> DtmfCode(char key) {
    if (key >= '0' && key <= '9') return static_cast<std::uint32_t>(key - '0');
    if (key == '*') return 10;
    if (key == '#') return 11;
    return std::nullopt;
}

std::string AccountDomain() { return GetSetting("general:Domain", "").str(); }

}  // namespace

void CUiLines::LoadSettings() {
    lineCount_ =
        std::max<std::uint32_t>(1, std::min<std::uint32_t>(GetSettingInt("settings:LineCount", 2), 4));
    flashIntervalMs_ =
        std::max<std::uint32_t>(1, GetSettingInt("settings:FlashIncomingCallDisplayInMilliseconds", 1000));
    displayAfterAt_ = GetSettingBool("caller_id_text:DisplayAfterAt", true);
    allowIgnore_ = GetSettingBool("settings:AllowIgnore", true);
    allowSendToVoiceMail_ = GetSettingBool("settings:AllowSendToVoiceMail", true);
    allowDialUri_ = GetSettingBool("settings:AllowDialURI", true);
}

// --- Line records ---

CUiLineRecord* CUiLines::FindOrCreateLineRecord(LineId line, bool findOnly, bool select) {
    if (line.IsNone()) return nullptr;
    if (auto found = lines_.find(line); found != lines_.end()) {
        if (select) currentLine_ = line;
        return found->second.get();
    }
    if (findOnly) return nullptr;
    if (context_.http) context_.http->OnNewLineRecord(0);
    auto& slot = lines_[line];
    slot = std::make_unique<CUiLineRecord>(line);
    if (select) currentLine_ = line;
    // A call that appears while the phone closes is not kept.
    if (context_.closing && context_.sip) context_.sip->HangUp(line);
    return slot.get();
}

const CUiLineRecord* CUiLines::FindLine(LineId line) const {
    const auto found = lines_.find(line);
    return found == lines_.end() ? nullptr : found->second.get();
}

bool CUiLines::HasCall(const CUiLineRecord* record) {
    return record != nullptr && !IsLineIdle(record->state) && record->state != CallState::Ended &&
           record->state != CallState::HangingUp && record->state != CallState::Ending;
}

LineId CUiLines::FreeLine() const {
    for (std::uint32_t n = 1; n <= lineCount_; ++n) {
        if (!HasCall(FindLine(LineId(n)))) return LineId(n);
    }
    return LineId::None();
}

LineId CUiLines::RingingLine() const {
    for (const auto& [id, record] : lines_) {
        if (record->state == CallState::IncomingRinging || IsLineStateIn3To4(record->state)) return id;
    }
    return LineId::None();
}

LineId CUiLines::FlashedIncomingLine() const {
    std::vector<LineId> ringing;
    for (const auto& [id, record] : lines_) {
        if (IsLineStateIn3To4(record->state) || IsLineState5(record->state)) ringing.push_back(id);
    }
    if (ringing.empty()) return LineId::None();
    const std::uint64_t turn = context_.Now() % (flashIntervalMs_ * ringing.size()) / flashIntervalMs_;
    return ringing[static_cast<std::size_t>(turn)];
}

std::string CUiLines::LineStateText(const CUiLineRecord& record) const {
    if (!record.status.empty()) return record.status;
    const auto code = static_cast<std::size_t>(ToCode(record.state));
    if (code >= kStateMessages.size()) return {};
    return GetUiMessage(kStateMessages[code]).str();
}

std::string CUiLines::CallTimeText(const CUiLineRecord& record) const {
    if (record.startTick == 0) return record.duration;
    // The call's duration as the call lists show it.
    return FormatElapsedCallTime(record.startTick, record.endTick != 0 ? record.endTick : context_.Now());
}

// --- What the SIP manager reports ---

void CUiLines::UpdateLineState(LineId line, std::int32_t value, CallState state, bool ringing) {
    if (context_.stopping) return;
    CUiLineRecord* record = FindOrCreateLineRecord(line, false, false);
    if (!record) return;
    const bool startsRinging = IsLineState5(state) && record->state != state;
    if (record->state != state) record->status.clear();
    record->state = state;
    if (value != -1) record->value = value;
    if (ringing) record->rang = true;
    if (state == CallState::Connected && record->startTick == 0) record->startTick = context_.Now();
    // A new call on the line no longer shows the length of the one before.
    if (record->startTick == 0 && state >= CallState::IncomingOffered &&
        state <= CallState::DiallingBeforeInvite)
        record->duration.clear();
    // A call that rings becomes the line shown, unless the user is in a call.
    if (IsLineState5(state) && !HasCall(FindLine(currentLine_))) currentLine_ = line;
    // Nobody sees a window that is away: the call brings it forward on its own line, as a later start
    // brings it.
    const IUiView* view = context_.view.get();
    if (startsRinging && view && !context_.closing && (!view->IsShown() || view->IsMinimized())) {
        currentLine_ = line;
        context_.BringWindowToFront();
    }
    context_.Refresh();
}

void CUiLines::SetLineText(LineId line, std::int32_t value, const CVsString& text) {
    if (context_.stopping) return;
    if (CUiLineRecord* record = Line(line)) {
        record->status = text.str();
        if (value != -1) record->value = value;
        context_.Refresh();
    }
}

bool CUiLines::EndLineCall(LineId line) {
    if (context_.stopping) return false;
    CUiLineRecord* record = Line(line);
    if (!record) return false;
    const bool talked = record->startTick != 0;
    if (talked) {
        record->endTick = context_.Now();
        record->duration = CallTimeText(*record);
    }
    record->startTick = 0;
    record->endTick = 0;
    record->codec.clear();
    record->state = CallState::Idle;
    record->status.clear();
    record->remoteName.clear();
    record->remoteUri.clear();
    record->callId.clear();
    record->conferenceMember = false;
    record->marked = false;
    context_.Refresh();
    return talked;
}

void CUiLines::ShowLine(LineId line) {
    if (context_.stopping || line.IsNone()) return;
    currentLine_ = line;
    context_.Refresh();
}

void CUiLines::SetLineCaller(LineId line, const CVsString& name, const CVsString& uri,
                             const CVsString& callId) {
    if (context_.stopping) return;
    if (CUiLineRecord* record = FindOrCreateLineRecord(line, false, false)) {
        // Every provisional answer repeats the party; the history is written when something is new.
        const bool changed = record->remoteName != name.view() || record->remoteUri != uri.view() ||
                             record->callId != callId.view();
        record->remoteName = name.str();
        record->remoteUri = uri.str();
        record->callId = callId.str();
        // A new call goes into the received calls; the party of a known one, dialled or received,
        // updates the record that already holds its call identifier.
        if (changed && !record->callId.empty()) {
            RecordCall({.received = true,
                        .name = record->RemoteParty(),
                        .sipUrl = record->remoteUri,
                        .startTime = "",
                        .duration = "",
                        .proxyIndex = std::max(record->value, 0),
                        .callId = record->callId});
        }
        context_.Refresh();
    }
}

void CUiLines::SetLineCodec(LineId line, PayloadType payloadType) {
    if (context_.stopping) return;
    if (CUiLineRecord* record = Line(line)) {
        record->codec = CodecName(payloadType);
        context_.Refresh();
    }
}

void CUiLines::SetLineMark(LineId line, std::uint32_t state) {
    if (context_.stopping) return;
    CUiLineRecord* record = Line(line);
    if (!record) return;
    if (state == 2 && !context_.closing)
        record->marked = true;
    else if (state == 1 || state == 2 || state == 4 || state == 5)
        record->marked = false;
    context_.Refresh();
}

void CUiLines::SetConferenceMode(bool on) {
    if (context_.stopping) return;
    conferenceMode_ = on;
    for (auto& [id, record] : lines_) record->conferenceMember = false;
    context_.Refresh();
}

void CUiLines::SetConferenceMember(LineId line, bool member) {
    if (context_.stopping || !conferenceMode_) return;
    if (CUiLineRecord* record = Line(line)) {
        record->conferenceMember = member;
        context_.Refresh();
    }
}

void CUiLines::SetLineStatus(LineId line, std::int32_t value, const CVsString& text) {
    if (context_.stopping) return;
    if (CUiLineRecord* record = Line(line)) {
        record->value = value;
        record->status = text.str();
        context_.Refresh();
    }
}

void CUiLines::AddHistoryRecord(LineId line, std::int32_t value, const CVsString& dialed,
                                const CVsString& callId) {
    // The dialled address is both the name and the SIP URL of its record.
    RecordCall({.received = false,
                .name = dialed.view(),
                .sipUrl = dialed.view(),
                .startTime = "",
                .duration = "",
                .proxyIndex = std::max(value, 0),
                .callId = callId.view()});
    if (CUiLineRecord* record = Line(line)) {
        record->dialed = dialed.str();
        record->callId = callId.str();
    }
}

void CUiLines::RecordCall(const CallReport& report) {
    if (const std::error_code error = AddCallHistoryRecord(report))
        VsTrace("The call history could not be saved: " + error.message());
    // Reading the whole history for the call's record is a burst of small blocks, which would otherwise
    // stay resident beside the history itself.
    platform::ReleaseFreeMemory();
}

void CUiLines::RefreshCurrentLine(bool repaint) {
    // A line chosen without a call shows in the dial field what was dialled on it.
    const CUiLineRecord* record = FindLine(currentLine_);
    if (record && (record->state == CallState::LineChosen || record->state == CallState::LineChosenIdle)) {
        if (context_.view) context_.view->ShowDialText(record->dialed);
    } else if (repaint) {
        context_.Refresh();
    }
}

// --- The user's actions ---

void CUiLines::SelectAtSip(LineId line) {
    context_.sip->SelectLine(line);
    selectedAtSip_ = line;
}

bool CUiLines::Dial(std::string_view typed) {
    if (context_.closing || context_.stopping) return false;
    const std::optional<std::string> address = FormDialAddress(typed, AccountDomain());
    if (!address || !context_.sip) return false;
    LineId line = currentLine_;
    if (HasCall(FindLine(line))) line = FreeLine();
    if (line.IsNone()) return false;
    CUiLineRecord* record = FindOrCreateLineRecord(line, false, true);
    if (record) record->dialed = std::string(typed);
    // Choosing the line first makes the SIP manager hold the call on the other line, not this one.
    SelectAtSip(line);
    context_.sip->PlaceCall(line, CVsString(*address), 0, CVsString(typed));
    lastDialed_.Add(typed);
    lastDialed_.Save();
    context_.Refresh();
    return true;
}

bool CUiLines::DialTyped(std::string_view typed) {
    if (!allowDialUri_ && typed.find('@') != std::string_view::npos) return false;
    return Dial(typed);
}

bool CUiLines::Answer() {
    if (!context_.sip) return false;
    LineId line = FlashedIncomingLine();
    if (line.IsNone()) line = RingingLine();
    if (line.IsNone()) return false;
    currentLine_ = line;
    // Taking a ringing line up answers it.
    SelectAtSip(line);
    context_.Refresh();
    return true;
}

bool CUiLines::HangUp() {
    const CUiLineRecord* record = FindLine(currentLine_);
    // A call that only rings is not hung up but refused, which the provider may not allow.
    if (!context_.sip || !record || IsLineIdle(record->state) || IsLineIncoming(record->state) ||
        record->state == CallState::Ended)
        return false;
    context_.sip->HangUp(currentLine_);
    return true;
}

void CUiLines::ChooseLine(LineId line) {
    if (line.IsNone() || line.value() < 1 || line.value() > lineCount_) return;
    currentLine_ = line;
    if (context_.sip && selectedAtSip_ != line) SelectAtSip(line);
    context_.Refresh();
}

bool CUiLines::TransferTo(std::string_view typed) {
    const std::optional<std::string> address = FormDialAddress(typed, AccountDomain());
    if (!context_.sip || !address || !HasCall(FindLine(currentLine_))) return false;
    context_.sip->TransferCall(currentLine_, CVsString(*address));
    return true;
}

bool CUiLines::TransferToOtherLine() {
    if (!context_.sip || !HasCall(FindLine(currentLine_))) return false;
    for (std::uint32_t n = 1; n <= lineCount_; ++n) {
        const LineId other(n);
        if (other != currentLine_ && HasCall(FindLine(other))) {
            context_.sip->TransferToLine(currentLine_, other);
            return true;
        }
    }
    return false;
}

void CUiLines::ToggleConference() {
    if (context_.sip) context_.sip->EvaluateConference(!conferenceMode_);
}

bool CUiLines::RefuseRinging() {
    const LineId line = RingingLine();
    if (!context_.sip || !allowIgnore_ || line.IsNone()) return false;
    context_.sip->RejectLine(line);
    return true;
}

bool CUiLines::ForwardRinging() {
    const LineId line = RingingLine();
    if (!context_.sip || !allowSendToVoiceMail_ || line.IsNone()) return false;
    context_.sip->SendLineToVoiceMail(line);
    return true;
}

bool CUiLines::SendDtmf(char key) {
    const std::optional<std::uint32_t> code = DtmfCode(key);
    const CUiLineRecord* record = FindLine(currentLine_);
    if (!context_.sip || !code || !record || !IsLineStateIn15To18(record->state)) return false;
    context_.sip->SendDtmf(currentLine_, *code, true, false);
    return true;
}

}  // namespace ringwell
