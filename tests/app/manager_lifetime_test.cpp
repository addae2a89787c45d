// The phone's own managers through a whole start and stop: once the stop is over nothing holds any of them
// but the test, so each ends when that last hold goes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tav_application.h"
#include "core/thread/work_dispatcher.h"
#include "platform/temp_folder.h"

namespace ringwell::testing {
namespace {

TEST(ManagerLifetimeTest, AfterAFullStartAndStopOnlyTheirMakerHoldsTheManagers) {
    TempUserFolder folder;
    CTavApplication app;
    app.SetHeadless();

    // The test keeps one reference of its own on each manager as it is made.
    std::vector<ComponentPtr<CVsThreadComponent>> kept;
    std::vector<ManagerStartup> list = app.StartupList();
    for (ManagerStartup& entry : list) {
        entry.make = [make = std::move(entry.make), &kept] {
            ComponentPtr<CVsThreadComponent> manager = make();
            kept.push_back(manager);
            return manager;
        };
    }
    ManagerSet managers;
    ASSERT_TRUE(managers.Start(list, &app.GetConnectionServer()));
    ASSERT_EQ(kept.size(), list.size());
    managers.Stop();

    for (std::size_t i = 0; i < kept.size(); ++i) {
        // The application keeps the UI manager for the close button and later starts until it stops.
        const std::int32_t holders = list[i].thread == ManagerThread::Ui ? 2 : 1;
        EXPECT_EQ(kept[i]->GetRefCount(), holders) << "manager " << i << " is still held after the stop";
    }
}

}  // namespace
}  // namespace ringwell::testing
