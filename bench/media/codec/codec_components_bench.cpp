// What one 100 ms block of speech costs each call codec, encoded and decoded, beside a plain copy of the
// same samples as the reference. A call carries one block each way ten times a second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "media/codec/codec_factory.h"

namespace ringwell {
namespace {

constexpr std::size_t kBlockSamples = 800;

std::vector<std::int16_t> SpeechBlock() {
    std::vector<std::int16_t> samples(kBlockSamples);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(
            8000.0 * std::sin(2 * std::numbers::pi * 440 * static_cast<double>(i) / 8000.0));
    return samples;
}

// Keeps every packet and block so that the coders' output is used.
class Sinks final : public IDecodedSampleSink, public IEncodedPacketSink {
  public:
    void OnDecodedSamples(LineId, SampleBlock samples) override { decodedSamples += samples.count(); }
    void OnEncodedPacket(LineId, std::uint32_t timestamp, PayloadType, CVsBuffer data, bool) override {
        packets.push_back({timestamp, std::move(data)});
    }
    struct Packet {
        std::uint32_t timestamp;
        CVsBuffer data;
    };
    std::vector<Packet> packets;
    std::size_t decodedSamples = 0;
};

void BM_CopyReference(benchmark::State& state) {
    const auto block = SpeechBlock();
    std::vector<std::int16_t> copy(kBlockSamples);
    for (auto _ : state) {
        std::copy(block.begin(), block.end(), copy.begin());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyReference);

void BM_EncodeAndDecodeBlock(benchmark::State& state) {
    const auto type = PayloadTypeFromCode(static_cast<std::uint32_t>(state.range(0)));
    if (!CodecWorksInThisBuild(type)) {
        state.SkipWithError("not in this build");
        return;
    }
    Sinks sinks;
    auto encoder = MakeLineEncoder(type, 0, {});
    auto decoder = MakeLineDecoder(type, 0, {});
    encoder->Init(LineId(1), 0, &sinks);
    decoder->Init(LineId(1), 0, &sinks);
    encoder->Start();
    decoder->Start();
    const auto block = SpeechBlock();
    for (auto _ : state) {
        sinks.packets.clear();
        encoder->Encode(block, 0);
        for (const auto& packet : sinks.packets)
            decoder->Decode(packet.timestamp,
                            {reinterpret_cast<const std::uint8_t*>(packet.data.data()), packet.data.size()});
    }
    state.SetLabel("one 100 ms block each way");
    benchmark::DoNotOptimize(sinks.decodedSamples);
}
BENCHMARK(BM_EncodeAndDecodeBlock)->Arg(0)->Arg(8)->Arg(3)->Arg(18)->Arg(97)->Arg(98);

}  // namespace
}  // namespace ringwell

BENCHMARK_MAIN();
