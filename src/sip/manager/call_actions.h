// What the user does to the calls on the lines: placing a call, selecting a line, hanging up,
// transferring, sending a digit, refusing a call or sending it to voice mail, and the media manager's word
// that a line's media is ready.
#pragma once

#include <cstdint>
#include <string_view>

#include "components/line_id.h"

namespace ringwell {

class CSipProtocolManager;
class CallControl;
class CSipLine;
class CSipUri;
class LineTable;

class CallActions {
  public:
    // The calls are reached for the line pass that a new selection runs.
    CallActions(CSipProtocolManager& manager, LineTable& table, CallControl& calls)
        : manager_(manager), table_(table), calls_(calls) {}

    void PlaceCall(LineId line, std::string_view dialString, std::uint32_t account,
                   std::string_view displayText);
    // Sends the line's INVITE to target, with a Replaces header when replaces is not empty.
    void PlaceOn(CSipLine& line, const CSipUri& target, const CSipUri& replaces);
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
    void SetForwardToVoiceMailDelay(std::uint32_t ms);

  private:
    void FailPlacement(LineId line);
    void SelectCodecsForDialString(CSipLine& line, std::string_view user);

    CSipProtocolManager& manager_;
    LineTable& table_;
    CallControl& calls_;
};

}  // namespace ringwell
