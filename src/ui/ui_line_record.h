// The UI's own view of one line of the SIP manager: what the main window shows for it.
#pragma once

#include <cstdint>
#include <string>

#include "components/call_state.h"
#include "components/line_id.h"

namespace ringwell {

struct CUiLineRecord {
    explicit CUiLineRecord(LineId id) : line(id) {}

    LineId line;
    std::int32_t value = -1;
    CallState state = CallState::Idle;
    std::string status;      // the line's own text: call progress, a reason phrase
    std::string remoteName;  // the other party's display name, as the network sent it
    std::string remoteUri;   // the other party's address
    std::string callId;
    std::string codec;     // name of the codec in use
    std::string dialed;    // what the user dialed on this line
    std::string duration;  // the last call's length, "m:ss", once it ended
    std::uint64_t startTick = 0;
    std::uint64_t endTick = 0;
    bool rang = false;
    bool conferenceMember = false;
    bool marked = false;

    // The name of the other party, or its address when it sent no name.
    [[nodiscard]] const std::string& RemoteParty() const {
        return remoteName.empty() ? remoteUri : remoteName;
    }
};

}  // namespace ringwell
