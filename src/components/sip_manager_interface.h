// What the other managers ask of the SIP manager: calls on lines, the user's settings that steer them, and
// the reports of the network, the tunnel and the media that the SIP manager acts on. Every operation runs
// on the SIP thread; callers reach it through the manager's proxy and get no answer back.
#pragma once

#include <cstdint>

#include "components/firewall_type.h"
#include "components/ipv4_endpoint.h"
#include "components/line_id.h"
#include "components/payload_type.h"
#include "core/memory/vs_buffer.h"
#include "core/text/guid.h"
#include "core/text/vs_string.h"
#include "core/thread/component.h"

namespace ringwell {

class ISipManager : public virtual IVsUnknown {
  public:
    // {B13475BA-CE77-4779-AFF3-A0712161EE83}
    static constexpr Guid kIid =
        Guid::FromFields(0xB13475BA, 0xCE77, 0x4779, {0xAF, 0xF3, 0xA0, 0x71, 0x21, 0x61, 0xEE, 0x83});

    // Call control.
    virtual void PlaceCall(LineId line, const CVsString& dialString, std::uint32_t account,
                           const CVsString& displayText) = 0;
    // LineId::None() leaves no line active.
    virtual void SelectLine(LineId line) = 0;
    virtual void HangUp(LineId line) = 0;
    // Blind transfer of the line's peer to the target.
    virtual void TransferCall(LineId line, const CVsString& target) = 0;
    // Attended transfer: `other`'s peer is asked to call `line`'s peer, replacing `line`'s dialog.
    virtual void TransferToLine(LineId line, LineId other) = 0;
    virtual void SetMute(bool muted) = 0;
    virtual void SetTalkKey(bool pressed) = 0;
    // For a line without a call: idle with the idle flag (2) when set, else plain chosen (1).
    virtual void SetIdleLineState(LineId line, bool idleFlag) = 0;
    // A digit is its DTMF event code: 0 to 9, 10 for the star key, 11 for the hash key.
    virtual void SendDtmf(LineId line, std::uint32_t digit, bool playLocally, bool localOnly) = 0;
    virtual void SetSpeakerVolume(std::uint32_t percent) = 0;
    virtual void SetMicrophoneVolume(std::uint32_t percent) = 0;
    virtual void SetSilenceDetectionLevel(std::uint32_t level) = 0;
    // An audio device problem, shown by the user interface ("ui_messages:Audio..." texts).
    virtual void ReportAudioError(std::uint32_t code) = 0;

    // Start-up and closing.
    // Unregisters every account; the user interface is told when none is pending any more.
    virtual void BeginClosing() = 0;
    virtual void OnLocalAddressChanged() = 0;
    // Until this arrives the manager only listens and discovers its port.
    virtual void AllowStartup() = 0;

    // Settings and the network.
    virtual void SetCodecEnabled(PayloadType codec, bool enabled) = 0;
    // The firewall type decided by the NAT traversal client; behind the single-mapped-port types the
    // manager discovers its external SIP port.
    virtual void DiscoverExternalSipPort(FirewallType type) = 0;
    // Forms or ends the conference of the lines that can be joined.
    virtual void EvaluateConference(bool join) = 0;
    virtual void SetForwardToVoiceMailDelay(std::uint32_t milliseconds) = 0;
    virtual void SetDoNotDisturb(bool on) = 0;
    virtual void SetAutoAnswer(bool on) = 0;
    virtual void SetAutoConference(bool on) = 0;

    // A ringing incoming line.
    virtual void RejectLine(LineId line) = 0;
    virtual void SendLineToVoiceMail(LineId line) = 0;
    virtual void ClearLineText(LineId line) = 0;
    // The line's media session listens: its local and its external RTP port.
    virtual void OnLineAlerting(LineId line, std::uint16_t localPort, std::uint16_t externalPort) = 0;
    virtual void OnAudioTuningWizardDone() = 0;
    virtual void OnCustomLoginDone() = 0;
    // The settings changed: the SIP settings and the accounts are read again, and an account whose settings
    // changed registers anew.
    virtual void ReloadSettings() = 0;
    // Runs even while the manager is stopping.
    virtual void ReloadNetworkSettings() = 0;
    // The tunnel's connection state (1 connecting, 2 SIP channel open, 0 none), passed to the user interface.
    virtual void ShowConnectionState(std::uint32_t state) = 0;

    // The Burrow tunnel.
    virtual void SetTunnelServerAddress(Ipv4Address address, bool force) = 0;
    // The tunnel's SIP channel; 0 when it could not be opened.
    virtual void SetTunnelServerPort(std::uint16_t port) = 0;
    // A SIP message that arrived through the tunnel from the address and port.
    virtual void OnTunnelData(Ipv4Address address, std::uint16_t port, CVsBuffer message) = 0;
    // The longest idle time that the NAT binding survived; the keep-alives follow it.
    virtual void SetKeepAliveInterval(std::uint32_t bindingLifetimeMilliseconds) = 0;
    // The encryption service reached through the tunnel: the identity this phone has there (empty: none,
    // as after every reconnect), and a message for the SIP side, with its identifier, value and texts as
    // the service, or the tunnel in its place, gave them.
    virtual void OnVeilcryptIdentity(const CVsString& identity) = 0;
    virtual void OnVeilcryptMessage(const CVsString& text, const Guid& id, std::uint32_t value,
                                    const CVsString& secondText, const CVsString& thirdText) = 0;

    virtual void OnLineAnnouncementDone(LineId line) = 0;
    // The device's addresses changed: detect the network again and reload the settings.
    virtual void RedetectNetwork() = 0;

  protected:
    ~ISipManager() override = default;
};

}  // namespace ringwell
