#include <gtest/gtest.h>

#include <vector>

#include "sip/manager/digest_response.h"
#include "sip/manager/sdp_session.h"

namespace ringwell {
namespace {

TEST(DigestResponse, AnswersTheRfc2617ExampleAndItsVariants) {
    DigestInput in{.userName = "Mufasa",
                   .password = "Circle Of Life",
                   .realm = "testrealm@host.com",
                   .nonce = "dcd98b7102dd2f0e8b11d0f600bfb0c093",
                   .method = "GET",
                   .digestUri = "/dir/index.html",
                   .qop = "auth",
                   .cnonce = "0a4f113b",
                   .nc = "00000001"};
    EXPECT_EQ(DigestResponse(in), "6629fae49393a05397450978507c4ef1");

    // Without qop neither nc nor cnonce enters the hash.
    DigestInput plain = in;
    plain.qop = "";
    EXPECT_EQ(DigestResponse(plain), DigestResponse({.userName = "Mufasa",
                                                     .password = "Circle Of Life",
                                                     .realm = "testrealm@host.com",
                                                     .nonce = "dcd98b7102dd2f0e8b11d0f600bfb0c093",
                                                     .method = "GET",
                                                     .digestUri = "/dir/index.html"}));
    EXPECT_NE(DigestResponse(plain), DigestResponse(in));

    // auth-int hashes the body; an empty body stands as the hash of nothing.
    DigestInput integrity = in;
    integrity.qop = "auth-int";
    const auto empty = DigestResponse(integrity);
    integrity.body = "v=0\r\n";
    EXPECT_NE(DigestResponse(integrity), empty);
}

TEST(DigestResponse, ChoosesAuthFromAList) {
    EXPECT_EQ(ChooseQop("auth,auth-int"), "auth");
    EXPECT_EQ(ChooseQop(" auth-int , auth "), "auth");
    EXPECT_EQ(ChooseQop("auth-int"), "auth-int");
    EXPECT_EQ(MakeClientNonce().GetLength(), 32);
}

class Sdp : public ::testing::Test {
  protected:
    std::vector<SdpCodec> codecs{{0, 0, CVsString("PCMU/8000"), 2},
                                 {8, 8, CVsString("PCMA/8000"), 1},
                                 {97, 97, CVsString("speex/8000"), 3},
                                 {kNeverOfferedCodec, 4, CVsString("G723/8000"), 4}};
    SdpOfferInput Input() {
        SdpOfferInput in;
        in.userName = CVsString("alice");
        in.mediaAddress = CVsString("10.0.0.5");
        in.mediaPort = 40000;
        in.codecs = codecs;
        in.sessionId = 7;
        return in;
    }
};

TEST_F(Sdp, OfferListsByPriorityAndHoldsWithTheNullAddress) {
    std::vector<std::uint8_t> enabled{1, 1, 0, 1};
    SdpVersioning v;
    auto in = Input();
    const CVsString offer = BuildSdpOffer(in, enabled, v, 5000);
    EXPECT_EQ(offer.Find("G723"), -1);  // that codec is never offered
    EXPECT_NE(offer.Find("m=audio 40000 RTP/AVP 8 0 101\r\n"), -1);
    EXPECT_NE(offer.Find("a=rtpmap:0 PCMU/8000\r\na=rtpmap:8 PCMA/8000\r\n"), -1);
    EXPECT_NE(offer.Find("a=fmtp:101 0-15"), -1);
    EXPECT_NE(offer.Find("c=IN IP4 10.0.0.5"), -1);

    in.hold = true;
    const CVsString held = BuildSdpOffer(in, enabled, v, 6000);
    EXPECT_NE(held.Find("c=IN IP4 0.0.0.0"), -1);
    EXPECT_NE(held.Find("o=alice 7 6000 IN IP4 10.0.0.5"), -1);
}

TEST_F(Sdp, TheVersionChangesOnlyWithTheContent) {
    std::vector<std::uint8_t> enabled{1, 1, 0, 0};
    SdpVersioning v;
    auto in = Input();
    (void)BuildSdpOffer(in, enabled, v, 5000);
    (void)BuildSdpOffer(in, enabled, v, 9000);
    EXPECT_EQ(v.version, 5000u);
    in.mediaPort = 40002;
    (void)BuildSdpOffer(in, enabled, v, 9000);
    EXPECT_EQ(v.version, 9000u);
}

TEST_F(Sdp, NothingEnabledFallsBackToUlawAndBasicWritesOneCodec) {
    std::vector<std::uint8_t> none{0, 0, 0, 0};
    SdpVersioning v;
    auto in = Input();
    in.basic = true;
    const CVsString offer = BuildSdpOffer(in, none, v, 1);
    EXPECT_EQ(none[0], 1);
    EXPECT_NE(offer.Find("m=audio 40000 RTP/AVP 0\r\n"), -1);
    EXPECT_EQ(offer.Find("telephone-event"), -1);
}

TEST_F(Sdp, ThePeersOrderDecidesAndDynamicTypesNeedTheirName) {
    const std::vector<std::uint8_t> enabled{1, 1, 1, 1};
    const auto a = ParseSdpAnswer(
        "v=0\r\nc=IN IP4 10.0.0.9\r\nm=audio 5004 RTP/AVP 8 0\r\na=rtpmap:101 telephone-event/8000\r\n",
        codecs, enabled, false);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->address, 0x0A000009u);
    EXPECT_EQ(a->port, 5004);
    EXPECT_EQ(a->chosenInternalType, 8u);
    EXPECT_TRUE(a->telephoneEvent);

