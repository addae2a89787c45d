// What the SIP, RTP and UI managers ask of the tunnelling manager: NAT detection, the Burrow servers, and
// the channels through which SIP and RTP datagrams travel. Every operation runs on the SIP and tunnel
// thread.
#pragma once

#include <cstdint>

#include "components/firewall_type.h"
#include "components/ipv4_endpoint.h"
#include "components/line_id.h"
#include "core/memory/vs_buffer.h"
#include "core/text/guid.h"
#include "core/text/vs_string.h"
#include "core/thread/component.h"

namespace ringwell {

class ITunnelManager : public virtual IVsUnknown {
  public:
    // {EEF9310F-1E3A-445e-9270-F1E50A256207}
    static constexpr Guid kIid =
        Guid::FromFields(0xEEF9310F, 0x1E3A, 0x445E, {0x92, 0x70, 0xF1, 0xE5, 0x0A, 0x25, 0x62, 0x07});

    virtual void RestartNatDetection() = 0;
    virtual void LookupBurrowServer() = 0;
    // Decides the firewall type that the phone works with from the discovered one.
    virtual void AutoDetectNetworkSettings(FirewallType discovered) = 0;
    // Answered with the SIP manager's SetTunnelServerPort.
    virtual void OpenSipChannel() = 0;
    // Answered with the RTP manager's OnTunnelPort for the line.
    virtual void OpenRtpChannel(LineId line) = 0;
    virtual void CloseChannel(std::uint16_t channel) = 0;
    virtual void SendChannelData(std::uint16_t channel, Ipv4Address address, std::uint16_t port,
                                 CVsBuffer datagram) = 0;
    virtual void SendVeilcryptMessage(const CVsString& text, const Guid& id) = 0;

  protected:
    ~ITunnelManager() override = default;
};

}  // namespace ringwell
