// The real phone's call histories: a call it places and a call it receives, through the proxy and with a
// user agent that we did not write, each leave one record in their own list, which the next start reads.
#include <gtest/gtest.h>

#include <cstdlib>

#include "e2e/sip_phone/phone_call_world.h"
#include "settings/settings_store.h"
#include "ui/dialogs/call_history.h"

namespace ringwell::testing {
namespace {

// The histories as a later start of the phone finds them in its user's folder.
struct StoredHistory {
    std::vector<CallHistoryRecord> dialed;
    std::vector<CallHistoryRecord> received;
};

StoredHistory ReadHistory(const std::filesystem::path& home) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = old != nullptr ? old : "";
    ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    StoredHistory history;
    {
        const CSettingsStore store;
        history.dialed = LoadCallHistory(store, CallList::Dialed);
        history.received = LoadCallHistory(store, CallList::Received);
    }
    if (old != nullptr) {
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
    return history;
}

using CallHistoryTest = PhoneCallWorld;

TEST_F(CallHistoryTest, ADialledAndAReceivedCallEachLeaveOneRecordInTheirOwnList) {
    StartAll("[settings]\nAutoAnswerEnabled=1\nSecondsUntilAutoAnswer=1\n");

    PhoneCalls(UserUri("bob"));
    ASSERT_TRUE(bob_.WaitForEvent("CALL_INCOMING", kCallBound)) << bob_.Log() << PhoneLog();
    ASSERT_TRUE(bob_.Command("accept"));
    ASSERT_TRUE(bob_.WaitForEvent("CALL_ESTABLISHED", kCallBound)) << bob_.Log() << PhoneLog();
    HangsUp(bob_);

    ASSERT_TRUE(bob_.Command("dial", AliceUri()));
    ASSERT_TRUE(bob_.WaitForEvent("CALL_ESTABLISHED", kCallBound)) << bob_.Log() << PhoneLog();
    HangsUp(bob_);

    ASSERT_EQ(phone_->Process().Stop(SIGTERM, kPhoneCloseBound), 0) << PhoneLog();
    phone_.reset();
    const StoredHistory history = ReadHistory(home_.path());

    // Every answer to the dialled call names it again; they update its one record.
    ASSERT_EQ(history.dialed.size(), 1U) << PhoneLog();
    EXPECT_EQ(history.dialed[0].name, "bob");
    EXPECT_EQ(history.dialed[0].sipUrl, UserUri("bob"));
    EXPECT_EQ(history.dialed[0].proxyIndex, 0);
    EXPECT_FALSE(history.dialed[0].callId.empty());

    ASSERT_EQ(history.received.size(), 1U) << PhoneLog();
    EXPECT_NE(history.received[0].sipUrl.find("sip:bob@"), std::string::npos) << history.received[0].sipUrl;
    EXPECT_FALSE(history.received[0].name.empty());
    EXPECT_EQ(history.received[0].name.find('@'), std::string::npos) << history.received[0].name;
    EXPECT_EQ(history.received[0].proxyIndex, 0);
    EXPECT_NE(history.received[0].callId, history.dialed[0].callId);
}

}  // namespace
}  // namespace ringwell::testing
