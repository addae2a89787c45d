#include "voicemsg/parlo_client.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "codecs/voice/g711.h"
#include "core/diagnostics/vs_trace.h"

namespace ringwell {
namespace {

constexpr std::string_view kPendingSuffix = ".voxtmp";
constexpr std::string_view kCachedSuffix = ".vox";
constexpr std::uint32_t kDisconnectWaitBit = 0x80000000U;

// Which kind is fetched first: announcements, then other messages, then ring tones.
int KindWeight(std::uint32_t kind) {
    switch (kind) {
        case static_cast<std::uint32_t>(ParloKind::RingTone):
            return 3;
        case static_cast<std::uint32_t>(ParloKind::Message):
            return 2;
        case static_cast<std::uint32_t>(ParloKind::Announcement):
            return 1;
        default:
            return 0;
    }
}

bool GoesBefore(const ParloItem& item, const ParloItem& existing) {
    const int weight = KindWeight(item.kind);
    const int other = KindWeight(existing.kind);
    if (weight != other) return weight < other;
    if (item.priority != existing.priority) return item.priority > existing.priority;
    for (std::size_t i = 0; i < item.quotas.size(); ++i)
        if (existing.quotas[i] == 0 && item.quotas[i] != 0) return true;
    return false;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

std::uint32_t ReadU32(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

std::string Text(const CVsString& text) { return text.str(); }

}  // namespace

ParloClient::ParloClient(ParloServices services)
    : services_(std::move(services)), clock_(services_.clock ? *services_.clock : SystemTickClock()) {}

ParloClient::~ParloClient() = default;

std::string ParloClient::ItemPath(const Guid& id, bool complete) const {
    std::string name = GuidToString(id);
    name += complete ? kCachedSuffix : kPendingSuffix;
    return (services_.cacheFolder / name).string();
}

void ParloClient::Start() {
    VsTrace("CTavParlo protocol thread starting...");
    ApplySettings();
}

void ParloClient::Stop() {
    if (stopping_) return;
    if (state_ == ParloState::LoggedIn) {
        SendUsageReports();
        ParloDisconnect bye;
        bye.status = kByeCode;
        bye.reason = "BYE";
        SendFrame(bye);
    }
    stopping_ = true;
    Reconnect();
    while (!items_.empty()) RemoveItem(items_.begin());
}

void ParloClient::ApplySettings() {
    const std::string host = services_.settings->GetString("parlo:ParloHost", "");
    const bool enabled = services_.settings->GetNumber("parlo:UseParlo", 1) != 0;
    if (!settingsApplied_ || !EqualsNoCase(host, host_) || enabled != enabled_) {
        settingsApplied_ = true;
        servers_.clear();
        host_ = host;
        enabled_ = enabled;
        if (!host_.empty() && services_.findServers) servers_ = services_.findServers(host_);
        Restart();
    }
    ScanCache(false);
}

void ParloClient::Restart() {
    backOff_ = 0;
    if (connection_ != 0) {
        Reconnect();  // closes, and would rest an hour
        backOff_ = 0;
    }
    Reconnect();
}

void ParloClient::Reconnect() {
    if (connection_ != 0) {
        // The goodbye is a courtesy: a refused one must not start this routine again.
        ParloDisconnect bye;
        bye.status = kByeCode;
        bye.reason = "BYE";
        SendFrame(bye);
        services_.connection->Close(connection_, kCloseLingerMs);
        connection_ = 0;
        state_ = ParloState::Disconnected;
        received_.clear();
        backOff_ = Now();
        return;
    }
    state_ = ParloState::Disconnected;
    received_.clear();
    if (!enabled_ || stopping_ || servers_.empty() || backOff_ != 0) return;
    serverIndex_ = serverIndex_ + 1 >= servers_.size() ? 0 : serverIndex_ + 1;
    const CVsInetAddress server = servers_[serverIndex_];
    if (server.IsEmpty()) return;
    lastReceive_ = Now();
    server_ = server;
    connection_ = services_.connection->Connect(server);
}

bool ParloClient::SendFrame(const IVsFrameMessage& message) {
    if (stopping_ || state_ == ParloState::Disconnected || connection_ == 0) return false;
    const auto frame = VsFrameBuild(message, ++sequence_, 0, "");
    if (!frame || frame->empty()) return false;
    lastSend_ = Now();
    return services_.connection->Send(connection_, *frame);
}

bool ParloClient::SendMessage(const IVsFrameMessage& message) {
    if (stopping_ || state_ == ParloState::Disconnected) return false;
    if (SendFrame(message)) return true;
    Reconnect();
    return false;
}

void ParloClient::CloseUnwanted(std::uint32_t connection) {
    if (services_.connection != nullptr) services_.connection->Close(connection, kUnwantedLingerMs);
}

void ParloClient::OnConnected(std::uint32_t connection) {
    if (stopping_ || connection != connection_ || state_ != ParloState::Disconnected) {
        CloseUnwanted(connection);
        return;
    }
    lastReceive_ = Now();
    state_ = ParloState::HelloSent;
    sequence_ = 1;
    seen_.Reset();
    listComplete_ = false;
    for (ParloItem& item : items_) item.inFlight = false;
    ParloHello hello;
    hello.firstFlag = 1;
    hello.secondFlag = 0;
    hello.version = kParloProtocolVersion;
    if (!SendMessage(hello)) return;
    ParloLoginRequest login;
    login.host = host_;
    SendMessage(login);
}

void ParloClient::OnTcpData(std::uint32_t connection, std::span<const std::uint8_t> bytes) {
    if (stopping_) return;
    if (connection != connection_ || state_ == ParloState::Disconnected) {
        CloseUnwanted(connection);
        return;
    }
    lastReceive_ = Now();
    received_.insert(received_.end(), bytes.begin(), bytes.end());
    ProcessFrames();
}

void ParloClient::OnSendReady(std::uint32_t connection) {
    if (stopping_ || connection != connection_) return;
    if (state_ != ParloState::Disconnected) {
        lastSend_ = Now();
        if (services_.connection->Send(connection_, {})) return;
    }
    Reconnect();
}

void ParloClient::OnSocketClosed(std::uint32_t connection) {
    if (stopping_ || connection != connection_) return;
    connection_ = 0;
    backOff_ = Now();
    Reconnect();
}

void ParloClient::OnTimer() {
    if (stopping_) return;
    const std::uint64_t now = Now();
    if (state_ != ParloState::Disconnected && lastReceive_ + kSilenceLimitMs < now) {
        Reconnect();
        return;
    }
    if (backOff_ != 0 && backOff_ + kBackOffMs < now) {
        backOff_ = 0;
        Reconnect();
    }
    if (state_ != ParloState::LoggedIn) return;
    RequestNextChunk();
    if (state_ != ParloState::LoggedIn) return;
    if (lastSend_ != 0 && lastSend_ + kKeepAliveMs > Now()) return;
    SendMessage(ParloKeepAlive{});
}

void ParloClient::ProcessFrames() {
    if (services_.events == nullptr) return;
    const std::uint32_t connection = connection_;
    while (!stopping_ && connection_ == connection && connection != 0) {
        if (received_.size() >= kFrameHeaderSize &&
            ReadU32(received_.data() + 4) > kMaxFrameSize - kFrameHeaderSize) {
            Reconnect();  // no legal frame is this long; waiting for it would only fill memory
            return;
        }
        const auto header = VsFrameParseHeader(received_);
        if (!header) return;
        const std::span<const std::uint8_t> payload(received_.data() + header->headerSize,
                                                    header->payloadSize);
        std::vector<std::uint8_t> opened;
        std::span<const std::uint8_t> body = payload;
        if (header->sealed) {
            auto plain = VsFrameOpen("", payload);
            if (!plain) {
                Reconnect();
                return;
            }
            opened = std::move(*plain);
            body = opened;
        }
        if (body.size() < kBodyRecordHeaderSize || ReadU32(body.data()) != kFrameMarker) {
            Reconnect();
            return;
        }
        if (seen_.TestAndSet(ReadU32(body.data() + 4))) {
            Reconnect();  // a replayed frame
            return;
        }
        const std::size_t consumed = header->headerSize + header->payloadSize;
        Dispatch(header->type, body.subspan(kBodyRecordHeaderSize));
        if (connection_ != connection) return;
        received_.erase(received_.begin(), received_.begin() + static_cast<std::ptrdiff_t>(consumed));
    }
}

void ParloClient::Dispatch(std::uint32_t type, std::span<const std::uint8_t> fields) {
    auto load = [&](IVsFrameMessage& message) {
        std::span<const std::uint8_t> cursor = fields;
        if (VsFrameLoadMessage(message, cursor)) return true;
        Reconnect();
        return false;
    };
    switch (type) {
        case ParloKeepAlive::kTypeId: {
            ParloKeepAlive m;
            load(m);
            return;
        }
        case ParloHello::kTypeId: {
            ParloHello m;
            if (load(m)) OnHello();
            return;
        }
        case ParloDisconnect::kTypeId: {
            auto m = std::make_unique<ParloDisconnect>();
            if (load(*m)) OnDisconnect(*m);
            return;
        }
        case ParloLoginAccepted::kTypeId: {
            ParloLoginAccepted m;
            if (load(m)) OnLoginAccepted();
            return;
        }
        case ParloListStart::kTypeId: {
            ParloListStart m;
            if (load(m)) OnListStart(m);
            return;
        }
        case ParloMessageEntry::kTypeId: {
            auto m = std::make_unique<ParloMessageEntry>();
            if (load(*m)) OnListItem(*m);
            return;
        }
        case ParloListEnd::kTypeId: {
            ParloListEnd m;
            if (load(m)) OnListEnd();
            return;
        }
        case ParloDownloadData::kTypeId: {
            auto m = std::make_unique<ParloDownloadData>();
            if (load(*m)) OnChunk(*m);
            return;
        }
        default:
            Reconnect();
    }
}

void ParloClient::OnHello() {
    if (state_ != ParloState::HelloSent) {
        Reconnect();
        return;
    }
    state_ = ParloState::HelloAnswered;
    SendMessage(ParloConfirm{});
}

void ParloClient::OnLoginAccepted() {
    if (state_ != ParloState::HelloAnswered) {
        Reconnect();
        return;
    }
    state_ = ParloState::LoggedIn;
    SendMessage(ParloReady{});
}

void ParloClient::OnDisconnect(const ParloDisconnect& message) {
    if (state_ != ParloState::Disconnected) {
        const std::uint32_t code = message.status & ~kDisconnectWaitBit;
        const std::string reason = Text(message.reason);
        if (code != 101 && code != 200) {
            const bool login = code >= 100 && code <= 199;
            services_.events->AppendDiagnosticText(
                (login ? "Parlo login failure: " : "Parlo disconnect failure: ") + reason + "\r\n\r\n");
        }
        if ((message.status & kDisconnectWaitBit) != 0 && services_.delay) {
            // The server asks for a pause before we go on; the thread keeps serving meanwhile.
            const std::uint32_t connection = connection_;
            services_.delay(kDisconnectWaitMs, [this, connection] {
                if (connection_ == connection && connection != 0) Reconnect();
            });
            return;
        }
    }
    Reconnect();
}

void ParloClient::OnListStart(const ParloListStart& message) {
    if (state_ != ParloState::LoggedIn) {
        Reconnect();
        return;
    }
    listCounters_ = {message.counter1, message.counter2, message.counter3, message.counter4};
    for (ParloItem& item : items_) item.stale = true;
}

void ParloClient::OnListItem(const ParloMessageEntry& message) {
    if (state_ != ParloState::LoggedIn) {
        Reconnect();
        return;
    }
    if (message.kind == 0 || message.kind > 3) return;
    const bool narrowBand = services_.settings->GetNumber("settings:Bandwidth", 0) == 0;
    if (message.transfer == static_cast<std::uint32_t>(ParloTransfer::Ulaw)) {
        if (narrowBand) return;
    } else if (message.transfer == static_cast<std::uint32_t>(ParloTransfer::Gsm)) {
        if (!narrowBand) return;
    } else {
        return;
    }
    std::array<std::uint32_t, 3> usage{};
    if (const auto old = Find(message.itemId); old != items_.end()) {
        usage = old->usage;
        RemoveItem(old);
    }
    ParloItem item;
    item.reportId = message.reportId;
    item.id = message.itemId;
    item.name = Text(message.name);
    item.kind = message.kind;
    item.transfer = message.transfer;
    item.size = message.size;
    item.priority = message.priority;
    item.quotas = {message.quota1, message.quota2, message.quota3};
    item.text = Text(message.text);
    item.link = Text(message.link);
    item.displaySeconds = message.displaySeconds;
    item.drawStyle = message.drawStyle;
    if (item.size == 0) return;
    item.path = ItemPath(item.id, false);
    item.usage = usage;
    if (item.kind == static_cast<std::uint32_t>(ParloKind::Announcement)) {
        if (const auto stored = ParseQuotaRecord(services_.settings->GetString(QuotaRecordKey(item.id), "")))
            item.quotas = *stored;
    }
    Insert(std::move(item));
}

void ParloClient::OnListEnd() {
    if (state_ != ParloState::LoggedIn) {
        Reconnect();
        return;
    }
    listComplete_ = true;
    // Report before dropping what the list no longer offers, or the use of those items is lost.
    SendUsageReports();
    if (state_ != ParloState::LoggedIn) return;
    for (auto it = items_.begin(); it != items_.end();) {
        const auto next = std::next(it);
        if (it->stale) RemoveItem(it);
        it = next;
    }
    ScanCache(true);
    RequestNextChunk();
}

std::list<ParloItem>::iterator ParloClient::NextToFetch() {
    return std::ranges::find_if(items_, [](const ParloItem& item) { return !item.IsComplete(); });
}

void ParloClient::RequestNextChunk() {
    if (state_ != ParloState::LoggedIn || !listComplete_ || items_.empty()) return;
    const auto next = NextToFetch();
    if (next == items_.end()) {
        // Everything is cached: the server is left alone for the next hour.
        SendUsageReports();
        backOff_ = Now();
        Reconnect();
        return;
    }
    ParloItem& item = *next;
    if (item.inFlight) return;
    if (item.received == 0) {
        std::error_code ignored;
        std::filesystem::create_directories(services_.cacheFolder, ignored);
        const std::uint64_t free = services_.freeSpace ? services_.freeSpace(services_.cacheFolder) : 0;
        if (free < kFreeSpaceFactor * std::uint64_t{item.size}) return;
    }
    if (throttled_) {
        if (lastChunkRequest_ != 0 && Now() - lastChunkRequest_ < kThrottleGapMs) return;
        lastChunkRequest_ = Now();
    }
    const std::uint32_t cap = !throttled_ ? kChunk
                              : item.transfer == static_cast<std::uint32_t>(ParloTransfer::Gsm)
                                  ? kGsmThrottledChunk
                                  : kThrottledChunk;
    item.requestId = services_.newId ? services_.newId() : Guid{};
    item.inFlight = true;
    ParloDownloadRequest request;
    request.requestId = item.requestId;
    request.itemId = item.id;
    request.offset = item.received;
    request.length = std::min(item.size - item.received, cap);
    SendMessage(request);
}

void ParloClient::OnChunk(const ParloDownloadData& message) {
    if (state_ != ParloState::LoggedIn) {
        Reconnect();
        return;
    }
    const auto it = NextToFetch();
    if (it == items_.end() || !it->inFlight || it->requestId != message.requestId) return;
    ParloItem& item = *it;
    item.inFlight = false;
    item.requestId = Guid{};
    const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(message.data.data()),
                                             message.data.size());
    if (message.status != 0 || data.empty() || std::uint64_t{item.received} + data.size() > item.size) {
        // The chunk is dropped; what was written so far stays, and the next tick asks for the same range.
        return;
    }
    if (!item.file) {
        if (item.received != 0) {
            // These bytes belong in the middle of a file we no longer have: start the item over.
            item.Abort();
            RequestNextChunk();
            return;
        }
        item.frame.clear();
        item.file.reset(std::fopen(item.path.c_str(), "wb"));
        // A file that cannot be made, written, closed or renamed loses the item's download; the next tick
        // fetches it again from its start.
        if (!item.file) {
            item.Abort();
            return;
        }
        item.decoder.emplace();
    }
    if (!FeedChunk(item, data)) {
        item.Abort();
        return;
    }
    item.received += static_cast<std::uint32_t>(data.size());
    if (item.received < item.size) {
        RequestNextChunk();
        return;
    }
    Finish(it);
}

bool ParloClient::FeedChunk(ParloItem& item, std::span<const std::uint8_t> data) {
    const bool gsm = item.transfer == static_cast<std::uint32_t>(ParloTransfer::Gsm);
    const std::size_t frameBytes = gsm ? static_cast<std::size_t>(kGsmFrameBytes) : kUlawFrameBytes;
    if (!item.decoder || item.frame.size() > frameBytes) return false;
    std::vector<std::int16_t> samples(gsm ? static_cast<std::size_t>(kGsmFrameSamples) : kUlawFrameBytes);
    while (!data.empty()) {
        const std::size_t take = std::min(frameBytes - item.frame.size(), data.size());
        item.frame.insert(item.frame.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(take));
        data = data.subspan(take);
        if (item.frame.size() < frameBytes) break;
        int decoded = 0;
        if (gsm) {
            decoded = GsmDecodeFrame(
                *item.decoder,
                std::span<const std::uint8_t, kGsmFrameBytes>(item.frame.data(), kGsmFrameBytes),
                std::span<std::int16_t, kGsmFrameSamples>(samples.data(), kGsmFrameSamples));
        } else {
            decoded = UlawDecodeBuffer(item.frame.data(), samples.data(), static_cast<int>(kUlawFrameBytes));
        }
        if (decoded < 0 || static_cast<std::size_t>(decoded) != samples.size()) return false;
        if (std::fwrite(samples.data(), sizeof(std::int16_t), samples.size(), item.file.get()) !=
            samples.size())
            return false;
        item.frame.clear();
    }
    return true;
}

void ParloClient::Finish(std::list<ParloItem>::iterator it) {
    ParloItem& item = *it;
    std::FILE* file = item.file.release();
    if (std::fclose(file) != 0) {
        item.Abort();
        return;
    }
    const std::string cached = ItemPath(item.id, true);
    std::error_code error;
    std::filesystem::rename(item.path, cached, error);
    if (error) {
        item.Abort();
        return;
    }
    item.decoder.reset();
    item.frame.clear();
    MarkCached(it, cached);
    RequestNextChunk();
}

void ParloClient::MarkCached(std::list<ParloItem>::iterator it, const std::string& path) {
    items_.splice(items_.end(), items_, it);
    it->path = path;
    it->received = ParloItem::kComplete;
    RaiseItemEvents(*it);
}

void ParloClient::RaiseItemEvents(const ParloItem& item) {
    if (services_.events == nullptr) return;
    services_.events->SetListCounters(listCounters_);
    services_.events->AddItem({item.id, item.kind, item.priority, item.quotas, item.path});
    if (item.kind == static_cast<std::uint32_t>(ParloKind::RingTone))
        services_.events->SetRingTone(item.id, item.name);
}

void ParloClient::ScanCache(bool purge) {
    std::error_code error;
    std::vector<std::filesystem::path> pending;
    std::vector<std::filesystem::path> cached;
    for (std::filesystem::directory_iterator it(services_.cacheFolder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string extension = it->path().extension().string();
        if (EqualsNoCase(extension, kPendingSuffix)) pending.push_back(it->path());
        if (EqualsNoCase(extension, kCachedSuffix)) cached.push_back(it->path());
    }
    if (purge) {
        for (const auto& file : pending) {
            const bool writing = std::ranges::any_of(
                items_, [&](const ParloItem& item) { return item.file && item.path == file.string(); });
            if (!writing) std::filesystem::remove(file, error);
        }
    }
    const std::string ringTone = services_.settings->GetString("parlo:RingTone", "");
    for (const auto& file : cached) {
        const std::string name = file.stem().string();
        const auto owner = std::ranges::find_if(
            items_, [&](const ParloItem& item) { return EqualsNoCase(GuidToString(item.id), name); });
        if (owner != items_.end()) {
            if (owner->file) owner->Abort();
            MarkCached(owner, file.string());
        } else if (!ringTone.empty() && EqualsNoCase(ringTone, name)) {
            if (services_.events == nullptr) continue;
            services_.events->AddItem(
                {ParseGuid(ringTone), static_cast<std::uint32_t>(ParloKind::RingTone), 0, {}, file.string()});
            std::string friendly = services_.settings->GetString("parlo:RingToneFriendlyName", "");
            services_.events->SetRingTone(ParseGuid(ringTone), friendly.empty() ? "(unknown)" : friendly);
        } else if (purge) {
            std::filesystem::remove(file, error);
        }
    }
}

void ParloClient::SendUsageReports() {
    if (state_ == ParloState::Disconnected) {
        // A connect under way brings the reports with its list; closing it now would rest an hour.
        if (connection_ != 0) return;
        backOff_ = 0;
        Reconnect();
        return;
    }
    if (state_ != ParloState::LoggedIn) return;
    for (ParloItem& item : items_) {
        if (!item.HasUsage()) continue;
        ParloUsageReport report;
        report.reportId = item.reportId;
        report.itemId = item.id;
        report.count1 = item.usage[0];
        report.count2 = item.usage[1];
        report.count3 = item.usage[2];
        // Counts that did not go out wait for the next connection.
        if (!SendMessage(report)) return;
        item.usage = {};
    }
}

void ParloClient::ReportUsage(const Guid& id, std::uint32_t count1, std::uint32_t count2,
                              std::uint32_t count3) {
    const auto it = Find(id);
    if (it == items_.end()) return;
    const std::array<std::uint32_t, 3> counts{count1, count2, count3};
    for (std::size_t i = 0; i < counts.size(); ++i) it->usage[i] += counts[i];
    if (it->kind == static_cast<std::uint32_t>(ParloKind::Announcement)) {
        for (std::size_t i = 0; i < counts.size(); ++i) it->quotas[i] -= std::min(it->quotas[i], counts[i]);
        services_.settings->SetString(QuotaRecordKey(it->id), FormatQuotaRecord(it->quotas));
    }
    SendUsageReports();
}

void ParloClient::ShowAnnouncement(const Guid& id) {
    if (services_.events == nullptr) return;
    const auto it = Find(id);
    if (it == items_.end() || it->text.empty() || it->link.empty()) return;
    const auto list = AnnouncementMessageList(it->text, it->link, it->displaySeconds);
    if (!list) return;
    services_.events->ParseMessageList(*list, true);
}

void ParloClient::Insert(ParloItem item) {
    const auto before = std::ranges::find_if(items_, [&](const ParloItem& e) { return GoesBefore(item, e); });
    items_.insert(before, std::move(item));
}

std::list<ParloItem>::iterator ParloClient::Find(const Guid& id) {
    return std::ranges::find_if(items_, [&](const ParloItem& item) { return item.id == id; });
}

void ParloClient::RemoveItem(std::list<ParloItem>::iterator it) {
    if (it->file) it->Abort();
    items_.erase(it);
}

}  // namespace ringwell
