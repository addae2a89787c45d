// The voice-message client on a protocol thread of its own: the thread builds the client, ticks it every
// 1900 ms from the timer queue, and runs every connection event and every request of the phone there, so
// the client itself never needs a lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "core/thread/timer_queue.h"
#include "core/thread/work_dispatcher.h"
#include "net/connection_server.h"
#include "voicemsg/parlo_client.h"
#include "voicemsg/parlo_platform.h"

namespace ringwell {

struct ParloThreadServices {
    CVsConnectionServer* connectionServer = nullptr;
    CVsTimerQueue* timers = nullptr;
    IParloSettings* settings = nullptr;
    // The audio and UI sides, called on this client's thread. Null: the thread finds the audio and UI
    // managers' published proxies by name when it starts.
    IParloEvents* events = nullptr;
    std::filesystem::path cacheFolder;
    std::function<AddressList(const std::string& host)> findServers = FindParloServers;
};

class CTavParlo final : public CVsDispatcherThread, public IVsNotify {
  public:
    explicit CTavParlo(ParloThreadServices services);

    // The phone's requests; any thread.
    void SetThrottled(bool throttled);
    void ReportUsage(const Guid& item, std::uint32_t count1, std::uint32_t count2, std::uint32_t count3);
    void ShowAnnouncement(const Guid& item);
    void ApplySettings();
    // Runs the work on the client's thread with the client; for the phone's glue and for tests.
    bool Post(std::function<void(ParloClient&)> work);

    // The timer queue's tick.
    std::int32_t Notify(std::uint32_t id, std::uint32_t reason) override;

  protected:
    ~CTavParlo() override;
    bool OnInit() override;
    void OnExit() override;

  private:
    ParloThreadServices services_;
    std::unique_ptr<ParloClient> client_;
    std::unique_ptr<ParloConnectionSink> sink_;
    std::unique_ptr<ConnectionServerParloConnection> connection_;
    ComponentPtr<IAudioManager> audio_;
    ComponentPtr<IUiManager> ui_;
    std::unique_ptr<ManagerParloEvents> managerEvents_;
    std::uint32_t timerId_ = 0;
};

}  // namespace ringwell
