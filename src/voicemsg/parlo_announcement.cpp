#include "voicemsg/parlo_announcement.h"

#include "core/text/ascii.h"

namespace ringwell {
namespace {

constexpr std::string_view kQuotaSection = "parlo-announce:";
constexpr std::string_view kAnnouncementMessageId = "VoiceAd4935A772FA3B4699920907C2DB70AD92";
constexpr std::uint32_t kDefaultDisplaySeconds = 10;

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (Lower(text[i]) != Lower(prefix[i])) return false;
    return true;
}

bool ContainsNoCase(std::string_view text, std::string_view part) {
    for (std::size_t i = 0; i + part.size() <= text.size(); ++i)
        if (StartsWithNoCase(text.substr(i), part)) return true;
    return false;
}

std::string Escaped(std::string_view value) {
    std::string out;
    for (const char c : value) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

std::string QuotaRecordKey(const Guid& itemId) {
    std::string key(kQuotaSection);
    for (const char c : GuidToString(itemId))
        if (c != '{' && c != '}' && c != '-') key += c;
    return key;
}

std::string FormatQuotaRecord(const ParloQuotas& quotas) {
    return std::to_string(quotas[0]) + "," + std::to_string(quotas[1]) + "," + std::to_string(quotas[2]);
}

std::optional<ParloQuotas> ParseQuotaRecord(std::string_view record) {
    if (record.empty()) return std::nullopt;
    ParloQuotas quotas{};
    for (std::size_t part = 0; part < quotas.size() && !record.empty(); ++part) {
        const std::size_t comma = record.find(',');
        const std::string_view digits = record.substr(0, comma);
        std::uint64_t value = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9') break;
            value = value * 10 + static_cast<std::uint64_t>(c - '0');
            if (value > 0xFFFFFFFFULL) value = 0xFFFFFFFFULL;
        }
        quotas[part] = static_cast<std::uint32_t>(value);
        record = comma == std::string_view::npos ? std::string_view{} : record.substr(comma + 1);
    }
    return quotas;
}

bool IsAnnouncementLink(std::string_view link) {
    std::size_t hostStart = 0;
    if (StartsWithNoCase(link, "http://"))
        hostStart = 7;
    else if (StartsWithNoCase(link, "https://"))
        hostStart = 8;
    else
        return false;
    if (hostStart >= link.size() || link[hostStart] == '/' || link[hostStart] == '?' ||
        link[hostStart] == '#')
        return false;
    for (const char c : link)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
    return !ContainsNoCase(link, "$password:") && !ContainsNoCase(link, "$cookies$");
}

std::optional<std::string> AnnouncementMessageList(std::string_view text, std::string_view link,
                                                   std::uint32_t displaySeconds) {
    if (!IsAnnouncementLink(link)) return std::nullopt;
    const std::uint32_t seconds = displaySeconds == 0 ? kDefaultDisplaySeconds : displaySeconds;
    std::string list;
    list += "MessageID1=\"" + std::string(kAnnouncementMessageId) + "\"\r\n";
    list += "MessageIgnorePreviouslyShown1=1\r\n";
    list += "MessageText1=\"" + Escaped(text) + "\"\r\n";
    list += "MessageURL1=\"" + Escaped(link) + "\"\r\n";
    list += "MessageDisplayInSeconds1=\"" + std::to_string(seconds) + "\"\r\n";
    return list;
}

}  // namespace ringwell
