// The SIP manager's address-change watcher: a low-priority thread that sleeps until the device's
// addresses change, reads the network settings again, which may look names up, and then asks the SIP
// manager, through its proxy, to detect the network again.
#pragma once

#include <functional>

#include "components/address_change_monitor.h"
#include "components/sip_manager_interface.h"
#include "core/thread/component.h"
#include "core/thread/thread.h"

namespace ringwell {

class CSipWorkerThread final : public CVsThread {
  public:
    // Below every manager thread.
    static constexpr int kWatchPriority = 5;

    // `owner` is the SIP manager's own proxy, so that what the watcher asks runs on the SIP thread. The
    // watcher holds it until StopWatching.
    CSipWorkerThread(ComponentPtr<ISipManager> owner, std::function<void()> reloadNetworkSettings = {});

    // Starts the watch and waits until its thread runs.
    bool StartWatching();
    // Wakes the watch and waits for its thread to end, then lets go of the owner. The thread is never
    // killed: it sleeps where a wake reaches it.
    void StopWatching();

  protected:
    ~CSipWorkerThread() override;

    [[nodiscard]] bool NeedsMessageQueue() const override { return false; }
    void Run() override;

  private:
    ComponentPtr<ISipManager> owner_;
    std::function<void()> reloadNetworkSettings_;
    AddressChangeMonitor monitor_;
};

}  // namespace ringwell
