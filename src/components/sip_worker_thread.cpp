#include "components/sip_worker_thread.h"

#include <utility>

#include "core/thread/event.h"

namespace ringwell {

CSipWorkerThread::CSipWorkerThread(ComponentPtr<ISipManager> owner,
                                   std::function<void()> reloadNetworkSettings)
    : owner_(std::move(owner)), reloadNetworkSettings_(std::move(reloadNetworkSettings)) {}

CSipWorkerThread::~CSipWorkerThread() {
    RequestStop();
    monitor_.Wake();
    Stop(kVsInfinite);
}

bool CSipWorkerThread::StartWatching() { return Start(kVsInfinite, kWatchPriority); }

void CSipWorkerThread::StopWatching() {
    RequestStop();
    monitor_.Wake();
    Stop(kVsInfinite);
    owner_.reset();
}

void CSipWorkerThread::Run() {
    if (!owner_) return;
    while (!IsStopRequested()) {
        switch (monitor_.Wait()) {
            case AddressChangeMonitor::Event::AddressChanged:
                if (reloadNetworkSettings_) reloadNetworkSettings_();
                owner_->RedetectNetwork();
                break;
            case AddressChangeMonitor::Event::Woken:
                break;
            case AddressChangeMonitor::Event::Failed:
                // Without the routing socket there is nothing more to watch.
                return;
        }
    }
}

}  // namespace ringwell
