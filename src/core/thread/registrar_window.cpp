#include "core/thread/registrar_window.h"

#include "core/thread/work_dispatcher.h"

namespace ringwell {

std::shared_ptr<CVsWindow> CVsWindow::Create(const std::shared_ptr<CVsMessageQueue>& owner) {
    if (!owner) return nullptr;
    return std::shared_ptr<CVsWindow>(new CVsWindow(owner));
}

CVsWindow::CVsWindow(const std::shared_ptr<CVsMessageQueue>& owner)
    : owner_(owner), threadId_(owner->GetThreadId()) {}

bool CVsWindow::Post(ThreadMessage&& message) {
    {
        const std::scoped_lock lock(mutex_);
        if (destroyed_) return false;
    }
    const auto owner = owner_.lock();
    if (!owner) return false;
    message.window = shared_from_this();
    if (owner->Post(std::move(message))) return true;
    message.window.reset();  // NOLINT(bugprone-use-after-move): a refused post leaves the message here
    return false;
}

bool CVsWindow::Post(std::uint32_t id, std::uintptr_t wParam, std::intptr_t lParam) {
    ThreadMessage message;
    message.id = id;
    message.wParam = wParam;
    message.lParam = lParam;
    return Post(std::move(message));
}

void CVsWindow::Destroy() {
    const std::scoped_lock lock(mutex_);
    destroyed_ = true;
}

bool CVsWindow::IsDestroyed() const {
    const std::scoped_lock lock(mutex_);
    return destroyed_;
}

void VsDispatcherWindowProc(CVsWindow& window, ThreadMessage& message) {
    if (CVsWorkDispatcher::ExecuteWork(message)) return;
    if (message.id == kVsDestroyMessage) {
        if (const auto owner = window.GetOwnerQueue()) owner->Post(kVsQuitMessage);
    }
}

std::shared_ptr<CVsWindow> CVsProxyRegistrar::GetWindow() const {
    const std::scoped_lock lock(mutex_);
    return window_;
}

bool CVsProxyRegistrar::OnInit() {
    std::shared_ptr<CVsEvent> created;
    {
        const std::scoped_lock lock(mutex_);
        window_ = CVsWindow::Create(GetQueue());
        created = std::move(created_);
    }
    if (created) created->Set();
    return true;
}

void CVsProxyRegistrar::OnExit() {
    const std::scoped_lock lock(mutex_);
    if (window_) window_->Destroy();
}

}  // namespace ringwell
