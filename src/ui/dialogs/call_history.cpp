#include "ui/dialogs/call_history.h"

#include <cstdio>

#include "core/text/ascii.h"
#include "settings/settings_accessors.h"
#include "ui/dialogs/address_book_store.h"

namespace ringwell {

namespace {

constexpr std::string_view kProxyId = "ProxyID";
constexpr std::string_view kName = "CallerIDName";
constexpr std::string_view kSipUrl = "CallerIDSIPURL";
constexpr std::string_view kStartTime = "CallStartTime";
constexpr std::string_view kDuration = "CallDuration";
constexpr std::string_view kConnected = "Connected";
constexpr std::string_view kCallId = "CallID";
constexpr std::string_view kSipScheme = "sip:";

constexpr std::string_view kAllFields[] = {kProxyId,  kName,      kSipUrl, kStartTime,
                                           kDuration, kConnected, kCallId};

std::string Key(CallList list, std::string_view field, std::size_t n) {
    return RecordKey(CallHistorySection(list), field, n);
}

std::optional<CallHistoryRecord> ReadRecord(const SettingsSnapshot& settings, CallList list, std::size_t n) {
    const auto proxy = settings.Int(Key(list, kProxyId, n));
    if (!proxy) return std::nullopt;
    CallHistoryRecord record;
    record.proxyIndex = static_cast<std::int32_t>(*proxy);
    record.name = settings.Text(Key(list, kName, n));
    record.sipUrl = settings.Text(Key(list, kSipUrl, n));
    record.startTime = settings.Text(Key(list, kStartTime, n));
    record.duration = settings.Text(Key(list, kDuration, n));
    record.connected = settings.Int(Key(list, kConnected, n), 0);
    record.callId = settings.Text(Key(list, kCallId, n));
    return record;
}

std::vector<CallHistoryRecord> ReadList(const SettingsSnapshot& settings, CallList list) {
    std::vector<CallHistoryRecord> records;
    for (std::size_t n = 1;; ++n) {
        auto record = ReadRecord(settings, list, n);
        if (!record) break;
        records.push_back(std::move(*record));
    }
    return records;
}

// The whole record, so that a record moved to another number takes its call identifier along.
void WriteRecord(SettingsBatch& batch, CallList list, std::size_t n, const CallHistoryRecord& record) {
    batch.SetInt(Key(list, kProxyId, n), static_cast<std::uint32_t>(record.proxyIndex));
    batch.SetText(Key(list, kName, n), record.name);
    batch.SetText(Key(list, kSipUrl, n), record.sipUrl);
    batch.SetText(Key(list, kStartTime, n), record.startTime);
    batch.SetText(Key(list, kDuration, n), record.duration);
    batch.SetInt(Key(list, kConnected, n), record.connected);
    batch.SetText(Key(list, kCallId, n), record.callId);
}

// The number (from 1) of the record holding the call identifier; nothing when none does.
std::optional<std::size_t> FindCall(const std::vector<CallHistoryRecord>& records, std::string_view callId) {
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (EqualsNoCase(records[i].callId, callId)) return i + 1;
    }
    return std::nullopt;
}

// The call identifier names a call; old records without one are told apart by what they show.
bool SameRecord(const CallHistoryRecord& a, const CallHistoryRecord& b) {
    if (!a.callId.empty() || !b.callId.empty()) return EqualsNoCase(a.callId, b.callId);
    return a.name == b.name && a.sipUrl == b.sipUrl && a.startTime == b.startTime;
}

}  // namespace

std::string_view CallHistorySection(CallList list) {
    return list == CallList::Received ? "menu_received_calls" : "menu_dialed_calls";
}

std::optional<CallHistoryRecord> LoadCallHistoryRecord(const CSettingsStore& store, CallList list,
                                                       std::size_t n) {
    return ReadRecord(SettingsSnapshot(store), list, n);
}

