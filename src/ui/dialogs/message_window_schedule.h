// What the message window decides: when to ask the provider for messages, which queued message to show,
// when it has been on screen long enough, the once-per-category question and the buttons. The window's
// widgets only carry these decisions out.
#pragma once

#include <cstdint>
#include <string_view>

#include "settings/settings_store.h"
#include "ui/dialogs/message_window_list.h"

namespace ringwell {

inline constexpr std::uint32_t kDefaultMessageCheckSeconds = 3600;

// Command ids of the window's buttons.
enum class MessageWindowCommand : std::uint32_t {
    Question = 46,
    Minimize = 47,
    Close = 48,
    MessageArea = 49
};

// What the scheduler asks of the window and the rest of the phone.
class IMessageWindowHost {
  public:
    virtual ~IMessageWindowHost() = default;
    virtual void CheckForMessages() = 0;
    virtual void ShowMessage(const MessageRecord& message) = 0;
    virtual void HideMessage() = 0;
    // Another dialog of the user interface is up.
    [[nodiscard]] virtual bool IsDialogShowing() const = 0;
    virtual void SetDialogShowing(bool showing) = 0;
    // The Yes/No question; true for Yes.
    virtual bool AskShowAgain(const CVsString& title, const CVsString& text) = 0;
    // A link from the provider's list, opened only when it is a web page.
    virtual void OpenLink(const CVsString& link) = 0;
};

class MessageWindowSchedule {
  public:
    MessageWindowSchedule(CSettingsStore& store, IMessageWindowHost& host) : store_(store), host_(host) {}

    void SetCheckInterval(std::uint32_t seconds) { checkSeconds_ = seconds; }
    void ReadList(std::string_view listText, bool toFront) {
        ReadMessageList(store_, listText, toFront, queue_);
    }
    // The periodic step with the current millisecond tick.
    void Step(std::uint64_t now);
    // A button released over itself.
    void OnCommand(MessageWindowCommand command);

    [[nodiscard]] const MessageQueue& queue() const { return queue_; }
    [[nodiscard]] const MessageRecord* Current() const { return queue_.empty() ? nullptr : &queue_.front(); }

  private:
    // Hides the window and records the head as shown.
    void FinishHead();
    void AskAboutCategory(const MessageRecord& message);

    CSettingsStore& store_;
    IMessageWindowHost& host_;
    MessageQueue queue_;
    std::uint32_t checkSeconds_ = kDefaultMessageCheckSeconds;
    bool checked_ = false;
    std::uint64_t lastCheck_ = 0;
};

}  // namespace ringwell
