#include "voicemsg/parlo_client.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>

#include "codecs/voice/gsm_codec.h"

namespace ringwell {
namespace {

namespace fs = std::filesystem;

struct SentFrame {
    std::uint32_t connection = 0;
    std::uint32_t type = 0;
    std::vector<std::uint8_t> fields;
};

class FakeConnection final : public IParloConnection {
  public:
    std::uint32_t Connect(const CVsInetAddress& server) override {
        connects.push_back(server);
        return ++lastId;
    }
    bool Send(std::uint32_t connection, std::span<const std::uint8_t> bytes) override {
        if (bytes.empty()) return !refuse;
        ++attempts;
        if (refuse) return false;
        const auto header = VsFrameParseHeader(bytes);
        EXPECT_TRUE(header);
        sent.push_back(
            {connection, header->type,
             std::vector<std::uint8_t>(
                 bytes.begin() + 16, bytes.begin() + 8 + static_cast<std::ptrdiff_t>(header->payloadSize))});
        return true;
    }
    void Close(std::uint32_t connection, std::uint32_t) override { closed.push_back(connection); }

    [[nodiscard]] std::vector<SentFrame> OfType(std::uint32_t type) const {
        std::vector<SentFrame> out;
        for (const auto& f : sent)
            if (f.type == type) out.push_back(f);
        return out;
    }

    std::uint32_t lastId = 0;
    bool refuse = false;
    int attempts = 0;
    std::vector<CVsInetAddress> connects;
    std::vector<SentFrame> sent;
    std::vector<std::uint32_t> closed;
};

class FakeEvents final : public IParloEvents {
  public:
    void SetListCounters(const std::array<std::uint32_t, 4>& c) override { counters.push_back(c); }
    void AddItem(const ParloCachedItem& item) override { items.push_back(item); }
    void SetRingTone(const Guid& id, const std::string& name) override { ringTones.emplace_back(id, name); }
    void AppendDiagnosticText(const std::string& text) override { diagnostics.push_back(text); }
    void ParseMessageList(const std::string& list, bool toFront) override {
        lists.push_back(list);
        EXPECT_TRUE(toFront);
    }
    std::vector<std::array<std::uint32_t, 4>> counters;
    std::vector<ParloCachedItem> items;
    std::vector<std::pair<Guid, std::string>> ringTones;
    std::vector<std::string> diagnostics;
    std::vector<std::string> lists;
};

class FakeSettings final : public IParloSettings {
  public:
    std::string GetString(std::string_view key, std::string_view def) const override {
        const auto it = values.find(std::string(key));
        return it == values.end() ? std::string(def) : it->second;
    }
    std::uint32_t GetNumber(std::string_view key, std::uint32_t def) const override {
        const auto it = values.find(std::string(key));
        return it == values.end() ? def : static_cast<std::uint32_t>(std::stoul(it->second));
    }
    void SetString(std::string_view key, std::string_view value) override {
        values[std::string(key)] = std::string(value);
    }
    std::map<std::string, std::string> values{{"parlo:ParloHost", "parlo.example"}};
};

Guid Id(std::uint8_t n) {
    Guid g;
    g.bytes[0] = n;
    g.bytes[15] = 0xA0;
    return g;
}

// Ten frames of real GSM: 330 encoded bytes, 1600 samples.
std::vector<std::uint8_t> GsmItem(std::size_t frames = 10) {
    GsmState state;
    std::vector<std::uint8_t> out;
    std::array<std::int16_t, kGsmFrameSamples> samples{};
    for (std::size_t f = 0; f < frames; ++f) {
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<std::int16_t>(((i + f * 7) % 40) * 300 - 6000);
        std::array<std::uint8_t, kGsmFrameBytes> frame{};
        GsmEncodeFrame(state, samples, frame);
        out.insert(out.end(), frame.begin(), frame.end());
    }
    return out;
}

class ParloClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = fs::path(::testing::TempDir()) /
                 ("parlo-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        client = MakeClient();
    }
    void TearDown() override {
        client.reset();
        fs::remove_all(folder);
    }

