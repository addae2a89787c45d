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

// The manager on its thread with a timer queue of the test's own clock, a call connected on a line.
class AudioManagerThread : public ::testing::Test {
  protected:
    void SetUp() override {
        AudioManagerHost host;
        host.clock = &clock;
        host.settings = &settings;
        host.devices = &devices;
        host.newEchoSuppressor = [this] { return std::make_unique<testing::CountingEcho>(echo); };
        host.random = [] { return 1U; };
        host.timers = timers.get();
        manager = ComponentPtr<CAudioManager>::Adopt(new CAudioManager(host));
        manager->RegisterAll(thread.Target());
        RunOn(thread, [this] {
            manager->BindTargets(sip.get(), codec.get(), nullptr);
            manager->OnStart(2);
        });
        IAudioManager& proxy = manager->Proxy();
        proxy.AddLine(line);
        proxy.SetCurrentLine(line);
        proxy.SetLineState(line, CallState::Connected);
        WaitForThePhoneDevice();
    }
    // The device opens on the manager's worker, and is taken over on its thread when the answer is run.
    void WaitForThePhoneDevice() {
        bool open = false;
        for (int i = 0; i < 100000 && !open; ++i)
            RunOn(thread, [&] { open = !manager->IsPhoneDeviceOpening(); });
        RunOn(thread, [] {});
    }
    void TearDown() override {
        RunOn(thread, [this] { manager->Stop(); });
        EXPECT_EQ(timers->GetCount(), 0U);
        manager->UnregisterAll();
    }
    // The microphone records more, the clock moves on and the due timers fire; returns once the tick ran.
    void TickAfter(std::uint64_t ms, std::size_t recorded) {
        RunOn(thread, [&] {
            auto& in = devices.input().samples;
            in.insert(in.end(), recorded, 1000);
        });
        clock.Advance(ms);
        timers->Process();
        RunOn(thread, [] {});
    }

    testing::OwnerThread thread;
    ManualTickClock clock{1000000};
    ComponentPtr<CVsTimerQueue> timers = ComponentPtr<CVsTimerQueue>::Adopt(new CVsTimerQueue(clock));
    testing::MemorySettings settings;
    testing::FakeWaveDevices devices;
    testing::EchoCounts echo;
    ComponentPtr<testing::RecordingSipManager> sip =
        ComponentPtr<testing::RecordingSipManager>::Adopt(new testing::RecordingSipManager);
    ComponentPtr<testing::FakeCodecManager> codec =
        ComponentPtr<testing::FakeCodecManager>::Adopt(new testing::FakeCodecManager);
    ComponentPtr<CAudioManager> manager;
    const LineId line{7};
};

TEST_F(AudioManagerThread, ProxyCallsAndTheTickRunOnTheManagersThread) {
    RunOn(thread, [this] { EXPECT_TRUE(manager->IsPhoneDeviceOpen()); });
    for (int i = 0; i < 2; ++i) TickAfter(CAudioManager::kTickMs, kAudioBlockSamples);
    EXPECT_EQ(codec->frames.size(), 2U);
    ASSERT_FALSE(sip->Calls().empty());
    for (const auto& call : sip->Calls()) EXPECT_EQ(call.thread, thread.SystemId()) << call.text;
}

// The microphone is read on the tick: a tick that falls long after a block is whole moves to just after the
// next block's end, once, and the period runs on from there.
TEST_F(AudioManagerThread, TheTickMovesToJustAfterTheMicrophonesNextBlockIsWhole) {
    // A block and half the next one: the next is whole in 50 ms, so the tick moves to fall 75 ms on.
    TickAfter(CAudioManager::kTickMs, kAudioBlockSamples + kAudioBlockSamples / 2);
    EXPECT_EQ(codec->frames.size(), 1U);
    EXPECT_EQ(timers->NextDue(), clock.Now() + 50 + CAudioManager::kTickAfterBlockMs);
    // There the block is read, and the period starts again.
    TickAfter(50 + CAudioManager::kTickAfterBlockMs, kAudioBlockSamples / 2 + kAudioBlockSamples / 8);
    EXPECT_EQ(codec->frames.size(), 2U);
    EXPECT_EQ(timers->NextDue(), clock.Now() + CAudioManager::kTickMs);
    // A tick that is late again within the second stays where it is.
    TickAfter(CAudioManager::kTickMs, kAudioBlockSamples / 2);
    EXPECT_EQ(timers->NextDue(), clock.Now() + CAudioManager::kTickMs);
}

// The tick runs while the device is needed or open, so an idle phone doesn't wake for it.
TEST_F(AudioManagerThread, TheTickRunsOnlyWhileTheDeviceIsNeeded) {
    EXPECT_EQ(timers->GetCount(), 1U);
    manager->Proxy().RemoveLine(line);
    TickAfter(CAudioManager::kTickMs, 0);  // the device closes
    TickAfter(CAudioManager::kTickMs, 0);  // and the tick stops
    EXPECT_EQ(timers->GetCount(), 0U);
    RunOn(thread, [this] { EXPECT_FALSE(manager->IsPhoneDeviceOpen()); });

    manager->Proxy().StartAudioTest(kAudioTestBusy);
    WaitForThePhoneDevice();
    EXPECT_EQ(timers->GetCount(), 1U);
    manager->Proxy().StartAudioTest(kAudioTestStop);
    TickAfter(CAudioManager::kTickMs, 0);
    TickAfter(CAudioManager::kTickMs, 0);
    EXPECT_EQ(timers->GetCount(), 0U);

    manager->Proxy().AddLine(line);
    WaitForThePhoneDevice();
    EXPECT_EQ(timers->GetCount(), 1U);
}

}  // namespace
}  // namespace ringwell
