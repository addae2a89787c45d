#include "codecs/voice/voice_packet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

#include "codecs/voice/voice_complexity.h"

namespace ringwell {
namespace {

std::vector<std::int16_t> Tone(std::size_t count, double amplitude = 8000) {
    std::vector<std::int16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        samples[i] = static_cast<std::int16_t>(
            amplitude * std::sin(2 * std::numbers::pi * 440.0 * static_cast<double>(i) / 8000.0));
    }
    return samples;
}

VoiceCodecState Encoder(VoiceCodecId id) {
    VoiceCodecState state;
    VoiceEncoderSelect(state, static_cast<int>(id));
    return state;
}

std::vector<std::uint8_t> Packet(VoiceCodecState& encoder, std::span<const std::int16_t> samples) {
    std::vector<std::uint8_t> packet(4096);
    packet.resize(VoicePacketEncode(packet, samples, nullptr, encoder));
    return packet;
}

// A cipher that flips every bit is enough to show where the packet functions apply one.
class FlipCipher final : public VoicePayloadCipher {
  public:
    void Encrypt(std::span<std::uint8_t> bytes) const override { Flip(bytes); }
    void Decrypt(std::span<std::uint8_t> bytes) const override { Flip(bytes); }

  private:
    static void Flip(std::span<std::uint8_t> bytes) {
        for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(~byte);
    }
};

TEST(VoicePacket, GsmPacketLayout) {
    VoiceCodecState encoder = Encoder(VoiceCodecId::Gsm);
    const auto samples = Tone(500);
    const auto one = Packet(encoder, std::span(samples).first(160));
    ASSERT_EQ(one.size(), 40U);
    EXPECT_EQ(one[0], 0);  // sequence 0
    EXPECT_EQ(one[2], 3);
    EXPECT_EQ(one[3], 40);
    EXPECT_EQ(one[4], 0);
    EXPECT_EQ(one[5] | (one[6] << 8), 160);
    EXPECT_EQ(one[7] >> 4, 0xD);

    const auto three = Packet(encoder, samples);
    ASSERT_EQ(three.size(), 5U + 2 + 3 * 33);
    EXPECT_EQ(three[0], 1);  // the sequence moved on
    EXPECT_EQ(three[5] | (three[6] << 8), 480);
    EXPECT_TRUE(VoicePacketIsValid(three));
}

TEST(VoicePacket, CompandedRoundTrip) {
    for (const VoiceCodecId id : {VoiceCodecId::Ulaw, VoiceCodecId::Alaw}) {
        VoiceCodecState encoder = Encoder(id);
        VoiceCodecState decoder;
        const auto samples = Tone(240);
        const auto packet = Packet(encoder, samples);
        ASSERT_EQ(packet.size(), 247U);
        std::vector<std::int16_t> out(960);
        ASSERT_EQ(VoicePacketDecode(packet, out, nullptr, decoder), 240U);
        EXPECT_EQ(VoiceCodecStateGetId(decoder), static_cast<std::uint8_t>(id));
        for (std::size_t i = 0; i < 240; ++i) EXPECT_NEAR(out[i], samples[i], 300) << i;
    }
}

TEST(VoicePacket, EncodingRefusals) {
    const auto samples = Tone(480);
    std::vector<std::uint8_t> packet(4096);
    VoiceCodecState none;
    EXPECT_EQ(VoicePacketEncode(packet, samples, nullptr, none), 0U);
    VoiceCodecState gsm = Encoder(VoiceCodecId::Gsm);
    EXPECT_EQ(VoicePacketEncode(packet, std::span(samples).first(159), nullptr, gsm), 0U);
    EXPECT_EQ(VoicePacketEncode(std::span(packet).first(39), std::span(samples).first(160), nullptr, gsm),
              0U);
    EXPECT_EQ(gsm.sequence, 0);

    // Lengths are 16-bit fields: a packet that would be longer than 65535 bytes is not made at all.
    VoiceCodecState ulaw = Encoder(VoiceCodecId::Ulaw);
    std::vector<std::int16_t> many(70000, 100);
    std::vector<std::uint8_t> big(80000);
    EXPECT_EQ(VoicePacketEncode(big, many, nullptr, ulaw), 0U);
    EXPECT_EQ(VoicePacketEncode(big, std::span(many).first(65529), nullptr, ulaw), 0U);
    EXPECT_EQ(ulaw.sequence, 0);
    ASSERT_EQ(VoicePacketEncode(big, std::span(many).first(65528), nullptr, ulaw), 65535U);
    EXPECT_EQ(big[3] | (big[4] << 8), 65535);
    EXPECT_EQ(big[5] | (big[6] << 8), 65528);
}

TEST(VoicePacket, SequenceRules) {
    struct Case {
        const char* name;
        std::uint16_t first;
        std::uint16_t second;
        bool secondDecoded;
    };
    for (const Case& c : {Case{"gap", 7, 9, true}, Case{"late", 9, 8, false}, Case{"repeat", 9, 9, true},
                          Case{"wrap", 65535, 0, true}, Case{"late after wrap", 0, 65535, false},
                          Case{"gap across wrap", 65534, 3, true}}) {
        VoiceCodecState encoder = Encoder(VoiceCodecId::Ulaw);
        VoiceCodecState decoder;
        const auto samples = Tone(240);
        std::vector<std::int16_t> out(960);
        encoder.sequence = c.first;
        ASSERT_EQ(VoicePacketDecode(Packet(encoder, samples), out, nullptr, decoder), 240U) << c.name;
        encoder.sequence = c.second;
        EXPECT_EQ(VoicePacketDecode(Packet(encoder, samples), out, nullptr, decoder) == 240U, c.secondDecoded)
            << c.name;
        EXPECT_EQ(decoder.sequence, c.secondDecoded ? c.second : c.first) << c.name;
    }
}

TEST(VoicePacket, GapResetsTheGsmDecoder) {
    VoiceCodecState encoder = Encoder(VoiceCodecId::Gsm);
    const auto samples = Tone(160 * 4);
    std::vector<std::vector<std::uint8_t>> packets;
    for (int i = 0; i < 4; ++i)
        packets.push_back(
            Packet(encoder, std::span(samples).subspan(160 * static_cast<std::size_t>(i), 160)));

    // After a lost packet the decoder starts afresh: it decodes packet 3 as a new decoder would.
    VoiceCodecState withGap;
    VoiceCodecState fresh;
    std::vector<std::int16_t> a(960);
    std::vector<std::int16_t> b(960);
    ASSERT_EQ(VoicePacketDecode(packets[0], a, nullptr, withGap), 160U);
    ASSERT_EQ(VoicePacketDecode(packets[1], a, nullptr, withGap), 160U);
    ASSERT_EQ(VoicePacketDecode(packets[3], a, nullptr, withGap), 160U);
    ASSERT_EQ(VoicePacketDecode(packets[3], b, nullptr, fresh), 160U);
    EXPECT_TRUE(std::equal(a.begin(), a.begin() + 160, b.begin()));
}

TEST(VoicePacket, DecoderFollowsTheCodecOfEachPacket) {
    VoiceCodecState gsm = Encoder(VoiceCodecId::Gsm);
    VoiceCodecState alaw = Encoder(VoiceCodecId::Alaw);
    alaw.sequence = 1;
    VoiceCodecState decoder;
    const auto samples = Tone(240);
    std::vector<std::int16_t> out(960);
    EXPECT_EQ(VoicePacketDecode(Packet(gsm, std::span(samples).first(160)), out, nullptr, decoder), 160U);
    EXPECT_EQ(VoicePacketDecode(Packet(alaw, samples), out, nullptr, decoder), 240U);
    EXPECT_EQ(VoiceCodecStateGetId(decoder), 11);
}

TEST(VoicePacket, MalformedPacketsChangeNothing) {
    VoiceCodecState encoder = Encoder(VoiceCodecId::Gsm);
    const auto samples = Tone(320);
    const auto good = Packet(encoder, samples);  // two frames, count 320
    ASSERT_EQ(good.size(), 73U);

    struct Case {
        const char* name;
        std::vector<std::uint8_t> packet;
    };
    // A copy of packet, cut to length bytes (with its length field following) and with one byte changed.
    const auto variant = [](std::vector<std::uint8_t> packet, std::size_t length, std::size_t at, int value) {
        packet.resize(std::min(length, packet.size()));
        if (at < packet.size()) packet.at(at) = static_cast<std::uint8_t>(value);
        return packet;
    };
    const std::size_t full = good.size();
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"shorter than a header", variant(good, 4, 9, 0)});
    cases.push_back({"unknown codec id", variant(good, full, 2, 12)});
    cases.push_back({"codec id 0", variant(good, full, 2, 0x80)});
    cases.push_back({"length field too long", variant(good, full, 3, 200)});
    cases.push_back({"trailing part-frame", variant(good, full - 10, 3, static_cast<int>(full - 10))});
    cases.push_back({"no room for the count", variant(good, 6, 3, 6)});

    for (const Case& c : cases) {
        VoiceCodecState decoder;
        decoder.sequence = 5;
        decoder.accepted = true;
        std::vector<std::int16_t> out(960, 77);
        EXPECT_EQ(VoicePacketDecode(c.packet, out, nullptr, decoder), 0U) << c.name;
        if (std::string_view(c.name) != "trailing part-frame") {
            EXPECT_EQ(decoder.sequence, 5) << c.name;
            EXPECT_EQ(decoder.codecId, 0) << c.name;
        }
    }
    // A count beyond the output's room is refused without writing.
    VoiceCodecState decoder;
    std::vector<std::int16_t> small(200, 77);
    EXPECT_EQ(VoicePacketDecode(good, small, nullptr, decoder), 0U);
    EXPECT_TRUE(std::all_of(small.begin(), small.end(), [](std::int16_t s) { return s == 77; }));
}

