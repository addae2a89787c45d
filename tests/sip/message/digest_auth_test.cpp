#include "sip/message/digest_auth.h"

#include <gtest/gtest.h>

#include <string>

namespace ringwell {
namespace {

TEST(DigestAuth, ReadsChallengesOneByOne) {
    const auto challenges = ParseAuthChallenges(
        "Digest realm=\"a, b\", nonce=\"n\\\"1\", algorithm=MD5, stale=TRUE,Basic realm=\"x\", Digest "
        "nonce=x");
    ASSERT_EQ(challenges.size(), 3u);
    EXPECT_EQ(challenges[0].digest.realm, "a, b");
    EXPECT_EQ(challenges[0].digest.nonce, "n\"1");  // unescaped once
    EXPECT_TRUE(challenges[0].digest.hasStale && challenges[0].digest.stale);
    EXPECT_EQ(challenges[1].scheme, "Basic");
    EXPECT_FALSE(CanAnswer(challenges[1]));
    EXPECT_TRUE(CanAnswer(challenges[2]));

    EXPECT_FALSE(FirstAnswerableChallenge("Digest realm=\"r\", nonce=\"n\", qop=\"auth-int\""));
    EXPECT_FALSE(FirstAnswerableChallenge("Digest realm nonce=\"n\""));  // the first parameter lacks "="
    EXPECT_FALSE(FirstAnswerableChallenge("Digest realm=\"r\", nonce=\"open"));
}

TEST(DigestAuth, WritesCredentialsWithTheirQuotingRules) {
    SipCredentials credentials;
    credentials.realm = CVsString("pbx1");
    credentials.nonce = CVsString("abc");
    credentials.qop = CVsString("auth");
    credentials.nc = CVsString("00000001");
    credentials.algorithm = CVsString("MD5");
    std::string out;
    AppendDigestCredentials(out, credentials);
    EXPECT_EQ(out, "Digest realm=\"pbx1\",nonce=\"abc\",algorithm=MD5,qop=auth,nc=00000001");

    SipDigestChallenge challenge;
    challenge.realm = CVsString("r");
    challenge.qop = CVsString("auth,auth-int");
    challenge.algorithm = CVsString("MD5 sess");  // not a token: quoted so that it reads back whole
    out.clear();
    AppendDigestChallenge(out, challenge);
    EXPECT_EQ(out, "Digest realm=\"r\",qop=\"auth,auth-int\",algorithm=\"MD5 sess\"");
    const auto back = ParseAuthChallenges(out);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].digest, challenge);
}

}  // namespace
}  // namespace ringwell
