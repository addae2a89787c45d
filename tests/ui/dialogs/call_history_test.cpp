#include "ui/dialogs/call_history.h"

#include <gtest/gtest.h>

#include "book_fixture.h"

namespace ringwell {
namespace {

using testing::BookTest;

class CallHistory : public BookTest {
  protected:
    void Report(bool received, std::string_view name, std::string_view callId, std::int32_t proxy = 0) {
        CallReport report;
        report.received = received;
        report.name = name;
        report.sipUrl = name;
        report.proxyIndex = proxy;
        report.callId = callId;
        ASSERT_FALSE(AddCallHistoryRecord(*store_, report));
    }
    [[nodiscard]] std::vector<std::string> Ids(CallList list) const {
        std::vector<std::string> ids;
        for (const auto& record : LoadCallHistory(*store_, list)) ids.push_back(record.callId);
        return ids;
    }
    void Delete(CallList list, std::size_t row, const CallHistoryRecord& shown) {
        std::error_code error;
        ASSERT_TRUE(DeleteCallHistoryRecord(*store_, list, row, shown, error));
        ASSERT_FALSE(error);
    }
};

TEST(CallerName, SipPrefixAndHostAreDropped) {
    const struct {
        std::string_view given, kept;
    } cases[] = {{"sip:alice@example.com", "alice"}, {"SIP:bob@x", "bob"}, {"carol@host", "carol"},
                 {"Dave Smith", "Dave Smith"},       {"sip:", ""},         {"5551234", "5551234"}};
    for (const auto& c : cases) EXPECT_EQ(ReduceCallerName(c.given), c.kept) << c.given;
}

TEST_F(CallHistory, ReportsAddRecordsAndALaterReportOfTheSameCallUpdatesIt) {
    Report(true, "sip:alice@example.com", "abc-1", 2);
    Report(true, "sip:bob@example.com", "abc-2");
    // Same call, identifier differing in case: no new record.
    Report(true, "sip:alice@other.net", "ABC-1", 1);
    const auto records = LoadCallHistory(*store_, CallList::Received);
    ASSERT_EQ(records.size(), 2U);
    EXPECT_EQ(records[0].name, "alice");
    EXPECT_EQ(records[0].sipUrl, "sip:alice@other.net");
    EXPECT_EQ(records[0].proxyIndex, 1);
    EXPECT_TRUE(Ids(CallList::Dialed).empty());
    // Counted from 0 as stored.
    EXPECT_EQ(store_->GetSettingInt("menu_received_calls:ProxyID1", 99), 1U);
    EXPECT_EQ(store_->GetSetting("menu_received_calls:CallID2", "").str(), "abc-2");
}

TEST_F(CallHistory, ADialedReportOfAReceivedCallUpdatesTheReceivedRecordAndKeepsItsConnectedFlag) {
    Report(true, "sip:alice@example.com", "call-7");
    store_->SetSettingInt("menu_received_calls:Connected1", 1, false);
    Report(false, "sip:alice@example.com", "call-7", 3);
    EXPECT_TRUE(Ids(CallList::Dialed).empty());
    const auto records = LoadCallHistory(*store_, CallList::Received);
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].proxyIndex, 3);
    EXPECT_EQ(records[0].connected, 1U);
}

TEST_F(CallHistory, DeletingMovesWholeRecordsSoLaterReportsFindTheirOwn) {
    Report(false, "a", "id-a");
    Report(false, "b", "id-b");
    Report(false, "c", "id-c");
    store_->SetSettingInt("menu_dialed_calls:Connected3", 1, false);
    const auto shown = LoadCallHistory(*store_, CallList::Dialed);
    Delete(CallList::Dialed, 0, shown[0]);
    EXPECT_EQ(Ids(CallList::Dialed), (std::vector<std::string>{"id-b", "id-c"}));
    EXPECT_EQ(LoadCallHistory(*store_, CallList::Dialed)[1].connected, 1U);
    // A report of call c now updates c, not b.
    Report(false, "c2", "id-c");
    const auto records = LoadCallHistory(*store_, CallList::Dialed);
    ASSERT_EQ(records.size(), 2U);
    EXPECT_EQ(records[0].name, "b");
    EXPECT_EQ(records[1].name, "c2");
    // Nothing of the third number is left to match a later report.
    EXPECT_FALSE(Stored("menu_dialed_calls:CallID3"));
    Report(false, "d", "id-d");
    EXPECT_EQ(Ids(CallList::Dialed), (std::vector<std::string>{"id-b", "id-c", "id-d"}));
    EXPECT_EQ(LoadCallHistory(*store_, CallList::Dialed)[2].connected, 0U);
}

TEST_F(CallHistory, DeletingKeepsCallsThatArrivedWhileTheDialogWasOpen) {
    Report(true, "a", "id-a");
    Report(true, "b", "id-b");
    const auto shown = LoadCallHistory(*store_, CallList::Received);
    Report(true, "new", "id-new");
    Delete(CallList::Received, 1, shown[1]);
    EXPECT_EQ(Ids(CallList::Received), (std::vector<std::string>{"id-a", "id-new"}));
    // A row the store no longer holds deletes nothing.
    std::error_code error;
    EXPECT_FALSE(DeleteCallHistoryRecord(*store_, CallList::Received, 1, shown[1], error));
    EXPECT_EQ(Ids(CallList::Received).size(), 2U);
}

TEST_F(CallHistory, DeletingTheOnlyRecordEndsTheListForGood) {
    Report(true, "a", "id-a");
    Delete(CallList::Received, 0, LoadCallHistory(*store_, CallList::Received)[0]);
    Restart();
    EXPECT_TRUE(LoadCallHistory(*store_, CallList::Received).empty());
    EXPECT_FALSE(Stored("menu_received_calls:ProxyID1"));
}

TEST(CallDuration, FormatsWholeElapsedSecondsWithoutWrappingHours) {
    const struct {
        std::uint64_t elapsedMs;
        std::string_view text;
    } cases[] = {{0, "00:00:00"},
                 {999, "00:00:00"},
                 {(3600 + 2 * 60 + 5) * 1000ULL + 400, "01:02:05"},
                 {100 * 3600 * 1000ULL, "100:00:00"}};
    for (const auto& c : cases) EXPECT_EQ(FormatElapsedCallTime(5000, 5000 + c.elapsedMs), c.text);
    EXPECT_EQ(FormatElapsedCallTime(9000, 1000), "00:00:00");
}

}  // namespace
}  // namespace ringwell
