// Every decoder against the packets a network delivers: reordered, lost, repeated, across the timestamp
// wrap, truncated, garbled, and after a huge timestamp jump. Each payload must give a bounded amount of
// audio, so that no packet can hold up the audio thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "codec_test_support.h"
#include "media/codec/codec_factory.h"

namespace ringwell::testing {
namespace {

struct Payload {
    std::uint32_t timestamp = 0;
    std::vector<std::uint8_t> data;
};
using Stream = std::vector<Payload>;

Stream EncodedSpeech(PayloadType type) {
    RecordingSinks sinks;
    auto encoder = MakeLineEncoder(type, 0, {});
    encoder->Init(LineId(1), 0, &sinks);
    encoder->Start();
    const auto speech = Speechlike(4000);
    for (std::size_t at = 0; at < speech.size(); at += 800)
        encoder->Encode(std::span(speech).subspan(at, 800), 0);
    Stream stream;
    for (auto& packet : sinks.encoded) stream.push_back({packet.timestamp, std::move(packet.data)});
    return stream;
}

// The most samples one payload of `length` bytes may stand for: the gap filled before it and the frames
// it holds, at the most generous rate of any codec (eight samples to a byte, or a Speex payload's cap).
std::size_t MostSamplesFor(std::size_t length) { return 960 + std::max<std::size_t>(8 * length, 32 * 160); }

struct Mangling {
    const char* name;
    std::function<Stream(Stream)> apply;
};

const std::vector<Mangling>& Manglings() {
    static const std::vector<Mangling> manglings = {
        {"in order", [](Stream s) { return s; }},
        {"reordered",
         [](Stream s) {
             for (std::size_t i = 0; i + 1 < s.size(); i += 2) std::swap(s[i], s[i + 1]);
             return s;
         }},
        {"lost",
         [](Stream s) {
             Stream kept;
             for (std::size_t i = 0; i < s.size(); ++i)
                 if (i % 3 != 1) kept.push_back(s[i]);
             return kept;
         }},
        {"repeated",
         [](Stream s) {
             Stream twice;
             for (const auto& p : s) {
                 twice.push_back(p);
                 twice.push_back(p);
             }
             return twice;
         }},
        {"wrapping",
         [](Stream s) {
             for (auto& p : s) p.timestamp += 0xFFFFFFFFU - 2000U;
             return s;
         }},
        {"truncated",
         [](Stream s) {
             for (std::size_t i = 0; i < s.size(); ++i)
                 s[i].data.resize(i % 2 == 0 ? s[i].data.size() / 2 : 1);
             return s;
         }},
        {"huge timestamp jump",
         [](Stream s) {
             for (std::size_t i = s.size() / 3; i < 2 * s.size() / 3; ++i) s[i].timestamp += 0x40000000U;
             return s;
         }},
        {"garbled and oversized",
         [](Stream s) {
             std::mt19937 random(7);
             for (auto& p : s)
                 for (auto& b : p.data) b = static_cast<std::uint8_t>(random());
             s.push_back({s.back().timestamp + 800, std::vector<std::uint8_t>(65000, 0x5A)});
             s.push_back({s.back().timestamp + 1, std::vector<std::uint8_t>(1, 0xFF)});
             return s;
         }},
    };
    return manglings;
}

TEST(DecoderPacketTableTest, EveryPayloadGivesBoundedAudio) {
    for (PayloadType type : {PayloadType::G711uLaw, PayloadType::G711aLaw, PayloadType::Gsm,
                             PayloadType::G729, PayloadType::Speex, PayloadType::Ilbc}) {
        if (!CodecWorksInThisBuild(type)) continue;
        const Stream speech = EncodedSpeech(type);
        ASSERT_FALSE(speech.empty());
        for (const Mangling& mangling : Manglings()) {
            RecordingSinks sinks;
            auto decoder = MakeLineDecoder(type, 0, {});
            decoder->Init(LineId(3), 0, &sinks);
            decoder->Start();
            std::size_t blocksBefore = 0;
            for (const Payload& payload : mangling.apply(speech)) {
                decoder->Decode(payload.timestamp, payload.data);
                std::size_t samples = 0;
                for (std::size_t i = blocksBefore; i < sinks.decoded.size(); ++i) {
                    const auto& block = sinks.decoded[i];
                    samples += block.count;
                    EXPECT_EQ(block.line, LineId(3));
                    if (!block.gap) {
                        EXPECT_EQ(block.samples.size(), block.count);
                    }
                }
                blocksBefore = sinks.decoded.size();
                EXPECT_LE(samples, MostSamplesFor(payload.data.size()))
                    << "codec " << ToCode(type) << ", " << mangling.name;
            }
            if (std::string_view(mangling.name) == "in order") {
                EXPECT_GT(Rms(sinks.AllSamples()), 1000.0) << "codec " << ToCode(type);
            }
        }
    }
}

}  // namespace
}  // namespace ringwell::testing
