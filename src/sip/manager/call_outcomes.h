// What the outcome of each INVITE, BYE, REFER and NOTIFY of a dialog means for the call on its line, the
// media an SDP body agrees on, and the answers the dialogs ask for before they take an INVITE.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/text/vs_string.h"

namespace ringwell {

class CSipProtocolManager;
class CallControl;
class CSipDialog;
class CSipLine;
class CSipMessage;
class CSipTransaction;
class LineTable;

class CallOutcomes {
  public:
    // The calls are reached for what an outcome asks the user's side to do: a new call, a selection, a
    // hang-up.
    CallOutcomes(CSipProtocolManager& manager, LineTable& table, CallControl& calls)
        : manager_(manager), table_(table), calls_(calls) {}

    void OnInviteDone(CSipDialog& dialog, CSipTransaction& transaction);
    void OnByeDone(CSipDialog& dialog, CSipTransaction& transaction);
    void OnReferDone(CSipDialog& dialog, CSipTransaction& transaction);
    void OnNotifyDone(CSipDialog& dialog, CSipTransaction& transaction);

    // The status to refuse a new INVITE with, or 0 to take it.
    [[nodiscard]] int ScreenIncomingInvite(CSipDialog& dialog, const CSipMessage& request);
    // The status to answer a re-INVITE of a call of ours with; nothing when the dialog is not one.
    [[nodiscard]] std::optional<int> AnswerReInvite(CSipDialog& dialog, const CSipMessage& request);
    [[nodiscard]] bool IsEstablished(const CVsString& callId) const;

  private:
    // False when the body named no codec in common.
    bool StartMedia(CSipLine& line, std::string_view sdp);
    void ShowText(const CSipLine& line, std::int32_t category, std::string_view key,
                  std::string_view extra = {});
    void ReportProgress(CSipLine& line, const CSipTransaction& transaction);

    CSipProtocolManager& manager_;
    LineTable& table_;
    CallControl& calls_;
};

}  // namespace ringwell
