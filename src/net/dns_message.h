// The DNS queries the phone sends, one SRV or address question each, and the reading of their answers:
// the ordered address list of an SRV look-up, and the addresses of a host name.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/memory/byte_reader.h"
#include "net/dns_cache.h"
#include "net/inet_address.h"

namespace ringwell {

inline constexpr std::uint16_t kDnsTypeA = 1;
inline constexpr std::uint16_t kDnsTypeCname = 5;
inline constexpr std::uint16_t kDnsTypeSrv = 33;
inline constexpr std::uint16_t kDnsClassIn = 1;
inline constexpr std::uint64_t kDnsLongestLifetimeMs = 1'440'000;  // 24 minutes
inline constexpr std::uint64_t kDnsFailureLifetimeMs = 60'000;

// Nothing when a label is longer than 63 characters.
std::optional<std::vector<std::uint8_t>> DnsBuildQuery(std::uint16_t id, std::string_view name,
                                                       std::uint16_t type);
inline std::optional<std::vector<std::uint8_t>> DnsBuildSrvQuery(std::uint16_t id, std::string_view name) {
    return DnsBuildQuery(id, name, kDnsTypeSrv);
}

// Bounds-checked reading of a DNS message: every read either succeeds whole or reports failure.
class DnsReader {
  public:
    explicit DnsReader(std::span<const std::uint8_t> message) : message_(message), in_(message) {}

    std::optional<std::uint16_t> U16() { return in_.U16(); }
    std::optional<std::uint32_t> U32() { return in_.U32(); }
    bool Skip(std::size_t count) { return in_.Skip(count); }
    // A name with labels joined by "." and no trailing dot, following compression pointers. Nothing for a
    // name that runs off the message, loops, or holds a label with a zero byte or a dot in it.
    std::optional<std::string> Name();
    [[nodiscard]] std::size_t Position() const { return in_.Position(); }
    [[nodiscard]] std::size_t Remaining() const { return in_.Remaining(); }

  private:
    std::span<const std::uint8_t> message_;  // the whole message, which compression pointers index
    ByteReader in_;
};

struct SrvRecord {
    std::uint16_t priority = 0;
    std::uint32_t sortKey = 0;
    std::uint16_t port = 0;
    std::string target;
    AddressList addresses;
};

enum class DnsReplyStatus {
    Malformed,      // not an answer to our question: ignored
    NameError,      // the name does not exist: the look-up ends
    ServerFailure,  // this server could not answer (failure, refusal): ask another
    Answered,
};

struct DnsSrvReply {
    DnsReplyStatus status = DnsReplyStatus::Malformed;
    const char* refusal = "";  // why a message was taken as malformed
    unsigned responseCode = 0;
    AddressList results;
    std::uint64_t lifetimeMs = 0;
};

struct DnsParseOptions {
    // Whether a query with this id went out in this look-up.
    std::function<bool(std::uint16_t)> isPending;
    // A random number from 0 to 0xFFFFFFFE.
    std::function<std::uint32_t()> random;
    // Resolves a target that came without an address record.
    std::function<void(const std::string& host, std::uint16_t port, AddressList& out)> resolveHost;
    // Where the outcome is remembered; none to leave every cache alone.
    CVsDnsCache* cache = nullptr;
    std::uint64_t now = 0;
};

DnsSrvReply DnsParseSrvResponse(std::string_view queryName, std::span<const std::uint8_t> message,
                                const DnsParseOptions& options);

// The addresses (port 0) of an address question, following the aliases the answer names. Only the pending
// check of the options is used; the caller keeps the outcome.
DnsSrvReply DnsParseAddressResponse(std::string_view queryName, std::span<const std::uint8_t> message,
                                    const DnsParseOptions& options);

}  // namespace ringwell
