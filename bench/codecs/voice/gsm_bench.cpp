// GSM encoding plus decoding as a multiple of real time, beside G.711 in the same run.
#include <benchmark/benchmark.h>

#include <array>

#include "codecs/speech_like.h"
#include "codecs/voice/g711.h"
#include "codecs/voice/gsm_codec.h"

namespace ringwell {
namespace {

constexpr std::size_t kSeconds = 2;
constexpr double kSampleRate = 8000.0;

void ReportRealTime(benchmark::State& state, std::size_t samples) {
    // Seconds of audio coded per second of running: the real-time multiple.
    state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(samples) / kSampleRate,
                                                      benchmark::Counter::kIsIterationInvariantRate);
}

void GsmEncodeDecode(benchmark::State& state) {
    const auto speech = bench::SpeechLike(kSeconds * 8000);
    for (auto _ : state) {
        GsmState encoder;
        GsmState decoder;
        std::array<std::uint8_t, kGsmFrameBytes> frame{};
        std::array<std::int16_t, kGsmFrameSamples> out{};
        for (std::size_t at = 0; at + kGsmFrameSamples <= speech.size(); at += kGsmFrameSamples) {
            GsmEncodeFrame(encoder, std::span(speech).subspan(at).first<kGsmFrameSamples>(), frame);
            GsmDecodeFrame(decoder, frame, out);
            benchmark::DoNotOptimize(out);
        }
    }
    ReportRealTime(state, speech.size());
}
BENCHMARK(GsmEncodeDecode)->Unit(benchmark::kMillisecond);

void UlawEncodeDecode(benchmark::State& state) {
    const auto speech = bench::SpeechLike(kSeconds * 8000);
    std::vector<std::uint8_t> codes(speech.size());
    std::vector<std::int16_t> out(speech.size());
    for (auto _ : state) {
        UlawEncodeBuffer(speech.data(), codes.data(), static_cast<int>(speech.size()));
        UlawDecodeBuffer(codes.data(), out.data(), static_cast<int>(codes.size()));
        benchmark::DoNotOptimize(out.data());
    }
    ReportRealTime(state, speech.size());
}
BENCHMARK(UlawEncodeDecode)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ringwell

BENCHMARK_MAIN();
