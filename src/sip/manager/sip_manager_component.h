// The SIP manager as the phone runs it: a thread component that publishes its interface, binds the other
// managers and the connection server when its thread starts, and drives the SIP logic from its timer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "components/proxies/sip_manager_proxy.h"
#include "components/sip_manager_interface.h"
#include "components/sip_worker_thread.h"
#include "components/thread_component.h"
#include "core/thread/timer_queue.h"
#include "net/connection_server.h"
#include "net/connection_sink.h"
#include "sip/manager/background_resolver.h"
#include "sip/manager/bound_peers.h"
#include "sip/manager/sip_protocol_manager.h"

namespace ringwell {

struct SipManagerServices {
    CVsConnectionServer* connectionServer = nullptr;
    std::function<CVsInetAddress()> localAddress;
    std::function<CVsInetAddress()> natAddress;
    std::function<CVsInetAddress()> rtpAddress;
    std::function<AddressList()> nameServers;
    // Has the application look at the device's addresses again, after they changed.
    std::function<void()> reloadNetworkSettings;
};

class CSipManagerComponent final : public CVsThreadComponent, public ISipManager, public IVsConnectionSink {
  public:
    static constexpr std::uint32_t kTimerIntervalMs = 250;

    explicit CSipManagerComponent(SipManagerServices services);
    ~CSipManagerComponent() override;

    [[nodiscard]] ISipManager& Proxy() { return proxy_; }

    std::int32_t OnStart(std::uint32_t phase) override;
    std::int32_t OnStop(std::uint32_t phase) override;
    std::int32_t Notify(std::uint32_t id, std::uint32_t reason) override;

    // ISipManager.
    void PlaceCall(LineId line, const CVsString& dialString, std::uint32_t account,
                   const CVsString& displayText) override;
    void SelectLine(LineId line) override;
    void HangUp(LineId line) override;
    void TransferCall(LineId line, const CVsString& target) override;
    void TransferToLine(LineId line, LineId other) override;
    void SetMute(bool muted) override;
    void SetTalkKey(bool pressed) override;
    void SetIdleLineState(LineId line, bool idleFlag) override;
    void SendDtmf(LineId line, std::uint32_t digit, bool playLocally, bool localOnly) override;
    void SetSpeakerVolume(std::uint32_t percent) override;
    void SetMicrophoneVolume(std::uint32_t percent) override;
    void SetSilenceDetectionLevel(std::uint32_t level) override;
    void ReportAudioError(std::uint32_t code) override;
    void BeginClosing() override;
    void OnLocalAddressChanged() override;
    void AllowStartup() override;
    void SetCodecEnabled(PayloadType codec, bool enabled) override;
    void DiscoverExternalSipPort(FirewallType type) override;
    void EvaluateConference(bool join) override;
    void SetForwardToVoiceMailDelay(std::uint32_t milliseconds) override;
    void SetDoNotDisturb(bool on) override;
    void SetAutoAnswer(bool on) override;
    void SetAutoConference(bool on) override;
    void RejectLine(LineId line) override;
    void SendLineToVoiceMail(LineId line) override;
    void ClearLineText(LineId line) override;
    void OnLineAlerting(LineId line, std::uint16_t localPort, std::uint16_t externalPort) override;
    void OnAudioTuningWizardDone() override;
    void OnCustomLoginDone() override;
    void ReloadSettings() override;
    void ReloadNetworkSettings() override;
    void ShowConnectionState(std::uint32_t state) override;
    void SetTunnelServerAddress(Ipv4Address address, bool force) override;
    void SetTunnelServerPort(std::uint16_t port) override;
    void OnTunnelData(Ipv4Address address, std::uint16_t port, CVsBuffer message) override;
    void SetKeepAliveInterval(std::uint32_t bindingLifetimeMilliseconds) override;
    void OnVeilcryptIdentity(const CVsString& identity) override;
    void OnVeilcryptMessage(const CVsString& text, const Guid& id, std::uint32_t value,
                            const CVsString& secondText, const CVsString& thirdText) override;
    void OnLineAnnouncementDone(LineId line) override;
    void RedetectNetwork() override;

    // IVsConnectionSink: the socket's reports, queued to the SIP thread by the sink proxy.
    void OnListening(std::uint32_t connectionId) override;
    void OnConnected(std::uint32_t) override {}
    void OnAccepted(std::uint32_t, std::uint32_t, CVsInetAddress, int) override {}
    void OnData(std::uint32_t, std::vector<std::uint8_t>) override {}
    void OnPacket(std::uint32_t connectionId, CVsInetAddress source, std::vector<std::uint8_t> data) override;
    void OnSendReady(std::uint32_t) override {}
    void OnClosed(std::uint32_t connectionId) override;
    void OnDetached(std::uint32_t, int) override {}

    // A name look-up's answer, queued to the SIP thread by the workers.
    void OnNameAnswer(const std::string& key, const AddressList& addresses);

  private:
    class ServerWire;

    // Runs what the messages of this wake-up made due, once they are all handled.
    void Settle();
    class WorkerLookups;

    SipManagerServices services_;
    BoundPeers peers_;
    std::unique_ptr<ServerWire> wire_;
    std::unique_ptr<WorkerLookups> lookups_;
    std::unique_ptr<BackgroundResolver> resolver_;
    std::unique_ptr<CSipProtocolManager> sip_;
    ComponentPtr<CSipWorkerThread> watcher_;
    ComponentPtr<CVsTimerQueue> timers_;
    std::uint32_t timerId_ = 0;
    std::uint32_t settleId_ = 0;
    std::uint32_t incomingTimerId_ = 0;
    std::uint64_t incomingDueAt_ = 0;
    bool stopping_ = false;
    SipManagerProxy proxy_{static_cast<ISipManager&>(*this)};
};

}  // namespace ringwell
