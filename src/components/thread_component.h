// The base of every manager: a component that runs on one thread, takes its phases there, and owns the
// thread proxies through which other threads call it. A manager adds the proxy of its own interface with
// AddProxy, and the start-up binds them all to the manager's thread with RegisterAll.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "components/lifecycle_proxies.h"
#include "components/thread_proxy.h"
#include "core/text/vs_string.h"
#include "core/thread/component.h"
#include "core/thread/work_dispatcher.h"

namespace ringwell {

class CVsThreadComponent : public CVsSimpleComponent,
                           public CVsPhaseHandlers,
                           public IVsNotify,
                           public IVsThreadManager {
  public:
    // The default notification does nothing.
    std::int32_t Notify(std::uint32_t a, std::uint32_t b) override;

    // Binds the phase proxy; the dispatcher calls it when the manager joins the phases.
    IVsThreadComponent* BindPhaseProxy(const VsWorkTarget& where) override;

    // Binds every proxy of the manager to the thread or window where the manager runs, and publishes the
    // named ones at the work dispatcher, the last added first.
    void RegisterAll(const VsWorkTarget& where);
    // Withdraws the published names. Holders of a proxy can still call it.
    void UnregisterAll();

    // The proxies of the two common interfaces: calls through them run on the manager's thread.
    [[nodiscard]] IVsThreadComponent& GetLifecycleProxy() { return lifecycleProxy_; }
    [[nodiscard]] IVsNotify& GetNotifyProxy() { return notifyProxy_; }

  protected:
    CVsThreadComponent();
    ~CVsThreadComponent() override = default;

    // Adds a proxy of the manager's interface I, published under the name when one is given. `target` is
    // the manager's own implementation of I, which QueryInterface on the manager also answers.
    template <class I>
    void AddProxy(ThreadProxy<I>& proxy, I& target, std::string_view name = {}) {
        ExposeInterface<I>(&target);
        registrations_.push_back(Registration{static_cast<IVsProxyComponent*>(&proxy),
                                              static_cast<void*>(&target), proxy.AsPublished(),
                                              CVsString(name)});
    }

  private:
    struct Registration {
        IVsProxyComponent* proxy;
        void* target;
        void* published;
        CVsString name;  // empty: bound only, never published
    };

    ThreadComponentProxy lifecycleProxy_;
    NotifyProxy notifyProxy_;
    std::vector<Registration> registrations_;
};

}  // namespace ringwell
