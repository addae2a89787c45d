#include "sip/message/sip_refusal.h"

#include <cstdint>
#include <string>

#include "sip/message/sip_text_reader.h"

namespace ringwell {

namespace {
thread_local std::string_view lastRefusal;
}

std::nullopt_t Refuse(std::string_view why) {
    lastRefusal = why;  // reasons are literals, so the view stays valid
    return std::nullopt;
}

std::string_view LastSipRefusal() { return lastRefusal; }

std::optional<std::uint32_t> ParseDecimalU32(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : digits) {
        if (!IsDigitAscii(c)) return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace ringwell
