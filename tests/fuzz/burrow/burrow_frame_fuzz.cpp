// Feeds arbitrary bytes to the tunnel's frame reader as a TCP stream and as UDP datagrams, and to the
// message reader under every type a server may send.
#include <cstddef>
#include <cstdint>
#include <span>

#include "nat/burrow/burrow_frame_receiver.h"
#include "nat/messages/burrow_server_message.h"

namespace {

constexpr std::uint32_t kServerTypes[] = {1, 2, 100, 101, 300, 301, 302, 303, 304, 305, 306, 307};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ringwell;
    const std::span<const std::uint8_t> input(data, size);

    BurrowFrameReceiver stream;
    stream.SetReceivingKey(CVsString("fuzz-key"));
    std::span<const std::uint8_t> rest = input;
    for (;;) {
        auto frame = stream.Receive(rest, TunnelPath::Tcp);
        if (frame.verdict != ReceivedFrame::Verdict::Accepted) break;
        if (frame.consumed == 0 || frame.consumed > rest.size()) __builtin_trap();
        rest = rest.subspan(frame.consumed);
    }
    BurrowFrameReceiver datagrams;
    (void)datagrams.Receive(input, TunnelPath::Udp);

    for (const std::uint32_t type : kServerTypes) {
        auto message = ReadBurrowServerMessage(type, input);
        if (message && TypeOf(*message) != type) __builtin_trap();
    }
    return 0;
}
