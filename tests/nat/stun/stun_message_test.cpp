#include "nat/stun/stun_message.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace ringwell {
namespace {

constexpr std::string_view kKey = "test-integrity-key";

using Bytes = std::vector<std::uint8_t>;

// A header for `type` whose length field says `length`, and transaction id 1, 2, ... 16.
Bytes Header(std::uint16_t type, std::uint16_t length) {
    Bytes b = {static_cast<std::uint8_t>(type >> 8), static_cast<std::uint8_t>(type),
               static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
    for (std::uint8_t i = 1; i <= 16; ++i) b.push_back(i);
    return b;
}

void Append(Bytes& b, std::initializer_list<std::uint8_t> more) { b.insert(b.end(), more); }

// The message with the header's length field set to what follows it.
Bytes Sealed(Bytes b) {
    const std::size_t length = b.size() - kStunHeaderSize;
    b[2] = static_cast<std::uint8_t>(length >> 8);
    b[3] = static_cast<std::uint8_t>(length);
    return b;
}

bool Parse(StunMessage& m, const Bytes& b, std::string_view key = kKey) {
    return ParseStunMessage(m, b, nullptr, key);
}

TEST(StunMessage, FreshRecordHasNoTypeAndTheInitialIntegrityValue) {
    const StunMessage m;
    EXPECT_EQ(m.type, kNoStunType);
    EXPECT_FALSE(m.IsValid());
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(m.integrity.data()), m.integrity.size()),
              kStunInitialIntegrity);
    EXPECT_NE(StunMessage().transactionId, m.transactionId);
}

TEST(StunMessage, HeaderRules) {
    StunMessage m;
    Bytes request = Header(0x0001, 0);
    EXPECT_TRUE(Parse(m, request));
    EXPECT_TRUE(m.IsType(StunMessageType::BindingRequest));
    EXPECT_EQ(m.transactionId[0], 1);
    EXPECT_EQ(m.transactionId[15], 16);

    EXPECT_FALSE(Parse(m, Bytes(request.begin(), request.end() - 1))) << "19 bytes";
    EXPECT_EQ(m.type, kNoStunType) << "a refused parse leaves the record reset";
    EXPECT_FALSE(Parse(m, Header(0x0003, 0))) << "not a type of this protocol";
    EXPECT_FALSE(Parse(m, {})) << "no bytes";

    Bytes longer = request;
    Append(longer, {0, 0x20, 0, 0});
    EXPECT_FALSE(Parse(m, longer)) << "bytes beyond the length field";
    Bytes cut = Header(0x0001, 8);
    Append(cut, {0, 0x20, 0, 0});
    EXPECT_FALSE(Parse(m, cut)) << "a datagram shorter than its length field";
}

