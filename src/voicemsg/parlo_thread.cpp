#include "voicemsg/parlo_thread.h"

#include "components/manager_names.h"
#include "net/connection_sink_proxy.h"

namespace ringwell {
namespace {

// A one-shot wait of the client: when the timer fires, the work is posted to the client's thread, if that
// still runs. The wait holds the client's thread object until then.
class DelayedWork final : public CVsSimpleComponent, public IVsNotify {
  public:
    DelayedWork(ComponentPtr<CTavParlo> owner, std::function<void()> work)
        : owner_(std::move(owner)), work_(std::move(work)) {}
    std::int32_t Notify(std::uint32_t, std::uint32_t reason) override {
        if (reason == kTimerFired && work_) owner_->Post([work = std::move(work_)](ParloClient&) { work(); });
        return 0;
    }

  private:
    ComponentPtr<CTavParlo> owner_;
    std::function<void()> work_;
};

}  // namespace

CTavParlo::CTavParlo(ParloThreadServices services) : services_(std::move(services)) {}

CTavParlo::~CTavParlo() = default;

bool CTavParlo::OnInit() {
    const VsWorkTarget here = VsWorkTarget::ForQueue(GetQueue());
    ParloServices services;
    services.events = services_.events;
    if (services.events == nullptr) {
        CVsWorkDispatcher& dispatcher = VsGetWorkDispatcher();
        audio_ = ComponentPtr<IAudioManager>::Adopt(
            static_cast<IAudioManager*>(dispatcher.FindNamedTargetAddRef(kAudioManagerName)));
        ui_ = ComponentPtr<IUiManager>::Adopt(
            static_cast<IUiManager*>(dispatcher.FindNamedTargetAddRef(kUiManagerName)));
        // With either side missing, received frames wait unprocessed.
        if (audio_ && ui_) {
            managerEvents_ = std::make_unique<ManagerParloEvents>(*audio_, *ui_);
            services.events = managerEvents_.get();
        }
    }
    services.settings = services_.settings;
    services.cacheFolder = services_.cacheFolder;
    services.findServers = services_.findServers;
    services.freeSpace = FreeDiskSpace;
    services.newId = NewRandomId;
    CVsTimerQueue* timers = services_.timers;
    services.delay = [this, timers](std::uint32_t ms, std::function<void()> work) {
        auto waiter = MakeComponent<DelayedWork>(ComponentPtr<CTavParlo>(this), std::move(work));
        timers->Add(waiter.get(), ms, false);
    };
    client_ = std::make_unique<ParloClient>(std::move(services));
    sink_ = std::make_unique<ParloConnectionSink>(*client_);
    connection_ = std::make_unique<ConnectionServerParloConnection>(
        *services_.connectionServer,
        ConnectionSinkProxy::Create(ComponentPtr<IVsUnknown>(this), *sink_, here));
    client_->SetConnection(connection_.get());
    client_->Start();
    timerId_ = services_.timers->Add(this, ParloClient::kTickMs, true);
    return true;
}

void CTavParlo::OnExit() {
    if (timerId_ != 0) services_.timers->Remove(timerId_);
    timerId_ = 0;
    // The client stays until this object goes: connection events still queued find it stopped.
    if (client_) {
        client_->Stop();
        client_->SetConnection(nullptr);
    }
    // The connection's sink holds this object: letting it go ends the cycle.
    connection_.reset();
    audio_ = nullptr;
    ui_ = nullptr;
}

std::int32_t CTavParlo::Notify(std::uint32_t, std::uint32_t reason) {
    if (reason == kTimerFired) Post([](ParloClient& client) { client.OnTimer(); });
    return 0;
}

bool CTavParlo::Post(std::function<void(ParloClient&)> work) {
    const auto queue = GetQueue();
    if (!queue || !IsRunning()) return false;
    CVsWorkDispatcher::PostWork(VsWorkTarget::ForQueue(queue), VsWork([this, work = std::move(work)] {
                                    if (client_) work(*client_);
                                }));
    return true;
}

void CTavParlo::SetThrottled(bool throttled) {
    Post([throttled](ParloClient& client) { client.SetThrottled(throttled); });
}

void CTavParlo::ReportUsage(const Guid& item, std::uint32_t count1, std::uint32_t count2,
                            std::uint32_t count3) {
    Post([=](ParloClient& client) { client.ReportUsage(item, count1, count2, count3); });
}

void CTavParlo::ShowAnnouncement(const Guid& item) {
    Post([item](ParloClient& client) { client.ShowAnnouncement(item); });
}

void CTavParlo::ApplySettings() {
    Post([](ParloClient& client) { client.ApplySettings(); });
}

}  // namespace ringwell
