#include "components/thread_component.h"

namespace ringwell {

CVsThreadComponent::CVsThreadComponent()
    : lifecycleProxy_(static_cast<IVsThreadComponent&>(*this)), notifyProxy_(static_cast<IVsNotify&>(*this)) {
    AddProxy<IVsThreadComponent>(lifecycleProxy_, *this);
    AddProxy<IVsNotify>(notifyProxy_, *this);
}

std::int32_t CVsThreadComponent::Notify(std::uint32_t, std::uint32_t) { return 0; }

IVsThreadComponent* CVsThreadComponent::BindPhaseProxy(const VsWorkTarget& where) {
    lifecycleProxy_.Bind(nullptr, nullptr, where);
    return &lifecycleProxy_;
}

void CVsThreadComponent::RegisterAll(const VsWorkTarget& where) {
    CVsWorkDispatcher& dispatcher = VsGetWorkDispatcher();
    for (auto entry = registrations_.rbegin(); entry != registrations_.rend(); ++entry) {
        Registration& r = *entry;
        if (r.name.IsEmpty()) {
            r.proxy->Bind(r.target, this, where);
        } else {
            dispatcher.AddNamedTarget(r.name.view(), where, r.target, static_cast<IVsUnknown*>(this), r.proxy,
                                      r.published, this);
        }
    }
}

void CVsThreadComponent::UnregisterAll() {
    CVsWorkDispatcher& dispatcher = VsGetWorkDispatcher();
    for (auto entry = registrations_.rbegin(); entry != registrations_.rend(); ++entry)
        if (!entry->name.IsEmpty()) dispatcher.RemoveNamedTarget(entry->name.view());
}

}  // namespace ringwell
