// Feeds arbitrary bytes to the tunnel's frame reader as a TCP stream and as UDP datagrams, and to the
// message reader under every type a server may send. Every message of either side that reads from the
// bytes must write out again as bytes that read back to the same message.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "nat/burrow/burrow_frame_receiver.h"
#include "nat/messages/burrow_messages.h"
#include "nat/messages/burrow_server_message.h"

namespace {

using namespace ringwell;

constexpr std::uint32_t kServerTypes[] = {1, 2, 100, 101, 300, 301, 302, 303, 304, 305, 306, 307};

std::vector<std::uint8_t> Written(const IVsFrameMessage& message) {
    std::vector<std::uint8_t> body(message.BodySize());
    message.WriteBody(body);
    return body;
}

template <class M>
void RoundTrip(std::span<const std::uint8_t> input) {
    M first;
    if (!first.CheckBody(input)) return;
    if (first.ReadBody(input) > input.size()) __builtin_trap();
    const std::vector<std::uint8_t> body = Written(first);
    M second;
    if (!second.CheckBody(body) || second.ReadBody(body) != body.size()) __builtin_trap();
    if (Written(second) != body) __builtin_trap();
}

template <class... M>
void RoundTripAll(std::span<const std::uint8_t> input) {
    (RoundTrip<M>(input), ...);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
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
    RoundTripAll<CBurrowKeepAlive, CBurrowVersion, CBurrowAuthProof, CBurrowDisconnect, CBurrowLogin,
                 CBurrowProofAccepted, CBurrowOpenSipChannel, CBurrowOpenRtpChannel, CBurrowCloseChannel,
                 CBurrowSendData, CBurrowUdpProbe, CBurrowUdpProbeSeenReply, CBurrowTcpProbe,
                 CBurrowDownstreamEchoReply, CBurrowVeilcryptSend, CBurrowAuthChallenge, CBurrowLoginAccepted,
                 CBurrowChannelAnswer, CBurrowChannelData, CBurrowUdpProbeSeen, CBurrowDownstreamEcho,
                 CBurrowServerFlags, CBurrowVeilcryptDelivery>(input);
    return 0;
}
