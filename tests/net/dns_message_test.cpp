#include <gtest/gtest.h>

#include <set>

#include "core/time/tick.h"
#include "net/dns_message.h"
#include "test_bytes.h"
#include "test_dns.h"

namespace ringwell {
namespace {

using test::DnsReplyBuilder;

constexpr const char* kName = "_sip._udp.example.net";

DnsParseOptions Options(std::set<std::uint16_t> ids, CVsDnsCache* cache = nullptr, std::uint32_t random = 5) {
    DnsParseOptions options;
    options.isPending = [ids](std::uint16_t id) { return ids.count(id) != 0; };
    options.random = [random] { return random; };
    options.resolveHost = [](const std::string& host, std::uint16_t port, AddressList& out) {
        if (auto a = ParseDottedAddress(host)) out.emplace_back(*a, port);
    };
    options.cache = cache;
    options.now = 1000;
    return options;
}

TEST(DnsQuery, Layout) {
    const auto query = DnsBuildSrvQuery(0x1234, kName);
    ASSERT_TRUE(query);
    EXPECT_EQ(query->size(), 39U);
    EXPECT_EQ(test::ToHex(*query),
              "12340100000100000000000004"
              "5f736970"
              "04"
              "5f756470"
              "07"
              "6578616d706c65"
              "03"
              "6e6574"
              "00"
              "0021"
              "0001");
    EXPECT_EQ(DnsBuildSrvQuery(1, std::string(kName) + ".")->size(), 39U);  // a trailing dot adds no label
    EXPECT_TRUE(DnsBuildSrvQuery(1, std::string(63, 'a') + ".net"));
    EXPECT_FALSE(DnsBuildSrvQuery(1, std::string(64, 'a') + ".net"));
}

TEST(DnsReply, SrvOrderAddressesAndLifetime) {
    DnsReplyBuilder reply(7, kName);
    reply.Srv(kName, 20, 0, 5062, "c.example.net", 300);
    reply.Srv(kName, 10, 60, 5060, "a.example.net", 300);
    reply.Srv("_SIP._UDP.Example.NET", 10, 0, 5061, "b.example.net", 300);  // case does not matter
    reply.Srv("_sip._udp.other.net", 1, 0, 1, "x.example.net", 300);        // another name: ignored
    reply.Srv(kName, 1, 0, 1, "", 300);                                     // target ".": ignored
    reply.A("a.example.net", "192.0.2.1", 60);
    reply.A("B.example.net", "192.0.2.2", 300);
    reply.A("c.example.net", "192.0.2.3", 300);
    CVsDnsCache cache;
    // Keys: weight 60 draws 5 % 70 = 5, weight 0 draws 5 % 10 = 5; equal keys keep arrival order.
    const DnsSrvReply parsed = DnsParseSrvResponse(kName, reply.Bytes(), Options({7}, &cache));
    ASSERT_EQ(parsed.status, DnsReplyStatus::Answered) << parsed.refusal;
    ASSERT_EQ(parsed.results.size(), 3U);
    EXPECT_EQ(parsed.results[0].ToNumericString(true), "192.0.2.1:5060");
    EXPECT_EQ(parsed.results[1].ToNumericString(true), "192.0.2.2:5061");
    EXPECT_EQ(parsed.results[2].ToNumericString(true), "192.0.2.3:5062");
    EXPECT_EQ(parsed.lifetimeMs, 60'000U);
    AddressList cached;
    EXPECT_TRUE(cache.Lookup(kName, cached, 1000 + 60'000));
    EXPECT_EQ(cached.size(), 3U);
    EXPECT_FALSE(cache.Lookup(kName, cached, 1000 + 60'001));
}

TEST(DnsReply, LargerSortKeyFirstWithinPriority) {
    DnsReplyBuilder reply(7, kName);
    reply.Srv(kName, 10, 0, 1, "192.0.2.1", 300);   // key 65 % 10 = 5
    reply.Srv(kName, 10, 60, 2, "192.0.2.2", 300);  // key 65 % 70 = 65
    const DnsSrvReply parsed = DnsParseSrvResponse(kName, reply.Bytes(), Options({7}, nullptr, 65));
    ASSERT_EQ(parsed.results.size(), 2U);
    // Neither target has an address record, so each is resolved as a host with its record's port.
    EXPECT_EQ(parsed.results[0].ToNumericString(true), "192.0.2.2:2");
    EXPECT_EQ(parsed.results[1].ToNumericString(true), "192.0.2.1:1");
}

TEST(DnsReply, ZeroTtlIsNotCached) {
    DnsReplyBuilder reply(7, kName);
    reply.Srv(kName, 10, 0, 1, "a.example.net", 0);
    reply.A("a.example.net", "192.0.2.1", 300);
    CVsDnsCache cache;
    cache.Store(kName, 5000, {});
    const DnsSrvReply parsed = DnsParseSrvResponse(kName, reply.Bytes(), Options({7}, &cache));
    EXPECT_EQ(parsed.results.size(), 1U);
    AddressList cached;
    EXPECT_FALSE(cache.Lookup(kName, cached, 1000));
}

TEST(DnsReply, ResponseCodes) {
    CVsDnsCache cache;
    DnsReplyBuilder nxdomain(7, kName, 3);
    EXPECT_EQ(DnsParseSrvResponse(kName, nxdomain.Bytes(), Options({7}, &cache)).status,
              DnsReplyStatus::NameError);
    AddressList cached{CVsInetAddress(1, 1)};
    EXPECT_TRUE(cache.Lookup(kName, cached, 1000 + 60'000));
    EXPECT_TRUE(cached.empty());
    for (const int code : {1, 2, 5}) {
        DnsReplyBuilder failure(7, kName, static_cast<std::uint16_t>(code));
        CVsDnsCache untouched;
        EXPECT_EQ(DnsParseSrvResponse(kName, failure.Bytes(), Options({7}, &untouched)).status,
                  DnsReplyStatus::ServerFailure)
            << code;
        EXPECT_FALSE(untouched.Lookup(kName, cached, 1000)) << code;
    }
    // An error reply that leaves the question out still counts as this server's failure.
    const std::vector<std::uint8_t> bare = {0x00, 0x07, 0x81, 0x82, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(DnsParseSrvResponse(kName, bare, Options({7})).status, DnsReplyStatus::ServerFailure);
    DnsReplyBuilder notImplemented(7, kName, 4);  // its two low bits are clear: read as an answer
    notImplemented.Srv(kName, 1, 0, 9, "192.0.2.9", 30);
    EXPECT_EQ(DnsParseSrvResponse(kName, notImplemented.Bytes(), Options({7})).status,
              DnsReplyStatus::Answered);
}

TEST(DnsReply, HostileRepliesAreRefused) {
    auto good = [] {
        DnsReplyBuilder r(7, kName);
        r.Srv(kName, 1, 0, 5060, "a.example.net", 300);
        r.A("a.example.net", "192.0.2.1", 300);
        return r;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"unknown id", DnsReplyBuilder(8, kName).Srv(kName, 1, 0, 1, "192.0.2.1", 1).Bytes()});
    {
        auto b = good().Bytes();
        b[2] &= 0x7F;  // the response bit cleared
        cases.push_back({"not a response", b});
    }
    {
        auto b = good().Bytes();
        b[2] |= 0x10;  // opcode 2
        cases.push_back({"not a query answer", b});
    }
    cases.push_back({"another question",
                     DnsReplyBuilder(7, "_sip._udp.evil.net").Srv(kName, 1, 0, 1, "192.0.2.66", 1).Bytes()});
    cases.push_back(
        {"another type", DnsReplyBuilder(7, kName, 0, 1).Srv(kName, 1, 0, 1, "192.0.2.66", 1).Bytes()});
    {
        auto b = good().Bytes();
        b.resize(b.size() - 3);
        cases.push_back({"cut short", b});
    }
    {
        auto b = good().Bytes();
        b[5] = 2;  // two questions
        cases.push_back({"two questions", b});
    }
    {
        // An answer record whose data length runs past the end.
        DnsReplyBuilder r(7, kName);
        r.Raw({0xC0, 0x0C, 0x00, 0x21, 0x00, 0x01, 0, 0, 0, 1, 0x04, 0x00, 0, 1, 0, 0}, 1);
        cases.push_back({"data length past the end", r.Bytes()});
    }
    {
        // A compression pointer to itself.
        DnsReplyBuilder r(7, kName);
        std::vector<std::uint8_t> record = {0xC0, 0x00, 0x00, 0x21, 0x00, 0x01, 0, 0, 0, 1, 0x00, 0x00};
        const auto at = static_cast<std::uint8_t>(r.Bytes().size());
        record[1] = at;
        r.Raw(record, 1);
        cases.push_back({"pointer loop", r.Bytes()});
    }
    {
        DnsReplyBuilder r(7, kName);
        r.Raw({0xC0, 0xFF, 0x00, 0x21, 0x00, 0x01, 0, 0, 0, 1, 0x00, 0x00}, 1);
        cases.push_back({"pointer past the end", r.Bytes()});
    }
    {
        // A label with a zero byte in it.
        DnsReplyBuilder r(7, kName);
        r.Raw({0x03, 'a', 0x00, 'b', 0x00, 0x00, 0x21, 0x00, 0x01, 0, 0, 0, 1, 0x00, 0x00}, 1);
        cases.push_back({"zero inside a label", r.Bytes()});
    }
    cases.push_back({"empty", {}});
    for (const auto& c : cases) {
        CVsDnsCache cache;
        const DnsSrvReply parsed = DnsParseSrvResponse(kName, c.bytes, Options({7}, &cache));
        EXPECT_EQ(parsed.status, DnsReplyStatus::Malformed) << c.what;
        EXPECT_TRUE(parsed.results.empty()) << c.what;
        AddressList cached;
        EXPECT_FALSE(cache.Lookup(kName, cached, 1000)) << c.what;
    }
    EXPECT_EQ(DnsParseSrvResponse(kName, good().Bytes(), Options({7})).status, DnsReplyStatus::Answered);
}

TEST(DnsReply, AddressAnswerFollowsItsAliases) {
    // The host's alias chain leads to two addresses; a record for another name is not taken, and the
    // shortest time to live of what was used is the answer's lifetime.
    const auto bytes = DnsReplyBuilder(7, "sip.example.net", 0, kDnsTypeA)
                           .Cname("SIP.example.net", "edge.example.net", 600)
                           .AnswerA("edge.example.net", "192.0.2.1", 120)
                           .AnswerA("other.example.net", "203.0.113.9", 5)
                           .AnswerA("edge.example.net", "192.0.2.2", 300)
                           .Bytes();
    const DnsSrvReply reply = DnsParseAddressResponse("sip.example.net", bytes, Options({7}));
    ASSERT_EQ(reply.status, DnsReplyStatus::Answered);
    ASSERT_EQ(reply.results.size(), 2U);
    EXPECT_EQ(reply.results[0].ToNumericString(false), "192.0.2.1");
    EXPECT_EQ(reply.results[1].ToNumericString(false), "192.0.2.2");
    EXPECT_EQ(reply.lifetimeMs, 120000U);

    // The answer to an SRV question, or to another id, is not one to an address question.
    EXPECT_EQ(DnsParseAddressResponse("sip.example.net", DnsReplyBuilder(7, "sip.example.net").Bytes(),
                                      Options({7}))
                  .status,
              DnsReplyStatus::Malformed);
    EXPECT_EQ(DnsParseAddressResponse("sip.example.net", bytes, Options({8})).status,
              DnsReplyStatus::Malformed);
    EXPECT_EQ(
        DnsParseAddressResponse("sip.example.net",
                                DnsReplyBuilder(7, "sip.example.net", 3, kDnsTypeA).Bytes(), Options({7}))
            .status,
        DnsReplyStatus::NameError);
}

TEST(DnsCache, CaseLifetimeAndRemoval) {
    CVsDnsCache cache;
    cache.Store(kName, 61'000, {});
    AddressList out{CVsInetAddress(1, 1)};
    EXPECT_TRUE(cache.Lookup("_SIP._UDP.EXAMPLE.NET", out, 60'000));
    EXPECT_TRUE(out.empty());
    out = {CVsInetAddress(1, 1)};
    EXPECT_FALSE(cache.Lookup(kName, out, 61'001));
    EXPECT_EQ(out.size(), 1U);  // a miss leaves the list alone
    cache.Store(kName, 70'000, {CVsInetAddress(2, 2), CVsInetAddress(3, 3)});
    cache.Store(kName, 80'000, {CVsInetAddress(4, 4)});
    EXPECT_TRUE(cache.Lookup(kName, out, 75'000));
    ASSERT_EQ(out.size(), 1U);
    EXPECT_EQ(out[0].GetAddress(), 4U);
    cache.Store("other.name", 0, {});  // nothing to remove: nothing happens
    cache.Store(kName, 0, {});
    EXPECT_FALSE(cache.Lookup(kName, out, 75'000));
}

TEST(DnsCache, ABoundedNumberOfNames) {
    CVsDnsCache cache;
    const std::uint64_t later = VsGetTickCount64() + 3'600'000;
    for (std::size_t i = 0; i < CVsDnsCache::kMostEntries; ++i)
        cache.Store("n" + std::to_string(i), later, {});
    // Full of live names: a new one is not kept, a known one still changes.
    AddressList out;
    cache.Store("fresh", later, {});
    EXPECT_FALSE(cache.Lookup("fresh", out));
    cache.Store("n1", later, {CVsInetAddress(5, 5)});
    ASSERT_TRUE(cache.Lookup("n1", out));
    EXPECT_EQ(out.size(), 1U);
    // Expired names make room.
    for (std::size_t i = 0; i < CVsDnsCache::kMostEntries; ++i) cache.Store("n" + std::to_string(i), 1, {});
    cache.Store("fresh", later, {});
    EXPECT_TRUE(cache.Lookup("fresh", out));
}

}  // namespace
}  // namespace ringwell