TEST(VoicePacket, CipherCoversThePayloadOnly) {
    VoiceCodecState plainEncoder = Encoder(VoiceCodecId::Ulaw);
    VoiceCodecState secretEncoder = Encoder(VoiceCodecId::Ulaw);
    const FlipCipher cipher;
    const auto samples = Tone(7);
    const auto plain = Packet(plainEncoder, samples);
    std::vector<std::uint8_t> secret(64);
    secret.resize(VoicePacketEncode(secret, samples, &cipher, secretEncoder));
    ASSERT_EQ(secret.size(), plain.size());
    EXPECT_EQ(secret[2], plain[2] | kVoicePacketEncrypted);
    for (std::size_t i = 5; i < plain.size(); ++i) EXPECT_EQ(secret[i], static_cast<std::uint8_t>(~plain[i]));

    VoiceCodecState decoder;
    std::vector<std::int16_t> out(960);
    ASSERT_EQ(VoicePacketDecode(secret, out, &cipher, decoder), 7U);
    std::vector<std::int16_t> expected(960);
    VoiceCodecState reference;
    VoicePacketDecode(plain, expected, nullptr, reference);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 7, expected.begin()));
    // Without a key the flagged packet is dropped, not played as noise, and the decoder is left as it was.
    VoiceCodecState keyless;
    EXPECT_EQ(VoicePacketDecode(secret, out, nullptr, keyless), 0U);
    EXPECT_EQ(keyless.codecId, 0);
    EXPECT_FALSE(keyless.accepted);
}

