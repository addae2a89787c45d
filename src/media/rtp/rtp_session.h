// The media session of one line: its pair of UDP sockets (RTP on an even port, RTCP on the next), the far
// end's addresses, the port the outside sees, and the line's stream.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "components/call_state.h"
#include "components/line_id.h"
#include "media/rtp/rtp_stream.h"
#include "nat/stun/stun_port_probe.h"
#include "net/inet_address.h"

namespace ringwell {

struct CRtpSession {
    LineId line;
    // The last call state given for the line; while the sockets are not bound its effect on the stream
    // waits, and is applied when they are.
    std::optional<CallState> callState;
    bool callStateHeld = false;

    // The address that the signalling gave, and where RTP and RTCP go now: the ports may follow the far
    // end's source ports, the address never moves.
    CVsInetAddress signalledRtp;
    CVsInetAddress remoteRtp;
    CVsInetAddress remoteRtcp;
    // Well-formed RTP has come from the signalled address: from then on nobody else is heard until the
    // signalling gives another address.
    bool remoteConfirmed = false;

    std::uint32_t rtpSocket = 0;
    std::uint32_t rtcpSocket = 0;
    bool rtpOpen = false;
    bool rtcpOpen = false;
    bool socketsReady = false;
    std::uint16_t localPort = 0;
    std::uint16_t publicPort = 0;

    // Attempts to bind a pair that failed since the sockets were last ready, and when the next attempt is
    // due (0: none is).
    std::uint32_t failedBinds = 0;
    std::uint64_t restartDue = 0;

    bool tunnelPortRequested = false;
    std::uint16_t tunnelPort = 0;

    StunRequestState stun;
    std::unique_ptr<CRtpStream> stream;
};

}  // namespace ringwell