    std::unique_ptr<ParloClient> MakeClient() {
        ParloServices services;
        services.connection = &connection;
        services.events = &events;
        services.settings = &settings;
        services.clock = &clock;
        services.cacheFolder = folder / "Parlo Cache";
        services.findServers = [](const std::string&) {
            return AddressList{CVsInetAddress(0x7F000001, 13840)};
        };
        services.freeSpace = [this](const fs::path&) { return freeBytes; };
        services.newId = [this] { return Id(static_cast<std::uint8_t>(++requests)); };
        services.delay = [this](std::uint32_t ms, std::function<void()> work) {
            delays.emplace_back(ms, std::move(work));
        };
        return std::make_unique<ParloClient>(std::move(services));
    }

    void Receive(const IVsFrameMessage& message, std::optional<std::uint32_t> sequence = std::nullopt) {
        const auto frame = VsFrameBuild(message, sequence.value_or(++serverSequence), 0, "");
        ASSERT_TRUE(frame);
        client->OnTcpData(connection.lastId, *frame);
    }

    // Connect, answer the hello and accept the login.
    void LogIn() {
        client->OnConnected(connection.lastId);
        ParloHello hello;
        hello.version = 1;
        Receive(hello);
        Receive(ParloLoginAccepted{});
        ASSERT_EQ(client->GetState(), ParloState::LoggedIn);
    }

    static ParloMessageEntry Entry(std::uint8_t n, std::uint32_t kind, std::uint32_t size,
                                   std::uint32_t priority = 0) {
        ParloMessageEntry e;
        e.reportId = Id(static_cast<std::uint8_t>(100 + n));
        e.itemId = Id(n);
        e.name = "item";
        e.kind = kind;
        e.transfer = 3;
        e.size = size;
        e.priority = priority;
        return e;
    }

    void List(const std::vector<ParloMessageEntry>& entries) {
        ParloListStart start;
        start.counter1 = 4;
        Receive(start);
        for (const auto& e : entries) Receive(e);
        Receive(ParloListEnd{});
    }

    // Answers the last download request with the bytes it asks for out of `data`.
    bool Serve(const std::vector<std::uint8_t>& data, std::uint32_t status = 0, std::size_t extra = 0) {
        const auto asked = connection.OfType(ParloDownloadRequest::kTypeId);
        if (asked.empty()) return false;
        ParloDownloadRequest request;
        if (!request.CheckBody(asked.back().fields)) return false;
        request.ReadBody(asked.back().fields);
        ParloDownloadData reply;
        reply.requestId = request.requestId;
        reply.status = status;
        const std::size_t end = std::min<std::size_t>(request.offset + request.length, data.size());
        std::vector<std::byte> chunk(end - request.offset + extra);
        for (std::size_t i = request.offset; i < end; ++i) chunk[i - request.offset] = std::byte{data[i]};
        reply.data = *CVsBuffer::CopyOf(chunk);
        connection.sent.clear();
        Receive(reply);
        return true;
    }

