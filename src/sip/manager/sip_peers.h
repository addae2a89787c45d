// What the SIP manager tells the other managers. The manager's logic calls this narrow set with plain
// values; the component binds it to the managers found at start, and tests record it.
#pragma once

#include <cstdint>

#include "components/call_state.h"
#include "components/line_id.h"
#include "core/text/vs_string.h"

namespace ringwell {

// Status categories of SetLineText.
enum class LineTextCategory : std::int32_t {
    HungUp = 4,
    BeingForwarded = 5,
    CallFailed = 7,
    Transfer = 9,
};

class ISipPeers {
  public:
    virtual ~ISipPeers() = default;

    [[nodiscard]] virtual bool HasAudio() const = 0;
    [[nodiscard]] virtual bool HasUi() const = 0;

    // Audio manager.
    virtual void AudioAddLine(LineId line) = 0;
    virtual void AudioRemoveLine(LineId line) = 0;
    virtual void AudioSetCurrentLine(LineId line) = 0;
    virtual void AudioSetLineState(LineId line, CallState state) = 0;
    virtual void AudioPlayDigit(LineId line, std::uint32_t digit, bool telephoneEvent) = 0;
    virtual void AudioSendDigit(LineId line, std::uint32_t digit) = 0;
    virtual void AudioSetConference(bool on) = 0;
    virtual void AudioSetLineInConference(LineId line, bool member) = 0;
    virtual void AudioSetMute(bool muted) = 0;
    virtual void AudioSetTalkKey(bool pressed) = 0;
    virtual void AudioSetSpeakerVolume(std::uint32_t percent) = 0;
    virtual void AudioSetMicrophoneVolume(std::uint32_t percent) = 0;
    virtual void AudioSetSilenceDetectionLevel(std::uint32_t level) = 0;

    // Codec manager.
    virtual void CodecStart(LineId line, std::uint32_t internalType, std::uint32_t frame) = 0;
    virtual void CodecStop(LineId line) = 0;

    // RTP manager.
    virtual void RtpStartSession(LineId line) = 0;
    virtual void RtpStopSession(LineId line) = 0;
    virtual void RtpCallState(LineId line, CallState state) = 0;
    virtual void RtpReleaseLine(LineId line) = 0;
    virtual void RtpSendDtmf(LineId line, std::uint32_t digit) = 0;
    virtual void RtpSetRemoteAddress(LineId line, std::uint32_t address, std::uint16_t port) = 0;
    virtual void RtpSetPayloadTypes(LineId line, std::uint32_t peerPayload, std::uint32_t internalType,
                                    std::uint32_t localPayload) = 0;
    // Nothing: no codec in common.
    virtual void RtpSetCurrentCodec(LineId line, std::optional<std::uint32_t> internalType) = 0;
    virtual void RtpFirewallType(std::uint32_t type) = 0;
    virtual void RtpDerivePorts(bool derive) = 0;

    // User interface.
    virtual void UiLineState(LineId line, std::uint32_t account, CallState state, bool ringing) = 0;
    virtual void UiLineText(LineId line, std::int32_t category, const CVsString& text) = 0;
    virtual void UiEndLine(LineId line) = 0;
    virtual void UiShowLine(LineId line, bool flag) = 0;
    virtual void UiRemoteParty(LineId line, const CVsString& callId, const CVsString& displayName,
                               const CVsString& uri) = 0;
    virtual void UiCallPlaced(LineId line, std::uint32_t account, const CVsString& target,
                              const CVsString& callId) = 0;
    virtual void UiLineCodec(LineId line, std::uint32_t internalType) = 0;
    virtual void UiDiagnostic(const CVsString& text) = 0;
    virtual void UiAccountStatus(std::uint32_t slot, std::uint32_t status) = 0;
    virtual void UiOverallStatus(std::uint32_t status) = 0;
    virtual void UiClosingComplete() = 0;
    virtual void UiShowSettingsDialog() = 0;
    virtual void UiShowCustomLoginDialog() = 0;
    virtual void UiShowProvisioningDialog() = 0;
    virtual void UiConferenceMode(bool on) = 0;
    virtual void UiConferenceMember(LineId line, bool member) = 0;
    virtual void UiFirewallType(std::uint32_t type) = 0;
    virtual void UiAudioError(std::uint32_t code) = 0;
    virtual void UiConfigurationChanged() = 0;
    // The text of a user-interface message id (27, 28, 47, ...), or of a "ui_messages:" key.
    [[nodiscard]] virtual CVsString UiMessage(std::uint32_t id) const = 0;
    [[nodiscard]] virtual CVsString UiText(std::string_view key) const = 0;

    // HTTP and tunnelling managers.
    virtual void HttpFirewallType(std::uint32_t type) = 0;
    // A tunnelled session has closed.
    virtual void HttpTunnelClosed() = 0;
    virtual void TunnelStartDetection() = 0;
    // The tunnel is no longer used: the tunnelling manager decides again as for an open network.
    virtual void TunnelNoLongerUsed() = 0;
    // The tunnelling client reads its settings again and follows a changed host at once.
    virtual void TunnelSettingsChanged() = 0;
    virtual void TunnelReestablish() = 0;
    virtual void TunnelSend(std::uint16_t channel, std::uint32_t address, std::uint16_t port,
                            std::vector<std::uint8_t> data) = 0;
};

}  // namespace ringwell
