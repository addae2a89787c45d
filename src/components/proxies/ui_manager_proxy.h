// The proxy through which other threads call the user interface: each call is queued to the UI thread.
#pragma once

#include "components/thread_proxy.h"
#include "components/ui_manager_interface.h"

namespace ringwell {

class UiManagerProxy final : public ThreadProxy<IUiManager> {
  public:
    using ThreadProxy::ThreadProxy;

    void UpdateLineState(LineId line, std::int32_t value, CallState state, bool ringing) override {
        Post(&IUiManager::UpdateLineState, line, value, state, ringing);
    }
    void SetLineText(LineId line, std::int32_t value, const CVsString& text) override {
        Post(&IUiManager::SetLineText, line, value, text);
    }
    void EndLineCall(LineId line) override { Post(&IUiManager::EndLineCall, line); }
    void ShowLine(LineId line, bool flag) override { Post(&IUiManager::ShowLine, line, flag); }
    void SetLineCaller(LineId line, const CVsString& text1, const CVsString& text2,
                       const CVsString& text3) override {
        Post(&IUiManager::SetLineCaller, line, text1, text2, text3);
    }
    void SetLineCodec(LineId line, PayloadType payloadType) override {
        Post(&IUiManager::SetLineCodec, line, payloadType);
    }
    void ShowSettingsDialog() override { Post(&IUiManager::ShowSettingsDialog); }
    void RefreshMainWindow() override { Post(&IUiManager::RefreshMainWindow); }
    void ShowCustomLoginDialog() override { Post(&IUiManager::ShowCustomLoginDialog); }
    void ShowProvisioningDialog() override { Post(&IUiManager::ShowProvisioningDialog); }
    void AppendDiagnosticText(const CVsString& text) override {
        Post(&IUiManager::AppendDiagnosticText, text);
    }
    void PermitQuit() override { Post(&IUiManager::PermitQuit); }
    void ShowRegistrationState(std::uint32_t state) override {
        Post(&IUiManager::ShowRegistrationState, state);
    }
    void ShowAccountState(std::uint32_t slot, std::uint32_t state) override {
        Post(&IUiManager::ShowAccountState, slot, state);
    }
    void SetLineMark(LineId line, std::uint32_t state) override {
        Post(&IUiManager::SetLineMark, line, state);
    }
    void ShowConnectionState(std::uint32_t state) override { Post(&IUiManager::ShowConnectionState, state); }
    void SetConferenceMode(bool on) override { Post(&IUiManager::SetConferenceMode, on); }
    void SetConferenceMember(LineId line, bool member) override {
        Post(&IUiManager::SetConferenceMember, line, member);
    }
    void SetLineStatus(LineId line, std::int32_t value, const CVsString& text1,
                       const CVsString& text2) override {
        Post(&IUiManager::SetLineStatus, line, value, text1, text2);
    }
    void ShowAudioError(std::uint32_t code) override { Post(&IUiManager::ShowAudioError, code); }
    void ShowNatDiscovery(bool discovering, FirewallType type) override {
        Post(&IUiManager::ShowNatDiscovery, discovering, type);
    }
    void ShowServerMessages(const CVsString& reply, bool toFront) override {
        Post(&IUiManager::ShowServerMessages, reply, toFront);
    }
    void SetProvisioningCountries(const CVsString& reply) override {
        Post(&IUiManager::SetProvisioningCountries, reply);
    }
    void SetProvisioningImage(std::optional<Picture> picture) override {
        Post(&IUiManager::SetProvisioningImage, std::move(picture));
    }
    void SetProvisioningResult(const CVsString& reply, bool awaited) override {
        Post(&IUiManager::SetProvisioningResult, reply, awaited);
    }
    void SetButtonState(std::uint32_t index, std::uint32_t state) override {
        Post(&IUiManager::SetButtonState, index, state);
    }
    void RefreshCurrentLine(bool repaint) override { Post(&IUiManager::RefreshCurrentLine, repaint); }
    void SetUiOption(bool flag) override { Post(&IUiManager::SetUiOption, flag); }
    void PressKey(std::uint32_t key, std::uint32_t value, bool toPageView) override {
        Post(&IUiManager::PressKey, key, value, toPageView);
    }
    void ReleaseKey(std::uint32_t key, std::uint32_t value, bool toPageView) override {
        Post(&IUiManager::ReleaseKey, key, value, toPageView);
    }
    void OnHandsetOffHook() override { Post(&IUiManager::OnHandsetOffHook); }
    void OnHandsetOnHook() override { Post(&IUiManager::OnHandsetOnHook); }
    void TryCustomLoginServer(std::uint32_t index) override {
        Post(&IUiManager::TryCustomLoginServer, index);
    }
    void ShowBalance(const CVsString& reply) override { Post(&IUiManager::ShowBalance, reply); }
    void AddHistoryRecord(LineId line, std::int32_t value, const CVsString& text1,
                          const CVsString& text2) override {
        Post(&IUiManager::AddHistoryRecord, line, value, text1, text2);
    }
    void ReloadUiSettings() override { Post(&IUiManager::ReloadUiSettings); }
    void ApplySettingsChange(std::uint32_t mode) override { Post(&IUiManager::ApplySettingsChange, mode); }
    void SetWindowHidden(bool hidden) override { Post(&IUiManager::SetWindowHidden, hidden); }
    void ActivatePageView() override { Post(&IUiManager::ActivatePageView); }
    void Repaint(std::uint32_t value) override { Post(&IUiManager::Repaint, value); }
    void ShowMeters(std::uint32_t speakerLevel, std::uint32_t microphoneLevel) override {
        Post(&IUiManager::ShowMeters, speakerLevel, microphoneLevel);
    }
    void ShowCalibrationResult(std::uint32_t microphonePeak) override {
        Post(&IUiManager::ShowCalibrationResult, microphonePeak);
    }
    void ShowLoopbackPhase(bool recording) override { Post(&IUiManager::ShowLoopbackPhase, recording); }
};

}  // namespace ringwell