std::vector<CallHistoryRecord> LoadCallHistory(const CSettingsStore& store, CallList list) {
    return ReadList(SettingsSnapshot(store), list);
}

std::string ReduceCallerName(std::string_view name) {
    if (name.size() >= kSipScheme.size() && EqualsNoCase(name.substr(0, kSipScheme.size()), kSipScheme)) {
        name.remove_prefix(kSipScheme.size());
    }
    if (const auto at = name.find('@'); at != std::string_view::npos) name = name.substr(0, at);
    return std::string(name);
}

std::error_code AddCallHistoryRecord(CSettingsStore& store, const CallReport& report) {
    // Read, change and store as one step for any other user of the store.
    CVsSingleLock guard(store.lock());
    const SettingsSnapshot settings(store);
    const CallList own = report.received ? CallList::Received : CallList::Dialed;
    const CallList other = report.received ? CallList::Dialed : CallList::Received;
    const auto ownRecords = ReadList(settings, own);

    CallList target = own;
    std::size_t n = ownRecords.size() + 1;
    bool isNew = true;
    if (const auto found = FindCall(ownRecords, report.callId)) {
        n = *found;
        isNew = false;
    } else if (const auto elsewhere = FindCall(ReadList(settings, other), report.callId)) {
        target = other;
        n = *elsewhere;
        isNew = false;
    }

    SettingsBatch batch;
    batch.SetInt(Key(target, kProxyId, n), static_cast<std::uint32_t>(report.proxyIndex));
    batch.SetText(Key(target, kName, n), ReduceCallerName(report.name));
    batch.SetText(Key(target, kSipUrl, n), report.sipUrl);
    batch.SetText(Key(target, kStartTime, n), report.startTime);
    batch.SetText(Key(target, kDuration, n), report.duration);
    batch.SetText(Key(target, kCallId, n), report.callId);
    // The connected flag of an updated record stays; a new record starts without one.
    if (isNew) batch.Remove(Key(target, kConnected, n));
    // Nobody waits for the disk on a call's report; a write the disk refuses is told by the store.
    batch.Commit(store);
    return {};
}

std::error_code AddCallHistoryRecord(const CallReport& report) {
    CSettingsStore* store = GetSettingsStore();
    if (store == nullptr) return std::make_error_code(std::errc::operation_not_permitted);
    return AddCallHistoryRecord(*store, report);
}

bool DeleteCallHistoryRecord(CSettingsStore& store, CallList list, std::size_t row,
                             const CallHistoryRecord& shown, std::error_code& error) {
    error.clear();
    {
        // Read, change and store as one step for any other user of the store.
        CVsSingleLock guard(store.lock());
        auto records = LoadCallHistory(store, list);
        std::optional<std::size_t> index;
        if (row < records.size() && SameRecord(records[row], shown)) {
            index = row;
        } else {
            for (std::size_t i = 0; i < records.size() && !index; ++i) {
                if (SameRecord(records[i], shown)) index = i;
            }
        }
        if (!index) return false;
        records.erase(records.begin() + static_cast<std::ptrdiff_t>(*index));

        SettingsBatch batch;
        for (std::size_t i = *index; i < records.size(); ++i) WriteRecord(batch, list, i + 1, records[i]);
        for (const std::string_view field : kAllFields) batch.Remove(Key(list, field, records.size() + 1));
        batch.Commit(store);
    }
    // The user deleted the record and is told when the disk refused it.
    error = store.Flush();
    return !error;
}

std::string FormatElapsedCallTime(std::uint64_t startTickMs, std::uint64_t nowTickMs) {
    const std::uint64_t seconds = nowTickMs > startTickMs ? (nowTickMs - startTickMs) / 1000 : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%02llu:%02llu:%02llu", static_cast<unsigned long long>(seconds / 3600),
                  static_cast<unsigned long long>((seconds / 60) % 60),
                  static_cast<unsigned long long>(seconds % 60));
    return text;
}

}  // namespace ringwell
