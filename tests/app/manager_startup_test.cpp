// The managers' start and end: the threads and their report, the phases in order on each manager's own
// thread, every queued call run before a manager ends, and a failed start that leaves nothing running.
#include "app/manager_startup.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "components/recording_managers.h"
#include "core/thread/work_dispatcher.h"

namespace ringwell::testing {
namespace {

// A manager that notes its phases and notifications, and where it ended.
class NotingManager final : public CVsThreadComponent, public CallRecorder {
  public:
    std::int32_t OnStart(std::uint32_t phase) override {
        Record("OnStart " + std::to_string(phase));
        return CVsThreadComponent::OnStart(phase);
    }
    std::int32_t OnStop(std::uint32_t phase) override {
        Record("OnStop " + std::to_string(phase));
        return CVsThreadComponent::OnStop(phase);
    }
    std::int32_t Notify(std::uint32_t a, std::uint32_t) override {
        Record("Notify " + std::to_string(a));
        return 0;
    }

  private:
    ~NotingManager() override { NoteDestroyed(); }
};

void RunUiWork() {
    ThreadMessage message;
    while (CVsMessageQueue::ForCurrentThread()->TryGet(message)) {
        CVsWorkDispatcher::ExecuteWork(message);
        message = ThreadMessage{};
    }
}

TEST(ManagerStartupTest, AManagerThatCannotBeMadeStartsNothingAndFreesTheOthers) {
    CVsWorkDispatcher& dispatcher = VsGetWorkDispatcher();
    const std::size_t threadsBefore = dispatcher.GetThreadCount();
    CallRecorder::Ending ending;
    const std::vector<ManagerStartup> list = {
        {ManagerThread::SipAndTunnel,
         [&] {
             auto m = MakeComponent<NotingManager>();
             m->ending = &ending;
             return ComponentPtr<CVsThreadComponent>(m.get());
         }},
        {ManagerThread::Rtp, [] { return ComponentPtr<CVsThreadComponent>(); }},
    };
    ManagerSet managers;
    EXPECT_FALSE(managers.Start(list, nullptr));
    EXPECT_FALSE(managers.IsRunning());
    EXPECT_EQ(dispatcher.GetThreadCount(), threadsBefore) << "a failed start left a thread running";
    RunUiWork();
    std::scoped_lock lock(ending.mutex);
    EXPECT_TRUE(ending.destroyed);
    EXPECT_EQ(ending.callsBefore, 0u) << "a manager of a failed start was sent a phase";
}

TEST(ManagerStartupTest, StartReportsTheThreadsAndStopDrainsBeforeTheManagersEnd) {
    CVsWorkDispatcher& dispatcher = VsGetWorkDispatcher();
    const std::size_t threadsBefore = dispatcher.GetThreadCount();
    CallRecorder::Ending ending;
    ComponentPtr<NotingManager> sip;
    ComponentPtr<RecordingUiManager> ui;
    const std::vector<ManagerStartup> list = {
        {ManagerThread::SipAndTunnel,
         [&] {
             sip = MakeComponent<NotingManager>();
             sip->ending = &ending;
             return ComponentPtr<CVsThreadComponent>(sip.get());
         }},
        {ManagerThread::Ui,
         [&] {
             ui = MakeComponent<RecordingUiManager>();
             return ComponentPtr<CVsThreadComponent>(ui.get());
         }},
    };
    ManagerSet managers;
    ASSERT_TRUE(managers.Start(list, nullptr));
    EXPECT_EQ(managers.GetThreadId(ManagerThread::Ui), CVsMessageQueue::ForCurrentThread()->GetThreadId());
    EXPECT_NE(managers.GetThreadId(ManagerThread::Http), 0u);
    RunUiWork();

    const std::vector<std::string> reported = ui->Texts();
    ASSERT_EQ(reported.size(), 4u);
    const std::regex lines[] = {
        std::regex("AppendDiagnosticText \\| 'UI Thread ID: [0-9A-F]{8} priority: below normal\r\n'"),
        std::regex("AppendDiagnosticText \\| 'SIP/Burrow Protocol Thread ID: [0-9A-F]{8} priority: 3\r\n'"),
        std::regex("AppendDiagnosticText \\| 'RTP Protocol Thread ID: [0-9A-F]{8} priority: 1\r\n'"),
        std::regex("AppendDiagnosticText \\| 'Audio/Codec Manager Thread ID: [0-9A-F]{8} priority: 1\r\n'"),
    };
    for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(std::regex_match(reported[i], lines[i])) << reported[i];
    char uiLine[64];
    std::snprintf(uiLine, sizeof uiLine, "%08X",
                  static_cast<unsigned>(managers.GetThreadId(ManagerThread::Ui)));
    EXPECT_NE(reported[0].find(uiLine), std::string::npos);

    // Calls queued to a manager when the stop begins all run before it ends, on its own thread.
    constexpr std::uint32_t kQueued = 200;
    for (std::uint32_t i = 0; i < kQueued; ++i) sip->GetNotifyProxy().Notify(i, 0);
    sip.reset();
    ui.reset();
    managers.Stop();
    EXPECT_EQ(dispatcher.GetThreadCount(), threadsBefore) << "a thread was not joined";
    EXPECT_EQ(dispatcher.FindNamedTarget(kUiManagerName), nullptr);

    std::scoped_lock lock(ending.mutex);
    ASSERT_TRUE(ending.destroyed) << "the manager outlived the stop";
    EXPECT_NE(ending.thread, std::this_thread::get_id()) << "the manager ended off its own thread";
    EXPECT_EQ(ending.callsBefore, 2 + kQueued + 2);
}

}  // namespace
}  // namespace ringwell::testing
