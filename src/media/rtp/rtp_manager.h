// The RTP manager: it owns the media session of every line that carries a call, sends the line's voice,
// digits, keep-alives and reports, and hands what it receives to the codec manager. It runs on the RTP
// thread; the SIP, codec and tunnelling managers reach it through its proxy, and the sockets' events are
// carried to the same thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "components/audio_manager_interface.h"
#include "components/codec_manager_interface.h"
#include "components/proxies/rtp_manager_proxy.h"
#include "components/rtp_manager_interface.h"
#include "components/sip_manager_interface.h"
#include "components/thread_component.h"
#include "components/tunnel_manager_interface.h"
#include "components/ui_manager_interface.h"
#include "core/thread/timer_queue.h"
#include "core/time/tick.h"
#include "media/rtp/rtp_session.h"
#include "media/rtp/rtp_settings.h"
#include "media/rtp/rtp_stream.h"
#include "media/rtp/rtp_transport.h"
#include "nat/stun/stun_network.h"
#include "nat/stun/stun_settings.h"
#include "net/connection_server.h"

namespace ringwell {

// What the manager works with. Null members take the phone's own: the settings store, the system clock,
// the process's timer queue, the connection server's sockets and the managers that the dispatcher names.
struct RtpManagerServices {
    const ISettingsReader* settings = nullptr;
    const TickClock* clock = nullptr;
    CVsTimerQueue* timers = nullptr;
    // The timer's target; the manager's own notification proxy unless given.
    IVsNotify* timerTarget = nullptr;
    IRtpTransport* transport = nullptr;
    CVsConnectionServer* connectionServer = nullptr;
    IStunNetwork* stunNetwork = nullptr;
    // The address the media sockets bind to; its port, when set, is the first RTP port.
    std::function<CVsInetAddress()> localAddress;
    RtpStreamEnvironment streamEnvironment;
    // The other managers; not owned. Those left null are looked up when the thread starts.
    IAudioManager* audio = nullptr;
    ICodecManager* codec = nullptr;
    ISipManager* sip = nullptr;
    IUiManager* ui = nullptr;
    ITunnelManager* tunnel = nullptr;
};

class CTavRTPManager final : public CVsThreadComponent,
                             public IRtpManager,
                             public IRtpTransportEvents,
                             public IRtpStreamSink {
  public:
    static constexpr std::uint32_t kTimerIntervalMs = 60;
    static constexpr std::uint16_t kDefaultRtpPort = 5000;
    static constexpr std::uint32_t kDerivedPortBase = 2;
    static constexpr std::uint64_t kRestartPauseMs = 50;
    // Pairs of ports tried in a row before the call is given up.
    static constexpr std::uint32_t kMaxFailedBinds = 10;
    static constexpr std::uint32_t kUnknownSocketLingerMs = 2000;
    static constexpr std::int32_t kCallFailedLineCode = 7;

    explicit CTavRTPManager(RtpManagerServices services = {});

    [[nodiscard]] IRtpManager& Proxy() { return proxy_; }

    std::int32_t OnStart(std::uint32_t phase) override;
    std::int32_t OnStop(std::uint32_t phase) override;
    // The timer queue's tick.
    std::int32_t Notify(std::uint32_t id, std::uint32_t reason) override;
    void OnTimer();
    // Starts the timer with the first session and stops it with the last.
    void UpdateTimer();

    // IRtpManager.
    void StartSession(LineId line) override;
    void StopSession(LineId line) override;
    void OnCallState(LineId line, CallState state) override;
    void ReleaseLine(LineId line) override;
    void SendDtmf(LineId line, std::uint32_t eventCode) override;
    void SendVoice(LineId line, std::uint32_t timestamp, PayloadType payloadType, CVsBuffer payload,
                   bool marker) override;
    void SetPayloadTypes(LineId line, std::uint32_t sendPayloadType, PayloadType internalPayloadType,
                         std::uint32_t receivePayloadType) override;
    void SetCurrentCodec(LineId line, PayloadType payloadType) override;
    void SetRemoteAddress(LineId line, Ipv4Endpoint remote) override;
    void SetKeyText(LineId line, const CVsString& text) override;
    void ReloadSettings() override;
    void SetNatType(FirewallType mode) override;
    void SetDerivePortFlag(bool derive) override;
    void OnTunnelPort(LineId line, std::uint16_t port) override;
    void OnTunnelDatagram(std::uint16_t channel, LineId line, Ipv4Address address, std::uint16_t port,
                          CVsBuffer datagram) override;
    void SetKeepAliveFloor(std::uint32_t bindingLifetimeMilliseconds) override;

    // IRtpTransportEvents.
    void OnSocketOpened(std::uint32_t socket) override;
    void OnSocketClosed(std::uint32_t socket) override;
    void OnDatagram(std::uint32_t socket, const CVsInetAddress& source,
                    std::vector<std::uint8_t> data) override;

    // IRtpStreamSink.
    void DeliverPayload(LineId line, PayloadType codec, std::uint32_t timestamp,
                        std::span<const std::uint8_t> payload) override;
    void SendRtp(LineId line, std::vector<std::uint8_t> datagram) override;
    void SendRtcp(LineId line, std::vector<std::uint8_t> datagram) override;
    void EncryptionStateChanged(LineId line, std::uint32_t state) override;
    [[nodiscard]] std::uint32_t GetEncryptionSetting() const override { return settings_.encryptSetting; }

    // What a test may look at.
    [[nodiscard]] const CRtpSession* FindSession(LineId line) const;
    [[nodiscard]] const RtpManagerSettings& Settings() const { return settings_; }
    [[nodiscard]] bool IsStopping() const { return stopping_; }

  private:
    template <class I>
    struct Target {
        I* use = nullptr;
        ComponentPtr<I> held;
        explicit operator bool() const { return use != nullptr; }
        I* operator->() const { return use; }
    };

    ~CTavRTPManager() override;

    void LoadSettings();
    [[nodiscard]] std::uint64_t Now() const { return clock_.Now(); }
    [[nodiscard]] bool InTunnelMode() const { return mediaPathMode_ == FirewallType::BurrowWithRtp; }
    [[nodiscard]] bool DiscoversPortWithStun() const;
    CRtpSession* Find(LineId line);
    CRtpSession& FindOrCreate(LineId line);
    CRtpSession* FindBySocket(std::uint32_t socket);

    void OpenSockets(CRtpSession& session);
    // Closes the sockets; with `keepPorts` the pair and its readiness stay, for a restart.
    void CloseSockets(CRtpSession& session, bool keepPorts);
    void OnSocketsReady(CRtpSession& session);
    void OnBindFailed(CRtpSession& session);
    void FailCall(CRtpSession& session);
    void ApplyCallState(CRtpSession& session);
    void ReportMediaPort(CRtpSession& session);
    void ReceiveRtp(CRtpSession& session, const CVsInetAddress& source, std::span<const std::uint8_t> data);
    void ReceiveRtcp(CRtpSession& session, const CVsInetAddress& source);
    void PollStun(CRtpSession& session, std::uint64_t now);
    [[nodiscard]] CVsString ReadText(std::string_view key) const;
    // Runs the work on this manager's thread.
    void PostToSelf(std::function<void(CTavRTPManager&)> work);

    RtpManagerServices services_;
    StoreRtpSettingsReader storeSettings_;
    const ISettingsReader& settingsReader_;
    const TickClock& clock_;
    ComponentPtr<CVsTimerQueue> timers_;
    std::unique_ptr<SystemStunNetwork> ownStunNetwork_;
    IStunNetwork& stunNetwork_;
    std::unique_ptr<ConnectionServerRtpTransport> ownTransport_;
    IRtpTransport* transport_ = nullptr;
    VsWorkTarget thread_;

    Target<IAudioManager> audio_;
    Target<ICodecManager> codec_;
    Target<ISipManager> sip_;
    Target<IUiManager> ui_;
    Target<ITunnelManager> tunnel_;

    RtpManagerSettings settings_;
    StunSettings stunSettings_;
    std::uint32_t timerId_ = 0;
    bool started_ = false;  // the start-up has reached the phase that starts the timer
    bool stopping_ = false;
    FirewallType mediaPathMode_ = FirewallType::OpenIp;
    bool derivePort_ = false;
    std::uint32_t keepAliveFloor_ = 0;
    // In the order the lines first appeared; a phone has a handful.
    std::vector<std::unique_ptr<CRtpSession>> sessions_;
    RtpManagerProxy proxy_{static_cast<IRtpManager&>(*this)};
};

}  // namespace ringwell
