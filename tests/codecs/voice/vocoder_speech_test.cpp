// Every codec of the library over recorded speech: packets of the codec's size, and decoded speech that keeps
// the pitch, loudness and spectral envelope of what went in.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "codecs/support/ffmpeg_peer.h"
#include "codecs/voice/voice_packet.h"
#include "speech_measures.h"

namespace ringwell {
namespace {

struct SpeechCase {
    int id;
    std::size_t samplesPerPacket;
    std::size_t packetBytes;
    int maxDelay;           // samples of coding delay to allow when lining the loudness contours up
    double levelTolerance;  // dB
    double envelopeFloor;
    double spectrumFloor;
};

// Packet sizes: 5 header bytes, the 2-byte count, then the codec data of one encoder frame.
const SpeechCase kCases[] = {
    {1, 180, 7 + 7, 800, 6, 0.80, 0.85},  {2, 160, 7 + 12, 800, 6, 0.80, 0.85},
    {3, 160, 7 + 33, 400, 2, 0.95, 0.95}, {4, 240, 7 + 3 + 120, 0, 1, 0.98, 0.98},
    {5, 240, 7 + 240, 0, 1, 0.98, 0.98},  {6, 320, 7 + 7, 800, 6, 0.80, 0.85},
    {7, 250, 7 + 7, 800, 6, 0.80, 0.85},  {8, 240, 7 + 17, 800, 4, 0.85, 0.90},
    {9, 360, 7 + 17, 800, 4, 0.85, 0.90}, {10, 480, 7 + 17, 800, 4, 0.85, 0.90},
    {11, 240, 7 + 240, 0, 1, 0.98, 0.98},
};

const std::vector<std::int16_t>& Speech() {
    static const std::vector<std::int16_t> speech = [] {
        std::vector<std::int16_t> all;
        for (const char* name : {"demo-congrats", "conf-onlyperson", "vm-intro"}) {
            const auto part = testing::DecodeSoundFile(testing::SpeechPromptPath(name, "wav"));
            if (part) all.insert(all.end(), part->begin(), part->end());
        }
        return all;
    }();
    return speech;
}

class VoiceCodecSpeech : public ::testing::TestWithParam<SpeechCase> {};

TEST_P(VoiceCodecSpeech, KeepsPitchLoudnessAndSpectrum) {
    const SpeechCase c = GetParam();
    const auto& speech = Speech();
    ASSERT_GT(speech.size(), 8000U * 5) << "recorded speech prompts are missing";

    auto encoder = VoiceEncoderStateNew();
    ASSERT_EQ(static_cast<std::size_t>(std::max(VoiceEncoderSelect(*encoder, c.id), 0)) % c.samplesPerPacket,
              0U);
    auto decoder = VoiceDecoderStateNew();
    std::vector<std::int16_t> decoded;
    std::vector<std::uint8_t> packet(2048);
    std::vector<std::int16_t> out(960);
    std::size_t used = 0;
    for (std::size_t at = 0; at + c.samplesPerPacket <= speech.size(); at += c.samplesPerPacket) {
        const auto frame = std::span(speech).subspan(at, c.samplesPerPacket);
        const std::size_t length = VoicePacketEncode(packet, frame, nullptr, *encoder);
        ASSERT_EQ(length, c.packetBytes) << "at " << at;
        ASSERT_EQ(VoicePacketDecode(std::span(packet).first(length), out, nullptr, *decoder),
                  c.samplesPerPacket);
        decoded.insert(decoded.end(), out.begin(),
                       out.begin() + static_cast<std::ptrdiff_t>(c.samplesPerPacket));
        used = at + c.samplesPerPacket;
    }
    const auto reference = std::span(speech).first(used);

    const double inLevel = testing::LevelDb(reference);
    const double outLevel = testing::LevelDb(decoded);
    const auto inPitch = testing::MeasurePitch(reference);
    const auto outPitch = testing::MeasurePitch(decoded);
    const double envelope = testing::AlignedEnvelopeCorrelation(reference, decoded, c.maxDelay);
    const double spectrum = testing::SpectralEnvelopeCorrelation(reference, decoded);
    RecordProperty("level", std::to_string(outLevel - inLevel));
    std::cout << "codec " << c.id << ": level " << outLevel - inLevel << " dB, pitch " << inPitch.medianHz
              << " -> " << outPitch.medianHz << " Hz, voiced " << inPitch.voicedFrames << " -> "
              << outPitch.voicedFrames << ", envelope " << envelope << ", spectrum " << spectrum << "\n";

    EXPECT_NEAR(outLevel, inLevel, c.levelTolerance);
    EXPECT_GE(outPitch.voicedFrames, inPitch.voicedFrames / 2);
    EXPECT_NEAR(outPitch.medianHz / inPitch.medianHz, 1.0, 0.12);
    EXPECT_GE(envelope, c.envelopeFloor);
    EXPECT_GE(spectrum, c.spectrumFloor);
}

INSTANTIATE_TEST_SUITE_P(AllCodecs, VoiceCodecSpeech, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return "Id" + std::to_string(param.param.id); });

// The measures themselves: noise and silence in place of the decoded speech fail them.
TEST(SpeechMeasures, NoiseAndSilenceFail) {
    const auto& speech = Speech();
    ASSERT_GT(speech.size(), 8000U * 5);
    std::vector<std::int16_t> noise(speech.size());
    std::uint32_t seed = 1;
    for (auto& v : noise) {
        seed = seed * 1103515245U + 12345U;
        v = static_cast<std::int16_t>(static_cast<int>((seed >> 16) & 0x7FFF) / 8 - 2048);
    }
    const std::vector<std::int16_t> silence(speech.size(), 0);
    const auto inPitch = testing::MeasurePitch(speech);
    EXPECT_LT(testing::MeasurePitch(noise).voicedFrames, inPitch.voicedFrames / 2);
    EXPECT_EQ(testing::MeasurePitch(silence).voicedFrames, 0);
    EXPECT_LT(testing::AlignedEnvelopeCorrelation(speech, noise, 800), 0.5);
    EXPECT_LT(testing::SpectralEnvelopeCorrelation(speech, noise), 0.85);
    EXPECT_LT(testing::LevelDb(silence), -100);
}

}  // namespace
}  // namespace ringwell
