#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/sealed_frame.h"

namespace ringwell {
namespace {

// A message whose body is its bytes, and whose check accepts only bodies of the expected size.
class BytesMessage final : public IVsFrameMessage {
  public:
    explicit BytesMessage(std::vector<std::uint8_t> body, std::uint32_t type = 0x42)
        : body_(std::move(body)), type_(type) {}
    std::uint32_t TypeNumber() const override { return type_; }
    std::size_t BodySize() const override { return body_.size(); }
    void WriteBody(std::span<std::uint8_t> out) const override {
        std::copy(body_.begin(), body_.end(), out.begin());
    }
    bool CheckBody(std::span<const std::uint8_t> in) const override { return in.size() >= body_.size(); }
    std::size_t ReadBody(std::span<const std::uint8_t> in) override {
        body_.assign(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(body_.size()));
        return body_.size();
    }
    const std::vector<std::uint8_t>& body() const { return body_; }

  private:
    std::vector<std::uint8_t> body_;
    std::uint32_t type_;
};

std::uint32_t U32(const std::vector<std::uint8_t>& f, std::size_t at) {
    return (std::uint32_t{f[at]} << 24) | (std::uint32_t{f[at + 1]} << 16) | (std::uint32_t{f[at + 2]} << 8) |
           f[at + 3];
}

TEST(SealedFrame, SizesByCipher) {
    const BytesMessage message({1, 2, 3, 4});
    struct Case {
        std::uint32_t code;
        std::size_t frame;
    };
    for (const Case c : {Case{0, 20}, Case{1, 20}, Case{2, 40}, Case{3, 32}, Case{4, 32}, Case{5, 32}}) {
        const auto frame = VsFrameBuild(message, 9, c.code, "session key");
        ASSERT_TRUE(frame) << c.code;
        EXPECT_EQ(frame->size(), c.frame) << c.code;
        EXPECT_EQ(U32(*frame, 4), c.frame - 8) << c.code;
        const bool sealed = c.code >= 2;
        EXPECT_EQ(U32(*frame, 0), 0x42U | (sealed ? 0x80000000U : 0U)) << c.code;
        if (!sealed) {
            EXPECT_EQ(U32(*frame, 8), kFrameMarker);
            EXPECT_EQ(U32(*frame, 12), 9U);
        } else {
            EXPECT_EQ(U32(*frame, 8), c.code);
            EXPECT_EQ(U32(*frame, 12), 12U);  // the plain size of the body record
        }
    }
    EXPECT_FALSE(VsFrameBuild(message, 9, 6, "k"));
    const BytesMessage seventeen(std::vector<std::uint8_t>(9, 7));  // a 17-byte body record
    EXPECT_EQ(VsFrameBuild(seventeen, 1, 3, "k")->size(), 8U + 8 + 32);
}

TEST(SealedFrame, RoundTripThroughOpenAndLoad) {
    for (const std::uint32_t code : {2U, 3U, 4U, 5U}) {
        const BytesMessage sent({'h', 'e', 'l', 'l', 'o', 0, 1, 2, 3});
        const auto frame = VsFrameBuild(sent, 0x01020304, code, "session key");
        ASSERT_TRUE(frame);
        const auto header = VsFrameParseHeader(*frame);
        ASSERT_TRUE(header);
        EXPECT_TRUE(header->sealed);
        EXPECT_EQ(header->type, 0x42U);
        const auto record = VsFrameOpen("session key", std::span(*frame).subspan(8, header->payloadSize));
        ASSERT_TRUE(record) << code;
        ASSERT_EQ(record->size(), 17U);
        EXPECT_EQ(U32(*record, 0), kFrameMarker);
        EXPECT_EQ(U32(*record, 4), 0x01020304U);
        BytesMessage received(std::vector<std::uint8_t>(9, 0));
        std::span<const std::uint8_t> cursor = std::span(*record).subspan(8);
        ASSERT_TRUE(VsFrameLoadMessage(received, cursor));
        EXPECT_EQ(received.body(), sent.body());
        EXPECT_TRUE(cursor.empty());
        // A wrong key deciphers to something whose marker does not check.
        const auto wrong = VsFrameOpen("other key", std::span(*frame).subspan(8, header->payloadSize));
        ASSERT_TRUE(wrong);
        EXPECT_NE(U32(*wrong, 0), kFrameMarker);
    }
}

TEST(SealedFrame, HeaderNeedsTheWholeFrame) {
    const auto frame = VsFrameBuild(BytesMessage({1, 2, 3, 4}), 1, 0, "");
    ASSERT_TRUE(frame);
    EXPECT_TRUE(VsFrameParseHeader(*frame));
    EXPECT_FALSE(VsFrameParseHeader(std::span(*frame).first(frame->size() - 1)));
    EXPECT_FALSE(VsFrameParseHeader(std::span(*frame).first(7)));
    std::vector<std::uint8_t> huge = {0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_FALSE(VsFrameParseHeader(huge));
}

TEST(SealedFrame, OpenRefusesDamage) {
    const auto frame = VsFrameBuild(BytesMessage({1, 2, 3, 4}), 1, 3, "k");
    ASSERT_TRUE(frame);
    const std::vector<std::uint8_t> payload(frame->begin() + 8, frame->end());
    auto cut = payload;
    cut.pop_back();  // a partial cipher unit
    EXPECT_FALSE(VsFrameOpen("k", cut));
    auto code6 = payload;
    code6[3] = 6;
    EXPECT_FALSE(VsFrameOpen("k", code6));
    auto longer = payload;
    longer[7] = 40;  // claims more plain bytes than the ciphertext holds
    EXPECT_FALSE(VsFrameOpen("k", longer));
    auto empty = payload;
    empty[4] = empty[5] = empty[6] = empty[7] = 0;
    const auto opened = VsFrameOpen("k", empty);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->empty());
    EXPECT_FALSE(VsFrameOpen("k", std::span(payload).first(7)));
}

TEST(SealedFrame, SizeLimitAndFailedCheck) {
    EXPECT_TRUE(VsFrameBuild(BytesMessage(std::vector<std::uint8_t>(102400 - 16, 0)), 1, 0, ""));
    EXPECT_FALSE(VsFrameBuild(BytesMessage(std::vector<std::uint8_t>(102400 - 15, 0)), 1, 0, ""));
    EXPECT_TRUE(VsFrameBuild(BytesMessage(std::vector<std::uint8_t>(102400 - 24, 0)), 1, 2, "k"));
    EXPECT_FALSE(VsFrameBuild(BytesMessage(std::vector<std::uint8_t>(102400 - 23, 0)), 1, 2, "k"));

    BytesMessage receiver(std::vector<std::uint8_t>(8, 0));
    const std::vector<std::uint8_t> shortBody(4, 1);
    std::span<const std::uint8_t> cursor(shortBody);
    EXPECT_FALSE(VsFrameLoadMessage(receiver, cursor));  // a body that fails its check is no success
    EXPECT_EQ(cursor.size(), 4U);
    EXPECT_EQ(receiver.body(), std::vector<std::uint8_t>(8, 0));
}

}  // namespace
}  // namespace ringwell
