// What the UI manager's collaborators share: the program's host, the managers the UI talks to, the main
// window and the flags of the manager's life. The UI manager owns it; each collaborator reads it.
#pragma once

#include <cstdint>
#include <memory>

#include "components/http_manager_interface.h"
#include "components/sip_manager_interface.h"
#include "core/thread/component.h"
#include "ui/ui_manager_host.h"
#include "ui/ui_view.h"

namespace ringwell {

struct UiContext {
    explicit UiContext(UiManagerHost hostIn) : host(std::move(hostIn)), headless(host.headless) {}

    UiManagerHost host;
    ComponentPtr<ISipManager> sip;
    ComponentPtr<IHttpManager> http;
    // Null without a main window: what only the window shows is then not kept.
    std::unique_ptr<IUiView> view;
    // Set by OnStop: the manager's reports change nothing any more.
    bool stopping = false;
    // Set once the quit sequence has begun.
    bool closing = false;
    // A phone without a window, or one whose window was hidden: no dialog opens.
    bool headless = false;

    [[nodiscard]] std::uint64_t Now() const { return (host.clock ? *host.clock : SystemTickClock()).Now(); }
    void Refresh() const {
        if (view) view->Refresh();
    }
    // Shows the window in front of the others, as a later start does; a window in front is no longer
    // hidden, so dialogs may open again.
    void BringWindowToFront() {
        if (!view) return;
        headless = false;
        view->BringToFront();
    }
    // A toolkit that runs, for the windows beside the main one.
    [[nodiscard]] bool ToolkitRunning() const { return host.toolkit != nullptr && host.toolkit->IsRunning(); }
};

}  // namespace ringwell
