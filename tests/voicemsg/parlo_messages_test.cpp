#include "voicemsg/parlo_messages.h"

#include <gtest/gtest.h>

#include <vector>

namespace ringwell {
namespace {

std::vector<std::uint8_t> Body(const IVsFrameMessage& message) {
    std::vector<std::uint8_t> out(message.BodySize());
    message.WriteBody(out);
    return out;
}

TEST(ParloMessages, ClientMessagesEncodeAsTheServiceExpects) {
    ParloHello hello;
    hello.firstFlag = 1;
    hello.version = kParloProtocolVersion;
    EXPECT_EQ(Body(hello), (std::vector<std::uint8_t>{0x01, 0x00, 0x04, 0x4F}));

    ParloLoginRequest login;
    login.host = "abc";
    std::vector<std::uint8_t> expected{0, 0, 0, 0, 0, 0, 0, 3, 'a', 'b', 'c'};
    expected.resize(39, 0);
    EXPECT_EQ(Body(login), expected);

    ParloDownloadRequest request;
    for (std::size_t i = 0; i < 16; ++i) {
        request.requestId.bytes[i] = static_cast<std::uint8_t>(i);
        request.itemId.bytes[i] = static_cast<std::uint8_t>(0x10 + i);
    }
    request.offset = 0x01020304;
    request.length = 200;
    const auto body = Body(request);
    ASSERT_EQ(body.size(), 40U);
    EXPECT_EQ(body[0], 15);
    EXPECT_EQ(body[15], 0);
    EXPECT_EQ(body[16], 0x1F);
    EXPECT_EQ(body[31], 0x10);
    EXPECT_EQ((std::vector<std::uint8_t>(body.begin() + 32, body.end())),
              (std::vector<std::uint8_t>{1, 2, 3, 4, 0, 0, 0, 200}));
}

TEST(ParloMessages, EmptyTypesAndBodySizes) {
    const std::vector<std::uint8_t> none;
    EXPECT_TRUE(Body(ParloKeepAlive{}).empty());
    EXPECT_TRUE(ParloConfirm{}.CheckBody(none));
    EXPECT_TRUE(ParloReady{}.CheckBody(none));
    EXPECT_TRUE(ParloListEnd{}.CheckBody(none));
    EXPECT_EQ(ParloDownloadData{}.BodySize(), 24U);
    EXPECT_EQ(ParloUsageReport{}.BodySize(), 44U);
    EXPECT_EQ(ParloListStart{}.BodySize(), 20U);
    EXPECT_EQ(ParloMessageEntry{}.BodySize(), 74U);
}

TEST(ParloMessages, EntryCutInsideItsDrawStyleDoesNotCheck) {
    ParloMessageEntry entry;
    entry.name = "tone";
    entry.text = "say \"hi\"";
    entry.link = "http://example.com/";
    entry.drawStyle = 7;
    auto body = Body(entry);
    ParloMessageEntry read;
    ASSERT_TRUE(read.CheckBody(body));
    ASSERT_EQ(read.ReadBody(body), body.size());
    EXPECT_EQ(read.text, entry.text);
    EXPECT_EQ(read.drawStyle, 7U);
    body.resize(body.size() - 2);
    EXPECT_FALSE(ParloMessageEntry{}.CheckBody(body));
}

}  // namespace
}  // namespace ringwell
