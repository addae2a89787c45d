#include "core/thread/message_tables.h"

#include <gtest/gtest.h>

#include <set>

namespace ringwell {
namespace {

TEST(MessageTablesTest, CodesLeadToTheirTexts) {
    const auto codes = VsGetMessageCodeTable();
    const auto texts = VsGetMessageTextTable();
    EXPECT_EQ(codes.size(), 8u);
    EXPECT_EQ(texts.size(), 40u);

    const auto id = VsFindMessageId(codes, 0x830A0001);
    ASSERT_EQ(id, 35u);
    EXPECT_TRUE(VsFindMessageText(texts, *id)->starts_with("E_VS_UNABLE_TO_DELETE_FILE."));
    EXPECT_EQ(VsFindMessageText(texts, 70), "Unable to delete file \"%s\".");
    EXPECT_EQ(VsFindMessageText(texts, *VsFindMessageId(codes, 0x80004005)),
              "E_FAIL. An unspecified failure has occured.");
    EXPECT_EQ(VsFindMessageText(texts, 370), "Can not get file times for \"%s\" as file cannot be openned.");
    EXPECT_EQ(VsFindMessageId(codes, 0x80070005), std::nullopt);
    EXPECT_EQ(VsFindMessageText(texts, 0), std::nullopt);
    EXPECT_EQ(VsFindMessageId(codes, 0), std::nullopt);
}

TEST(MessageTablesTest, EveryIdIsAMultipleOfFiveAndUnique) {
    std::set<std::uint32_t> ids;
    for (const auto& entry : VsGetMessageTextTable()) {
        EXPECT_EQ(entry.id % 5, 0u);
        EXPECT_TRUE(ids.insert(entry.id).second) << entry.id;
        EXPECT_FALSE(entry.text.empty());
    }
    for (const auto& entry : VsGetMessageCodeTable()) EXPECT_TRUE(ids.contains(entry.id)) << entry.code;
}

}  // namespace
}  // namespace ringwell
