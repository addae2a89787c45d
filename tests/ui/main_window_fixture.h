// A main window over the UI manager as the phone starts it, with a recording SIP manager behind it and
// the default settings loaded.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "components/owner_thread.h"
#include "components/recording_managers.h"
#include "core/thread/work_dispatcher.h"
#include "resources/embedded_ini.h"
#include "settings/settings_accessors.h"
#include "settings/settings_fixture.h"
#include "ui/main_window.h"
#include "ui/ui_manager.h"
#include "ui/widget_test_support.h"

namespace ringwell::testing {

class MainWindowFixture : public SettingsTest {
  protected:
    void SetUp() override {
        Toolkit();
        SetSettingsStore(store_.get());
        LoadIni(resources::DefaultSettingsIni());
        LoadIni("[general]\nDomain=example.net\n");
        // The tips on minimise and exit would stand in the way of every test that does either; the tests
        // of the tips bring them back.
        LoadIni(
            "[minimize_tip_dialog]\nuser_said_dont_show_again=1\n[exit_tip_dialog]\nuser_said_dont_show_"
            "again=1\n");
        LoadIni(startIni_);
        sip_ = MakeComponent<RecordingSipManager>();
        sip_->RegisterAll(owner_.Target());
        UiManagerHost host;
        host.runToolkitLoop = false;
        host.toolkit = &WindowToolkit();
        host.diagnostics = diagnosticsSettings_;
        // The screenless platform has no tray; the tests give the desktop one unless they take it away.
        host.hasTray = [this] { return hasTray_; };
        ui_ = MakeComponent<CUiManager>(std::move(host));
        ui_->RegisterAll(VsWorkTarget::ForThread(CVsMessageQueue::ForCurrentThread()->GetThreadId()));
        VsGetWorkDispatcher().Notify(1, true);
        VsGetWorkDispatcher().Notify(2, true);
        window_ = dynamic_cast<MainWindow*>(ui_->GetView());
        ASSERT_NE(window_, nullptr);
        ASSERT_TRUE(sip_->WaitForCalls(3));  // start-up and the two volumes
        seen_ = sip_->Texts().size();
    }

    void TearDown() override {
        CVsWorkDispatcher& dispatcher = VsGetWorkDispatcher();
        dispatcher.Notify(5, true);
        ui_->UnregisterAll();
        sip_->UnregisterAll();
        dispatcher.ReleaseComponents();
        ui_.reset();
        sip_.reset();
        SetSettingsStore(nullptr);
    }

    // Runs what the UI manager's proxy queued to this thread.
    static void RunPending() {
        ThreadMessage message;
        while (CVsMessageQueue::ForCurrentThread()->TryGet(message)) {
            CVsWorkDispatcher::ExecuteWork(message);
            message = ThreadMessage{};
        }
    }

    // The SIP manager's calls after the step, once they have arrived.
    // The reloads that a test's change of the settings asks for are left aside: tests of their own look
    // at them.
    std::vector<std::string> Calls(std::size_t count) {
        const auto fresh = [this](std::size_t& total) {
            const auto all = sip_->Texts();
            total = all.size();
            std::vector<std::string> calls;
            for (std::size_t i = seen_; i < all.size(); ++i)
                if (all[i] != "ReloadSettings") calls.push_back(all[i]);
            return calls;
        };
        std::size_t total = 0;
        auto calls = fresh(total);
        while (calls.size() < count && sip_->WaitForCalls(total + 1)) calls = fresh(total);
        EXPECT_GE(calls.size(), count);
        seen_ = total;
        return calls;
    }

    // What a test's settings add to the defaults before the window is made.
    std::string startIni_;
    // What the phone's settings say of the diagnostics text; a test's constructor may change it.
    DiagnosticsTextSettings diagnosticsSettings_;
    // Whether the desktop has a tray for the phone's icon.
    bool hasTray_ = true;
    OwnerThread owner_;
    ComponentPtr<RecordingSipManager> sip_;
    ComponentPtr<CUiManager> ui_;
    MainWindow* window_ = nullptr;
    std::size_t seen_ = 0;
};

}  // namespace ringwell::testing
