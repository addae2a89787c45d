// The message list: which messages apply, the queue order, and the window's schedule.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "settings/settings_store.h"
#include "settings/settings_text_loader.h"
#include "temp_folder.h"
#include "ui/dialogs/message_window_list.h"
#include "ui/dialogs/message_window_schedule.h"

namespace ringwell {
namespace {

class MessageListTest : public ::testing::Test {
  protected:
    MessageListTest() { std::filesystem::create_directories(folder_.ringwell()); }
    testing::TempUserFolder folder_;
    std::unique_ptr<CSettingsStore> store_ = std::make_unique<CSettingsStore>();
    MessageQueue queue_;

    std::vector<std::string> Ids() const {
        std::vector<std::string> ids;
        for (const auto& message : queue_) ids.push_back(message.id.str());
        return ids;
    }
};

TEST(BuildDesignationTest, OrdersByNumberThenLetters) {
    const auto build = ParseBuildDesignation("1103v");
    ASSERT_TRUE(build);
    EXPECT_EQ(build->number, 1103U);
    EXPECT_EQ(build->letters, "v");
    EXPECT_LT(*ParseBuildDesignation("1102z"), *build);
    EXPECT_LT(*ParseBuildDesignation("1103a"), *build);
    EXPECT_LT(*build, *ParseBuildDesignation("1103w"));
    EXPECT_LT(*build, *ParseBuildDesignation("1104"));
    EXPECT_EQ(*ParseBuildDesignation("1103V"), *build);
    EXPECT_FALSE(ParseBuildDesignation("v1103"));
    EXPECT_FALSE(ParseBuildDesignation(""));
}

TEST(MessageConditionTest, VersionStepsAndPlatforms) {
    struct Case {
        const char* keys;
        bool matches;
    };
    const Case cases[] = {
        {"", true},
        {"MessageAllVersionsEqualToPrivateBuild1=1103v\n", true},
        {"MessageAllVersionsEqualToPrivateBuild1=1103w\n", false},
        {"MessageAllVersionsOlderThanPrivateBuild1=1100a\n", false},
        {"MessageAllVersionsOlderThanPrivateBuild1=1104a\n", true},
        {"MessageAllVersionsNewerThanPrivateBuild1=1103u\n", true},
        {"MessageAllVersionsNewerThanPrivateBuild1=1103v\n", false},
        // The second step matches though the first does not.
        {"MessageAllVersionsOlderThanPrivateBuild1=1000\nMessageAllVersionsEqualToPrivateBuild1-2=1103v\n",
         true},
        // A third step is not read after a gap at the second.
        {"MessageAllVersionsOlderThanPrivateBuild1=1000\nMessageAllVersionsEqualToPrivateBuild1-3=1103v\n",
         false},
        {"MessageAllVersionsEqualToPrivateBuild1=junk\n", false},
    };
    for (const auto& c : cases) {
        SettingsMap list = MakeSettingsMap();
        (void)LoadSettingsText(c.keys, list, true, true);
        EXPECT_EQ(MessageMatchesBuild(list, 1, *ParseBuildDesignation(kThisBuildDesignation)), c.matches)
            << c.keys;
    }
    for (const char* platform : {"", "All", "aLL", "PPC", "ppc"})
        EXPECT_TRUE(MessageMatchesPlatform(platform));
    for (const char* platform : {"Smartphone", "Linux", "PPC2"})
        EXPECT_FALSE(MessageMatchesPlatform(platform));
}

TEST_F(MessageListTest, ReadsRecordsUntilAGapAndSkipsShownOnes) {
    store_->SetSettingInt("displayed_message:b", 1, false);
    ReadMessageList(*store_,
                    "MessageID1=a\nMessageText1=Hello\nMessageURL1=https://example.test/a\n"
                    "MessageDisplayInSeconds1=5\nMessageDrawStlye1=1\nMessageOverrideX1=-3\n"
                    "MessageShowAgainQuestionCategory1=offers\nMessageShowAgainForce1=1\n"
                    "MessageID2=b\nMessageText2=Seen\n"
                    "MessageID3=c\nMessagePlatform3=Other\n"
                    "MessageText4=no id\n"
                    "MessageID6=after the gap\n",
                    false, queue_);
    ASSERT_EQ(Ids(), (std::vector<std::string>{"a", ""}));
    const MessageRecord& first = queue_.front();
    EXPECT_EQ(first.text.str(), "Hello");
    EXPECT_EQ(first.link.str(), "https://example.test/a");
    EXPECT_EQ(first.displaySeconds, 5U);
    EXPECT_EQ(first.drawStyle, 1U);
    EXPECT_EQ(first.offsetX, -3);
    EXPECT_EQ(first.category.str(), "offers");
    EXPECT_TRUE(first.force);
    EXPECT_EQ(queue_.back().drawStyle, kDefaultMessageDrawStyle);
    EXPECT_EQ(queue_.back().displaySeconds, kDefaultMessageDisplaySeconds);
}

TEST_F(MessageListTest, IgnorePreviouslyShownBringsAMessageBack) {
    store_->SetSettingInt("displayed_message:a", 1, false);
    ReadMessageList(*store_, "MessageID1=a\nMessageText1=x\n", false, queue_);
    EXPECT_TRUE(queue_.empty());
    ReadMessageList(*store_, "MessageID1=a\nMessageText1=x\nMessageIgnorePreviouslyShown1=1\n", false,
                    queue_);
    EXPECT_EQ(Ids(), std::vector<std::string>{"a"});
}

TEST_F(MessageListTest, ToFrontKeepsTheReplysOrderAheadOfOlderMessages) {
    ReadMessageList(*store_, "MessageID1=old1\nMessageID2=old2\n", false, queue_);
    ReadMessageList(*store_, "MessageID1=new1\nMessageID2=new2\n", true, queue_);
    EXPECT_EQ(Ids(), (std::vector<std::string>{"new1", "new2", "old1", "old2"}));
    ReadMessageList(*store_, "MessageID1=last\n", false, queue_);
    EXPECT_EQ(Ids().back(), "last");
    MessageQueue empty;
    ReadMessageList(*store_, "MessageID1=x\nMessageID2=y\n", true, empty);
    EXPECT_EQ(empty.front().id.str(), "x");
}

class RecordingHost final : public IMessageWindowHost {
  public:
    void CheckForMessages() override { ++checks; }
    void ShowMessage(const MessageRecord& message) override { shown.push_back(message.id.str()); }
    void HideMessage() override { ++hides; }
    bool IsDialogShowing() const override { return dialogShowing; }
    void SetDialogShowing(bool showing) override { dialogShowing = showing; }
    bool AskShowAgain(const CVsString&, const CVsString&) override {
        ++questions;
        EXPECT_TRUE(dialogShowing);
        return answer;
    }
    void OpenLink(const CVsString& link) override { links.push_back(link.str()); }

