#include "nat/messages/burrow_messages.h"

#include <gtest/gtest.h>

#include <vector>

#include "nat/messages/burrow_server_message.h"
#include "net/sealed_frame.h"

namespace ringwell {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Body(const IVsFrameMessage& m) {
    Bytes out(m.BodySize());
    m.WriteBody(out);
    return out;
}

CVsBuffer Buffer(const Bytes& bytes) {
    return std::move(*CVsBuffer::CopyOf(std::as_bytes(std::span(bytes))));
}

Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(BurrowMessages, BodiesAreTheFieldsInWireOrder) {
    CBurrowVersion hello;
    hello.firstFlag = 1;
    hello.version = kBurrowProtocolVersion;
    CBurrowDisconnect bye;
    bye.status = CBurrowDisconnect::kOrderlyEnd;
    bye.reason = "BYE";
    CBurrowDisconnect backOff;
    backOff.status = CBurrowDisconnect::kBackOffBit | CBurrowDisconnect::kOrderlyEnd;
    CBurrowOpenRtpChannel rtp;
    rtp.kind = RtpChannelKindFor(1);
    CBurrowCloseChannel close;
    close.channel = 258;
    CBurrowSendData data;
    data.channel = 0x1234;
    data.address = 0x7F000001;
    data.port = 5060;
    data.datagram = Buffer({0xAA, 0xBB});
    CBurrowVeilcryptSend veil;
    CBurrowUdpProbeSeenReply reply;
    reply.first = 258;
    reply.second = 258;

    const Bytes rtpFixed = {0x0A, 0xB5, 0x13, 0xD1, 0x67, 0x90, 0x43, 0xAC, 0x4F, 0xDD, 0xC5, 0xAE};
    const struct {
        const IVsFrameMessage& message;
        Bytes body;
    } cases[] = {
        {hello, {0x01, 0x00, 0x04, 0x4F}},
        {bye, {0x00, 0x00, 0x00, 0xC8, 0x00, 0x03, 0x42, 0x59, 0x45}},
        {backOff, {0x80, 0x00, 0x00, 0xC8, 0x00, 0x00}},
        {CBurrowOpenSipChannel(),
         {0x3F, 0x5D, 0xF5, 0x8D, 0xA1, 0x0B, 0x73, 0x8E, 0x44, 0x43, 0x4D, 0x00, 0x1A, 0xF0, 0x61, 0xBE}},
        {rtp, Concat(rtpFixed, {0x00, 0x00, 0x00, 0x01})},
        {close, {0x01, 0x02}},
        {data, {0x12, 0x34, 0x7F, 0x00, 0x00, 0x01, 0x13, 0xC4, 0x00, 0x00, 0x00, 0x02, 0xAA, 0xBB}},
        {CBurrowSendData(), Bytes(12, 0)},
        {veil, Bytes(18, 0)},
        {reply, {0x00, 0x00, 0x01, 0x02, 0x01, 0x02}},
        {CBurrowKeepAlive(), {}},
        {CBurrowProofAccepted(), {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.message.BodySize(), c.body.size()) << c.message.TypeNumber();
        EXPECT_EQ(Body(c.message), c.body) << c.message.TypeNumber();
    }
}

TEST(BurrowMessages, StringsAndBuffersCarryTheirLengths) {
    CBurrowAuthProof proof;
    proof.text = "abc";
    EXPECT_EQ(Body(proof), (Bytes{0, 0, 0, 0, 0x00, 0x03, 0x61, 0x62, 0x63}))
        << "an empty buffer is four zeros";
    EXPECT_EQ(proof.BodySize(), 9U);
}

TEST(BurrowMessages, AnIdentifierGoesOutReversedAndComesBackInMemoryOrder) {
    CBurrowUdpProbe probe;
    for (std::uint8_t i = 0; i < 16; ++i) probe.probe.bytes[i] = i;
    const Bytes body = Body(probe);
    for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(body[i], 15 - i);
    auto echo = ReadBurrowServerMessage(CBurrowDownstreamEcho::kTypeId, body);
    ASSERT_TRUE(echo);
    EXPECT_EQ(std::get<CBurrowDownstreamEcho>(*echo).probe, probe.probe);
}

TEST(BurrowMessages, ServerMessagesAreReadFieldByField) {
    // 303: channel 7, address 10.0.0.1, port 4000, payload "hi".
    auto data = ReadBurrowServerMessage(
        303, Bytes{0x00, 0x07, 0x0A, 0x00, 0x00, 0x01, 0x0F, 0xA0, 0x00, 0x00, 0x00, 0x02, 'h', 'i'});
    ASSERT_TRUE(data);
    const auto& d = std::get<CBurrowChannelData>(*data);
    EXPECT_EQ(d.channel, 7);
    EXPECT_EQ(d.address, 0x0A000001U);
    EXPECT_EQ(d.port, 4000);
    ASSERT_EQ(d.datagram.size(), 2U);

    // 307 with three empty texts.
    Bytes veil = {0, 0};
    veil.resize(2 + 16 + 4, 0);
    veil.insert(veil.end(), {0, 0, 0, 0});
    auto delivery = ReadBurrowServerMessage(307, veil);
    ASSERT_TRUE(delivery);
    EXPECT_TRUE(std::get<CBurrowVeilcryptDelivery>(*delivery).thirdText.IsEmpty());

    // A text with a zero byte keeps what comes before it, and the fields behind it are still read.
    auto disconnect = ReadBurrowServerMessage(101, Bytes{0, 0, 0, 0x65, 0x00, 0x03, 'a', 0x00, 'b'});
    ASSERT_TRUE(disconnect);
    EXPECT_EQ(std::get<CBurrowDisconnect>(*disconnect).reason.str(), "a");
}

TEST(BurrowMessages, BodiesThatDoNotHoldTheFieldsAreRefused) {
    const struct {
        std::uint32_t type;
        Bytes body;
        bool accepted;
    } cases[] = {
        {1, {0x01, 0x02}, true},                             // a keep-alive with extra bytes
        {2, {0x01, 0x00, 0x04}, false},                      // ends inside the version
        {101, {0, 0, 0, 0, 0x00, 0x05, 'a'}, false},         // announced text longer than the body
        {300, {0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF}, false},  // announced nonce of 4 GB
        {302, Bytes(17, 0), false},
        {302, Bytes(18, 0), true},
        {999, {}, false},            // no server sends this type
        {200, Bytes(64, 0), false},  // a client message is not read from a server
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadBurrowServerMessage(c.type, c.body).has_value(), c.accepted) << c.type;
}

TEST(BurrowMessages, RtpKindsAreKnownByTheirLastTwelveBytes) {
    EXPECT_TRUE(IsRtpChannelKind(RtpChannelKindFor(0xDEADBEEF)));
    EXPECT_EQ(RtpChannelKindFor(0xDEADBEEF).Data1(), 0xDEADBEEFU);
    EXPECT_FALSE(IsRtpChannelKind(kSipChannelKind));
}

TEST(BurrowFrames, AMessageWithoutFieldsIsSixteenBytesAndCiphersZeroAndOneAgree) {
    const auto plain = VsFrameBuild(CBurrowKeepAlive(), 2, 0, "");
    const auto one = VsFrameBuild(CBurrowKeepAlive(), 2, 1, "");
    ASSERT_TRUE(plain && one);
    EXPECT_EQ(*plain, (Bytes{0, 0, 0, 1, 0, 0, 0, 8, 0xDA, 0x1F, 0x7A, 0xD1, 0, 0, 0, 2}));
    EXPECT_EQ(*plain, *one);
}

TEST(BurrowFrames, ADatagramTooLongForAFrameIsNotFramed) {
    CBurrowSendData data;
    data.datagram = Buffer(Bytes(102400, 0));
    EXPECT_FALSE(VsFrameBuild(data, 2, 0, ""));
}

}  // namespace
}  // namespace ringwell
