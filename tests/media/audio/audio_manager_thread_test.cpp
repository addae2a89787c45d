// The audio manager on a thread of its own: calls through its proxy and its tick from the timer queue
// run there, in order.
#include <gtest/gtest.h>

#include <future>

#include "components/owner_thread.h"
#include "components/recording_managers.h"
#include "media/audio/audio_fakes.h"
#include "media/audio/audio_manager.h"

namespace ringwell {
namespace {

// Runs the work on the thread and waits for it; everything queued there before has run by then.
void RunOn(testing::OwnerThread& thread, const std::function<void()>& work) {
    std::promise<void> done;
    CVsWorkDispatcher::PostWork(thread.Target(), VsWork([&] {
                                    work();
                                    done.set_value();
                                }));
    done.get_future().wait();
}

TEST(AudioManagerThread, ProxyCallsAndTheTickRunOnTheManagersThread) {
    testing::OwnerThread thread;
    ManualTickClock clock(1000000);
    auto timers = ComponentPtr<CVsTimerQueue>::Adopt(new CVsTimerQueue(clock));
    testing::MemorySettings settings;
    testing::FakeWaveDevices devices;
    testing::EchoCounts echo;
    auto sip = ComponentPtr<testing::RecordingSipManager>::Adopt(new testing::RecordingSipManager);
    auto codec = ComponentPtr<testing::FakeCodecManager>::Adopt(new testing::FakeCodecManager);

    AudioManagerHost host;
    host.clock = &clock;
    host.settings = &settings;
    host.devices = &devices;
    host.newEchoSuppressor = [&echo] { return std::make_unique<testing::CountingEcho>(echo); };
    host.random = [] { return 1U; };
    host.timers = timers.get();
    auto manager = ComponentPtr<CAudioManager>::Adopt(new CAudioManager(host));
    manager->RegisterAll(thread.Target());
    RunOn(thread, [&] {
        manager->BindTargets(sip.get(), codec.get(), nullptr);
        manager->OnStart(2);
    });

    const LineId line(7);
    IAudioManager& proxy = manager->Proxy();
    proxy.AddLine(line);
    proxy.SetCurrentLine(line);
    proxy.SetLineState(line, CallState::Connected);
    RunOn(thread, [&] {
        EXPECT_TRUE(manager->IsPhoneDeviceOpen());
        devices.input().samples.assign(2 * kAudioBlockSamples, 1000);
    });
    for (int i = 0; i < 2; ++i) {
        clock.Advance(CAudioManager::kTickMs);
        timers->Process();
    }
    RunOn(thread, [&] {
        EXPECT_EQ(codec->frames.size(), 2U);
        manager->Stop();
    });
    EXPECT_EQ(timers->GetCount(), 0U);
    manager->UnregisterAll();
    ASSERT_FALSE(sip->Calls().empty());
    for (const auto& call : sip->Calls()) EXPECT_EQ(call.thread, thread.SystemId()) << call.text;
}

}  // namespace
}  // namespace ringwell
