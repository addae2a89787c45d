// Every operation of every proxy reaches the manager's own implementation of the same operation, with its
// arguments in their order and intact, on the manager's thread and in the order of the calls, although
// the caller's values are gone before the first call runs.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "components/owner_thread.h"
#include "components/recording_managers.h"

namespace ringwell::testing {
namespace {

template <class I>
struct ForwardingCase {
    std::function<std::string()> expected;  // the text of what the manager must receive
    std::function<void(I&)> call;           // the same call, made through the proxy
};

template <class I>
const std::vector<ForwardingCase<I>>& AllOperations();

template <>
const std::vector<ForwardingCase<ISipManager>>& AllOperations<ISipManager>() {
    using I = ISipManager;
    static const std::vector<ForwardingCase<I>> kCases = {
        {[] {
             return Describe("PlaceCall", Sample<LineId>(1), Sample<CVsString>(2), Sample<std::uint32_t>(3),
                             Sample<CVsString>(4));
         },
         [](I& p) {
             p.PlaceCall(Sample<LineId>(1), Sample<CVsString>(2), Sample<std::uint32_t>(3),
                         Sample<CVsString>(4));
         }},
        {[] { return Describe("SelectLine", Sample<LineId>(1)); },
         [](I& p) { p.SelectLine(Sample<LineId>(1)); }},
        {[] { return Describe("HangUp", Sample<LineId>(1)); }, [](I& p) { p.HangUp(Sample<LineId>(1)); }},
        {[] { return Describe("TransferCall", Sample<LineId>(1), Sample<CVsString>(2)); },
         [](I& p) { p.TransferCall(Sample<LineId>(1), Sample<CVsString>(2)); }},
        {[] { return Describe("TransferToLine", Sample<LineId>(1), Sample<LineId>(2)); },
         [](I& p) { p.TransferToLine(Sample<LineId>(1), Sample<LineId>(2)); }},
        {[] { return Describe("SetMute", Sample<bool>(1)); }, [](I& p) { p.SetMute(Sample<bool>(1)); }},
        {[] { return Describe("SetTalkKey", Sample<bool>(1)); }, [](I& p) { p.SetTalkKey(Sample<bool>(1)); }},
        {[] { return Describe("SetIdleLineState", Sample<LineId>(1), Sample<bool>(2)); },
         [](I& p) { p.SetIdleLineState(Sample<LineId>(1), Sample<bool>(2)); }},
        {[] {
             return Describe("SendDtmf", Sample<LineId>(1), Sample<std::uint32_t>(2), Sample<bool>(3),
                             Sample<bool>(4));
         },
         [](I& p) {
             p.SendDtmf(Sample<LineId>(1), Sample<std::uint32_t>(2), Sample<bool>(3), Sample<bool>(4));
         }},
        {[] { return Describe("SetSpeakerVolume", Sample<std::uint32_t>(1)); },
         [](I& p) { p.SetSpeakerVolume(Sample<std::uint32_t>(1)); }},
        {[] { return Describe("SetMicrophoneVolume", Sample<std::uint32_t>(1)); },
         [](I& p) { p.SetMicrophoneVolume(Sample<std::uint32_t>(1)); }},
        {[] { return Describe("SetSilenceDetectionLevel", Sample<std::uint32_t>(1)); },
         [](I& p) { p.SetSilenceDetectionLevel(Sample<std::uint32_t>(1)); }},
        {[] { return Describe("ReportAudioError", Sample<std::uint32_t>(1)); },
         [](I& p) { p.ReportAudioError(Sample<std::uint32_t>(1)); }},
        {[] { return Describe("BeginClosing"); }, [](I& p) { p.BeginClosing(); }},
        {[] { return Describe("OnLocalAddressChanged"); }, [](I& p) { p.OnLocalAddressChanged(); }},
        {[] { return Describe("AllowStartup"); }, [](I& p) { p.AllowStartup(); }},
        {[] { return Describe("SetCodecEnabled", Sample<PayloadType>(1), Sample<bool>(2)); },
         [](I& p) { p.SetCodecEnabled(Sample<PayloadType>(1), Sample<bool>(2)); }},
        {[] { return Describe("DiscoverExternalSipPort", Sample<FirewallType>(1)); },
         [](I& p) { p.DiscoverExternalSipPort(Sample<FirewallType>(1)); }},
        {[] { return Describe("EvaluateConference", Sample<bool>(1)); },
         [](I& p) { p.EvaluateConference(Sample<bool>(1)); }},
        {[] { return Describe("SetForwardToVoiceMailDelay", Sample<std::uint32_t>(1)); },
         [](I& p) { p.SetForwardToVoiceMailDelay(Sample<std::uint32_t>(1)); }},
        {[] { return Describe("SetDoNotDisturb", Sample<bool>(1)); },
         [](I& p) { p.SetDoNotDisturb(Sample<bool>(1)); }},
        {[] { return Describe("SetAutoAnswer", Sample<bool>(1)); },
         [](I& p) { p.SetAutoAnswer(Sample<bool>(1)); }},
        {[] { return Describe("SetAutoConference", Sample<bool>(1)); },
         [](I& p) { p.SetAutoConference(Sample<bool>(1)); }},
        {[] { return Describe("RejectLine", Sample<LineId>(1)); },
         [](I& p) { p.RejectLine(Sample<LineId>(1)); }},
        {[] { return Describe("SendLineToVoiceMail", Sample<LineId>(1)); },
         [](I& p) { p.SendLineToVoiceMail(Sample<LineId>(1)); }},
        {[] { return Describe("ClearLineText", Sample<LineId>(1)); },
         [](I& p) { p.ClearLineText(Sample<LineId>(1)); }},
        {[] {
             return Describe("OnLineAlerting", Sample<LineId>(1), Sample<std::uint16_t>(2),
                             Sample<std::uint16_t>(3));
         },
         [](I& p) {
             p.OnLineAlerting(Sample<LineId>(1), Sample<std::uint16_t>(2), Sample<std::uint16_t>(3));
         }},
        {[] { return Describe("OnAudioTuningWizardDone"); }, [](I& p) { p.OnAudioTuningWizardDone(); }},
        {[] { return Describe("OnCustomLoginDone"); }, [](I& p) { p.OnCustomLoginDone(); }},
        {[] { return Describe("ReloadSettings"); }, [](I& p) { p.ReloadSettings(); }},
        {[] { return Describe("ReloadNetworkSettings"); }, [](I& p) { p.ReloadNetworkSettings(); }},
        {[] { return Describe("ShowConnectionState", Sample<std::uint32_t>(1)); },
         [](I& p) { p.ShowConnectionState(Sample<std::uint32_t>(1)); }},
        {[] { return Describe("SetTunnelServerAddress", Sample<Ipv4Address>(1), Sample<bool>(2)); },
         [](I& p) { p.SetTunnelServerAddress(Sample<Ipv4Address>(1), Sample<bool>(2)); }},
        {[] { return Describe("SetTunnelServerPort", Sample<std::uint16_t>(1)); },
         [](I& p) { p.SetTunnelServerPort(Sample<std::uint16_t>(1)); }},
        {[] {
             return Describe("OnTunnelData", Sample<Ipv4Address>(1), Sample<std::uint16_t>(2),
                             Sample<CVsBuffer>(3));
         },
         [](I& p) {
             p.OnTunnelData(Sample<Ipv4Address>(1), Sample<std::uint16_t>(2), Sample<CVsBuffer>(3));
         }},
        {[] { return Describe("SetKeepAliveInterval", Sample<std::uint32_t>(1)); },
         [](I& p) { p.SetKeepAliveInterval(Sample<std::uint32_t>(1)); }},
        {[] { return Describe("OnVeilcryptIdentity", Sample<CVsString>(1)); },
         [](I& p) { p.OnVeilcryptIdentity(Sample<CVsString>(1)); }},
        {[] {
             return Describe("OnVeilcryptMessage", Sample<CVsString>(1), Sample<Guid>(2),
                             Sample<std::uint32_t>(3), Sample<CVsString>(4), Sample<CVsString>(5));
         },
         [](I& p) {
             p.OnVeilcryptMessage(Sample<CVsString>(1), Sample<Guid>(2), Sample<std::uint32_t>(3),
                                  Sample<CVsString>(4), Sample<CVsString>(5));
         }},
        {[] { return Describe("OnLineAnnouncementDone", Sample<LineId>(1)); },
         [](I& p) { p.OnLineAnnouncementDone(Sample<LineId>(1)); }},
        {[] { return Describe("RedetectNetwork"); }, [](I& p) { p.RedetectNetwork(); }},
    };
    return kCases;
}

template <>
const std::vector<ForwardingCase<IAudioManager>>& AllOperations<IAudioManager>() {
    using I = IAudioManager;
    static const std::vector<ForwardingCase<I>> kCases = {
        {[] { return Describe("AddLine", Sample<LineId>(1)); }, [](I& p) { p.AddLine(Sample<LineId>(1)); }},
        {[] { return Describe("RemoveLine", Sample<LineId>(1)); },
         [](I& p) { p.RemoveLine(Sample<LineId>(1)); }},
        {[] { return Describe("SetCurrentLine", Sample<LineId>(1)); },
         [](I& p) { p.SetCurrentLine(Sample<LineId>(1)); }},
        {[] { return Describe("SetLineState", Sample<LineId>(1), Sample<CallState>(2)); },
         [](I& p) { p.SetLineState(Sample<LineId>(1), Sample<CallState>(2)); }},
        {[] { return Describe("PlayDigit", Sample<LineId>(1), Sample<std::uint32_t>(2), Sample<bool>(3)); },
         [](I& p) { p.PlayDigit(Sample<LineId>(1), Sample<std::uint32_t>(2), Sample<bool>(3)); }},
        {[] { return Describe("SendDigit", Sample<LineId>(1), Sample<std::uint32_t>(2)); },
         [](I& p) { p.SendDigit(Sample<LineId>(1), Sample<std::uint32_t>(2)); }},
        {[] { return Describe("PlayFrame", Sample<LineId>(1), Sample<SampleBlock>(2)); },
         [](I& p) { p.PlayFrame(Sample<LineId>(1), Sample<SampleBlock>(2)); }},
        {[] { return Describe("SetMute", Sample<bool>(1)); }, [](I& p) { p.SetMute(Sample<bool>(1)); }},
        {[] { return Describe("SetTalkKey", Sample<bool>(1)); }, [](I& p) { p.SetTalkKey(Sample<bool>(1)); }},
        {[] { return Describe("SetSpeakerVolume", Sample<std::uint32_t>(1)); },
         [](I& p) { p.SetSpeakerVolume(Sample<std::uint32_t>(1)); }},
        {[] { return Describe("SetMicrophoneVolume", Sample<std::uint32_t>(1)); },
         [](I& p) { p.SetMicrophoneVolume(Sample<std::uint32_t>(1)); }},
        {[] { return Describe("SetSilenceDetectionLevel", Sample<std::uint32_t>(1)); },
         [](I& p) { p.SetSilenceDetectionLevel(Sample<std::uint32_t>(1)); }},
        {[] { return Describe("SetConference", Sample<bool>(1)); },
         [](I& p) { p.SetConference(Sample<bool>(1)); }},
        {[] { return Describe("SetLineInConference", Sample<LineId>(1), Sample<bool>(2)); },
         [](I& p) { p.SetLineInConference(Sample<LineId>(1), Sample<bool>(2)); }},
        {[] { return Describe("SetDetectorMode", Sample<LineId>(1), Sample<bool>(2)); },
         [](I& p) { p.SetDetectorMode(Sample<LineId>(1), Sample<bool>(2)); }},
        {[] { return Describe("ReloadSettings"); }, [](I& p) { p.ReloadSettings(); }},
        {[] { return Describe("StartAudioTest", Sample<std::uint32_t>(1)); },
         [](I& p) { p.StartAudioTest(Sample<std::uint32_t>(1)); }},
        {[] {
             return Describe("SetAnnouncementSchedule", Sample<std::uint32_t>(1), Sample<std::uint32_t>(2),
                             Sample<std::uint32_t>(3), Sample<std::uint32_t>(4));
         },
         [](I& p) {
             p.SetAnnouncementSchedule(Sample<std::uint32_t>(1), Sample<std::uint32_t>(2),
                                       Sample<std::uint32_t>(3), Sample<std::uint32_t>(4));
         }},
        {[] { return Describe("AddMessage", Sample<VoiceMessageRecord>(1)); },
         [](I& p) { p.AddMessage(Sample<VoiceMessageRecord>(1)); }},
        {[] { return Describe("SetLineAnnouncement", Sample<LineId>(1), Sample<std::uint32_t>(2)); },
         [](I& p) { p.SetLineAnnouncement(Sample<LineId>(1), Sample<std::uint32_t>(2)); }},
    };
    return kCases;
}

template <>
const std::vector<ForwardingCase<ICodecManager>>& AllOperations<ICodecManager>() {
    using I = ICodecManager;
    static const std::vector<ForwardingCase<I>> kCases = {
        {[] {
             return Describe("StartLineCodecs", Sample<LineId>(1), Sample<PayloadType>(2),
                             Sample<std::uint32_t>(3), Sample<std::uint32_t>(4));
         },
         [](I& p) {
             p.StartLineCodecs(Sample<LineId>(1), Sample<PayloadType>(2), Sample<std::uint32_t>(3),
                               Sample<std::uint32_t>(4));
         }},
        {[] { return Describe("StopLineCodecs", Sample<LineId>(1)); },
         [](I& p) { p.StopLineCodecs(Sample<LineId>(1)); }},
        {[] {
             return Describe("DecodePacket", Sample<LineId>(1), Sample<PayloadType>(2),
                             Sample<std::uint32_t>(3), Sample<CVsBuffer>(4));
         },
         [](I& p) {
             p.DecodePacket(Sample<LineId>(1), Sample<PayloadType>(2), Sample<std::uint32_t>(3),
                            Sample<CVsBuffer>(4));
         }},
        {[] {
             return Describe("EncodeFrame", Sample<LineId>(1), Sample<SampleBlock>(2),
                             Sample<std::uint32_t>(3));
         },
         [](I& p) { p.EncodeFrame(Sample<LineId>(1), Sample<SampleBlock>(2), Sample<std::uint32_t>(3)); }},
        {[] { return Describe("EndTalkSpurt", Sample<LineId>(1)); },
         [](I& p) { p.EndTalkSpurt(Sample<LineId>(1)); }},
    };
    return kCases;
}

template <>
const std::vector<ForwardingCase<IRtpManager>>& AllOperations<IRtpManager>() {
    using I = IRtpManager;
    static const std::vector<ForwardingCase<I>> kCases = {
        {[] { return Describe("StartSession", Sample<LineId>(1)); },
         [](I& p) { p.StartSession(Sample<LineId>(1)); }},
        {[] { return Describe("StopSession", Sample<LineId>(1)); },
         [](I& p) { p.StopSession(Sample<LineId>(1)); }},
        {[] { return Describe("OnCallState", Sample<LineId>(1), Sample<CallState>(2)); },
         [](I& p) { p.OnCallState(Sample<LineId>(1), Sample<CallState>(2)); }},
        {[] { return Describe("ReleaseLine", Sample<LineId>(1)); },
         [](I& p) { p.ReleaseLine(Sample<LineId>(1)); }},
        {[] { return Describe("SendDtmf", Sample<LineId>(1), Sample<std::uint32_t>(2)); },
         [](I& p) { p.SendDtmf(Sample<LineId>(1), Sample<std::uint32_t>(2)); }},
        {[] {
             return Describe("SendVoice", Sample<LineId>(1), Sample<std::uint32_t>(2), Sample<PayloadType>(3),
                             Sample<CVsBuffer>(4), Sample<bool>(5));
         },
         [](I& p) {
             p.SendVoice(Sample<LineId>(1), Sample<std::uint32_t>(2), Sample<PayloadType>(3),
                         Sample<CVsBuffer>(4), Sample<bool>(5));
         }},
        {[] {
             return Describe("SetPayloadTypes", Sample<LineId>(1), Sample<std::uint32_t>(2),
                             Sample<PayloadType>(3), Sample<std::uint32_t>(4));
         },
         [](I& p) {
             p.SetPayloadTypes(Sample<LineId>(1), Sample<std::uint32_t>(2), Sample<PayloadType>(3),
                               Sample<std::uint32_t>(4));
         }},
        {[] { return Describe("SetCurrentCodec", Sample<LineId>(1), Sample<PayloadType>(2)); },
         [](I& p) { p.SetCurrentCodec(Sample<LineId>(1), Sample<PayloadType>(2)); }},
        {[] { return Describe("SetRemoteAddress", Sample<LineId>(1), Sample<Ipv4Endpoint>(2)); },
         [](I& p) { p.SetRemoteAddress(Sample<LineId>(1), Sample<Ipv4Endpoint>(2)); }},
        {[] { return Describe("SetKeyText", Sample<LineId>(1), Sample<CVsString>(2)); },
         [](I& p) { p.SetKeyText(Sample<LineId>(1), Sample<CVsString>(2)); }},
        {[] { return Describe("ReloadSettings"); }, [](I& p) { p.ReloadSettings(); }},
        {[] { return Describe("SetNatType", Sample<FirewallType>(1)); },
         [](I& p) { p.SetNatType(Sample<FirewallType>(1)); }},
        {[] { return Describe("SetDerivePortFlag", Sample<bool>(1)); },
         [](I& p) { p.SetDerivePortFlag(Sample<bool>(1)); }},
        {[] { return Describe("OnTunnelPort", Sample<LineId>(1), Sample<std::uint16_t>(2)); },
         [](I& p) { p.OnTunnelPort(Sample<LineId>(1), Sample<std::uint16_t>(2)); }},
        {[] {
             return Describe("OnTunnelDatagram", Sample<std::uint16_t>(1), Sample<LineId>(2),
                             Sample<Ipv4Address>(3), Sample<std::uint16_t>(4), Sample<CVsBuffer>(5));
         },
         [](I& p) {
             p.OnTunnelDatagram(Sample<std::uint16_t>(1), Sample<LineId>(2), Sample<Ipv4Address>(3),
                                Sample<std::uint16_t>(4), Sample<CVsBuffer>(5));
         }},
        {[] { return Describe("SetKeepAliveFloor", Sample<std::uint32_t>(1)); },
         [](I& p) { p.SetKeepAliveFloor(Sample<std::uint32_t>(1)); }},
    };
    return kCases;
}

template <>
const std::vector<ForwardingCase<IUiManager>>& AllOperations<IUiManager>() {
    using I = IUiManager;
    static const std::vector<ForwardingCase<I>> kCases = {
        {[] {
             return Describe("UpdateLineState", Sample<LineId>(1), Sample<std::int32_t>(2),
                             Sample<CallState>(3), Sample<bool>(4));
         },
         [](I& p) {
             p.UpdateLineState(Sample<LineId>(1), Sample<std::int32_t>(2), Sample<CallState>(3),
                               Sample<bool>(4));
         }},
        {[] {
             return Describe("SetLineText", Sample<LineId>(1), Sample<std::int32_t>(2), Sample<CVsString>(3));
         },
         [](I& p) { p.SetLineText(Sample<LineId>(1), Sample<std::int32_t>(2), Sample<CVsString>(3)); }},
        {[] { return Describe("EndLineCall", Sample<LineId>(1)); },
         [](I& p) { p.EndLineCall(Sample<LineId>(1)); }},
        {[] { return Describe("ShowLine", Sample<LineId>(1), Sample<bool>(2)); },
         [](I& p) { p.ShowLine(Sample<LineId>(1), Sample<bool>(2)); }},
        {[] {
             return Describe("SetLineCaller", Sample<LineId>(1), Sample<CVsString>(2), Sample<CVsString>(3),
                             Sample<CVsString>(4));
         },
         [](I& p) {
             p.SetLineCaller(Sample<LineId>(1), Sample<CVsString>(2), Sample<CVsString>(3),
                             Sample<CVsString>(4));
         }},
        {[] { return Describe("SetLineCodec", Sample<LineId>(1), Sample<PayloadType>(2)); },
         [](I& p) { p.SetLineCodec(Sample<LineId>(1), Sample<PayloadType>(2)); }},
        {[] { return Describe("ShowSettingsDialog"); }, [](I& p) { p.ShowSettingsDialog(); }},
        {[] { return Describe("RefreshMainWindow"); }, [](I& p) { p.RefreshMainWindow(); }},
        {[] { return Describe("ShowCustomLoginDialog"); }, [](I& p) { p.ShowCustomLoginDialog(); }},
        {[] { return Describe("ShowProvisioningDialog"); }, [](I& p) { p.ShowProvisioningDialog(); }},
        {[] { return Describe("AppendDiagnosticText", Sample<CVsString>(1)); },
         [](I& p) { p.AppendDiagnosticText(Sample<CVsString>(1)); }},
        {[] { return Describe("PermitQuit"); }, [](I& p) { p.PermitQuit(); }},
        {[] { return Describe("ShowRegistrationState", Sample<std::uint32_t>(1)); },
         [](I& p) { p.ShowRegistrationState(Sample<std::uint32_t>(1)); }},
        {[] { return Describe("ShowAccountState", Sample<std::uint32_t>(1), Sample<std::uint32_t>(2)); },
         [](I& p) { p.ShowAccountState(Sample<std::uint32_t>(1), Sample<std::uint32_t>(2)); }},
        {[] { return Describe("SetLineMark", Sample<LineId>(1), Sample<std::uint32_t>(2)); },
         [](I& p) { p.SetLineMark(Sample<LineId>(1), Sample<std::uint32_t>(2)); }},
        {[] { return Describe("ShowConnectionState", Sample<std::uint32_t>(1)); },
         [](I& p) { p.ShowConnectionState(Sample<std::uint32_t>(1)); }},
        {[] { return Describe("SetConferenceMode", Sample<bool>(1)); },
         [](I& p) { p.SetConferenceMode(Sample<bool>(1)); }},
        {[] { return Describe("SetConferenceMember", Sample<LineId>(1), Sample<bool>(2)); },
         [](I& p) { p.SetConferenceMember(Sample<LineId>(1), Sample<bool>(2)); }},
        {[] {
             return Describe("SetLineStatus", Sample<LineId>(1), Sample<std::int32_t>(2),
                             Sample<CVsString>(3), Sample<CVsString>(4));
         },
         [](I& p) {
             p.SetLineStatus(Sample<LineId>(1), Sample<std::int32_t>(2), Sample<CVsString>(3),
                             Sample<CVsString>(4));
         }},
        {[] { return Describe("ShowAudioError", Sample<std::uint32_t>(1)); },
         [](I& p) { p.ShowAudioError(Sample<std::uint32_t>(1)); }},
        {[] { return Describe("ShowNatDiscovery", Sample<bool>(1), Sample<FirewallType>(2)); },
         [](I& p) { p.ShowNatDiscovery(Sample<bool>(1), Sample<FirewallType>(2)); }},
        {[] { return Describe("ShowServerMessages", Sample<CVsString>(1), Sample<bool>(2)); },
         [](I& p) { p.ShowServerMessages(Sample<CVsString>(1), Sample<bool>(2)); }},
        {[] { return Describe("SetProvisioningCountries", Sample<CVsString>(1)); },
         [](I& p) { p.SetProvisioningCountries(Sample<CVsString>(1)); }},
        {[] { return Describe("SetProvisioningImage", Sample<std::optional<Picture>>(1)); },
         [](I& p) { p.SetProvisioningImage(Sample<std::optional<Picture>>(1)); }},
        {[] { return Describe("SetProvisioningResult", Sample<CVsString>(1), Sample<bool>(2)); },
         [](I& p) { p.SetProvisioningResult(Sample<CVsString>(1), Sample<bool>(2)); }},
        {[] { return Describe("SetButtonState", Sample<std::uint32_t>(1), Sample<std::uint32_t>(2)); },
         [](I& p) { p.SetButtonState(Sample<std::uint32_t>(1), Sample<std::uint32_t>(2)); }},
        {[] { return Describe("RefreshCurrentLine", Sample<bool>(1)); },
         [](I& p) { p.RefreshCurrentLine(Sample<bool>(1)); }},
        {[] { return Describe("SetUiOption", Sample<bool>(1)); },
         [](I& p) { p.SetUiOption(Sample<bool>(1)); }},
        {[] {
             return Describe("PressKey", Sample<std::uint32_t>(1), Sample<std::uint32_t>(2), Sample<bool>(3));
         },
         [](I& p) { p.PressKey(Sample<std::uint32_t>(1), Sample<std::uint32_t>(2), Sample<bool>(3)); }},
        {[] {
             return Describe("ReleaseKey", Sample<std::uint32_t>(1), Sample<std::uint32_t>(2),
                             Sample<bool>(3));
         },
         [](I& p) { p.ReleaseKey(Sample<std::uint32_t>(1), Sample<std::uint32_t>(2), Sample<bool>(3)); }},
        {[] { return Describe("OnHandsetOffHook"); }, [](I& p) { p.OnHandsetOffHook(); }},
        {[] { return Describe("OnHandsetOnHook"); }, [](I& p) { p.OnHandsetOnHook(); }},
        {[] { return Describe("TryCustomLoginServer", Sample<std::uint32_t>(1)); },
         [](I& p) { p.TryCustomLoginServer(Sample<std::uint32_t>(1)); }},
        {[] { return Describe("ShowBalance", Sample<CVsString>(1)); },
         [](I& p) { p.ShowBalance(Sample<CVsString>(1)); }},
        {[] {
             return Describe("AddHistoryRecord", Sample<LineId>(1), Sample<std::int32_t>(2),
                             Sample<CVsString>(3), Sample<CVsString>(4));
         },
         [](I& p) {
             p.AddHistoryRecord(Sample<LineId>(1), Sample<std::int32_t>(2), Sample<CVsString>(3),
                                Sample<CVsString>(4));
         }},
        {[] { return Describe("ReloadUiSettings"); }, [](I& p) { p.ReloadUiSettings(); }},
        {[] { return Describe("ApplySettingsChange", Sample<std::uint32_t>(1)); },
         [](I& p) { p.ApplySettingsChange(Sample<std::uint32_t>(1)); }},
        {[] { return Describe("SetWindowHidden", Sample<bool>(1)); },
         [](I& p) { p.SetWindowHidden(Sample<bool>(1)); }},
        {[] { return Describe("ActivatePageView"); }, [](I& p) { p.ActivatePageView(); }},
        {[] { return Describe("Repaint", Sample<std::uint32_t>(1)); },
         [](I& p) { p.Repaint(Sample<std::uint32_t>(1)); }},
    };
    return kCases;
}

template <>
const std::vector<ForwardingCase<IHttpManager>>& AllOperations<IHttpManager>() {
    using I = IHttpManager;
    static const std::vector<ForwardingCase<I>> kCases = {
        {[] { return Describe("CheckForMessages"); }, [](I& p) { p.CheckForMessages(); }},
        {[] { return Describe("SetNatType", Sample<bool>(1), Sample<FirewallType>(2)); },
         [](I& p) { p.SetNatType(Sample<bool>(1), Sample<FirewallType>(2)); }},
        {[] { return Describe("FetchProvisioning", Sample<CVsString>(1)); },
         [](I& p) { p.FetchProvisioning(Sample<CVsString>(1)); }},
        {[] { return Describe("FetchSecurityImage", Sample<CVsString>(1)); },
         [](I& p) { p.FetchSecurityImage(Sample<CVsString>(1)); }},
        {[] {
             return Describe("PostProvisioningForm", Sample<CVsString>(1), Sample<CVsString>(2),
                             Sample<CVsString>(3), Sample<CVsString>(4), Sample<CVsString>(5),
                             Sample<CVsString>(6));
         },
         [](I& p) {
             p.PostProvisioningForm(Sample<CVsString>(1), Sample<CVsString>(2), Sample<CVsString>(3),
                                    Sample<CVsString>(4), Sample<CVsString>(5), Sample<CVsString>(6));
         }},
        {[] { return Describe("FetchPage", Sample<CVsString>(1)); },
         [](I& p) { p.FetchPage(Sample<CVsString>(1)); }},
        {[] {
             return Describe("CustomLogin", Sample<std::uint32_t>(1), Sample<CVsString>(2),
                             Sample<CVsString>(3), Sample<CVsString>(4), Sample<CVsString>(5));
         },
         [](I& p) {
             p.CustomLogin(Sample<std::uint32_t>(1), Sample<CVsString>(2), Sample<CVsString>(3),
                           Sample<CVsString>(4), Sample<CVsString>(5));
         }},
        {[] { return Describe("RequestBalance", Sample<CVsString>(1), Sample<CVsString>(2)); },
         [](I& p) { p.RequestBalance(Sample<CVsString>(1), Sample<CVsString>(2)); }},
        {[] {
             return Describe("ObtainSessionId", Sample<CVsString>(1), Sample<CVsString>(2),
                             Sample<CVsString>(3));
         },
         [](I& p) { p.ObtainSessionId(Sample<CVsString>(1), Sample<CVsString>(2), Sample<CVsString>(3)); }},
        {[] { return Describe("OnNewLineRecord", Sample<std::uint32_t>(1)); },
         [](I& p) { p.OnNewLineRecord(Sample<std::uint32_t>(1)); }},
    };
    return kCases;
}

template <>
const std::vector<ForwardingCase<ITunnelManager>>& AllOperations<ITunnelManager>() {
    using I = ITunnelManager;
    static const std::vector<ForwardingCase<I>> kCases = {
        {[] { return Describe("RestartNatDetection"); }, [](I& p) { p.RestartNatDetection(); }},
        {[] { return Describe("LookupBurrowServer"); }, [](I& p) { p.LookupBurrowServer(); }},
        {[] { return Describe("AutoDetectNetworkSettings", Sample<FirewallType>(1)); },
         [](I& p) { p.AutoDetectNetworkSettings(Sample<FirewallType>(1)); }},
        {[] { return Describe("OpenSipChannel"); }, [](I& p) { p.OpenSipChannel(); }},
        {[] { return Describe("OpenRtpChannel", Sample<LineId>(1)); },
         [](I& p) { p.OpenRtpChannel(Sample<LineId>(1)); }},
        {[] { return Describe("CloseChannel", Sample<std::uint16_t>(1)); },
         [](I& p) { p.CloseChannel(Sample<std::uint16_t>(1)); }},
        {[] {
             return Describe("SendChannelData", Sample<std::uint16_t>(1), Sample<Ipv4Address>(2),
                             Sample<std::uint16_t>(3), Sample<CVsBuffer>(4));
         },
         [](I& p) {
             p.SendChannelData(Sample<std::uint16_t>(1), Sample<Ipv4Address>(2), Sample<std::uint16_t>(3),
                               Sample<CVsBuffer>(4));
         }},
        {[] { return Describe("SendVeilcryptMessage", Sample<CVsString>(1), Sample<Guid>(2)); },
         [](I& p) { p.SendVeilcryptMessage(Sample<CVsString>(1), Sample<Guid>(2)); }},
    };
    return kCases;
}
template <class Fake>
class ProxyForwardingTest : public ::testing::Test {};

using Fakes =
    ::testing::Types<RecordingSipManager, RecordingAudioManager, RecordingCodecManager, RecordingRtpManager,
                     RecordingUiManager, RecordingHttpManager, RecordingTunnelManager>;
TYPED_TEST_SUITE(ProxyForwardingTest, Fakes);

TYPED_TEST(ProxyForwardingTest, EveryOperationRunsOnTheOwnerInOrderWithItsOwnCopies) {
    OwnerThread owner;
    auto manager = MakeComponent<TypeParam>();
    manager->RegisterAll(owner.Target());
    auto& proxy = manager->Proxy();
    using I = std::remove_reference_t<decltype(proxy)>;

    // Each operation twice, so that order across operations and repeats of one both show.
    std::vector<std::string> expected;
    owner.Block();
    for (int round = 0; round < 2; ++round) {
        for (const ForwardingCase<I>& c : AllOperations<I>()) {
            expected.push_back(c.expected());
            c.call(proxy);  // its arguments are temporaries, destroyed right here
        }
    }
    EXPECT_TRUE(manager->Calls().empty()) << "a proxy call ran on the caller's thread";
    owner.Release();

    ASSERT_TRUE(manager->WaitForCalls(expected.size()));
    EXPECT_EQ(manager->Texts(), expected);
    for (const CallRecorder::Call& call : manager->Calls())
        EXPECT_EQ(call.thread, owner.SystemId()) << call.text;
    manager->UnregisterAll();
}

}  // namespace
}  // namespace ringwell::testing
