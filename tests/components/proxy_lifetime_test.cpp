// A manager outlives every call queued to it and ends on its own thread; calls still in flight when its
// thread stops are neither lost in a way that crashes nor leaked. Run under the sanitizers these show a
// call that reached a freed manager, or a call object or buffer that was never freed.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "components/owner_thread.h"
#include "components/recording_managers.h"

namespace ringwell::testing {
namespace {

CVsBuffer Bytes(int k) { return Sample<CVsBuffer>(k); }

TEST(ProxyLifetimeTest, QueuedCallsKeepTheManagerAliveAndItEndsOnItsOwnThread) {
    OwnerThread owner;
    CallRecorder::Ending ending;
    auto manager = MakeComponent<RecordingSipManager>();
    manager->ending = &ending;
    manager->RegisterAll(owner.Target());
    manager->UnregisterAll();  // the dispatcher holds no reference from here on

    auto proxy = ComponentPtr<ISipManager>(&manager->Proxy());
    owner.Block();
    proxy->HangUp(LineId(1));
    proxy->OnTunnelData(Ipv4Address{1}, 5060, Bytes(1));
    proxy->HangUp(LineId(2));

    // Every reference the test holds is dropped while the calls still wait in the queue.
    manager.reset();
    EXPECT_EQ(proxy.Detach()->Release(), 1) << "a release through a proxy is carried to the owner's thread";
    {
        std::scoped_lock lock(ending.mutex);
        EXPECT_FALSE(ending.destroyed) << "the manager ended while calls to it were queued";
    }
    owner.Release();

    std::unique_lock lock(ending.mutex);
    ASSERT_TRUE(ending.ended.wait_for(lock, std::chrono::seconds(30), [&] { return ending.destroyed; }));
    EXPECT_EQ(ending.thread, owner.SystemId());
    EXPECT_EQ(ending.callsBefore, 3u);
}

TEST(ProxyLifetimeTest, PublishedProxyIsFoundByNameAndTheManagerAnswersWithItsOwnImplementation) {
    OwnerThread owner;
    auto manager = MakeComponent<RecordingSipManager>();
    manager->RegisterAll(owner.Target());

    CVsWorkDispatcher& dispatcher = VsGetWorkDispatcher();
    ISipManager* found = dispatcher.FindNamedTargetAs<ISipManager>("{9254d33b-d979-435f-a58e-9b3844e3b146}");
    EXPECT_EQ(found, &manager->Proxy());
    EXPECT_EQ(QueryInterface<ISipManager>(manager.get()), static_cast<ISipManager*>(manager.get()));
    EXPECT_EQ(QueryInterface<ISipManager>(found), found);
    EXPECT_EQ(QueryInterface<IVsNotify>(found), nullptr);

    manager->UnregisterAll();
    EXPECT_EQ(dispatcher.FindNamedTarget(kSipManagerName), nullptr);
    // A holder of the proxy can still call it after its name is gone.
    found->SelectLine(LineId(7));
    ASSERT_TRUE(manager->WaitForCalls(1));
    EXPECT_EQ(manager->Texts().front(), Describe("SelectLine", LineId(7)));
}

TEST(ProxyLifetimeTest, CallsInFlightWhenTheOwnerStopsAllRunOnceAndTheManagerIsFreed) {
    auto owner = std::make_unique<OwnerThread>();
    CallRecorder::Ending ending;
    auto manager = MakeComponent<RecordingSipManager>();
    manager->ending = &ending;
    manager->RegisterAll(owner->Target());
    manager->UnregisterAll();
    ISipManager& proxy = manager->Proxy();

    // Two threads keep calling, with buffers, while the owner's thread is stopped under them; calls that
    // find the thread gone run on their caller.
    constexpr int kCallsPerThread = 2000;
    std::atomic<bool> go{false};
    auto caller = [&](std::uint32_t base) {
        while (!go.load()) std::this_thread::yield();
        for (int i = 0; i < kCallsPerThread; ++i)
            proxy.OnTunnelData(Ipv4Address{base + static_cast<std::uint32_t>(i)}, 1, Bytes(i));
    };
    std::thread a(caller, 0);
    std::thread b(caller, 100000);
    go = true;
    owner->Stop();
    a.join();
    b.join();
    owner.reset();

    EXPECT_EQ(manager->Calls().size(), 2u * kCallsPerThread);
    manager.reset();
    std::scoped_lock lock(ending.mutex);
    EXPECT_TRUE(ending.destroyed);
}

// A manager that notes the phases it is sent.
class PhasedManager final : public CVsThreadComponent, public CallRecorder {
  public:
    std::int32_t OnStart(std::uint32_t phase) override {
        Record("OnStart " + std::to_string(phase));
        return CVsThreadComponent::OnStart(phase);
    }
    std::int32_t OnStop(std::uint32_t phase) override {
        Record("OnStop " + std::to_string(phase));
        return CVsThreadComponent::OnStop(phase);
    }

  private:
    ~PhasedManager() override { NoteDestroyed(); }
};

TEST(ProxyLifetimeTest, PhasesRunOnTheManagersThreadAndItsLastReleaseToo) {
    OwnerThread owner;
    CallRecorder::Ending ending;
    auto manager = MakeComponent<PhasedManager>();
    manager->ending = &ending;
    manager->RegisterAll(owner.Target());
    CVsWorkDispatcher& dispatcher = VsGetWorkDispatcher();
    ASSERT_TRUE(dispatcher.RegisterComponent(manager.get(), owner.Target()));

    dispatcher.Notify(1, true);  // returns once the manager acknowledged, on its own thread
    dispatcher.Notify(5, true);
    EXPECT_EQ(manager->Texts(), (std::vector<std::string>{"OnStart 1", "OnStop 5"}));
    for (const CallRecorder::Call& call : manager->Calls()) EXPECT_EQ(call.thread, owner.SystemId());

    // The dispatcher's reference goes back through the phase proxy, on the owner's thread, after ours.
    manager.reset();
    dispatcher.ReleaseComponents();
    std::unique_lock lock(ending.mutex);
    ASSERT_TRUE(ending.ended.wait_for(lock, std::chrono::seconds(30), [&] { return ending.destroyed; }));
    EXPECT_EQ(ending.thread, owner.SystemId());
}

TEST(ProxyLifetimeTest, AnUnboundProxyRefusesCalls) {
    auto manager = MakeComponent<RecordingSipManager>();
    manager->Proxy().HangUp(LineId(1));
    EXPECT_TRUE(manager->Calls().empty());
}

}  // namespace
}  // namespace ringwell::testing
