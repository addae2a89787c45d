#include "sip/manager/stateless_answers.h"

#include <gtest/gtest.h>

#include <string>

namespace ringwell::testing {
namespace {

CSipMessage Options(int n) {
    const std::string text =
        "OPTIONS sip:alice@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.3:5070;branch=z9hG4bKs" +
        std::to_string(n) +
        "\r\nFrom: <sip:bob@example.com>;tag=b\r\nTo: <sip:alice@example.com>\r\n"
        "Call-ID: c" +
        std::to_string(n) + "\r\nCSeq: 1 OPTIONS\r\nContent-Length: 0\r\n\r\n";
    return *CSipMessage::Parse(text);
}

// An answer of its own length, so that the ring of text wraps at every place.
std::string AnswerText(int n) {
    return std::string(static_cast<std::size_t>(200 + (n * 37) % 3000), static_cast<char>('a' + n % 26));
}

TEST(StatelessAnswers, KeepsTheNewestWithinTheirBoundsAndGoesOnTheClock) {
    StatelessAnswers answers;
    const CVsInetAddress to(0x7F000003, 5070);
    constexpr int kKept = 5000;
    for (int n = 0; n < kKept; ++n) {
        answers.Keep(Options(n), AnswerText(n), to, 1000 + static_cast<std::uint64_t>(n));
        ASSERT_LE(answers.Bytes(), StatelessAnswers::kMaxBytes);
        ASSERT_LE(answers.Size(), StatelessAnswers::kMaxAnswers);
        // The newest is found whole, and so is every one still kept.
        const auto newest = answers.Find(Options(n));
        ASSERT_TRUE(newest);
        ASSERT_EQ(newest->text, AnswerText(n));
    }
    std::size_t found = 0;
    for (int n = 0; n < kKept; ++n) {
        if (const auto answer = answers.Find(Options(n))) {
            EXPECT_EQ(answer->text, AnswerText(n)) << n;
            EXPECT_TRUE(answer->destination.Equals(to));
            ++found;
        } else {
            EXPECT_EQ(found, 0U) << "only the oldest are pushed out, and " << n << " was";
        }
    }
    EXPECT_EQ(found, answers.Size());
    EXPECT_GT(found, 500U);

    // The answers go in the order they came, and the storage with the last of them.
    answers.Expire(1000 + kKept / 2 + StatelessAnswers::kKeepMs);
    EXPECT_TRUE(answers.Find(Options(kKept - 1)));
    answers.Expire(1000 + kKept + StatelessAnswers::kKeepMs);
    EXPECT_EQ(answers.Size(), 0U);
    EXPECT_EQ(answers.Bytes(), 0U);
    EXPECT_FALSE(answers.Find(Options(kKept - 1)));
}

}  // namespace
}  // namespace ringwell::testing