TEST(VoiceFrames, BareRuns) {
    VoiceCodecState encoder = Encoder(VoiceCodecId::Gsm);
    const auto samples = Tone(330);
    std::vector<std::uint8_t> run(66);
    EXPECT_EQ(VoiceFramesEncode(std::span(run).first(65), samples, nullptr, encoder), 0U);
    ASSERT_EQ(VoiceFramesEncode(run, samples, nullptr, encoder), 66U);
    EXPECT_EQ(encoder.sequence, 1);

    VoiceCodecState decoder;
    ASSERT_TRUE(VoiceDecoderSelect(3, decoder));
    std::vector<std::int16_t> out(480);
    EXPECT_EQ(VoiceFramesDecode(false, run, out, nullptr, decoder), 320U);
    // A part-frame at the end and a full output stop decoding; nothing past either is touched.
    EXPECT_EQ(VoiceFramesDecode(true, std::span(run).first(50), out, nullptr, decoder), 160U);
    EXPECT_EQ(VoiceFramesDecode(false, run, std::span(out).first(200), nullptr, decoder), 160U);

    VoiceCodecState ulaw = Encoder(VoiceCodecId::Ulaw);
    std::vector<std::uint8_t> codes(12);
    EXPECT_EQ(VoiceFramesEncode(std::span(codes).first(11), std::span(samples).first(10), nullptr, ulaw), 0U);
    EXPECT_EQ(VoiceFramesEncode(codes, std::span(samples).first(10), nullptr, ulaw), 10U);
    VoiceCodecState ulawDecoder;
    VoiceDecoderSelect(5, ulawDecoder);
    EXPECT_EQ(
        VoiceFramesDecode(false, std::span(codes).first(10), std::span(out).first(4), nullptr, ulawDecoder),
        4U);

    VoiceCodecState nothing;
    EXPECT_EQ(VoiceFramesDecode(false, run, out, nullptr, nothing), 0U);
}

