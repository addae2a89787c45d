// What the other managers tell the user interface: lines and their states, texts, dialogs to open, web
// replies and the user's keys. Every operation runs on the UI thread.
#pragma once

#include <cstdint>
#include <optional>

#include "components/call_state.h"
#include "components/firewall_type.h"
#include "components/line_id.h"
#include "components/payload_type.h"
#include "components/picture.h"
#include "core/text/vs_string.h"
#include "core/thread/component.h"

namespace ringwell {

class IUiManager : public virtual IVsUnknown {
  public:
    // {CDA3992B-067C-474f-93E2-88428A364ABB}
    static constexpr Guid kIid =
        Guid::FromFields(0xCDA3992B, 0x067C, 0x474F, {0x93, 0xE2, 0x88, 0x42, 0x8A, 0x36, 0x4A, 0xBB});

    // A value of -1 leaves the line's stored value; a set flag marks that a line rang.
    virtual void UpdateLineState(LineId line, std::int32_t value, CallState state, bool ringing) = 0;
    virtual void SetLineText(LineId line, std::int32_t value, const CVsString& text) = 0;
    virtual void EndLineCall(LineId line) = 0;
    virtual void ShowLine(LineId line, bool flag) = 0;
    // The other party of the line's call: display name, SIP URI and the call's identifier.
    virtual void SetLineCaller(LineId line, const CVsString& name, const CVsString& uri,
                               const CVsString& callId) = 0;
    virtual void SetLineCodec(LineId line, PayloadType payloadType) = 0;
    virtual void ShowSettingsDialog() = 0;
    virtual void RefreshMainWindow() = 0;
    virtual void ShowCustomLoginDialog() = 0;
    virtual void ShowProvisioningDialog() = 0;
    virtual void AppendDiagnosticText(const CVsString& text) = 0;
    // The SIP side has finished closing; the program may quit.
    virtual void PermitQuit() = 0;
    virtual void ShowRegistrationState(std::uint32_t state) = 0;
    // One account's registration, by its slot; RegistrationStatus::None: the account is gone.
    virtual void ShowAccountState(std::uint32_t slot, std::uint32_t state) = 0;
    virtual void SetLineMark(LineId line, std::uint32_t state) = 0;
    // 1 and 2 show the tunnel's connection messages, 0 clears them.
    virtual void ShowConnectionState(std::uint32_t state) = 0;
    virtual void SetConferenceMode(bool on) = 0;
    virtual void SetConferenceMember(LineId line, bool member) = 0;
    virtual void SetLineStatus(LineId line, std::int32_t value, const CVsString& text1,
                               const CVsString& text2) = 0;
    virtual void ShowAudioError(std::uint32_t code) = 0;
    virtual void ShowNatDiscovery(bool discovering, FirewallType type) = 0;
    // The message list downloaded from the provider.
    virtual void ShowServerMessages(const CVsString& reply, bool toFront) = 0;
    // The provisioning server's whole reply, empty when the request failed: its success flag and the
    // country list go to the provisioning dialog.
    virtual void SetProvisioningCountries(const CVsString& reply) = 0;
    // Nothing when the picture could not be fetched or decoded.
    virtual void SetProvisioningImage(std::optional<Picture> picture) = 0;
    // Every reply to the provider's web forms and logins (provisioning, information, custom login), empty
    // when the request failed; `awaited` takes it only while a form is pending. The dialogs read each as
    // the result of the form that asked for it.
    virtual void SetProvisioningResult(const CVsString& reply, bool awaited) = 0;
    virtual void SetButtonState(std::uint32_t index, std::uint32_t state) = 0;
    virtual void RefreshCurrentLine(bool repaint) = 0;
    virtual void SetUiOption(bool flag) = 0;
    virtual void PressKey(std::uint32_t key, std::uint32_t value, bool toPageView) = 0;
    virtual void ReleaseKey(std::uint32_t key, std::uint32_t value, bool toPageView) = 0;
    virtual void OnHandsetOffHook() = 0;
    virtual void OnHandsetOnHook() = 0;
    // A failure report: the login server of that index did not answer. The UI tries the next server, and
    // tells the user when none is left.
    virtual void TryCustomLoginServer(std::uint32_t index) = 0;
    virtual void ShowBalance(const CVsString& reply) = 0;
    virtual void AddHistoryRecord(LineId line, std::int32_t value, const CVsString& text1,
                                  const CVsString& text2) = 0;
    virtual void ReloadUiSettings() = 0;
    virtual void ApplySettingsChange(std::uint32_t mode) = 0;
    virtual void SetWindowHidden(bool hidden) = 0;
    virtual void ActivatePageView() = 0;
    virtual void Repaint(std::uint32_t value) = 0;

    // The audio manager's reports for the meters and the audio set-up. A UI without those displays keeps
    // the default, which shows nothing.
    virtual void ShowMeters(std::uint32_t speakerLevel, std::uint32_t microphoneLevel) {
        (void)speakerLevel;
        (void)microphoneLevel;
    }
    virtual void ShowCalibrationResult(std::uint32_t microphonePeak) { (void)microphonePeak; }
    // True while the loop-back test records, false while it plays the recording back.
    virtual void ShowLoopbackPhase(bool recording) { (void)recording; }

  protected:
    ~IUiManager() override = default;
};

}  // namespace ringwell
