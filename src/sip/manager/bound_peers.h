// The SIP manager's view of the other managers, bound to the ones the work dispatcher names when the SIP
// thread starts. A manager that was not found is skipped.
#pragma once

#include "components/audio_manager_interface.h"
#include "components/codec_manager_interface.h"
#include "components/http_manager_interface.h"
#include "components/rtp_manager_interface.h"
#include "components/tunnel_manager_interface.h"
#include "components/ui_manager_interface.h"
#include "core/thread/component.h"
#include "sip/manager/sip_peers.h"

namespace ringwell {

class BoundPeers final : public ISipPeers {
  public:
    // Looks every manager up by its published name.
    void Bind();
    void Release();

    bool HasAudio() const override { return audio_.get() != nullptr; }
    bool HasUi() const override { return ui_.get() != nullptr; }

    void AudioAddLine(LineId line) override;
    void AudioRemoveLine(LineId line) override;
    void AudioSetCurrentLine(LineId line) override;
    void AudioSetLineState(LineId line, CallState state) override;
    void AudioPlayDigit(LineId line, std::uint32_t digit, bool telephoneEvent) override;
    void AudioSendDigit(LineId line, std::uint32_t digit) override;
    void AudioSetConference(bool on) override;
    void AudioSetLineInConference(LineId line, bool member) override;
    void AudioSetMute(bool muted) override;
    void AudioSetTalkKey(bool pressed) override;
    void AudioSetSpeakerVolume(std::uint32_t percent) override;
    void AudioSetMicrophoneVolume(std::uint32_t percent) override;
    void AudioSetSilenceDetectionLevel(std::uint32_t level) override;
    void CodecStart(LineId line, std::uint32_t internalType, std::uint32_t frame) override;
    void CodecStop(LineId line) override;
    void RtpStartSession(LineId line) override;
    void RtpStopSession(LineId line) override;
    void RtpCallState(LineId line, CallState state) override;
    void RtpReleaseLine(LineId line) override;
    void RtpSendDtmf(LineId line, std::uint32_t digit) override;
    void RtpSetRemoteAddress(LineId line, std::uint32_t address, std::uint16_t port) override;
    void RtpSetPayloadTypes(LineId line, std::uint32_t peerPayload, std::uint32_t internalType,
                            std::uint32_t localPayload) override;
    void RtpSetCurrentCodec(LineId line, std::optional<std::uint32_t> internalType) override;
    void RtpFirewallType(std::uint32_t type) override;
    void RtpDerivePorts(bool derive) override;
    void UiLineState(LineId line, std::uint32_t account, CallState state, bool ringing) override;
    void UiLineText(LineId line, std::int32_t category, const CVsString& text) override;
    void UiEndLine(LineId line) override;
    void UiShowLine(LineId line, bool flag) override;
    void UiRemoteParty(LineId line, const CVsString& callId, const CVsString& displayName,
                       const CVsString& uri) override;
    void UiCallPlaced(LineId line, std::uint32_t account, const CVsString& target,
                      const CVsString& callId) override;
    void UiLineCodec(LineId line, std::uint32_t internalType) override;
    void UiDiagnostic(const CVsString& text) override;
    void UiAccountStatus(std::uint32_t slot, std::uint32_t status) override;
    void UiOverallStatus(std::uint32_t status) override;
    void UiClosingComplete() override;
    void UiShowSettingsDialog() override;
    void UiShowCustomLoginDialog() override;
    void UiShowProvisioningDialog() override;
    void UiConferenceMode(bool on) override;
    void UiConferenceMember(LineId line, bool member) override;
    void UiFirewallType(std::uint32_t type) override;
    void UiAudioError(std::uint32_t code) override;
    void UiConfigurationChanged() override;
    CVsString UiMessage(std::uint32_t id) const override;
    CVsString UiText(std::string_view key) const override;
    void HttpFirewallType(std::uint32_t type) override;
    void HttpTunnelClosed() override;
    void TunnelStartDetection() override;
    void TunnelNoLongerUsed() override;
    void TunnelSettingsChanged() override;
    void TunnelReestablish() override;
    void TunnelSend(std::uint16_t channel, std::uint32_t address, std::uint16_t port,
                    std::vector<std::uint8_t> data) override;

    [[nodiscard]] IUiManager* Ui() const { return ui_.get(); }

  private:
    ComponentPtr<IAudioManager> audio_;
    ComponentPtr<ICodecManager> codec_;
    ComponentPtr<IRtpManager> rtp_;
    ComponentPtr<IUiManager> ui_;
    ComponentPtr<IHttpManager> http_;
    ComponentPtr<ITunnelManager> tunnel_;
};

}  // namespace ringwell
