#include "codecs/voice/voice_cipher_key.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "codecs/voice/voice_packet.h"

namespace ringwell {
namespace {

std::vector<std::uint8_t> Hex(const std::string& text) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    }
    return out;
}

std::uint32_t Word(std::span<const std::uint8_t> b) {
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}

// The block cipher's published vectors: key, plaintext, ciphertext.
TEST(VoiceCipher, BlockCipherGivesThePublishedVectors) {
    const std::array<std::array<const char*, 3>, 5> vectors = {{
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
        {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
        {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    }};
    for (const auto& [key, plain, cipher] : vectors) {
        const auto schedule = BlowfishKeySchedule(Hex(key));
        const auto p = Hex(plain);
        std::uint32_t l = Word(p);
        std::uint32_t r = Word(std::span(p).subspan(4));
        BlowfishEncryptBlock(schedule, l, r);
        const auto c = Hex(cipher);
        EXPECT_EQ(l, Word(c)) << key;
        EXPECT_EQ(r, Word(std::span(c).subspan(4))) << key;
    }
}

// Cipher feedback's published vector, in pieces to show that the register carries on between calls.
TEST(VoiceCipher, FeedbackModeGivesThePublishedVectorInPieces) {
    const VoiceCipherKey key(BlowfishKeySchedule(Hex("0123456789ABCDEFF0E1D2C3B4A59687")));
    const std::string text = "7654321 Now is the time for ";
    std::vector<std::uint8_t> plain(text.begin(), text.end());
    plain.push_back(0);
    const auto expected = Hex("E73214A2822139CAF26ECF6D2EB9E76E3DA3DE04D1517200519D57A6C3");
    const auto iv = Hex("FEDCBA9876543210");

    std::vector<std::uint8_t> out(plain.size());
    VoiceCipherFeedback feedback;
    std::copy(iv.begin(), iv.end(), feedback.reg.begin());
    VoiceCipherCfb64(std::span(plain).first(5), std::span(out).first(5), key, feedback,
                     VoiceCipherDirection::Encrypt);
    VoiceCipherCfb64(std::span(plain).subspan(5), std::span(out).subspan(5), key, feedback,
                     VoiceCipherDirection::Encrypt);
    EXPECT_EQ(out, expected);

    VoiceCipherFeedback back;
    std::copy(iv.begin(), iv.end(), back.reg.begin());
    VoiceCipherCfb64(out, out, key, back, VoiceCipherDirection::Decrypt);
    EXPECT_EQ(out, plain);
}

TEST(VoiceCipher, PassphraseKeysAndNullIsAnError) {
    auto first = VoiceCodecSetPassphrase("open sesame");
    auto second = VoiceCodecSetPassphrase("open sesame");
    auto other = VoiceCodecSetPassphrase("open sesamf");
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<VoiceCipherKey>>(first));
    const auto& a = *std::get<std::unique_ptr<VoiceCipherKey>>(first);
    const auto& b = *std::get<std::unique_ptr<VoiceCipherKey>>(second);
    const auto& c = *std::get<std::unique_ptr<VoiceCipherKey>>(other);
    EXPECT_EQ(a.Schedule().subkeys, b.Schedule().subkeys);
    EXPECT_EQ(a.Schedule().boxes, b.Schedule().boxes);
    EXPECT_NE(a.Schedule().subkeys, c.Schedule().subkeys);

    const auto failed = VoiceCodecSetPassphrase(nullptr);
    ASSERT_TRUE(std::holds_alternative<VoiceKeyingError>(failed));
    EXPECT_EQ(std::get<VoiceKeyingError>(failed), VoiceKeyingError::NoPassphrase);
    VoiceCipherKeyFree(std::move(std::get<std::unique_ptr<VoiceCipherKey>>(other)));
}

TEST(VoiceCipher, PacketsEncryptFromZeroEachTimeAndComeBack) {
    auto keyed = VoiceCodecSetPassphrase("line one");
    const VoiceCipherKey& key = *std::get<std::unique_ptr<VoiceCipherKey>>(keyed);

    // u-law, 5 samples: a 7-byte payload of count and codes.
    auto encoder = VoiceEncoderStateNew();
    VoiceEncoderSelect(*encoder, 5);
    const std::array<std::int16_t, 5> samples = {100, -200, 300, -400, 500};
    std::vector<std::uint8_t> plain(32), first(32), second(32);
    auto plainEncoder = VoiceEncoderStateNew();
    VoiceEncoderSelect(*plainEncoder, 5);
    plain.resize(VoicePacketEncode(plain, samples, nullptr, *plainEncoder));
    first.resize(VoicePacketEncode(first, samples, &key, *encoder));
    second.resize(VoicePacketEncode(second, samples, &key, *encoder));
    ASSERT_EQ(first.size(), 12U);
    ASSERT_EQ(plain.size(), 12U);
    EXPECT_EQ(first[2], 5 | kVoicePacketEncrypted);
    EXPECT_EQ(first[3], plain[3]);
    EXPECT_EQ(first[4], plain[4]);
    EXPECT_EQ(first[0], plain[0]);
    EXPECT_TRUE(std::equal(first.begin() + 5, first.end(), second.begin() + 5));  // same payload, same text
    EXPECT_FALSE(std::equal(first.begin() + 5, first.end(), plain.begin() + 5));

    auto decoder = VoiceDecoderStateNew();
    std::vector<std::int16_t> out(16);
    ASSERT_EQ(VoicePacketDecode(first, out, &key, *decoder), 5U);
    auto reference = VoiceDecoderStateNew();
    std::vector<std::int16_t> expected(16);
    VoicePacketDecode(plain, expected, nullptr, *reference);
    EXPECT_EQ(out, expected);

    // Without the key the packet is dropped and the decoder keeps waiting for the next one.
    auto keyless = VoiceDecoderStateNew();
    EXPECT_EQ(VoicePacketDecode(second, out, nullptr, *keyless), 0U);
    EXPECT_FALSE(keyless->accepted);
    // Plain packets still decode with or without a key at hand.
    EXPECT_EQ(VoicePacketDecode(plain, out, &key, *keyless), 5U);
}

}  // namespace
}  // namespace ringwell
