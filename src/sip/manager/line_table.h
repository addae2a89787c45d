// The lines that hold calls: their records, the single state setter that tells the other managers of each
// change, the end of a call and the minute an ended record lingers, and what the records answer about
// free lines and the codecs a call may use.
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
class CallControl;
struct CLineRecord;

// The numbers of the texts the call collaborators show on a line.
inline constexpr std::uint32_t kMessageForwardingToVoiceMail = 27;
inline constexpr std::uint32_t kMessageForwardingIncoming = 28;
inline constexpr std::uint32_t kMessageTransferringNow = 47;

// A Replaces value names its Call-ID as user and host.
[[nodiscard]] CVsString CallIdOf(const CSipUri& replaces);

class LineTable {
  public:
    // A removed line's record lingers this long.
    static constexpr std::uint64_t kRemovedLingerMs = 60000;
    // Ended lines are filed under numbers from here, so that their line number is free at once.
    static constexpr std::uint32_t kFirstFreshNumber = 0x00010000;

    // The calls are reached for the one thing a state change may do to another line: hang it up.
    LineTable(CSipProtocolManager& manager, CallControl& calls) : manager_(manager), calls_(calls) {}

    [[nodiscard]] CSipLine* FindLine(LineId line) const;
    [[nodiscard]] CSipLine* FindByCallId(const CVsString& callId) const;
    CSipLine& MakeLine(LineId line, std::uint32_t account, std::optional<CVsString> callId);
    // Tells the other managers of the line's new state and starts what the state asks for: media, codecs,
    // and the request the line's dialog is to send.
    void SetLineState(CSipLine& line, CallState state);
    // Marks the record removed and files it under a fresh number, so that its line is free at once.
    void EndLine(CSipLine& line);
    // Deletes the records of lines ended at least kRemovedLingerMs ago. Called only where no pass runs and
    // no caller holds a record: first thing in the manager's tick.
    void DeleteRemoved(std::uint64_t now);
    void Clear();
    // Hands a request to the dialog of the line's call, if it still has one.
    void Post(const CSipLine& line, const CLineRecord& record);

    [[nodiscard]] bool HasFreeLine() const;
    // True while a line still holds a call, ending ones included.
    [[nodiscard]] bool HasCalls() const;
    // 0 when every line is taken.
    [[nodiscard]] std::uint32_t ChooseIncomingLine(bool includeHidden) const;
    [[nodiscard]] bool LineForwardsCalls(std::uint32_t account) const;
    [[nodiscard]] bool LineUsesVoiceMail(std::uint32_t account) const;
    [[nodiscard]] bool IsBusyForIncoming(std::uint32_t account) const;
    [[nodiscard]] bool HasEncryptedLine() const;
    // The enabled flags that apply to the call.
    [[nodiscard]] const std::vector<std::uint8_t>& EnabledFor(const CSipLine& line) const;
    // True when at least two codecs are enabled for the line's call, by its own list, or by the phone's
    // when no line is given, the line does not exist or its call has no list of its own.
    [[nodiscard]] bool HasSeveralCodecsEnabled(std::optional<LineId> line) const;

    [[nodiscard]] LineId ActiveLine() const { return active_; }
    void SetActiveLine(LineId line) { active_ = line; }
    [[nodiscard]] std::vector<std::unique_ptr<CSipLine>>& Lines() { return lines_; }
    [[nodiscard]] const std::vector<std::unique_ptr<CSipLine>>& Lines() const { return lines_; }
    // The records as they are now, for a pass whose state changes may add lines while it walks them. No
    // record is deleted meanwhile: ended ones go only in DeleteRemoved.
    [[nodiscard]] std::vector<CSipLine*> Snapshot() const;

  private:
    CSipProtocolManager& manager_;
    CallControl& calls_;
    std::vector<std::unique_ptr<CSipLine>> lines_;
    LineId active_ = LineId::None();
    std::uint32_t freshNumber_ = kFirstFreshNumber;
};

}  // namespace ringwell
