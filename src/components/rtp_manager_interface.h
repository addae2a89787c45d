// What the SIP, codec and tunnelling managers ask of the RTP manager: the media session of each line,
// voice frames and digits to send, and the tunnel's ports and datagrams. Every operation runs on the RTP
// thread.
#pragma once

#include <cstdint>

#include "components/call_state.h"
#include "components/firewall_type.h"
#include "components/ipv4_endpoint.h"
#include "components/line_id.h"
#include "components/payload_type.h"
#include "core/memory/vs_buffer.h"
#include "core/text/vs_string.h"
#include "core/thread/component.h"

namespace ringwell {

class IRtpManager : public virtual IVsUnknown {
  public:
    // {08E770F1-B250-471e-9210-29249707E772}
    static constexpr Guid kIid =
        Guid::FromFields(0x08E770F1, 0xB250, 0x471E, {0x92, 0x10, 0x29, 0x24, 0x97, 0x07, 0xE7, 0x72});

    virtual void StartSession(LineId line) = 0;
    virtual void StopSession(LineId line) = 0;
    virtual void OnCallState(LineId line, CallState state) = 0;
    virtual void ReleaseLine(LineId line) = 0;
    // A DTMF event code (0 to 9, 10 star, 11 hash) sent as a telephone event.
    virtual void SendDtmf(LineId line, std::uint32_t eventCode) = 0;
    // PayloadType::None means nothing to send.
    virtual void SendVoice(LineId line, std::uint32_t timestamp, PayloadType payloadType, CVsBuffer payload,
                           bool marker) = 0;
    // The RTP payload types sent and received for the codec of the internal payload type.
    virtual void SetPayloadTypes(LineId line, std::uint32_t sendPayloadType, PayloadType internalPayloadType,
                                 std::uint32_t receivePayloadType) = 0;
    virtual void SetCurrentCodec(LineId line, PayloadType payloadType) = 0;
    // An empty address sets the RTP peer only; otherwise RTCP goes to the same address at port + 1.
    virtual void SetRemoteAddress(LineId line, Ipv4Endpoint remote) = 0;
    virtual void SetKeyText(LineId line, const CVsString& text) = 0;
    virtual void ReloadSettings() = 0;
    // The firewall type that NAT discovery found, which decides the media's path: with BurrowWithRtp the
    // media travel through the tunnel, with the single-mapped-port types their port is found with STUN.
    virtual void SetNatType(FirewallType mode) = 0;
    virtual void SetDerivePortFlag(bool derive) = 0;
    // The tunnel's answer to a media port request; 0 when none could be had.
    virtual void OnTunnelPort(LineId line, std::uint16_t port) = 0;
    // A datagram that arrived on the tunnel channel from the address and port.
    virtual void OnTunnelDatagram(std::uint16_t channel, LineId line, Ipv4Address address, std::uint16_t port,
                                  CVsBuffer datagram) = 0;
    // The longest idle time the NAT binding survived; the keep-alives follow it.
    virtual void SetKeepAliveFloor(std::uint32_t bindingLifetimeMilliseconds) = 0;

  protected:
    ~IRtpManager() override = default;
};

}  // namespace ringwell
