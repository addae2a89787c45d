// Each of the library's codecs, encoding plus decoding through the voice packet functions, as a multiple of
// real time; G.711 in the same run is the reference.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "codecs/speech_like.h"
#include "codecs/voice/voice_packet.h"

namespace ringwell {
namespace {

constexpr std::size_t kSeconds = 2;
constexpr double kSampleRate = 8000.0;

void PacketsEncodeDecode(benchmark::State& state) {
    const int id = static_cast<int>(state.range(0));
    const auto speech = bench::SpeechLike(kSeconds * 8000);
    const VoiceCodecInfo info = VoiceCodecInfoFor(id);
    const std::size_t frame = info.encoderFrame == 0 ? 240U : static_cast<std::size_t>(info.encoderFrame);
    std::vector<std::uint8_t> packet(2048);
    std::vector<std::int16_t> out(960);
    std::size_t coded = 0;
    for (auto _ : state) {
        auto encoder = VoiceEncoderStateNew();
        auto decoder = VoiceDecoderStateNew();
        VoiceEncoderSelect(*encoder, id);
        coded = 0;
        for (std::size_t at = 0; at + frame <= speech.size(); at += frame) {
            const std::size_t length =
                VoicePacketEncode(packet, std::span(speech).subspan(at, frame), nullptr, *encoder);
            coded += VoicePacketDecode(std::span(packet).first(length), out, nullptr, *decoder);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetLabel(std::string(CodecFindById(id).name));
    // Seconds of audio coded per second of running: the real-time multiple, to be 20 or more.
    state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(coded) / kSampleRate,
                                                      benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(PacketsEncodeDecode)->DenseRange(1, 11)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ringwell
