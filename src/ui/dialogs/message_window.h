// The message window: a small pop-up over the phone that shows the provider's messages one at a time,
// without taking the focus, with the skin's question, minimise and close buttons and its text as a fourth
// button that follows the message's link. It carries out what the message schedule decides.
#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "settings/settings_store.h"
#include "ui/dialogs/message_window_schedule.h"
#include "ui/skin/skin_button.h"
#include "ui/skin/skin_font.h"
#include "ui/skin/skin_layout.h"
#include "ui/window_toolkit.h"

namespace ringwell {

struct MessageWindowServices {
    std::function<void()> checkForMessages;
    std::function<void(const CVsString& link)> openLink;
    std::function<bool()> isDialogShowing;
    std::function<void(bool)> setDialogShowing;
    std::function<std::uint64_t()> now;
    // The UI manager shuts down: the buttons do nothing.
    std::function<bool()> isStopping;
};

class CMessageWindow final : public QWidget, public IMessageList, private IMessageWindowHost {
  public:
    // How often the schedule runs.
    static constexpr int kStepMs = 1000;

    // The window takes its colours from the skin text and its places from the settings.
    CMessageWindow(CSettingsStore& store, std::string_view skinIni, MessageWindowServices services);

    // A message list from the provider.
    void ReadList(std::string_view listText, bool toFront) override { schedule_.ReadList(listText, toFront); }
    void Step() { schedule_.Step(services_.now()); }
    [[nodiscard]] const MessageWindowSchedule& schedule() const { return schedule_; }
    [[nodiscard]] SkinButton* Button(MessageWindowCommand command) const;
    [[nodiscard]] QRect MessageArea(const MessageRecord& message) const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void CheckForMessages() override;
    void ShowMessage(const MessageRecord& message) override;
    void HideMessage() override;
    [[nodiscard]] bool IsDialogShowing() const override;
    void SetDialogShowing(bool showing) override;
    bool AskShowAgain(const CVsString& title, const CVsString& text) override;
    void OpenLink(const CVsString& link) override;

    void PlaceOnScreen();
    void AddButtons();

    CSettingsStore& store_;
    SkinLayout skin_;
    MessageWindowServices services_;
    MessageWindowSchedule schedule_;
    QTimer timer_;
    QRect messageArea_;
    QColor textColour_;
    QFont font_;
    // In the order of the commands, from the question to the message area.
    std::array<SkinButton*, 4> buttons_{};
};

}  // namespace ringwell