    [[nodiscard]] fs::path Cache() const { return folder / "Parlo Cache"; }
    [[nodiscard]] std::vector<std::string> CacheFiles() const {
        std::vector<std::string> names;
        std::error_code ignored;
        for (const auto& e : fs::directory_iterator(Cache(), ignored))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    FakeConnection connection;
    FakeEvents events;
    FakeSettings settings;
    ManualTickClock clock{1000};
    fs::path folder;
    std::uint64_t freeBytes = 1ULL << 40;
    int requests = 0;
    std::uint32_t serverSequence = 0;
    std::vector<std::pair<std::uint32_t, std::function<void()>>> delays;
    std::unique_ptr<ParloClient> client;
};

TEST_F(ParloClientTest, LogsInListsAndCachesAGsmItemOnce) {
    client->Start();
    ASSERT_EQ(connection.connects.size(), 1U);
    client->OnConnected(connection.lastId);
    ASSERT_EQ(connection.sent.size(), 2U);
    EXPECT_EQ(connection.sent[0].type, 2U);
    EXPECT_EQ(connection.sent[1].type, 200U);
    ParloHello hello;
    Receive(hello);
    EXPECT_EQ(connection.sent.back().type, 201U);
    Receive(ParloLoginAccepted{});
    EXPECT_EQ(connection.sent.back().type, 400U);

    const auto gsm = GsmItem();
    List({Entry(1, 1, static_cast<std::uint32_t>(gsm.size()))});
    ASSERT_TRUE(Serve(gsm));

    const std::string name = GuidToString(Id(1));
    EXPECT_EQ(CacheFiles(), std::vector<std::string>{name + ".vox"});
    EXPECT_EQ(fs::file_size(Cache() / (name + ".vox")), 3200U);
    ASSERT_EQ(events.items.size(), 1U);
    EXPECT_EQ(events.items[0].path, (Cache() / (name + ".vox")).string());
    EXPECT_EQ(events.counters.at(0)[0], 4U);
    // Everything fetched: goodbye, close, and an hour's rest.
    EXPECT_EQ(connection.OfType(101).size(), 1U);
    EXPECT_EQ(client->GetState(), ParloState::Disconnected);
    EXPECT_NE(client->GetBackOffStamp(), 0U);

    // After a restart the cached file answers for the item.
    client->Stop();
    client = MakeClient();
    connection.sent.clear();
    client->Start();
    LogIn();
    List({Entry(1, 1, static_cast<std::uint32_t>(gsm.size()))});
    EXPECT_TRUE(connection.OfType(ParloDownloadRequest::kTypeId).empty());
    EXPECT_EQ(CacheFiles(), std::vector<std::string>{name + ".vox"});
}

TEST_F(ParloClientTest, CutInMidDownloadLeavesNoHalfFileAndFetchesAgain) {
    client->SetThrottled(true);
    client->Start();
    LogIn();
    const auto gsm = GsmItem();
    List({Entry(1, 1, static_cast<std::uint32_t>(gsm.size()))});
    ASSERT_TRUE(Serve(gsm));  // 200 of 330 bytes
    EXPECT_EQ(client->GetItems().front().received, 200U);
    client->OnSocketClosed(connection.lastId);
    EXPECT_EQ(client->GetState(), ParloState::Disconnected);

    clock.Advance(ParloClient::kBackOffMs + 1);
    client->OnTimer();
    ASSERT_EQ(connection.connects.size(), 2U);
    LogIn();
    List({Entry(1, 1, static_cast<std::uint32_t>(gsm.size()))});
    EXPECT_EQ(CacheFiles(), std::vector<std::string>{});
    while (Serve(gsm)) {
        clock.Advance(2001);
        client->OnTimer();
    }
    EXPECT_EQ(CacheFiles(), std::vector<std::string>{GuidToString(Id(1)) + ".vox"});
    EXPECT_EQ(fs::file_size(Cache() / (GuidToString(Id(1)) + ".vox")), 3200U);
}

// A refused, empty or oversized chunk is dropped: what was written stays, and the next tick asks for the same
// range again.
TEST_F(ParloClientTest, ADroppedChunkKeepsThePartialFileAndItsRangeIsAskedForAgain) {
    client->SetThrottled(true);
    client->Start();
    LogIn();
    const auto gsm = GsmItem();
    List({Entry(1, 1, static_cast<std::uint32_t>(gsm.size()))});
    ASSERT_TRUE(Serve(gsm));  // 200 of 330 bytes
    const std::string partial = GuidToString(Id(1)) + ".voxtmp";
    const auto lastOffset = [this] {
        ParloDownloadRequest request;
        const auto asked = connection.OfType(ParloDownloadRequest::kTypeId);
        if (asked.empty() || !request.CheckBody(asked.back().fields)) return std::optional<std::uint32_t>();
        request.ReadBody(asked.back().fields);
        return std::optional<std::uint32_t>(request.offset);
    };
    const struct {
        std::uint32_t status;
        std::size_t extra;
        bool empty;
    } dropped[] = {{5, 0, false}, {0, 10, false}, {0, 0, true}};
    for (const auto& chunk : dropped) {
        clock.Advance(2001);
        client->OnTimer();
        ASSERT_EQ(lastOffset(), 200U);
        ASSERT_TRUE(Serve(chunk.empty ? std::vector<std::uint8_t>(200) : gsm, chunk.status, chunk.extra));
        EXPECT_TRUE(connection.OfType(ParloDownloadRequest::kTypeId).empty())
            << "asked again before the tick";
        EXPECT_EQ(client->GetItems().front().received, 200U);
        EXPECT_EQ(CacheFiles(), std::vector<std::string>{partial});
    }
    clock.Advance(2001);
    client->OnTimer();
    ASSERT_TRUE(Serve(gsm));
    EXPECT_EQ(CacheFiles(), std::vector<std::string>{GuidToString(Id(1)) + ".vox"});
    EXPECT_EQ(fs::file_size(Cache() / (GuidToString(Id(1)) + ".vox")), 3200U);
}

// Audio that does not decode, or a file that cannot be written, loses the download: no partial file is
// left, and the next tick fetches the item again from its start, before the items behind it.
TEST_F(ParloClientTest, AFailedDecodeOrWriteStartsTheItemOverOnTheNextTick) {
    client->Start();
    LogIn();
    const auto gsm = GsmItem();
    const auto size = static_cast<std::uint32_t>(gsm.size());
    freeBytes = 30ULL * size - 1;
    List({Entry(1, 1, size, 5), Entry(2, 1, size, 1)});
    EXPECT_TRUE(connection.OfType(ParloDownloadRequest::kTypeId).empty());  // waits for room
    freeBytes = 1ULL << 40;
    client->OnTimer();
    ASSERT_TRUE(Serve(std::vector<std::uint8_t>(size, 0)));  // not GSM at all
    EXPECT_EQ(CacheFiles(), std::vector<std::string>{});
    EXPECT_TRUE(connection.OfType(ParloDownloadRequest::kTypeId).empty());

    fs::create_symlink("/dev/full", Cache() / (GuidToString(Id(1)) + ".voxtmp"));
    client->OnTimer();
    ASSERT_TRUE(Serve(gsm));  // every write fails
    EXPECT_EQ(CacheFiles(), std::vector<std::string>{});
    EXPECT_TRUE(events.items.empty());

    client->OnTimer();
    ASSERT_TRUE(Serve(gsm));
    ASSERT_TRUE(Serve(gsm));
    EXPECT_EQ(CacheFiles(),
              (std::vector<std::string>{GuidToString(Id(1)) + ".vox", GuidToString(Id(2)) + ".vox"}));
    ASSERT_EQ(events.items.size(), 2U);
    EXPECT_EQ(events.items[0].id, Id(1));
}

TEST_F(ParloClientTest, FreeSpaceRuleHoldsForHugeItems) {
    client->Start();
    LogIn();
    freeBytes = 1ULL << 34;  // 16 GiB, short of 30 times 2 GiB
    List({Entry(1, 1, 0x80000000U)});
    EXPECT_TRUE(connection.OfType(ParloDownloadRequest::kTypeId).empty());
    freeBytes = 1ULL << 40;
    client->OnTimer();
    EXPECT_EQ(connection.OfType(ParloDownloadRequest::kTypeId).size(), 1U);
}

TEST_F(ParloClientTest, AnnouncementShowsIntactAndItsUsageIsReportedOnce) {
    client->Start();
    LogIn();
    auto entry = Entry(1, 3, 33, 0);
    entry.text = R"(Win "big" C:\x)";
    entry.link = "https://ex.com/\"q\"";
    entry.quota1 = 5;
    entry.quota2 = 1;
    List({entry});
    client->ShowAnnouncement(Id(1));
    ASSERT_EQ(events.lists.size(), 1U);
    EXPECT_NE(events.lists[0].find(R"(MessageText1="Win \"big\" C:\\x")"), std::string::npos);
    EXPECT_NE(events.lists[0].find(R"(MessageURL1="https://ex.com/\"q\"")"), std::string::npos);

    connection.sent.clear();
    client->ReportUsage(Id(1), 2, 3, 0);
    EXPECT_EQ(settings.values.at(QuotaRecordKey(Id(1))), "3,0,0");
    ASSERT_EQ(connection.OfType(402).size(), 1U);
    ParloUsageReport report;
    report.ReadBody(connection.OfType(402)[0].fields);
    EXPECT_EQ(report.reportId, Id(101));
    EXPECT_EQ(report.count1, 2U);
    EXPECT_EQ(report.count2, 3U);
    List({entry});  // the list end sends what waits: nothing now
    EXPECT_EQ(connection.OfType(402).size(), 1U);
    // The stored quotas replace the listed ones.
    EXPECT_EQ(client->GetItems().front().quotas, (ParloQuotas{3, 0, 0}));
}

TEST_F(ParloClientTest, UsageSurvivesARefusedSendAndAnItemLeavingTheList) {
    client->Start();
    LogIn();
    List({Entry(1, 1, 33), Entry(2, 1, 33)});
    connection.refuse = true;
    client->ReportUsage(Id(2), 1, 0, 0);  // refused: the connection ends, the count waits
    EXPECT_EQ(client->GetState(), ParloState::Disconnected);
    ASSERT_EQ(client->GetItems().size(), 2U);
    connection.refuse = false;
    clock.Advance(ParloClient::kBackOffMs + 1);
    client->OnTimer();
    LogIn();
    connection.sent.clear();
    List({Entry(1, 1, 33)});  // item 2 is no longer offered, but its use is still reported
    ASSERT_EQ(connection.OfType(402).size(), 1U);
    ParloUsageReport report;
    report.ReadBody(connection.OfType(402)[0].fields);
    EXPECT_EQ(report.itemId, Id(2));
    EXPECT_EQ(client->GetItems().size(), 1U);
}

TEST_F(ParloClientTest, RefusedSendsEndTheConnectionOnce) {
    client->Start();
    connection.refuse = true;
    client->OnConnected(connection.lastId);
    EXPECT_EQ(connection.closed, std::vector<std::uint32_t>{1});
    EXPECT_LE(connection.attempts, 2);
    EXPECT_EQ(client->GetState(), ParloState::Disconnected);
    EXPECT_NE(client->GetBackOffStamp(), 0U);
}

TEST_F(ParloClientTest, SilenceAndTheHourOnATestClock) {
    client->Start();
    LogIn();
    clock.Advance(ParloClient::kSilenceLimitMs);
    client->OnTimer();
    EXPECT_EQ(client->GetState(), ParloState::LoggedIn);  // 45 s exactly is not yet silence
    clock.Advance(1);
    client->OnTimer();
    EXPECT_EQ(client->GetState(), ParloState::Disconnected);
    EXPECT_EQ(connection.closed.size(), 1U);
    clock.Advance(ParloClient::kBackOffMs);
    client->OnTimer();
    EXPECT_EQ(connection.connects.size(), 1U);
    clock.Advance(1);
    client->OnTimer();
    EXPECT_EQ(connection.connects.size(), 2U);  // the single server is tried again
    EXPECT_EQ(connection.connects[1].GetPort(), 13840);
}

TEST_F(ParloClientTest, KeepAliveAfterThirtySecondsWithoutSending) {
    client->Start();
    LogIn();
    List({});
    connection.sent.clear();
    clock.Advance(ParloClient::kKeepAliveMs - 1);
    Receive(ParloKeepAlive{});
    client->OnTimer();
    EXPECT_TRUE(connection.OfType(1).empty());
    clock.Advance(2);
    client->OnTimer();
    EXPECT_EQ(connection.OfType(1).size(), 1U);
}

TEST_F(ParloClientTest, PendingConnectSurvivesUsageAndRestartsOnNewSettings) {
    client->Start();
    LogIn();
    List({Entry(1, 1, 33)});
    client->OnSocketClosed(connection.lastId);  // resting now
    client->ReportUsage(Id(1), 1, 0, 0);        // but a report waits: connect at once
    ASSERT_EQ(connection.connects.size(), 2U);
    client->ReportUsage(Id(1), 1, 0, 0);  // the connect is under way: leave it be
    EXPECT_EQ(connection.connects.size(), 2U);
    EXPECT_EQ(client->GetBackOffStamp(), 0U);
    EXPECT_EQ(client->GetConnection(), 2U);

    settings.values["parlo:ParloHost"] = "other.example";
    client->ApplySettings();
    EXPECT_EQ(connection.connects.size(), 3U);
    EXPECT_EQ(client->GetConnection(), 3U);
    EXPECT_EQ(client->GetBackOffStamp(), 0U);
}

TEST_F(ParloClientTest, ServerDisconnectTexts) {
    struct Case {
        std::uint32_t status;
        std::vector<std::string> texts;
        bool waits;
    };
    for (const Case& c :
         {Case{150, {"Parlo login failure: bad\r\n\r\n"}, false},
          Case{300, {"Parlo disconnect failure: bad\r\n\r\n"}, false}, Case{200 | 0x80000000U, {}, true}}) {
        events.diagnostics.clear();
        delays.clear();
        client = MakeClient();
        client->Start();
        LogIn();
        ParloDisconnect bye;
        bye.status = c.status;
        bye.reason = "bad";
        Receive(bye);
        EXPECT_EQ(events.diagnostics, c.texts);
        EXPECT_EQ(delays.size(), c.waits ? 1U : 0U);
        if (c.waits) {
            EXPECT_EQ(client->GetState(), ParloState::LoggedIn);
            delays[0].second();
        }
        EXPECT_EQ(client->GetState(), ParloState::Disconnected);
        client->Stop();
    }
}

TEST_F(ParloClientTest, FramesInOneReadAndReplays) {
    client->Start();
    client->OnConnected(connection.lastId);
    auto a = VsFrameBuild(ParloHello{}, 7, 0, "");
    auto b = VsFrameBuild(ParloLoginAccepted{}, 8, 0, "");
    a->insert(a->end(), b->begin(), b->end());
    client->OnTcpData(connection.lastId, *a);
    EXPECT_EQ(client->GetState(), ParloState::LoggedIn);
    Receive(ParloKeepAlive{}, 8);  // replayed
    EXPECT_EQ(client->GetState(), ParloState::Disconnected);

    clock.Advance(ParloClient::kBackOffMs + 1);
    client->OnTimer();
    client->OnConnected(connection.lastId);
    Receive(ParloHello{}, 8);  // a new connection starts a new record
    EXPECT_EQ(client->GetState(), ParloState::HelloAnswered);
    Receive(ParloHello{});  // a hello out of turn
    EXPECT_EQ(client->GetState(), ParloState::Disconnected);
}

TEST_F(ParloClientTest, StoppingWhileLoggedInSaysGoodbyeOnce) {
    client->Start();
    LogIn();
    connection.sent.clear();
    client->Stop();
    EXPECT_EQ(connection.OfType(101).size(), 1U);
    EXPECT_EQ(connection.closed.size(), 1U);
}

TEST_F(ParloClientTest, FetchOrderAndBandwidth) {
    client->Start();
    LogIn();
    auto ulaw = Entry(9, 1, 800);
    ulaw.transfer = 0;
    List({Entry(1, 2, 33, 9), Entry(2, 1, 33, 1), Entry(3, 3, 33, 0), Entry(4, 1, 33, 5), ulaw});
    std::vector<Guid> order;
    for (const auto& item : client->GetItems()) order.push_back(item.id);
    EXPECT_EQ(order, (std::vector<Guid>{Id(3), Id(4), Id(2), Id(1)}));
}

TEST_F(ParloClientTest, UnclaimedFilesSurviveAScanAndGoAtTheListEnd) {
    fs::create_directories(Cache());
    const std::string tone = GuidToString(Id(7));
    for (const std::string name : {"{00000000-0000-0000-0000-000000000001}.vox", "x.voxtmp"})
        std::ofstream(Cache() / name) << "x";
    std::ofstream(Cache() / (tone + ".vox")) << "x";
    settings.values["parlo:RingTone"] = tone;
    client->Start();
    EXPECT_EQ(CacheFiles().size(), 3U);
    ASSERT_EQ(events.ringTones.size(), 1U);
    EXPECT_EQ(events.ringTones[0].second, "(unknown)");
    LogIn();
    List({});
    EXPECT_EQ(CacheFiles(), std::vector<std::string>{tone + ".vox"});
}

}  // namespace
}  // namespace ringwell
