// The messages of the tunnelling protocol, each its type id and its fields in wire order. The client sends
// the 2xx types and the server the 3xx ones; 1, 2, 100 and 101 go both ways.
#pragma once

#include <cstdint>
#include <tuple>

#include "core/memory/vs_buffer.h"
#include "core/text/guid.h"
#include "core/text/vs_string.h"
#include "nat/messages/message.h"

namespace ringwell {

// The kinds of channel a client asks for. An RTP request carries the asking stream's value in place of the
// first 32 bits of its kind; the other twelve bytes say that it is an RTP channel.
// {1AF061BE-4D00-4443-8E73-0BA18DF55D3F}
inline constexpr Guid kSipChannelKind =
    Guid::FromFields(0x1AF061BE, 0x4D00, 0x4443, {0x8E, 0x73, 0x0B, 0xA1, 0x8D, 0xF5, 0x5D, 0x3F});
// {D1050E07-C5AE-4fdd-AC43-9067D113B50A}
inline constexpr Guid kRtpChannelKind =
    Guid::FromFields(0xD1050E07, 0xC5AE, 0x4FDD, {0xAC, 0x43, 0x90, 0x67, 0xD1, 0x13, 0xB5, 0x0A});

[[nodiscard]] Guid RtpChannelKindFor(std::uint32_t streamValue);
[[nodiscard]] bool IsRtpChannelKind(const Guid& kind);

// The protocol version that leads the client's version text.
inline constexpr std::uint16_t kBurrowProtocolVersion = 1103;

struct CBurrowKeepAlive : BurrowMessage<CBurrowKeepAlive, 1> {
    static constexpr auto Fields() { return std::tuple(); }
};

struct CBurrowVersion : BurrowMessage<CBurrowVersion, 2> {
    std::uint8_t firstFlag = 0;
    std::uint8_t secondFlag = 0;
    std::uint16_t version = 0;
    static constexpr auto Fields() {
        return std::tuple(&CBurrowVersion::firstFlag, &CBurrowVersion::secondFlag, &CBurrowVersion::version);
    }
};

// From the client, the answer to a challenge with its fresh nonce text; from the server, its proof with
// the key text from which the client's receiving key is derived.
struct CBurrowAuthProof : BurrowMessage<CBurrowAuthProof, 100> {
    CVsBuffer digest;
    CVsString text;
    static constexpr auto Fields() { return std::tuple(&CBurrowAuthProof::digest, &CBurrowAuthProof::text); }
};

struct CBurrowDisconnect : BurrowMessage<CBurrowDisconnect, 101> {
    static constexpr std::uint32_t kBackOffBit = 0x80000000U;
    static constexpr std::uint32_t kOrderlyEnd = 200;
    std::uint32_t status = 0;
    CVsString reason;
    static constexpr auto Fields() {
        return std::tuple(&CBurrowDisconnect::status, &CBurrowDisconnect::reason);
    }
};

struct CBurrowLogin : BurrowMessage<CBurrowLogin, 200> {
    std::uint32_t hasCredentials = 0;
    CVsString userName;
    CVsString host;
    Guid resumeToken;
    std::uint32_t algorithm = 0;
    std::uint32_t reserved = 0;
    CVsBuffer nonce;
    static constexpr auto Fields() {
        return std::tuple(&CBurrowLogin::hasCredentials, &CBurrowLogin::userName, &CBurrowLogin::host,
                          &CBurrowLogin::resumeToken, &CBurrowLogin::algorithm, &CBurrowLogin::reserved,
                          &CBurrowLogin::nonce);
    }
};

struct CBurrowProofAccepted : BurrowMessage<CBurrowProofAccepted, 201> {
    static constexpr auto Fields() { return std::tuple(); }
};

struct CBurrowOpenSipChannel : BurrowMessage<CBurrowOpenSipChannel, 202> {
    Guid kind = kSipChannelKind;
    static constexpr auto Fields() { return std::tuple(&CBurrowOpenSipChannel::kind); }
};

struct CBurrowOpenRtpChannel : BurrowMessage<CBurrowOpenRtpChannel, 203> {
    Guid kind = kRtpChannelKind;
    static constexpr auto Fields() { return std::tuple(&CBurrowOpenRtpChannel::kind); }
};

struct CBurrowCloseChannel : BurrowMessage<CBurrowCloseChannel, 204> {
    std::uint16_t channel = 0;
    static constexpr auto Fields() { return std::tuple(&CBurrowCloseChannel::channel); }
};

// The address and port are the far end's, passed through as the sender gave them.
struct CBurrowSendData : BurrowMessage<CBurrowSendData, 205> {
    std::uint16_t channel = 0;
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    CVsBuffer datagram;
    static constexpr auto Fields() {
        return std::tuple(&CBurrowSendData::channel, &CBurrowSendData::address, &CBurrowSendData::port,
                          &CBurrowSendData::datagram);
    }
};

struct CBurrowUdpProbe : BurrowMessage<CBurrowUdpProbe, 206> {
    Guid probe;
    static constexpr auto Fields() { return std::tuple(&CBurrowUdpProbe::probe); }
};

struct CBurrowUdpProbeSeenReply : BurrowMessage<CBurrowUdpProbeSeenReply, 207> {
    std::uint32_t first = 0;
    std::uint16_t second = 0;
    static constexpr auto Fields() {
        return std::tuple(&CBurrowUdpProbeSeenReply::first, &CBurrowUdpProbeSeenReply::second);
    }
};

struct CBurrowTcpProbe : BurrowMessage<CBurrowTcpProbe, 208> {
    Guid probe;
    static constexpr auto Fields() { return std::tuple(&CBurrowTcpProbe::probe); }
};

struct CBurrowDownstreamEchoReply : BurrowMessage<CBurrowDownstreamEchoReply, 209> {
    static constexpr auto Fields() { return std::tuple(); }
};

struct CBurrowVeilcryptSend : BurrowMessage<CBurrowVeilcryptSend, 210> {
    CVsString text;
    Guid id;
    static constexpr auto Fields() {
        return std::tuple(&CBurrowVeilcryptSend::text, &CBurrowVeilcryptSend::id);
    }
};

struct CBurrowAuthChallenge : BurrowMessage<CBurrowAuthChallenge, 300> {
    std::uint32_t algorithm = 0;
    CVsBuffer nonce;
    static constexpr auto Fields() {
        return std::tuple(&CBurrowAuthChallenge::algorithm, &CBurrowAuthChallenge::nonce);
    }
};

struct CBurrowLoginAccepted : BurrowMessage<CBurrowLoginAccepted, 301> {
    std::uint32_t loginValue = 0;
    std::uint8_t freshSession = 0;
    Guid resumeToken;
    std::uint32_t unused = 0;
    std::uint16_t udpPort = 0;
    static constexpr auto Fields() {
        return std::tuple(&CBurrowLoginAccepted::loginValue, &CBurrowLoginAccepted::freshSession,
                          &CBurrowLoginAccepted::resumeToken, &CBurrowLoginAccepted::unused,
                          &CBurrowLoginAccepted::udpPort);
    }
};

struct CBurrowChannelAnswer : BurrowMessage<CBurrowChannelAnswer, 302> {
    Guid kind;
    std::uint16_t channel = 0;
    static constexpr auto Fields() {
        return std::tuple(&CBurrowChannelAnswer::kind, &CBurrowChannelAnswer::channel);
    }
};

struct CBurrowChannelData : BurrowMessage<CBurrowChannelData, 303> {
    std::uint16_t channel = 0;
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    CVsBuffer datagram;
    static constexpr auto Fields() {
        return std::tuple(&CBurrowChannelData::channel, &CBurrowChannelData::address,
                          &CBurrowChannelData::port, &CBurrowChannelData::datagram);
    }
};

struct CBurrowUdpProbeSeen : BurrowMessage<CBurrowUdpProbeSeen, 304> {
    std::uint32_t first = 0;
    std::uint16_t second = 0;
    Guid probe;
    static constexpr auto Fields() {
        return std::tuple(&CBurrowUdpProbeSeen::first, &CBurrowUdpProbeSeen::second,
                          &CBurrowUdpProbeSeen::probe);
    }
};

struct CBurrowDownstreamEcho : BurrowMessage<CBurrowDownstreamEcho, 305> {
    Guid probe;
    static constexpr auto Fields() { return std::tuple(&CBurrowDownstreamEcho::probe); }
};

struct CBurrowServerFlags : BurrowMessage<CBurrowServerFlags, 306> {
    static constexpr std::uint32_t kOffersVeilcrypt = 1;
    std::uint32_t flags = 0;
    static constexpr auto Fields() { return std::tuple(&CBurrowServerFlags::flags); }
};

struct CBurrowVeilcryptDelivery : BurrowMessage<CBurrowVeilcryptDelivery, 307> {
    CVsString text;
    Guid id;
    std::uint32_t value = 0;
    CVsString secondText;
    CVsString thirdText;
    static constexpr auto Fields() {
        return std::tuple(&CBurrowVeilcryptDelivery::text, &CBurrowVeilcryptDelivery::id,
                          &CBurrowVeilcryptDelivery::value, &CBurrowVeilcryptDelivery::secondText,
                          &CBurrowVeilcryptDelivery::thirdText);
    }
};

}  // namespace ringwell
