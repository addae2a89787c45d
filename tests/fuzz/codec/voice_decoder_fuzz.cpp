// Received payloads as a stranger may send them, at every voice decoder this build carries: any bytes,
// any lengths, any timestamps. Each payload must give a bounded amount of audio, so that no packet can
// hold up the audio thread, and every block must be as long as it says.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "components/codec_manager_interface.h"
#include "media/codec/codec_factory.h"

using namespace ringwell;

namespace {

constexpr std::array kTypes = {PayloadType::G711uLaw, PayloadType::G711aLaw, PayloadType::Gsm,
                               PayloadType::G729,     PayloadType::Speex,    PayloadType::Ilbc};

// The most samples one payload of `length` bytes may stand for: the gap filled before it and the frames
// it holds, at the most generous rate of any codec (eight samples to a byte, or a Speex payload's cap).
std::size_t MostSamplesFor(std::size_t length) { return 960 + std::max<std::size_t>(8 * length, 32 * 160); }

class CountingSink final : public IDecodedSampleSink {
  public:
    void OnDecodedSamples(LineId, SampleBlock samples) override {
        if (!samples.IsGap() && samples.samples().size() != samples.count()) __builtin_trap();
        counted += samples.count();
    }
    std::size_t counted = 0;
};

}  // namespace

// The first byte picks the codec; the rest is a run of payloads, each led by a length byte and a byte
// that moves the timestamp: forward by a frame or so, back, or far away.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const PayloadType type = kTypes[data[0] % kTypes.size()];
    if (!CodecWorksInThisBuild(type)) return 0;
    CountingSink sink;
    auto decoder = MakeLineDecoder(type, 0, {});
    decoder->Init(LineId(1), 0, &sink);
    decoder->Start();
    std::uint32_t timestamp = 0xFFFFF000U;  // near the wrap
    std::size_t at = 1;
    while (at + 2 <= size) {
        const std::size_t length = std::min<std::size_t>(data[at], size - at - 2);
        const std::uint8_t step = data[at + 1];
        if (step < 0xF0) {
            timestamp += 20U * step;
        } else {
            timestamp += static_cast<std::uint32_t>(step) << 24;  // a huge jump, forward or back
        }
        sink.counted = 0;
        decoder->Decode(timestamp, std::span(data + at + 2, length));
        if (sink.counted > MostSamplesFor(length)) __builtin_trap();
        at += 2 + length;
    }
    decoder->Stop();
    return 0;
}
