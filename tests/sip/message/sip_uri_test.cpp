#include "sip/message/sip_uri.h"

#include <gtest/gtest.h>

namespace ringwell {
namespace {

TEST(SipUri, ParsesAndFormatsBackCanonically) {
    const struct {
        std::string_view text;
        std::string_view user, password, host, port;
        std::string_view formatted;
    } cases[] = {
        {"sip:alice@pbx1", "alice", "", "pbx1", "5060", "sip:alice@pbx1"},
        {"sip:pbx1:5060", "", "", "pbx1", "5060", "sip:pbx1:5060"},
        {"sip:pbx1", "", "", "pbx1", "5060", "sip:pbx1"},
        {"sip::pw@pbx1", "", "pw", "pbx1", "5060", "sip:guest:pw@pbx1"},
        {"sip:a%40b@pbx1", "a@b", "", "pbx1", "5060", "sip:a%40b@pbx1"},
        {"sip:123#@pbx1", "123#", "", "pbx1", "5060", "sip:123%23@pbx1"},
        // A user part runs to the first "@", with every character a user part may hold.
        {"sip:+1555;npdi@gw", "+1555;npdi", "", "gw", "5060", "sip:+1555;npdi@gw"},
        {"sip:a;b=c@gw", "a;b=c", "", "gw", "5060", "sip:a;b=c@gw"},
        {"sip:a?b/c@gw:5070", "a?b/c", "", "gw", "5070", "sip:a?b/c@gw:5070"},
        {"SIP:alice@pbx1", "alice", "", "pbx1", "5060", "sip:alice@pbx1"},
        {"sip:a--b", "", "", "a--b", "5060", "sip:a--b"},
        {"sip:my_host", "", "", "my_host", "5060", "sip:my_host"},
    };
    for (const auto& c : cases) {
        const CSipUri uri(c.text);
        EXPECT_EQ(uri.User(), c.user) << c.text;
        EXPECT_EQ(uri.Password(), c.password) << c.text;
        EXPECT_EQ(uri.Host(), c.host) << c.text;
        EXPECT_EQ(uri.Port(), c.port) << c.text;
        EXPECT_EQ(uri.GetParameter("ttl"), "1") << c.text;
        EXPECT_EQ(uri.Format(), c.formatted) << c.text;
        // An empty user before a password is written as "guest", and reads back so.
        if (!c.user.empty() || c.password.empty()) {
            EXPECT_EQ(CSipUri(uri.Format().view()), uri) << c.text;
        }
    }
}

TEST(SipUri, RefusesBadHostsAndOtherSchemes) {
    for (const std::string_view text : {"sip:-a.b", "sip:.a.b", "sip:a..b", "sip:a.-b", "sip:a-.b",
                                        "sip:a.b.", "sip:", "sip:a@", "sip:h;=v"}) {
        CSipUri uri;
        EXPECT_EQ(uri.Parse(text), 0u) << text;
        EXPECT_TRUE(uri.IsEmpty()) << text;
        EXPECT_EQ(uri.Port(), "5060") << text;  // a cleared URI keeps its defaults
    }
    for (const std::string_view text : {"tel:+1555", "sips:a@b", "", "alice@pbx1"}) {
        CSipUri uri;
        EXPECT_EQ(uri.Parse(text), 0u) << text;
        EXPECT_TRUE(uri.IsEmpty());
        EXPECT_EQ(uri.Port(), "") << text;  // no scheme: wholly empty, without defaults
    }
}

TEST(SipUri, ParametersAndHeaders) {
    const CSipUri uri("sip:pbx1;transport=udp;lr;x=a%41b;ttl=5?subject=hi&priority=urgent");
    EXPECT_EQ(uri.GetParameter("TRANSPORT"), "udp");
    EXPECT_TRUE(uri.HasParameter("lr", true));
    EXPECT_FALSE(uri.HasParameter("lr"));
    EXPECT_EQ(uri.GetParameter("x"), "aAb");
    EXPECT_EQ(uri.GetHeader("subject"), "hi");
    EXPECT_EQ(uri.Format(), "sip:pbx1;transport=udp;lr;x=aAb;ttl=5?subject=hi&priority=urgent");
    EXPECT_EQ(CSipUri("sip:pbx1;ttl=1").Format(), "sip:pbx1");

    CSipUri built("sip:pbx1");
    built.SetHeader("to", "a@b c");
    // "@" in a URI header is escaped, so the first "@" always ends the user part.
    EXPECT_EQ(built.Format(), "sip:pbx1?to=a%40b%20c");
    EXPECT_EQ(CSipUri(built.Format().view()), built);
    built.SetParameter("q", "a\"b\\c");
    EXPECT_EQ(CSipUri(built.Format().view()).GetParameter("q"), "a\"b\\c");
}

TEST(SipUri, StopsWhereTheUriEnds) {
    CSipUri uri;
    EXPECT_EQ(uri.Parse("sip:a@b ;lr>rest"), 11u);
    EXPECT_TRUE(uri.HasParameter("lr", true));
    EXPECT_EQ(uri.Parse("sip:a@b >"), 7u);  // a blank before ">" is not the URI's

    SipTextReader bare("sip:a@b;tag=1");
    auto addrSpec = CSipUri::Read(bare, SipUriForm::AddrSpecOnly);
    ASSERT_TRUE(addrSpec);
    EXPECT_EQ(bare.Rest(), ";tag=1");
    EXPECT_FALSE(addrSpec->HasParameter("tag"));
}

TEST(SipUri, ComponentsByNumber) {
    CSipUri uri("sip:bob@pbx1");
    uri.SetComponent(SIPURI_TRANSPORT, "tcp");
    uri.SetComponent(SIPURI_MADDR, "10.0.0.1");
    EXPECT_EQ(uri.GetComponent(SIPURI_USER), "bob");
    EXPECT_EQ(uri.GetComponent(SIPURI_PARAMETERS), ";transport=tcp;maddr=10.0.0.1");
    uri.ClearComponent(SIPURI_TRANSPORT);
    EXPECT_EQ(uri.GetComponent(SIPURI_TRANSPORT), "");
    EXPECT_EQ(uri.GetComponent(42), "");
    uri.SetParameter("rport", "", true);
    EXPECT_EQ(uri.Format(), "sip:bob@pbx1;maddr=10.0.0.1;rport");
}

TEST(SipEscape, AlphabetsAndUnescape) {
    EXPECT_EQ(SipEscape("a b&c=d", SIPURI_PARAMETERS), "a%20b%26c%3dd");
    EXPECT_EQ(SipEscape("a;b?c/d", SIPURI_USER), "a;b?c/d");
    EXPECT_EQ(SipEscape("a;b", SIPURI_PASSWORD), "a%3bb");
    EXPECT_EQ(SipEscape("h:1", SIPURI_HOST), "h%3a1");
    EXPECT_EQ(SipEscape("\xff", 99), "%ff");
    // A Replaces header stays readable: only its separators and the "@" of the Call-ID are escaped.
    EXPECT_EQ(SipEscape("a1-b.c_d~e@host.example;to-tag=x.1;from-tag=y-2", SIPURI_HEADERS),
              "a1-b.c_d~e%40host.example%3bto-tag%3dx.1%3bfrom-tag%3dy-2");
    EXPECT_EQ(SipUnescape("a%41%4a%zz%4"), "aAJ%zz%4");
}

TEST(SipUri, LongParameterListsKeepOrderAndLookups) {
    std::string text = "sip:gw";
    for (int i = 0; i < 300; ++i) text += ";p" + std::to_string(i) + "=" + std::to_string(i);
    text += ";P7=again";
    const CSipUri uri(text);
    EXPECT_EQ(uri.Parameters().Size(), 300u);
    EXPECT_EQ(uri.GetParameter("p7"), "again");
    EXPECT_EQ(uri.GetParameter("p299"), "299");
    CSipUri copy = uri;
    copy.RemoveParameter("p0");
    EXPECT_EQ(copy.GetParameter("P298"), "298");
    EXPECT_EQ(copy.Parameters().Entries().front().name, "p1");
}

}  // namespace
}  // namespace ringwell
