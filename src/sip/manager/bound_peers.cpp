#include "sip/manager/bound_peers.h"

#include "components/manager_names.h"
#include "core/memory/vs_buffer.h"
#include "core/thread/work_dispatcher.h"
#include "settings/settings_accessors.h"
#include "settings/ui_messages.h"

namespace ringwell {
namespace {

template <class I>
ComponentPtr<I> Find(std::string_view name) {
    return ComponentPtr<I>(VsGetWorkDispatcher().FindNamedTargetAs<I>(name));
}

FirewallType Firewall(std::uint32_t code) {
    return FirewallTypeFromCode(code).value_or(FirewallType::NotDiscovered);
}

}  // namespace

void BoundPeers::Bind() {
    audio_ = Find<IAudioManager>(kAudioManagerName);
    codec_ = Find<ICodecManager>(kCodecManagerName);
    ui_ = Find<IUiManager>(kUiManagerName);
    rtp_ = Find<IRtpManager>(kRtpManagerName);
    tunnel_ = Find<ITunnelManager>(kTunnelManagerName);
    http_ = Find<IHttpManager>(kHttpManagerName);
}

void BoundPeers::Release() {
    audio_ = nullptr;
    codec_ = nullptr;
    ui_ = nullptr;
    rtp_ = nullptr;
    tunnel_ = nullptr;
    http_ = nullptr;
}

void BoundPeers::AudioAddLine(LineId line) {
    if (audio_) audio_->AddLine(line);
}
void BoundPeers::AudioRemoveLine(LineId line) {
    if (audio_) audio_->RemoveLine(line);
}
void BoundPeers::AudioSetCurrentLine(LineId line) {
    if (audio_) audio_->SetCurrentLine(line);
}
void BoundPeers::AudioSetLineState(LineId line, CallState state) {
    if (audio_) audio_->SetLineState(line, state);
}
void BoundPeers::AudioPlayDigit(LineId line, std::uint32_t digit, bool telephoneEvent) {
    if (audio_) audio_->PlayDigit(line, digit, telephoneEvent);
}
void BoundPeers::AudioSendDigit(LineId line, std::uint32_t digit) {
    if (audio_) audio_->SendDigit(line, digit);
}
void BoundPeers::AudioSetConference(bool on) {
    if (audio_) audio_->SetConference(on);
}
void BoundPeers::AudioSetLineInConference(LineId line, bool member) {
    if (audio_) audio_->SetLineInConference(line, member);
}
void BoundPeers::AudioSetMute(bool muted) {
    if (audio_) audio_->SetMute(muted);
}
void BoundPeers::AudioSetTalkKey(bool pressed) {
    if (audio_) audio_->SetTalkKey(pressed);
}
void BoundPeers::AudioSetSpeakerVolume(std::uint32_t percent) {
    if (audio_) audio_->SetSpeakerVolume(percent);
}
void BoundPeers::AudioSetMicrophoneVolume(std::uint32_t percent) {
    if (audio_) audio_->SetMicrophoneVolume(percent);
}
void BoundPeers::AudioSetSilenceDetectionLevel(std::uint32_t level) {
    if (audio_) audio_->SetSilenceDetectionLevel(level);
}
void BoundPeers::CodecStart(LineId line, std::uint32_t internalType, std::uint32_t frame) {
    if (codec_) codec_->StartLineCodecs(line, PayloadTypeFromCode(internalType), frame, 0);
}
void BoundPeers::CodecStop(LineId line) {
    if (codec_) codec_->StopLineCodecs(line);
}
void BoundPeers::RtpStartSession(LineId line) {
    if (rtp_) rtp_->StartSession(line);
}
void BoundPeers::RtpStopSession(LineId line) {
    if (rtp_) rtp_->StopSession(line);
}
void BoundPeers::RtpCallState(LineId line, CallState state) {
    if (rtp_) rtp_->OnCallState(line, state);
}
void BoundPeers::RtpReleaseLine(LineId line) {
    if (rtp_) rtp_->ReleaseLine(line);
}
void BoundPeers::RtpSendDtmf(LineId line, std::uint32_t digit) {
    if (rtp_) rtp_->SendDtmf(line, digit);
}
void BoundPeers::RtpSetRemoteAddress(LineId line, std::uint32_t address, std::uint16_t port) {
    if (rtp_) rtp_->SetRemoteAddress(line, Ipv4Endpoint{Ipv4Address{address}, port});
}
void BoundPeers::RtpSetPayloadTypes(LineId line, std::uint32_t peerPayload, std::uint32_t internalType,
                                    std::uint32_t localPayload) {
    if (rtp_) rtp_->SetPayloadTypes(line, peerPayload, PayloadTypeFromCode(internalType), localPayload);
}
void BoundPeers::RtpSetCurrentCodec(LineId line, std::optional<std::uint32_t> internalType) {
    if (rtp_)
        rtp_->SetCurrentCodec(line, internalType ? PayloadTypeFromCode(*internalType) : PayloadType::None);
}
void BoundPeers::RtpFirewallType(std::uint32_t type) {
    if (rtp_) rtp_->SetNatType(Firewall(type));
}
void BoundPeers::RtpDerivePorts(bool derive) {
    if (rtp_) rtp_->SetDerivePortFlag(derive);
}
void BoundPeers::UiLineState(LineId line, std::uint32_t account, CallState state, bool ringing) {
    if (ui_) ui_->UpdateLineState(line, static_cast<std::int32_t>(account), state, ringing);
}
void BoundPeers::UiLineText(LineId line, std::int32_t category, const CVsString& text) {
    if (ui_) ui_->SetLineText(line, category, text);
}
void BoundPeers::UiEndLine(LineId line) {
    if (ui_) ui_->EndLineCall(line);
}
void BoundPeers::UiShowLine(LineId line, bool flag) {
    if (ui_) ui_->ShowLine(line, flag);
}
void BoundPeers::UiRemoteParty(LineId line, const CVsString& callId, const CVsString& displayName,
                               const CVsString& uri) {
    if (ui_) ui_->SetLineCaller(line, displayName, uri, callId);
}
void BoundPeers::UiCallPlaced(LineId line, std::uint32_t account, const CVsString& target,
                              const CVsString& callId) {
    if (ui_) ui_->AddHistoryRecord(line, static_cast<std::int32_t>(account), target, callId);
}
void BoundPeers::UiLineCodec(LineId line, std::uint32_t internalType) {
    if (ui_) ui_->SetLineCodec(line, PayloadTypeFromCode(internalType));
}
void BoundPeers::UiDiagnostic(const CVsString& text) {
    if (ui_) ui_->AppendDiagnosticText(text);
}
void BoundPeers::UiAccountStatus(std::uint32_t slot, std::uint32_t status) {
    if (ui_) ui_->ShowAccountState(slot, status);
}
void BoundPeers::UiOverallStatus(std::uint32_t status) {
    if (ui_) ui_->ShowRegistrationState(status);
}
void BoundPeers::UiClosingComplete() {
    if (ui_) ui_->PermitQuit();
}
void BoundPeers::UiShowSettingsDialog() {
    if (ui_) ui_->ShowSettingsDialog();
}
void BoundPeers::UiShowCustomLoginDialog() {
    if (ui_) ui_->ShowCustomLoginDialog();
}
void BoundPeers::UiShowProvisioningDialog() {
    if (ui_) ui_->ShowProvisioningDialog();
}
void BoundPeers::UiConferenceMode(bool on) {
    if (ui_) ui_->SetConferenceMode(on);
}
void BoundPeers::UiConferenceMember(LineId line, bool member) {
    if (ui_) ui_->SetConferenceMember(line, member);
}
void BoundPeers::UiFirewallType(std::uint32_t type) {
    if (ui_) ui_->ShowNatDiscovery(false, Firewall(type));
}
void BoundPeers::UiAudioError(std::uint32_t code) {
    if (ui_) ui_->ShowAudioError(code);
}
void BoundPeers::UiConfigurationChanged() {
    if (ui_) ui_->RefreshMainWindow();
}
CVsString BoundPeers::UiMessage(std::uint32_t id) const { return GetUiMessage(id); }
CVsString BoundPeers::UiText(std::string_view key) const { return GetSetting(key, ""); }
void BoundPeers::HttpFirewallType(std::uint32_t type) {
    if (http_) http_->SetNatType(false, Firewall(type));
}
void BoundPeers::HttpTunnelClosed() {
    if (http_) http_->SetNatType(true, FirewallType::OpenIp);
}
void BoundPeers::TunnelStartDetection() {
    if (tunnel_) tunnel_->RestartNatDetection();
}
void BoundPeers::TunnelNoLongerUsed() {
    if (tunnel_) tunnel_->AutoDetectNetworkSettings(FirewallType::OpenIp);
}
void BoundPeers::TunnelSettingsChanged() {
    if (tunnel_) tunnel_->LookupBurrowServer();
}
void BoundPeers::TunnelReestablish() {
    if (tunnel_) tunnel_->OpenSipChannel();
}
void BoundPeers::TunnelSend(std::uint16_t channel, std::uint32_t address, std::uint16_t port,
                            std::vector<std::uint8_t> data) {
    if (!tunnel_) return;
    auto buffer = CVsBuffer::CopyOf(std::as_bytes(std::span(data)));
    if (buffer) tunnel_->SendChannelData(channel, Ipv4Address{address}, port, std::move(*buffer));
}

}  // namespace ringwell