    int checks = 0;
    int hides = 0;
    int questions = 0;
    bool answer = true;
    bool dialogShowing = false;
    std::vector<std::string> shown;
    std::vector<std::string> links;
};

TEST_F(MessageListTest, ScheduleChecksShowsAndRecordsOnce) {
    RecordingHost host;
    MessageWindowSchedule schedule(*store_, host);
    schedule.Step(0);
    EXPECT_EQ(host.checks, 1);
    schedule.Step(3'600'000);
    EXPECT_EQ(host.checks, 1);
    schedule.Step(3'600'001);
    EXPECT_EQ(host.checks, 2);

    schedule.ReadList("MessageID1=m\nMessageDisplayInSeconds1=2\n", false);
    schedule.Step(4'000'000);
    EXPECT_EQ(host.shown, std::vector<std::string>{"m"});
    schedule.Step(4'002'000);
    EXPECT_EQ(host.hides, 0);
    schedule.Step(4'002'001);
    EXPECT_EQ(host.hides, 1);
    EXPECT_TRUE(schedule.queue().empty());
    store_->Flush();
    EXPECT_TRUE(store_->registry().Read("displayed_message:m").has_value());

    schedule.ReadList("MessageID1=m\n", false);
    EXPECT_TRUE(schedule.queue().empty());
}

TEST_F(MessageListTest, CategoryIsAskedOnceAndOnlyADeclinedOneDrops) {
    RecordingHost host;
    MessageWindowSchedule schedule(*store_, host);
    schedule.Step(1);
    schedule.ReadList(
        "MessageID1=a\nMessageShowAgainQuestionCategory1=offers\n"
        "MessageID2=b\nMessageShowAgainQuestionCategory2=offers\n"
        "MessageID3=c\nMessageShowAgainQuestionCategory3=offers\nMessageShowAgainForce3=1\n",
        false);
    host.answer = false;
    schedule.Step(2);
    // A category never asked about still shows its message; the question comes with it.
    EXPECT_EQ(host.shown, std::vector<std::string>{"a"});
    EXPECT_EQ(host.questions, 1);
    EXPECT_FALSE(host.dialogShowing);
    EXPECT_EQ(ReadCategoryAnswer(*store_, "offers"), CategoryAnswer::Declined);
    schedule.OnCommand(MessageWindowCommand::Close);
    schedule.Step(3);  // b is declined: dropped unseen
    schedule.Step(4);  // c is forced
    EXPECT_EQ(host.shown, (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(host.questions, 1);
}

TEST_F(MessageListTest, NoQuestionWhileADialogIsUpAndButtonsGuardAnEmptyQueue) {
    RecordingHost host;
    MessageWindowSchedule schedule(*store_, host);
    schedule.OnCommand(MessageWindowCommand::MessageArea);
    schedule.OnCommand(MessageWindowCommand::Close);
    EXPECT_TRUE(host.links.empty());

    host.dialogShowing = true;
    schedule.ReadList(
        "MessageText1=no id\nMessageURL1=https://example.test/\n"
        "MessageShowAgainQuestionCategory1=news\n",
        false);
    schedule.Step(1);
    EXPECT_EQ(host.questions, 0);
    EXPECT_EQ(ReadCategoryAnswer(*store_, "news"), CategoryAnswer::NeverAsked);
    schedule.OnCommand(MessageWindowCommand::Question);
    EXPECT_EQ(schedule.queue().size(), 1U);
    schedule.OnCommand(MessageWindowCommand::MessageArea);
    EXPECT_EQ(host.links, std::vector<std::string>{"https://example.test/"});
    EXPECT_TRUE(schedule.queue().empty());
    // Without an id nothing was recorded, so the message comes again.
    schedule.ReadList("MessageText1=no id\n", false);
    EXPECT_EQ(schedule.queue().size(), 1U);
}

}  // namespace
}  // namespace ringwell
