// A manager with a phase proxy that posts its phases to the manager's thread, as the real proxies do.
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/thread/component.h"
#include "core/thread/work_dispatcher.h"

namespace ringwell::testing {

inline VsThreadId CurrentThreadId() { return CVsMessageQueue::ForCurrentThread()->GetThreadId(); }

class FakeManager final : public CVsSimpleComponent, public CVsPhaseHandlers, public IVsThreadManager {
  public:
    struct Call {
        std::string kind;
        std::uint32_t phase;
        VsThreadId thread;
        friend bool operator==(const Call&, const Call&) = default;
    };

    FakeManager() : proxy_(this) {}

    // Each records the call, then lets the base acknowledge it.
    std::int32_t OnStart(std::uint32_t phase) override {
        Record("start", phase);
        return CVsPhaseHandlers::OnStart(phase);
    }
    std::int32_t OnStop(std::uint32_t phase) override {
        Record("stop", phase);
        return CVsPhaseHandlers::OnStop(phase);
    }
    std::int32_t OnPhase(std::uint32_t phase) override {
        Record("phase", phase);
        return CVsPhaseHandlers::OnPhase(phase);
    }

    IVsThreadComponent* BindPhaseProxy(const VsWorkTarget& where) override {
        proxy_.Bind(this, this, where);
        return &proxy_;
    }
    IVsProxyComponent* ProxyComponent() { return &proxy_; }

    std::vector<Call> Calls() {
        const std::scoped_lock lock(mutex_);
        return calls_;
    }

    // Shares the manager's count and posts every phase to where it is bound.
    class PhaseProxy final : public IVsProxyComponent, public IVsThreadComponent {
      public:
        explicit PhaseProxy(FakeManager* owner) : owner_(owner) {}
        void* QueryInterface(const Guid& iid) override { return owner_->QueryInterface(iid); }
        std::int32_t AddRef() override { return owner_->AddRef(); }
        std::int32_t Release() override { return owner_->Release(); }
        void Bind(void* target, IVsUnknown* /*outer*/, const VsWorkTarget& where) override {
            target_ = static_cast<FakeManager*>(target);
            where_ = where;
        }
        std::int32_t OnStart(std::uint32_t phase) override { return Forward(&FakeManager::OnStart, phase); }
        std::int32_t OnStop(std::uint32_t phase) override { return Forward(&FakeManager::OnStop, phase); }
        std::int32_t OnPhase(std::uint32_t phase) override { return Forward(&FakeManager::OnPhase, phase); }

      private:
        std::int32_t Forward(std::int32_t (FakeManager::*operation)(std::uint32_t), std::uint32_t phase) {
            FakeManager* target = target_;
            CVsWorkDispatcher::PostWork(where_, [target, operation, phase] { (target->*operation)(phase); });
            return 0;
        }
        FakeManager* owner_;
        FakeManager* target_ = nullptr;
        VsWorkTarget where_;
    };

  private:
    void Record(const char* kind, std::uint32_t phase) {
        const std::scoped_lock lock(mutex_);
        calls_.push_back({kind, phase, CurrentThreadId()});
    }

    PhaseProxy proxy_;
    std::mutex mutex_;
    std::vector<Call> calls_;
};

}  // namespace ringwell::testing
