// The record of the call on one line: its state code, its dialog's Call-ID and the media the SDP exchange
// agreed on.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "components/call_state.h"
#include "components/line_id.h"
#include "core/text/vs_string.h"
#include "sip/message/sip_uri.h"

namespace ringwell {

class CSipLine {
  public:
    // A fresh Call-ID: 32 upper-case hexadecimal digits in GUID groups, "@" and the device's address.
    CSipLine(LineId line, std::uint32_t account, std::string_view localAddress, std::size_t codecCount,
             std::uint64_t now);
    // An incoming call keeps the Call-ID its INVITE brought.
    CSipLine(LineId line, std::uint32_t account, CVsString callId, std::size_t codecCount, std::uint64_t now);

    [[nodiscard]] static CVsString MakeCallId(std::string_view localAddress);

    CallState state = CallState::LineChosen;
    bool announced = false;  // the other managers have been told of the line and its state
    LineId line;
    std::uint32_t account = 0;
    CVsString callId;
    CVsString transferredCallId;  // the call that this line's attended transfer refers to
    std::uint64_t timer = 0;
    std::uint32_t remoteMediaAddress = 0;
    std::uint16_t remoteMediaPort = 0;
    std::vector<std::uint8_t> offered;
    std::vector<std::uint32_t> frames;
    std::optional<std::vector<std::uint8_t>> ownCodecs;  // nothing: the manager's flags apply
    std::optional<std::uint32_t> chosenCodec;
    std::uint32_t chosenFrame = 0;
    std::uint16_t localRtpPort = 0;
    std::uint16_t publicRtpPort = 0;
    bool removed = false;  // the final flag: no state change once set
    std::uint64_t removedAt = 0;
    bool inConference = false;
    CVsString dialledTarget;
    CVsString relatedCallId;  // hung up once this call connects
    std::uint32_t encryption = 0;
    bool telephoneEvent = false;
    std::uint64_t createdAt = 0;
    CSipUri joinReference;     // the Replaces of an incoming INVITE, until the incoming pass acts on it
    CSipUri outgoingReplaces;  // the Replaces our INVITE carries, for a transfer that asked for one
    std::vector<CVsString> referrers;  // dialogs that asked for this call by REFER
    CVsString consultationCallId;      // the call hung up when our transfer completes
    // A refused hold or resume: the line pass leaves the line alone until the user selects a line.
    bool holdRefused = false;
    std::uint32_t alertingA = 0;
    std::uint32_t alertingB = 0;
};

[[nodiscard]] constexpr bool IsEncrypted(const CSipLine& line) { return line.encryption == 2; }

}  // namespace ringwell
