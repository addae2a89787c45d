#include "voicemsg/parlo_announcement.h"

#include <gtest/gtest.h>

namespace ringwell {
namespace {

TEST(ParloAnnouncement, QuotesAndBackslashesStayInsideTheirValues) {
    const auto list = AnnouncementMessageList(R"(Say "hi"\" MessageURL1="x)", "https://ex.com/a?b=\"c\"", 0);
    ASSERT_TRUE(list);
    EXPECT_EQ(*list,
              "MessageID1=\"VoiceAd4935A772FA3B4699920907C2DB70AD92\"\r\n"
              "MessageIgnorePreviouslyShown1=1\r\n"
              "MessageText1=\"Say \\\"hi\\\"\\\\\\\" MessageURL1=\\\"x\"\r\n"
              "MessageURL1=\"https://ex.com/a?b=\\\"c\\\"\"\r\n"
              "MessageDisplayInSeconds1=\"10\"\r\n");
    EXPECT_NE(AnnouncementMessageList("t", "http://ex.com", 25)->find("MessageDisplayInSeconds1=\"25\""),
              std::string::npos);
}

TEST(ParloAnnouncement, OnlyWebLinksWithoutSecretsAreShown) {
    struct Case {
        const char* link;
        bool shown;
    };
    for (const Case& c :
         {Case{"http://ex.com/x", true}, Case{"HTTPS://ex.com", true}, Case{"file:///etc/passwd", false},
          Case{"javascript:alert(1)", false}, Case{"http://", false}, Case{"http://ex.com/a b", false},
          Case{"http://ex.com/?p=$password:sip:Password$", false},
          Case{"http://ex.com/?c=$cookies$", false}}) {
        EXPECT_EQ(AnnouncementMessageList("t", c.link, 1).has_value(), c.shown) << c.link;
    }
}

TEST(ParloAnnouncement, QuotaRecord) {
    const Guid id = ParseGuid("{6870DA88-619D-44C3-A987-F8A6980C7ED8}");
    EXPECT_EQ(QuotaRecordKey(id), "parlo-announce:6870DA88619D44C3A987F8A6980C7ED8");
    EXPECT_EQ(FormatQuotaRecord({3, 0, 12}), "3,0,12");
    EXPECT_EQ(ParseQuotaRecord("3,0,12"), (ParloQuotas{3, 0, 12}));
    EXPECT_EQ(ParseQuotaRecord("5"), (ParloQuotas{5, 0, 0}));
    EXPECT_EQ(ParseQuotaRecord("x,7"), (ParloQuotas{0, 7, 0}));
    EXPECT_FALSE(ParseQuotaRecord(""));
}

}  // namespace
}  // namespace ringwell
