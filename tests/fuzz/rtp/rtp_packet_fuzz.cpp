// Received RTP as a stranger may send it: the parser, then a started stream's whole receive path with
// its jitter buffer and figures, and a report built from what it took in.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "media/rtp/rtp_packet.h"
#include "media/rtp/rtp_stream.h"

using namespace ringwell;

namespace {

class DiscardingSink final : public IRtpStreamSink {
  public:
    void DeliverPayload(LineId, PayloadType, std::uint32_t, std::span<const std::uint8_t> payload) override {
        delivered += payload.size();
    }
    void SendRtp(LineId, std::vector<std::uint8_t>) override {}
    void SendRtcp(LineId, std::vector<std::uint8_t>) override {}
    void EncryptionStateChanged(LineId, std::uint32_t) override {}
    std::uint32_t GetEncryptionSetting() const override { return 0; }
    std::size_t delivered = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    if (const auto packet = ParseRtp(input)) {
        if (packet->payload.data() < data || packet->payload.data() + packet->payload.size() > data + size)
            __builtin_trap();
    }

    // The input as a run of datagrams, each led by a length byte, arriving 7 ms apart.
    DiscardingSink sink;
    RtpStreamEnvironment environment;
    environment.random = [] { return 0x5AU; };
    environment.wallClock = [] { return Timestamp{1, 2}; };
    CRtpStream stream(&sink, LineId(1), RtpStreamSettings{}, environment);
    for (std::uint32_t type = 0; type < 128; type += 3)
        stream.SetPayloadTypes(type, PayloadTypeFromCode(type), type);
    std::uint64_t now = 1000;
    stream.Start(now);
    std::size_t at = 0;
    while (at < size) {
        const std::size_t length = std::min<std::size_t>(data[at], size - at - 1);
        stream.Receive(input.subspan(at + 1, length), now);
        stream.Tick(now += 7);
        at += 1 + length;
    }
    stream.Tick(now + 100000);
    return 0;
}
