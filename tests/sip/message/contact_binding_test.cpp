#include "sip/message/contact_binding.h"

#include <gtest/gtest.h>

namespace ringwell {
namespace {

CContactBinding ReadOne(std::string_view text) {
    SipTextReader in(text);
    auto binding = CContactBinding::Read(in);
    EXPECT_TRUE(binding) << text;
    return binding.value_or(CContactBinding());
}

TEST(ContactBinding, ReadsNameAddrEntries) {
    const struct {
        std::string_view text;
        std::string_view displayName, user, host, tag;
        double q;
        std::uint32_t expires;
    } cases[] = {
        {"Bob <sip:bob@pbx1>;tag=1234", "Bob", "bob", "pbx1", "1234", 0.5, 0},
        {"\"A \\\"B\\\"\" <sip:a@b>", "A \"B\"", "a", "b", "", 0.5, 0},
        {"Bob   Smith <sip:bob@pbx1>", "Bob Smith", "bob", "pbx1", "", 0.5, 0},
        // Header parameters after the address, whether bare, after a flag or after blanks.
        {"sip:a@b;tag=1", "", "a", "b", "1", 0.5, 0},
        {"<sip:a@b>;flag;tag=1", "", "a", "b", "1", 0.5, 0},
        {"<sip:a@b>; tag = 1", "", "a", "b", "1", 0.5, 0},
        {"sip:bob@pbx1;expires=60", "", "bob", "pbx1", "", 0.5, 60},
        {"<sip:a@b>;q=1.5", "", "a", "b", "", 1.0, 0},
        {"<sip:a@b>;q=-2", "", "a", "b", "", 0.0, 0},
        // "nan" is no number: it would otherwise break the ordering of the entries by q.
        {"<sip:a@b>;q=nan", "", "a", "b", "", 0.0, 0},
        {"<sip:a@b>;q=one", "", "a", "b", "", 0.0, 0},
        {"<sip:a@b>;q=0.7;expires=3600", "", "a", "b", "", 0.7, 3600},
    };
    for (const auto& c : cases) {
        const CContactBinding binding = ReadOne(c.text);
        EXPECT_EQ(binding.DisplayName(), c.displayName) << c.text;
        EXPECT_EQ(binding.Uri().User(), c.user) << c.text;
        EXPECT_EQ(binding.Uri().Host(), c.host) << c.text;
        EXPECT_EQ(binding.Tag(), c.tag) << c.text;
        EXPECT_DOUBLE_EQ(binding.Q(), c.q) << c.text;
        EXPECT_EQ(binding.Expires(), c.expires) << c.text;
        EXPECT_FALSE(binding.Uri().HasParameter("tag")) << c.text;
    }
}

TEST(ContactBinding, RefusesWhatIsNoEntry) {
    for (const std::string_view text :
         {"", "Bob sip:bob@pbx1", "\"Bob <sip:bob@pbx1>", "<sip:a@b", "<sip:a@b>;x=\"open"}) {
        SipTextReader in(text);
        EXPECT_FALSE(CContactBinding::Read(in)) << text;
        EXPECT_EQ(in.Position(), 0u) << text;
    }
}

TEST(ContactBinding, ListsKeepEveryReadableEntry) {
    const auto list = CContactBinding::ReadList("<sip:a@x>, bogus, sip:b@y ;q=0.2,<tel:+1555>;tag=9");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].Uri().User(), "a");
    EXPECT_EQ(list[1].Uri().User(), "b");
    EXPECT_DOUBLE_EQ(list[1].Q(), 0.2);
    // An address the phone cannot dial is carried as written.
    EXPECT_TRUE(list[2].Uri().IsEmpty());
    EXPECT_EQ(list[2].UriText(), "tel:+1555");
    EXPECT_EQ(list[2].Format(), "<tel:+1555>;tag=9");
}

TEST(ContactBinding, FormatsCanonically) {
    CContactBinding binding(CSipUri("sip:bob@pbx1"));
    EXPECT_EQ(binding.Format(), "<sip:bob@pbx1>");
    binding.SetDisplayName("Bob");
    binding.SetQ(0.7);
    binding.SetAction(ContactAction::Redirect);
    binding.SetExpires(3600);
    binding.SetTag("t1");
    EXPECT_EQ(binding.Format(), "Bob <sip:bob@pbx1>;q=0.700;action=redirect;expires=3600;tag=t1");
    binding.SetDisplayName("A \"B\"");
    EXPECT_EQ(binding.Format().Find("\"A \\\"B\\\"\" <sip:"), 0);

    CContactBinding bare = ReadOne("sip:bob@pbx1");
    EXPECT_FALSE(bare.UsesAngleBrackets());
    EXPECT_EQ(bare.Format(), "sip:bob@pbx1");
    bare.SetQ(0.5);  // changed, so written canonically: still bare
    EXPECT_EQ(bare.Format(), "sip:bob@pbx1");
    CSipUri withParams("sip:bob@pbx1;transport=tcp");
    bare.SetUri(withParams);  // written bare, the URI's parameter would read back as the entry's
    EXPECT_EQ(bare.Format(), "<sip:bob@pbx1;transport=tcp>");

    CContactBinding expiresZero = ReadOne("<sip:a@b>;expires=0;action=PROXY");
    expiresZero.SetQ(0.5);
    EXPECT_EQ(expiresZero.Format(), "<sip:a@b>;action=proxy;expires=0");
}

TEST(ContactBinding, NeverWritesLineBreaks) {
    CContactBinding binding(CSipUri("sip:a@b"));
    binding.SetDisplayName("Eve\r\nVia: forged");
    binding.SetTag("x\r\nContact: <sip:evil>");
    const CVsString text = binding.Format();
    EXPECT_EQ(text.Find("\r"), -1);
    EXPECT_EQ(text.Find("\n"), -1);
}

TEST(ContactBinding, EchoesWhatItReadAndAddsOnlyOurTag) {
    const std::string_view wire = "\"Al\" <sip:al@[2001:db8::1];transport=tls>;+sip.instance=\"<urn:x>\"";
    CContactBinding binding = ReadOne(wire);
    EXPECT_EQ(binding.Format(), wire);
    binding.SetTag("ours");
    EXPECT_EQ(binding.Format(), std::string(wire) + ";tag=ours");

    CContactBinding tagged = ReadOne("<sip:Bob@PBX1;Lr>;TAG=abc");
    EXPECT_EQ(tagged.Format(), "<sip:Bob@PBX1;Lr>;TAG=abc");
    tagged.SetDisplayName("Bob");  // a real change: written the canonical way
    EXPECT_EQ(tagged.Format(), "Bob <sip:Bob@PBX1;Lr>;tag=abc");
}

TEST(ContactBinding, OtherParametersSurviveACanonicalWrite) {
    CContactBinding binding = ReadOne("<sip:a@b>;reg-id=1;+sip.instance=\"<urn:uuid:1>\"");
    binding.SetQ(0.9);
    EXPECT_EQ(binding.Format(), "<sip:a@b>;q=0.900;reg-id=1;+sip.instance=\"<urn:uuid:1>\"");
    EXPECT_EQ(ReadOne(binding.Format().view()), binding);
}

}  // namespace
}  // namespace ringwell