    // Payload 97 is speex here only when the peer's rtpmap says so.
    const auto dynamic =
        ParseSdpAnswer("c=IN IP4 10.0.0.9\r\nm=audio 5004 RTP/AVP 97\r\n", codecs, enabled, false);
    ASSERT_TRUE(dynamic);
    EXPECT_FALSE(dynamic->chosenInternalType);
    const auto named = ParseSdpAnswer(
        "c=IN IP4 10.0.0.9\r\nm=audio 5004 RTP/AVP 96\r\na=rtpmap:96 SPEEX/8000\r\n", codecs, enabled, false);
    ASSERT_TRUE(named);
    EXPECT_EQ(named->chosenInternalType, 97u);
}

TEST_F(Sdp, NamesAndNumbersMatchWholeNotAsParts) {
    // "xpcmu/8000" is not PCMU, and the fmtp line of payload 18 is not that of payload 1.
    EXPECT_EQ(FindRtpMapPayload("a=rtpmap:5 xpcmu/8000\r\n", "PCMU/8000", 99), 99u);
    EXPECT_EQ(FindRtpMapPayload("a=rtpmap:5 PCMU/8000\r\n", "pcmu/8000", 99), 5u);
    EXPECT_EQ(FindFmtpFrame("a=fmtp:18 frame=30\r\na=fmtp:1 frame=20\r\n", 1, 0), 20u);
}

TEST_F(Sdp, BodiesWithoutAddressOrAudioAreIgnoredAndNoCommonCodecIsTold) {
    const std::vector<std::uint8_t> enabled{1, 1, 1, 1};
    EXPECT_FALSE(ParseSdpAnswer("m=audio 5004 RTP/AVP 0\r\n", codecs, enabled, false));
    EXPECT_FALSE(ParseSdpAnswer("c=IN IP4 10.0.0.9\r\n", codecs, enabled, false));
    const auto none =
        ParseSdpAnswer("c=IN IP4 10.0.0.9\r\nm=audio 5004 RTP/AVP 3\r\n", codecs, enabled, false);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->chosenInternalType);
    // The last offered codec stays even when it is disabled here.
    const std::vector<std::uint8_t> onlyUlaw{1, 0, 0, 0};
    const auto alaw =
        ParseSdpAnswer("c=IN IP4 10.0.0.9\r\nm=audio 5004 RTP/AVP 8\r\n", codecs, onlyUlaw, false);
    ASSERT_TRUE(alaw);
    EXPECT_EQ(alaw->chosenInternalType, 8u);
}

}  // namespace
}  // namespace ringwell
