#include "core/thread/component.h"

#include <ranges>

namespace ringwell {

void* CVsSimpleComponent::QueryInterface(const Guid& iid) {
    if (iid == IVsUnknown::kIid) return static_cast<void*>(static_cast<IVsUnknown*>(this));
    for (auto entry = interfaces_.rbegin(); entry != interfaces_.rend(); ++entry)
        if (entry->iid == iid) return entry->pointer;
    return nullptr;
}

std::int32_t CVsSimpleComponent::AddRef() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }

std::int32_t CVsSimpleComponent::Release() {
    const std::int32_t count = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0) Destroy();
    return count;
}

void CVsSimpleComponent::Destroy() { delete this; }

}  // namespace ringwell
