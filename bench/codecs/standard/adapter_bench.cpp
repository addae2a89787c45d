// The standard codecs' adapters beside their libraries called directly: encoding plus decoding as a
// multiple of real time. The adapters should add no more than a tenth to the libraries' own time.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "codecs/speech_like.h"
#include "codecs/standard/standard_codecs.h"

#if RINGWELL_WITH_G729
extern "C" {
#include <bcg729/decoder.h>
#include <bcg729/encoder.h>
}

#include "codecs/standard/g729_codec.h"
#endif
#if RINGWELL_WITH_ILBC
#include <modules/audio_coding/codecs/ilbc/ilbc.h>

#include "codecs/standard/ilbc_codec.h"
#endif

namespace ringwell {
namespace {

[[maybe_unused]] constexpr std::size_t kSamples = 2 * 8000;

[[maybe_unused]] void ReportRealTime(benchmark::State& state, std::size_t samples) {
    state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(samples) / 8000.0,
                                                      benchmark::Counter::kIsIterationInvariantRate);
}

#if RINGWELL_WITH_G729
void G729Adapter(benchmark::State& state) {
    const auto speech = bench::SpeechLike(kSamples);
    for (auto _ : state) {
        G729EncoderState encoder;
        G729DecoderState decoder;
        std::array<std::uint8_t, kG729FrameBytes> frame{};
        std::array<std::int16_t, kG729FrameSamples> out{};
        for (std::size_t at = 0; at + kG729FrameSamples <= speech.size(); at += kG729FrameSamples) {
            G729EncodeSpeechFrame(encoder, std::span(speech).subspan(at).first<kG729FrameSamples>(), frame);
            G729DecodeSpeechFrame(decoder, frame, false, out);
            benchmark::DoNotOptimize(out);
        }
    }
    ReportRealTime(state, speech.size());
}
BENCHMARK(G729Adapter)->Unit(benchmark::kMillisecond);

void G729Library(benchmark::State& state) {
    const auto speech = bench::SpeechLike(kSamples);
    for (auto _ : state) {
        auto* encoder = initBcg729EncoderChannel(0);
        auto* decoder = initBcg729DecoderChannel();
        std::array<std::uint8_t, 10> frame{};
        std::array<std::int16_t, 80> out{};
        for (std::size_t at = 0; at + 80 <= speech.size(); at += 80) {
            std::uint8_t length = 0;
            bcg729Encoder(encoder, speech.data() + at, frame.data(), &length);
            bcg729Decoder(decoder, frame.data(), length, 0, 0, 0, out.data());
            benchmark::DoNotOptimize(out);
        }
        closeBcg729EncoderChannel(encoder);
        closeBcg729DecoderChannel(decoder);
    }
    ReportRealTime(state, speech.size());
}
BENCHMARK(G729Library)->Unit(benchmark::kMillisecond);
#endif

#if RINGWELL_WITH_ILBC
void IlbcAdapter(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    const auto speech = bench::SpeechLike(kSamples);
    const std::vector<float> input(speech.begin(), speech.end());
    IlbcEncoderState encoder;
    IlbcDecoderState decoder;
    for (auto _ : state) {
        IlbcInitEncoderState(encoder, mode);
        IlbcInitDecoderState(decoder, mode, true);
        const auto block = static_cast<std::size_t>(encoder.blockLength);
        std::array<std::uint8_t, 50> frame{};
        std::array<float, 240> out{};
        for (std::size_t at = 0; at + block <= input.size(); at += block) {
            const int bytes = IlbcEncodeFrame(frame, std::span(input).subspan(at, block), encoder);
            IlbcDecodeFrame(out, std::span(frame).first(static_cast<std::size_t>(bytes)), decoder,
                            kIlbcNormalFrame);
            benchmark::DoNotOptimize(out);
        }
    }
    ReportRealTime(state, speech.size());
}
BENCHMARK(IlbcAdapter)->Arg(20)->Arg(30)->Unit(benchmark::kMillisecond);

void IlbcLibrary(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    const auto speech = bench::SpeechLike(kSamples);
    IlbcEncoderInstance* encoder = nullptr;
    IlbcDecoderInstance* decoder = nullptr;
    WebRtcIlbcfix_EncoderCreate(&encoder);
    WebRtcIlbcfix_DecoderCreate(&decoder);
    const std::size_t block = mode == 20 ? 160 : 240;
    for (auto _ : state) {
        WebRtcIlbcfix_EncoderInit(encoder, static_cast<std::int16_t>(mode));
        WebRtcIlbcfix_DecoderInit(decoder, static_cast<std::int16_t>(mode));
        std::array<std::uint8_t, 50> frame{};
        std::array<std::int16_t, 240> out{};
        for (std::size_t at = 0; at + block <= speech.size(); at += block) {
            const int bytes = WebRtcIlbcfix_Encode(encoder, speech.data() + at, block, frame.data());
            std::int16_t type = 0;
            WebRtcIlbcfix_Decode(decoder, frame.data(), static_cast<std::size_t>(bytes), out.data(), &type);
            benchmark::DoNotOptimize(out);
        }
    }
    WebRtcIlbcfix_EncoderFree(encoder);
    WebRtcIlbcfix_DecoderFree(decoder);
    ReportRealTime(state, speech.size());
}
BENCHMARK(IlbcLibrary)->Arg(20)->Arg(30)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace ringwell

BENCHMARK_MAIN();