TEST(StunMessage, AttributeRulesRefuseTheWholeMessage) {
    struct Case {
        const char* what;
        Bytes attribute;
    };
    const Case cases[] = {
        {"MAPPED-ADDRESS with port 0", {0, 1, 0, 8, 0, 1, 0, 0, 10, 0, 0, 1}},
        {"MAPPED-ADDRESS with address 0", {0, 1, 0, 8, 0, 1, 0x13, 0x88, 0, 0, 0, 0}},
        {"an address of another family", {0, 5, 0, 8, 0, 2, 0x13, 0x88, 10, 0, 0, 1}},
        {"an address value of 4 bytes", {0, 4, 0, 4, 0, 1, 0x13, 0x88}},
        {"CHANGE-REQUEST of 0", {0, 3, 0, 4, 0, 0, 0, 0}},
        {"an empty USERNAME", {0, 6, 0, 0}},
        {"ERROR-CODE of class 7", {0, 9, 0, 4, 0, 0, 7, 0}},
        {"ERROR-CODE number 100", {0, 9, 0, 4, 0, 0, 4, 100}},
        {"MESSAGE-INTEGRITY of 16 bytes", {0, 8, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"an attribute longer than the message", {0, 0x20, 0, 8, 0, 0, 0, 0}},
        {"half an attribute header", {0, 0x20}},
    };
    for (const Case& c : cases) {
        Bytes b = Header(0x0101, 0);
        b.insert(b.end(), c.attribute.begin(), c.attribute.end());
        StunMessage m;
        EXPECT_FALSE(Parse(m, Sealed(b))) << c.what;
    }
}

TEST(StunMessage, ReadsAnswerAttributes) {
    Bytes b = Header(0x0111, 0);
    Append(b, {0, 9, 0, 12, 0, 0, 4, 20, 'B', 'a', 'd', ' ', 'r', 'e', 'q', 0});  // 420 "Bad req"
    Append(b, {0, 10, 0, 6, 0, 0x20, 0, 0x21, 0, 0x21});                          // padding repeat
    Append(b, {0, 0});                                                            // its padding
    Append(b, {0x80, 0x22, 0, 4, 's', 'r', 'v', '1'});                            // unknown: skipped
    StunMessage m;
    ASSERT_TRUE(Parse(m, Sealed(b)));
    EXPECT_EQ(m.errorCode, 420U);
    EXPECT_EQ(m.reason.view(), "Bad req");
    EXPECT_EQ(m.unknownAttributes, (std::vector<std::uint16_t>{0x20, 0x21}));
    EXPECT_TRUE(m.IsErrorResponse());
    EXPECT_TRUE(m.IsValid());
}

TEST(StunMessage, PaddedAttributeIsSteppedOver) {
    // A USERNAME of 5 bytes padded to 8, then MAPPED-ADDRESS: the address is read in its right place.
    Bytes b = Header(0x0101, 0);
    Append(b, {0, 6, 0, 5, 'a', 'l', 'i', 'c', 'e', 0, 0, 0});
    Append(b, {0, 1, 0, 8, 0, 1, 0x13, 0x88, 192, 0, 2, 7});
    StunMessage m;
    ASSERT_TRUE(Parse(m, Sealed(b)));
    EXPECT_EQ(m.userName, (Bytes{'a', 'l', 'i', 'c', 'e'}));
    EXPECT_EQ(m.mappedAddress.GetAddress(), 0xC0000207U);
    EXPECT_EQ(m.mappedAddress.GetPort(), 5000);
    EXPECT_TRUE(m.IsValid()) << "a binding answer without CHANGED-ADDRESS still tells the mapping";
}

TEST(StunMessage, BuildsAndReadsBackEveryAttribute) {
    StunMessage m;
    m.type = static_cast<std::uint32_t>(StunMessageType::BindingErrorResponse);
    m.mappedAddress = CVsInetAddress(0x01020304, 1000);
    m.responseAddress = CVsInetAddress(0x05060708, 2000);
    m.changedAddress = CVsInetAddress(0x090A0B0C, 3000);
    m.sourceAddress = CVsInetAddress(0x0D0E0F10, 4000);
    m.reflectedFrom = CVsInetAddress(0x11121314, 5000);
    m.changeIp = true;
    m.userName = Bytes{'b', 'o', 'b'};
    m.password = Bytes{'p', 'w', '1', '2', '3'};
    m.errorCode = 420;
    m.reason = "Unknown Attribute";
    m.unknownAttributes = {0x30, 0x31, 0x32};
    m.hasIntegrity = true;
    const auto built = BuildStunMessage(m, kKey);
    ASSERT_TRUE(built);
    EXPECT_EQ(built->size(), m.EncodedSize());

    StunMessage back;
    std::size_t consumed = 0;
    ASSERT_TRUE(ParseStunMessage(back, *built, &consumed, kKey));
    EXPECT_EQ(consumed, built->size());
    EXPECT_EQ(back.transactionId, m.transactionId);
    EXPECT_TRUE(back.mappedAddress.Equals(m.mappedAddress));
    EXPECT_TRUE(back.responseAddress.Equals(m.responseAddress));
    EXPECT_TRUE(back.changedAddress.Equals(m.changedAddress));
    EXPECT_TRUE(back.sourceAddress.Equals(m.sourceAddress));
    EXPECT_TRUE(back.reflectedFrom.Equals(m.reflectedFrom));
    EXPECT_TRUE(back.changeIp);
    EXPECT_FALSE(back.changePort);
    EXPECT_EQ(back.userName, (Bytes{'b', 'o', 'b', 0}));
    EXPECT_EQ(back.errorCode, 420U);
    EXPECT_EQ(back.reason.view(), "Unknown Attribute");
    EXPECT_EQ(back.unknownAttributes, m.unknownAttributes);
    EXPECT_TRUE(back.hasIntegrity);
}

TEST(StunMessage, IntegrityIsSignedAndChecked) {
    StunMessage m;
    m.type = static_cast<std::uint32_t>(StunMessageType::BindingRequest);
    m.hasIntegrity = true;
    auto built = BuildStunMessage(m, kKey);
    ASSERT_TRUE(built);
    EXPECT_EQ(built->size(), 44U);
    StunMessage back;
    EXPECT_TRUE(Parse(back, *built));
    EXPECT_FALSE(Parse(back, *built, "another key"));
    EXPECT_FALSE(Parse(back, *built, "")) << "with no key a signed message cannot be trusted";
    EXPECT_FALSE(BuildStunMessage(m, "")) << "nor signed";
    (*built)[5] ^= 1;  // the transaction id, under the signature
    EXPECT_FALSE(Parse(back, *built));
}

TEST(StunMessage, ValidityByType) {
    StunMessage m;
    m.type = static_cast<std::uint32_t>(StunMessageType::BindingResponse);
    EXPECT_FALSE(m.IsValid()) << "a binding answer without MAPPED-ADDRESS";
    EXPECT_FALSE(BuildStunMessage(m, kKey));
    m.type = static_cast<std::uint32_t>(StunMessageType::SharedSecretErrorResponse);
    m.errorCode = 700;
    EXPECT_FALSE(m.IsValid());
    m.errorCode = 420;
    EXPECT_FALSE(m.IsValid()) << "420 names the attributes it did not know";
    m.unknownAttributes = {0x99};
    EXPECT_TRUE(m.IsValid());
    m.type = 0x0003;
    EXPECT_FALSE(m.IsValid());
}

}  // namespace
}  // namespace ringwell
