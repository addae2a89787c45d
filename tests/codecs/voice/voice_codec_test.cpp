#include "codecs/voice/voice_codec.h"

#include <gtest/gtest.h>

#include <vector>

#include "codecs/voice/codec_registry.h"
#include "codecs/voice/voice_factories.h"

namespace ringwell {
namespace {

class RecordingStream final : public IVoiceStream {
  public:
    bool Write(std::span<const std::uint8_t> data, std::size_t* taken) override {
        writes.emplace_back(data.begin(), data.end());
        if (taken != nullptr) *taken = data.size();
        return true;
    }
    bool Flush() override {
        ++flushes;
        return true;
    }
    std::vector<std::vector<std::uint8_t>> writes;
    int flushes = 0;
};

std::vector<std::uint8_t> SampleBytes(std::size_t samples) {
    std::vector<std::uint8_t> bytes(samples * 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    return bytes;
}

TEST(CodecRegistryTest, Lookups) {
    for (const int id : {0, 12, -1}) {
        EXPECT_EQ(CodecFindById(id).name, "Unknown") << id;
        EXPECT_FALSE(CodecFindById(id).available) << id;
    }
    EXPECT_EQ(CodecFindById(5).name, "u-law");
    EXPECT_EQ(CodecFindById(3).name, "Gsm");
    EXPECT_EQ(CodecFindById(3).description, "GSM 13.2 Kbps codec");
    EXPECT_EQ(CodecFindById(11).description, "G.711 u-law 64 Kbps codec");
    EXPECT_EQ(CodecRegistry().size(), 13U);
    EXPECT_EQ(CodecRegistry()[6].name, "G.711");
}

TEST(VoiceCodecObject, GsmEncoderPacketsWholeFramesAndFlushesTheRest) {
    auto downstream = std::make_shared<RecordingStream>();
    auto codec = CreateVoiceCodec(CodecFindById(3), VoiceCodecDirection::Encode, downstream);
    ASSERT_TRUE(codec);
    std::size_t taken = 99;
    EXPECT_TRUE(codec->Write(SampleBytes(100), &taken));
    EXPECT_EQ(taken, 200U);
    EXPECT_TRUE(downstream->writes.empty());
    EXPECT_TRUE(codec->Write(SampleBytes(70), nullptr));
    ASSERT_EQ(downstream->writes.size(), 1U);
    EXPECT_EQ(downstream->writes[0].size(), 40U);
    EXPECT_EQ(codec->HeldBytes(), 20U);

    EXPECT_TRUE(codec->Flush());
    ASSERT_EQ(downstream->writes.size(), 2U);
    EXPECT_EQ(downstream->writes[1].size(), 40U);
    EXPECT_EQ(downstream->writes[1][0], 1);  // second packet
    EXPECT_EQ(downstream->flushes, 1);
    EXPECT_TRUE(codec->IsClosed());
    EXPECT_FALSE(codec->Write(SampleBytes(160), nullptr));
}

TEST(VoiceCodecObject, UlawEncoderUses240SampleFrames) {
    auto downstream = std::make_shared<RecordingStream>();
    auto codec = CreateVoiceCodec(CodecFindById(5), VoiceCodecDirection::Encode, downstream);
    ASSERT_TRUE(codec);
    EXPECT_TRUE(codec->Write(SampleBytes(500), nullptr));
    ASSERT_EQ(downstream->writes.size(), 2U);
    EXPECT_EQ(downstream->writes[0].size(), 247U);
}

TEST(VoiceCodecObject, WriteRefusals) {
    auto downstream = std::make_shared<RecordingStream>();
    auto encoder = CreateVoiceCodec(CodecFindById(3), VoiceCodecDirection::Encode, downstream);
    std::size_t taken = 5;
    EXPECT_FALSE(encoder->Write(std::span<const std::uint8_t>{}, &taken));
    EXPECT_EQ(taken, 0U);
    const auto odd = SampleBytes(3);
    EXPECT_FALSE(encoder->Write(std::span(odd).first(5), nullptr));
    EXPECT_TRUE(encoder->WriteText(""));
    EXPECT_TRUE(encoder->WriteText("ab"));
    EXPECT_FALSE(encoder->WriteText("abc"));

    auto withoutStream = CreateVoiceCodec(CodecFindById(3), VoiceCodecDirection::Encode, nullptr);
    ASSERT_TRUE(withoutStream);
    EXPECT_FALSE(withoutStream->Write(SampleBytes(160), nullptr));

    // No codec and an unusable one cannot encode; every registered codec can.
    CVoiceCodec noCodec(nullptr, VoiceCodecDirection::Encode, downstream);
    EXPECT_EQ(noCodec.Init(), kVoiceCodecInitFailed);
    EXPECT_FALSE(CreateVoiceCodec(CodecFindById(0), VoiceCodecDirection::Encode, downstream));
    for (int id = 1; id <= kLastVoiceCodecId; ++id) {
        EXPECT_TRUE(CreateVoiceCodec(CodecFindById(id), VoiceCodecDirection::Encode, downstream)) << id;
    }
    EXPECT_EQ(encoder->Init(), kVoiceCodecInitFailed);  // already open
}

TEST(VoiceCodecObject, DecoderTurnsPacketsIntoSamples) {
    auto packets = std::make_shared<RecordingStream>();
    auto encoder = CreateVoiceCodec(CodecFindById(11), VoiceCodecDirection::Encode, packets);
    encoder->Write(SampleBytes(480), nullptr);
    ASSERT_EQ(packets->writes.size(), 2U);

    auto samples = std::make_shared<RecordingStream>();
    auto decoder = CreateVoiceCodec(CodecFindById(5), VoiceCodecDirection::Decode, samples);
    ASSERT_TRUE(decoder);
    std::size_t taken = 0;
    EXPECT_TRUE(decoder->Write(packets->writes[0], &taken));
    EXPECT_EQ(taken, packets->writes[0].size());
    ASSERT_EQ(samples->writes.size(), 1U);
    EXPECT_EQ(samples->writes[0].size(), 480U);
    const std::vector<std::uint8_t> junk = {1, 2, 3};
    EXPECT_FALSE(decoder->Write(junk, &taken));
    EXPECT_EQ(taken, 0U);
    EXPECT_EQ(samples->writes.size(), 1U);
}

TEST(VoiceCodecObject, FrameRunsWithoutADownstreamStream) {
    auto encoder = CreateVoiceCodec(CodecFindById(3), VoiceCodecDirection::Encode, nullptr);
    auto decoder = CreateVoiceCodec(CodecFindById(3), VoiceCodecDirection::Decode, nullptr);
    ASSERT_TRUE(encoder && decoder);
    std::vector<std::int16_t> samples(160, 1000);
    std::vector<std::uint8_t> frame(33);
    EXPECT_EQ(encoder->EncodeFrames(samples, frame), 33U);
    std::vector<std::int16_t> out(160);
    EXPECT_EQ(decoder->DecodeFrames(false, frame, out), 160U);
    // Flushing with nothing downstream just closes.
    EXPECT_TRUE(encoder->Flush());
    EXPECT_TRUE(encoder->IsClosed());
    EXPECT_EQ(encoder->EncodeFrames(samples, frame), 0U);
}

TEST(VoiceCodecObject, DecoderWithoutACodecOpensButGivesNoSamples) {
    auto decoder = CreateVoiceCodec(CodecFindById(0), VoiceCodecDirection::Decode, nullptr);
    ASSERT_TRUE(decoder);
    std::vector<std::uint8_t> run(66, 0xD0);
    std::vector<std::int16_t> out(320, 5);
    EXPECT_EQ(decoder->DecodeFrames(true, run, out), 0U);
    EXPECT_EQ(out[0], 5);
}

}  // namespace
}  // namespace ringwell
