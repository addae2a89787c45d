// Windows of the work dispatcher: a target for posted work that belongs to one thread and is reached
// through that thread's queue, as the UI thread is reached from the managers. The registrar thread is a
// dispatcher thread made only to own such a window.
#pragma once

#include <memory>
#include <mutex>

#include "core/thread/event.h"
#include "core/thread/message_queue.h"
#include "core/thread/thread.h"

namespace ringwell {

class CVsWindow : public std::enable_shared_from_this<CVsWindow> {
  public:
    // A window of the thread that owns the queue.
    [[nodiscard]] static std::shared_ptr<CVsWindow> Create(const std::shared_ptr<CVsMessageQueue>& owner);

    CVsWindow(const CVsWindow&) = delete;
    CVsWindow& operator=(const CVsWindow&) = delete;

    // Queues the message to the owning thread, marked for this window. False, with the message untouched,
    // once the window is destroyed or its thread has ended.
    bool Post(ThreadMessage&& message);
    bool Post(std::uint32_t id, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);

    // After this the window takes no more posts.
    void Destroy();
    [[nodiscard]] bool IsDestroyed() const;

    [[nodiscard]] VsThreadId GetThreadId() const { return threadId_; }
    [[nodiscard]] std::shared_ptr<CVsMessageQueue> GetOwnerQueue() const { return owner_.lock(); }

  private:
    explicit CVsWindow(const std::shared_ptr<CVsMessageQueue>& owner);

    const std::weak_ptr<CVsMessageQueue> owner_;
    const VsThreadId threadId_;
    mutable std::mutex mutex_;
    bool destroyed_ = false;
};

// The window procedure: runs dispatcher work; a destroy message that is not work ends the owning thread's
// loop with a quit message. Messages of other kinds need nothing more.
void VsDispatcherWindowProc(CVsWindow& window, ThreadMessage& message);

// A dispatcher thread that owns one window, made in OnInit and destroyed in OnExit.
class CVsProxyRegistrar : public CVsThread {
  public:
    // The creator's event is set once the thread has made its window.
    explicit CVsProxyRegistrar(std::shared_ptr<CVsEvent> created) : created_(std::move(created)) {}

    [[nodiscard]] std::shared_ptr<CVsWindow> GetWindow() const override;

  protected:
    bool OnInit() override;
    void OnExit() override;
    [[nodiscard]] bool NeedsMessageQueue() const override { return true; }
    [[nodiscard]] bool UsesMessageLoop() const override { return true; }

  private:
    mutable std::mutex mutex_;
    std::shared_ptr<CVsWindow> window_;
    std::shared_ptr<CVsEvent> created_;
};

}  // namespace ringwell
