// The two call histories, received and dialed calls, kept in the settings as numbered records
// ("menu_received_calls:ProxyID1", "menu_dialed_calls:CallID1" ...), oldest first, ended by the first
// number without a proxy setting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "settings/settings_store.h"

namespace ringwell {

enum class CallList { Received, Dialed };

// "menu_received_calls" or "menu_dialed_calls".
[[nodiscard]] std::string_view CallHistorySection(CallList list);

struct CallHistoryRecord {
    std::string name;
    std::string sipUrl;
    std::string startTime;
    std::string duration;
    std::string callId;
    // The proxy of the line that carried the call, counted from 0 as stored.
    std::int32_t proxyIndex = 0;
    std::uint32_t connected = 0;
    friend bool operator==(const CallHistoryRecord&, const CallHistoryRecord&) = default;
};

[[nodiscard]] std::optional<CallHistoryRecord> LoadCallHistoryRecord(const CSettingsStore& store,
                                                                     CallList list, std::size_t n);
[[nodiscard]] std::vector<CallHistoryRecord> LoadCallHistory(const CSettingsStore& store, CallList list);

// What the UI manager reports when a call comes in (received) or goes out. A record that already holds
// the call identifier, in either list and without regard to case, is updated in place; otherwise the
// call is added at the end of its own list. A name given as "sip:user@host" is kept as "user".
struct CallReport {
    bool received = false;
    std::string_view name;
    std::string_view sipUrl;
    std::string_view startTime;
    std::string_view duration;
    std::int32_t proxyIndex = 0;
    std::string_view callId;
};
[[nodiscard]] std::error_code AddCallHistoryRecord(CSettingsStore& store, const CallReport& report);
// The same over the program's settings store, for the UI manager's call reports.
std::error_code AddCallHistoryRecord(const CallReport& report);

// The name as a history record keeps it: without a leading "sip:" and without what follows an "@".
[[nodiscard]] std::string ReduceCallerName(std::string_view name);

// Deletes the record that the dialog showed at row `row` (from 0) as `shown`, and moves every later
// record, with its call identifier, one number down. The store is read afresh, so records that arrived
// while the dialog was open are kept. False when no such record is stored any more.
[[nodiscard]] bool DeleteCallHistoryRecord(CSettingsStore& store, CallList list, std::size_t row,
                                           const CallHistoryRecord& shown, std::error_code& error);

// "hh:mm:ss" of the whole seconds between two millisecond ticks; the hours do not wrap at 24. The one form
// of a call's duration, in the window's call timer as in the call lists.
[[nodiscard]] std::string FormatElapsedCallTime(std::uint64_t startTickMs, std::uint64_t nowTickMs);

}  // namespace ringwell
