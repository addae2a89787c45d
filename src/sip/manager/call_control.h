// The calls on the lines: placing, answering, holding, transferring and ending them, the single state
// setter with its notifications, the periodic line pass, the ringing time-outs and joins, conference
// evaluation, and the reaction to the outcome of each INVITE, BYE, REFER and NOTIFY.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "components/call_state.h"
#include "components/line_id.h"
#include "core/text/vs_string.h"
#include "sip/manager/sip_line.h"
#include "sip/message/sip_uri.h"

namespace ringwell {

class CSipProtocolManager;
class CSipDialog;
class CSipTransaction;
class CSipMessage;

class CallControl {
  public:
    // A removed line's record lingers this long.
    static constexpr std::uint64_t kRemovedLingerMs = 60000;
    // Ended lines are filed under numbers from here, so that their line number is free at once.
    static constexpr std::uint32_t kFirstFreshNumber = 0x00010000;

    explicit CallControl(CSipProtocolManager& manager) : manager_(manager) {}

    // The operations of the manager's interface.
    void PlaceCall(LineId line, std::string_view dialString, std::uint32_t account,
                   std::string_view displayText);
    void SelectLine(LineId line);
    void HangUp(LineId line);
    // Ends every call as the user would end it one by one: when the phone closes.
    void HangUpAll();
    void TransferCall(LineId line, std::string_view target);
    void TransferToLine(LineId a, LineId b);
    void SetIdleLineState(LineId line, bool idleFlag);
    void SendDtmf(LineId line, std::uint32_t digit, bool playLocally, bool localOnly);
    void RejectLine(LineId line);
    void SendLineToVoiceMail(LineId line);
    void OnLineAlerting(LineId line, std::uint16_t localPort, std::uint16_t publicPort);
    void OnLineAnnouncementDone(LineId line);
    void EvaluateConference(bool join);
    void SetForwardToVoiceMailDelay(std::uint32_t ms);

    void SetLineState(CSipLine& line, CallState state);
    // The periodic passes. They never delete a line record, so a record found before a state change is
    // still there after it.
    void UpdateLineStates();
    void IncomingPass(std::uint64_t now);
    // The next moment after now at which the incoming pass acts on a ringing line of its own accord (an
    // auto-answer or a ring time-out); nothing while no line rings.
    [[nodiscard]] std::optional<std::uint64_t> NextIncomingDue(std::uint64_t now) const;
    // Deletes the records of lines ended at least kRemovedLingerMs ago. Called only where no pass runs and
    // no caller holds a record: first thing in the manager's tick.
    void DeleteRemoved(std::uint64_t now);
    void EndLine(CSipLine& line);
    void Clear();

    // Outcomes of a dialog's transactions.
    void OnInviteDone(CSipDialog& dialog, CSipTransaction& transaction);
    void OnByeDone(CSipDialog& dialog, CSipTransaction& transaction);
    void OnReferDone(CSipDialog& dialog, CSipTransaction& transaction);
    void OnNotifyDone(CSipDialog& dialog, CSipTransaction& transaction);

    // Questions of the dialogs.
    [[nodiscard]] int ScreenIncomingInvite(CSipDialog& dialog, const CSipMessage& request);
    [[nodiscard]] std::optional<int> AnswerReInvite(CSipDialog& dialog, const CSipMessage& request);
    [[nodiscard]] bool IsEstablished(const CVsString& callId) const;

    [[nodiscard]] CSipLine* FindLine(LineId line) const;
    // True when at least two codecs are enabled for the line's call, by its own list, or by the phone's
    // when no line is given, the line does not exist or its call has no list of its own.
    [[nodiscard]] bool HasSeveralCodecsEnabled(std::optional<LineId> line = std::nullopt) const;
    [[nodiscard]] CSipLine* FindByCallId(const CVsString& callId) const;
    [[nodiscard]] bool HasFreeLine() const;
    // True while a line still holds a call, ending ones included.
    [[nodiscard]] bool HasCalls() const;
    // 0 when every line is taken.
    [[nodiscard]] std::uint32_t ChooseIncomingLine(bool includeHidden) const;
    [[nodiscard]] bool LineForwardsCalls(std::uint32_t account) const;
    [[nodiscard]] bool LineUsesVoiceMail(std::uint32_t account) const;
    [[nodiscard]] bool IsBusyForIncoming(std::uint32_t account) const;
    [[nodiscard]] LineId ActiveLine() const { return active_; }
    [[nodiscard]] bool ConferenceActive() const { return conference_; }
    [[nodiscard]] const std::vector<std::unique_ptr<CSipLine>>& Lines() const { return lines_; }
    // The enabled flags that apply to the call.
    [[nodiscard]] const std::vector<std::uint8_t>& EnabledFor(const CSipLine& line) const;

  private:
    CSipLine& MakeLine(LineId line, std::uint32_t account, std::optional<CVsString> callId);
    void FailPlacement(LineId line);
    void PlaceOn(CSipLine& line, const CSipUri& target, const CSipUri& replaces);
    void Post(const CSipLine& line, const struct CLineRecord& record);
    // False when the body named no codec in common.
    bool StartMedia(CSipLine& line, std::string_view sdp);
    void ShowText(const CSipLine& line, std::int32_t category, std::string_view key,
                  std::string_view extra = {});
    void ReportProgress(CSipLine& line, const CSipTransaction& transaction);
    void TakeUp(CSipLine& line);
    void SelectCodecsForDialString(CSipLine& line, std::string_view user);
    void SetConference(bool on);
    [[nodiscard]] bool IsConferenceReady() const;
    [[nodiscard]] bool HasEncryptedLine() const;

    CSipProtocolManager& manager_;
    std::vector<std::unique_ptr<CSipLine>> lines_;
    LineId active_ = LineId::None();
    std::uint32_t freshNumber_ = kFirstFreshNumber;
    bool conference_ = false;
};

}  // namespace ringwell
