#include "sip/message/sip_vocabulary.h"

#include <gtest/gtest.h>

#include "sip/message/sip_chars.h"

namespace ringwell {
namespace {

TEST(SipVocabulary, MethodNamesByIdAndBack) {
    EXPECT_EQ(SipMethodName(SipMethod::Unknown), "UNKNOWN");
    EXPECT_EQ(SipMethodName(SipMethod::InCall), "INCALL");
    EXPECT_EQ(SipMethodName(13), "");
    EXPECT_EQ(SipMethodName(-1), "");
    EXPECT_EQ(SipMethodFromName("invite"), SipMethod::Invite);
    EXPECT_EQ(SipMethodFromName("Subscribe"), SipMethod::Subscribe);
    EXPECT_EQ(SipMethodFromName("MESSAGE"), SipMethod::Unknown);
}

TEST(SipVocabulary, ReasonPhrasesKeepTheirSpelling) {
    EXPECT_EQ(SipReasonPhrase(200), "Ok");
    EXPECT_EQ(SipReasonPhrase(183), "Session Progess");
    EXPECT_EQ(SipReasonPhrase(305), "Redirecting");
    EXPECT_EQ(SipReasonPhrase(299), "Ok");
    EXPECT_EQ(SipReasonPhrase(304), "");
    // What the phone answers to an offer it cannot take, and to a NOTIFY of an event it does not serve.
    EXPECT_EQ(SipReasonPhrase(488), "Not Acceptable Here");
    EXPECT_EQ(SipReasonPhrase(489), "Bad Event");
}

TEST(SipVocabulary, UnknownCodesFallToTheirClass) {
    const struct {
        int code;
        int known;
    } cases[] = {{412, 499}, {411, 411}, {601, 699}, {99, 0}, {700, 0}, {184, 199}, {183, 183}, {250, 299}};
    for (const auto& c : cases) EXPECT_EQ(SipKnownStatusCode(c.code), c.known) << c.code;
}

TEST(SipChars, TokenCharactersAreAsciiOnly) {
    for (const char c : std::string_view("aZ7!%'*+-._`~")) EXPECT_TRUE(IsSipTokenChar(c)) << c;
    for (const char c : std::string_view("()<>@,;:=?/\" \t\r\n\\[]{}")) EXPECT_FALSE(IsSipTokenChar(c)) << c;
    EXPECT_FALSE(IsSipTokenChar('\0'));
    EXPECT_FALSE(IsSipTokenChar(static_cast<char>(0xE9)));  // a Latin-1 letter is still no token byte
    EXPECT_TRUE(IsSipDigit('0') && IsSipDigit('9') && IsSipAlphanumeric('9'));
    EXPECT_TRUE(IsSipAlphanumeric('a') && !IsSipDigit('a'));
    EXPECT_FALSE(IsSipAlphanumeric('-') || IsSipDigit('-'));
}

}  // namespace
}  // namespace ringwell