TEST(VoiceCodecStateTest, SelectionAndCarriedCodecs) {
    VoiceCodecState state;
    EXPECT_EQ(VoiceEncoderSelect(state, 3), 160);
    EXPECT_EQ(VoiceEncoderSelect(state, 5), 0);
    EXPECT_EQ(VoiceEncoderSelect(state, 11), 0);
    EXPECT_EQ(VoiceEncoderSelect(state, 42), 0);
    EXPECT_EQ(state.codecId, 42);
    // Every registered codec is carried: frame codecs hold a coder, the others code without one.
    const std::pair<int, int> frames[] = {{1, 180}, {2, 160}, {4, 0},   {6, 320},
                                          {7, 250}, {8, 240}, {9, 360}, {10, 480}};
    for (const auto& [id, frame] : frames) {
        EXPECT_EQ(VoiceEncoderSelect(state, id), frame) << id;
        EXPECT_EQ(static_cast<bool>(state.coder), frame != 0) << id;
        EXPECT_TRUE(VoiceDecoderSelect(id, state)) << id;
        EXPECT_EQ(state.codecId, id) << id;
    }
    EXPECT_TRUE(VoiceDecoderSelect(3, state));
    EXPECT_TRUE(state.coder);
    EXPECT_TRUE(VoiceDecoderSelect(5, state));
    EXPECT_FALSE(state.coder);
}

TEST(VoiceComplexityTest, Levels) {
    VoiceCodecSetComplexity(2, 0);
    EXPECT_EQ(VoiceComplexity().gsmReducedLagSearch, 1);
    EXPECT_EQ(VoiceComplexity().celpSearchCount, 128);
    VoiceCodecSetComplexity(4, 1000);
    EXPECT_EQ(VoiceComplexity().gsmReducedLagSearch, 1);
    EXPECT_EQ(VoiceComplexity().celpSearchCount, 256);
    VoiceCodecSetComplexity(4, -3);
    EXPECT_EQ(VoiceComplexity().celpSearchCount, 0);
    VoiceCodecSetComplexity(1, 0);
    EXPECT_EQ(VoiceComplexity().gsmReducedLagSearch, 0);
    EXPECT_EQ(VoiceComplexity().celpSearchCount, 256);
}

// Outside input of any shape ends promptly and stays inside its buffers (run under the sanitizers).
TEST(VoicePacket, RandomAndTruncatedInputEndsPromptly) {
    std::mt19937 random(11);
    VoiceCodecState gsm = Encoder(VoiceCodecId::Gsm);
    const auto good = Packet(gsm, Tone(480));
    VoiceCodecState decoder;
    std::vector<std::int16_t> out(960);
    for (int i = 0; i < 3000; ++i) {
        std::vector<std::uint8_t> packet(random() % 120);
        for (std::uint8_t& byte : packet) byte = static_cast<std::uint8_t>(random());
        if (packet.size() >= 5 && i % 2 == 0) {
            packet[2] = static_cast<std::uint8_t>(1 + random() % 11);
            packet[3] = static_cast<std::uint8_t>(packet.size());
            packet[4] = 0;
        }
        EXPECT_LE(VoicePacketDecode(packet, std::span(out).first(random() % 961), nullptr, decoder), 960U);
        EXPECT_LE(VoiceFramesDecode(i % 3 == 0, packet, out, nullptr, decoder), 960U);
    }
    for (std::size_t length = 0; length <= good.size(); ++length) {
        std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
        if (cut.size() >= 5) cut[3] = static_cast<std::uint8_t>(cut.size());
        VoiceCodecState fresh;
        const std::size_t n = VoicePacketDecode(cut, out, nullptr, fresh);
        EXPECT_EQ(n, length == good.size() ? 480U : 0U) << length;
    }
}

}  // namespace
}  // namespace ringwell
