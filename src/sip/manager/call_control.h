// The calls on the lines. A small class that owns four collaborators, each readable on its own: the line
// table (the records, the state setter, the end of a call and its linger), the user's actions, the passes
// over the lines, and the outcomes of the dialogs' transactions. The operations below are the manager's
// way in, and each hands to the one collaborator that decides it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "components/call_state.h"
#include "components/line_id.h"
#include "core/text/vs_string.h"
#include "sip/manager/call_actions.h"
#include "sip/manager/call_outcomes.h"
#include "sip/manager/line_passes.h"
#include "sip/manager/line_table.h"
#include "sip/manager/sip_line.h"

namespace ringwell {

class CSipProtocolManager;
class CSipDialog;
class CSipTransaction;
class CSipMessage;
class CSipUri;

class CallControl {
  public:
    static constexpr std::uint64_t kRemovedLingerMs = LineTable::kRemovedLingerMs;

    explicit CallControl(CSipProtocolManager& manager)
        : table_(manager, *this),
          actions_(manager, table_, *this),
          passes_(manager, table_, *this),
          outcomes_(manager, table_, *this) {}

    // The user's actions.
    void PlaceCall(LineId line, std::string_view dialString, std::uint32_t account,
                   std::string_view displayText) {
        actions_.PlaceCall(line, dialString, account, displayText);
    }
    void PlaceOn(CSipLine& line, const CSipUri& target, const CSipUri& replaces) {
        actions_.PlaceOn(line, target, replaces);
    }
    void SelectLine(LineId line) { actions_.SelectLine(line); }
    void HangUp(LineId line) { actions_.HangUp(line); }
    void HangUpAll() { actions_.HangUpAll(); }
    void TransferCall(LineId line, std::string_view target) { actions_.TransferCall(line, target); }
    void TransferToLine(LineId a, LineId b) { actions_.TransferToLine(a, b); }
    void SetIdleLineState(LineId line, bool idleFlag) { actions_.SetIdleLineState(line, idleFlag); }
    void SendDtmf(LineId line, std::uint32_t digit, bool playLocally, bool localOnly) {
        actions_.SendDtmf(line, digit, playLocally, localOnly);
    }
    void RejectLine(LineId line) { actions_.RejectLine(line); }
    void SendLineToVoiceMail(LineId line) { actions_.SendLineToVoiceMail(line); }
    void OnLineAlerting(LineId line, std::uint16_t localPort, std::uint16_t publicPort) {
        actions_.OnLineAlerting(line, localPort, publicPort);
    }
    void OnLineAnnouncementDone(LineId line) { actions_.OnLineAnnouncementDone(line); }
    void SetForwardToVoiceMailDelay(std::uint32_t ms) { actions_.SetForwardToVoiceMailDelay(ms); }

    // The passes.
    void UpdateLineStates() { passes_.UpdateLineStates(); }
    void IncomingPass(std::uint64_t now) { passes_.IncomingPass(now); }
    [[nodiscard]] std::optional<std::uint64_t> NextIncomingDue(std::uint64_t now) const {
        return passes_.NextIncomingDue(now);
    }
    void EvaluateConference(bool join) { passes_.EvaluateConference(join); }
    [[nodiscard]] bool ConferenceActive() const { return passes_.ConferenceActive(); }

    // The outcomes of a dialog's transactions, and the questions of the dialogs.
    void OnInviteDone(CSipDialog& dialog, CSipTransaction& t) { outcomes_.OnInviteDone(dialog, t); }
    void OnByeDone(CSipDialog& dialog, CSipTransaction& t) { outcomes_.OnByeDone(dialog, t); }
    void OnReferDone(CSipDialog& dialog, CSipTransaction& t) { outcomes_.OnReferDone(dialog, t); }
    void OnNotifyDone(CSipDialog& dialog, CSipTransaction& t) { outcomes_.OnNotifyDone(dialog, t); }
    [[nodiscard]] int ScreenIncomingInvite(CSipDialog& dialog, const CSipMessage& request) {
        return outcomes_.ScreenIncomingInvite(dialog, request);
    }
    [[nodiscard]] std::optional<int> AnswerReInvite(CSipDialog& dialog, const CSipMessage& request) {
        return outcomes_.AnswerReInvite(dialog, request);
    }
    [[nodiscard]] bool IsEstablished(const CVsString& callId) const {
        return outcomes_.IsEstablished(callId);
    }

    // The line table.
    void SetLineState(CSipLine& line, CallState state) { table_.SetLineState(line, state); }
    void EndLine(CSipLine& line) { table_.EndLine(line); }
    void DeleteRemoved(std::uint64_t now) { table_.DeleteRemoved(now); }
    void Clear() {
        table_.Clear();
        passes_.Clear();
    }
    [[nodiscard]] CSipLine* FindLine(LineId line) const { return table_.FindLine(line); }
    [[nodiscard]] CSipLine* FindByCallId(const CVsString& callId) const {
        return table_.FindByCallId(callId);
    }
    [[nodiscard]] bool HasSeveralCodecsEnabled(std::optional<LineId> line = std::nullopt) const {
        return table_.HasSeveralCodecsEnabled(line);
    }
    [[nodiscard]] bool HasFreeLine() const { return table_.HasFreeLine(); }
    [[nodiscard]] bool HasCalls() const { return table_.HasCalls(); }
    [[nodiscard]] std::uint32_t ChooseIncomingLine(bool includeHidden) const {
        return table_.ChooseIncomingLine(includeHidden);
    }
    [[nodiscard]] LineId ActiveLine() const { return table_.ActiveLine(); }
    [[nodiscard]] const std::vector<std::unique_ptr<CSipLine>>& Lines() const { return table_.Lines(); }
    [[nodiscard]] const std::vector<std::uint8_t>& EnabledFor(const CSipLine& line) const {
        return table_.EnabledFor(line);
    }

  private:
    LineTable table_;
    CallActions actions_;
    LinePasses passes_;
    CallOutcomes outcomes_;
};

}  // namespace ringwell
