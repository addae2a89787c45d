#include "ui/dialogs/message_window_schedule.h"

namespace ringwell {

void MessageWindowSchedule::Step(std::uint64_t now) {
    if (!checked_ || lastCheck_ + std::uint64_t{checkSeconds_} * 1000 < now) {
        checked_ = true;
        lastCheck_ = now;
        host_.CheckForMessages();
    }
    if (queue_.empty()) return;
    MessageRecord& head = queue_.front();
    if (head.shownAt == 0) {
        const bool hasCategory = !head.category.IsEmpty();
        // Only a category the user declined hides its messages; one never asked about still shows.
        if (hasCategory && !head.force &&
            ReadCategoryAnswer(store_, head.category.view()) == CategoryAnswer::Declined) {
            queue_.pop_front();
            return;
        }
        host_.ShowMessage(head);
        // A zero tick means "not shown", so a message first shown at tick 0 is stamped 1.
        head.shownAt = now == 0 ? 1 : now;
        if (hasCategory && !host_.IsDialogShowing() &&
            ReadCategoryAnswer(store_, head.category.view()) == CategoryAnswer::NeverAsked)
            AskAboutCategory(head);
        return;
    }
    if (head.shownAt + std::uint64_t{head.displaySeconds} * 1000 < now) FinishHead();
}

void MessageWindowSchedule::AskAboutCategory(const MessageRecord& message) {
    // Copies: the question runs a nested event loop, in which the queue may change.
    const CVsString category = message.category;
    const CVsString title = message.questionTitle;
    const CVsString text = message.questionText;
    host_.SetDialogShowing(true);
    const bool showAgain = host_.AskShowAgain(title, text);
    const std::string key = CategoryIgnoreKey(category.view());
    store_.SetSettingInt(key, 0xFFFFFFFFU, false);
    store_.SetSettingInt(key, showAgain ? 0U : 1U, false);
    host_.SetDialogShowing(false);
}

void MessageWindowSchedule::FinishHead() {
    host_.HideMessage();
    if (queue_.empty()) return;
    if (!queue_.front().id.IsEmpty())
        store_.SetSettingInt(DisplayedMessageKey(queue_.front().id.view()), 1, false);
    queue_.pop_front();
}

void MessageWindowSchedule::OnCommand(MessageWindowCommand command) {
    switch (command) {
        case MessageWindowCommand::MessageArea:
            if (!queue_.empty() && !queue_.front().link.IsEmpty()) host_.OpenLink(queue_.front().link);
            FinishHead();
            break;
        case MessageWindowCommand::Minimize:
        case MessageWindowCommand::Close:
            FinishHead();
            break;
        case MessageWindowCommand::Question:
            break;
    }
}

}  // namespace ringwell
