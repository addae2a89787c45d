// The phone lines as the UI keeps them: a record for each line that the SIP manager reported, the line
// the window shows, and what the user does with the calls on them (dial, answer, hang up, transfer,
// refuse, DTMF, conference).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "components/call_state.h"
#include "components/line_id.h"
#include "components/payload_type.h"
#include "core/text/vs_string.h"
#include "ui/dialogs/last_dialed.h"
#include "ui/ui_context.h"
#include "ui/ui_line_record.h"

namespace ringwell {

struct CallReport;

class CUiLines {
  public:
    explicit CUiLines(UiContext& context) : context_(context) {}

    // Reads the line count, the flash interval, the caller id cut and what the user may do with a call.
    void LoadSettings();
    // Read once at start: from there on the list in memory is the newer one, and every dial stores it.
    void LoadLastDialed() { lastDialed_.Load(); }
    void SaveLastDialed() { lastDialed_.Save(); }
    void Clear() { lines_.clear(); }

    // --- What the user does in the main window. ---

    // Dials the typed text on the current line, or on a free line when the current one is busy, and
    // selects that line, so that the other is held. False when the text gives no address.
    bool Dial(std::string_view typed);
    // What the user typed in the dial field: dialled as Dial does, but an address with a host ("@") only
    // while the settings allow addresses to be dialled.
    bool DialTyped(std::string_view typed);
    // Answers the ringing line shown, else the first ringing line. False when none rings.
    bool Answer();
    // Ends the current line's call; false when it has none, or when its call only rings.
    bool HangUp();
    // Makes the line current; the SIP manager holds the other.
    void ChooseLine(LineId line);
    // Blind transfer of the current call to the typed address.
    bool TransferTo(std::string_view typed);
    // Attended transfer: the current line's peer is handed to the other line's peer.
    bool TransferToOtherLine();
    void ToggleConference();
    // A ringing call: refused, or sent on to voice mail or the forward address, each where the settings
    // allow it.
    bool RefuseRinging();
    bool ForwardRinging();
    [[nodiscard]] bool IsIgnoreAllowed() const { return allowIgnore_; }
    [[nodiscard]] bool IsSendToVoiceMailAllowed() const { return allowSendToVoiceMail_; }
    // A key of the dial pad: "0" to "9", "*", "#", sent as DTMF while the current line is in a call.
    bool SendDtmf(char key);

    // --- What the window shows. ---

    [[nodiscard]] const CUiLineRecord* FindLine(LineId line) const;
    [[nodiscard]] CUiLineRecord* FindOrCreateLineRecord(LineId line, bool findOnly, bool select);
    [[nodiscard]] LineId GetCurrentLine() const { return currentLine_; }
    [[nodiscard]] std::uint32_t GetLineCount() const { return lineCount_; }
    // The text of the line's state as the window shows it.
    [[nodiscard]] std::string LineStateText(const CUiLineRecord& record) const;
    // The current call's running time, "m:ss", or its length once it ended; empty without a call.
    [[nodiscard]] std::string CallTimeText(const CUiLineRecord& record) const;
    // Clear when the caller id text is cut at its first "@".
    [[nodiscard]] bool DisplaysAfterAt() const { return displayAfterAt_; }
    [[nodiscard]] bool IsConferenceMode() const { return conferenceMode_; }
    // The line that rings now: the one of the ringing lines whose turn it is in the display.
    [[nodiscard]] LineId FlashedIncomingLine() const;
    [[nodiscard]] LastDialedList& GetLastDialed() { return lastDialed_; }

    // --- What the SIP manager reports of the lines. ---

    void UpdateLineState(LineId line, std::int32_t value, CallState state, bool ringing);
    void SetLineText(LineId line, std::int32_t value, const CVsString& text);
    // True when the call that ended was talked on, and so may have cost something.
    bool EndLineCall(LineId line);
    void ShowLine(LineId line);
    void SetLineCaller(LineId line, const CVsString& name, const CVsString& uri, const CVsString& callId);
    void SetLineCodec(LineId line, PayloadType payloadType);
    void SetLineMark(LineId line, std::uint32_t state);
    void SetConferenceMode(bool on);
    void SetConferenceMember(LineId line, bool member);
    void SetLineStatus(LineId line, std::int32_t value, const CVsString& text);
    // A call placed: its record goes into the call history, and the line keeps what was dialled.
    void AddHistoryRecord(LineId line, std::int32_t value, const CVsString& dialed, const CVsString& callId);
    void RefreshCurrentLine(bool repaint);

  private:
    [[nodiscard]] CUiLineRecord* Line(LineId line) { return FindOrCreateLineRecord(line, true, false); }
    // A line with a call on it, in any state but the ending ones.
    [[nodiscard]] static bool HasCall(const CUiLineRecord* record);
    [[nodiscard]] LineId FreeLine() const;
    [[nodiscard]] LineId RingingLine() const;
    // Makes the line current at the SIP manager too, which holds the call on the other line.
    void SelectAtSip(LineId line);
    // Writes a call's record into the call history; a failure is traced, and the call goes on.
    static void RecordCall(const CallReport& report);

    UiContext& context_;
    std::map<LineId, std::unique_ptr<CUiLineRecord>> lines_;
    LineId currentLine_{1};
    LineId selectedAtSip_;
    std::uint32_t lineCount_ = 2;
    std::uint32_t flashIntervalMs_ = 1000;
    bool conferenceMode_ = false;
    bool displayAfterAt_ = true;
    bool allowIgnore_ = true;
    bool allowSendToVoiceMail_ = true;
    bool allowDialUri_ = true;
    LastDialedList lastDialed_;
};

}  // namespace ringwell
