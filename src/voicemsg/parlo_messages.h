// The messages of the voice-message service, each its type id and its fields in wire order. The types that
// the tunnelling service also uses have the same fields there, so they share one definition.
#pragma once

#include <cstdint>
#include <tuple>

#include "core/memory/vs_buffer.h"
#include "core/text/guid.h"
#include "core/text/vs_string.h"
#include "nat/messages/burrow_messages.h"
#include "nat/messages/message.h"

namespace ringwell {

using ParloKeepAlive = CBurrowKeepAlive;
using ParloHello = CBurrowVersion;
using ParloDisconnect = CBurrowDisconnect;
using ParloLoginRequest = CBurrowLogin;
using ParloConfirm = CBurrowProofAccepted;
using ParloLoginAccepted = CBurrowLoginAccepted;

// The number of the client's version text "1103v".
inline constexpr std::uint16_t kParloProtocolVersion = 1103;

// Asks for the item list.
struct ParloReady : BurrowMessage<ParloReady, 400> {
    static constexpr auto Fields() { return std::tuple(); }
};

struct ParloDownloadRequest : BurrowMessage<ParloDownloadRequest, 401> {
    Guid requestId;
    Guid itemId;
    std::uint32_t offset = 0;  // encoded bytes of the item already held
    std::uint32_t length = 0;
    static constexpr auto Fields() {
        return std::tuple(&ParloDownloadRequest::requestId, &ParloDownloadRequest::itemId,
                          &ParloDownloadRequest::offset, &ParloDownloadRequest::length);
    }
};

struct ParloUsageReport : BurrowMessage<ParloUsageReport, 402> {
    Guid reportId;
    Guid itemId;
    std::uint32_t count1 = 0;
    std::uint32_t count2 = 0;
    std::uint32_t count3 = 0;
    static constexpr auto Fields() {
        return std::tuple(&ParloUsageReport::reportId, &ParloUsageReport::itemId, &ParloUsageReport::count1,
                          &ParloUsageReport::count2, &ParloUsageReport::count3);
    }
};

struct ParloListStart : BurrowMessage<ParloListStart, 500> {
    std::uint32_t unused = 0;
    std::uint32_t counter1 = 0;
    std::uint32_t counter2 = 0;
    std::uint32_t counter3 = 0;
    std::uint32_t counter4 = 0;
    static constexpr auto Fields() {
        return std::tuple(&ParloListStart::unused, &ParloListStart::counter1, &ParloListStart::counter2,
                          &ParloListStart::counter3, &ParloListStart::counter4);
    }
};

enum class ParloKind : std::uint32_t { Message = 1, RingTone = 2, Announcement = 3 };
enum class ParloTransfer : std::uint32_t { Ulaw = 0, Gsm = 3 };

// One item of the service's list.
struct ParloMessageEntry : BurrowMessage<ParloMessageEntry, 501> {
    Guid reportId;
    Guid itemId;
    CVsString name;
    std::uint32_t kind = 0;
    std::uint32_t transfer = 0;
    std::uint32_t size = 0;  // encoded bytes to fetch
    std::uint32_t priority = 0;
    std::uint32_t quota1 = 0;
    std::uint32_t quota2 = 0;
    std::uint32_t quota3 = 0;
    CVsString text;
    CVsString link;
    std::uint32_t displaySeconds = 0;
    std::uint32_t drawStyle = 0;
    static constexpr auto Fields() {
        using M = ParloMessageEntry;
        return std::tuple(&M::reportId, &M::itemId, &M::name, &M::kind, &M::transfer, &M::size, &M::priority,
                          &M::quota1, &M::quota2, &M::quota3, &M::text, &M::link, &M::displaySeconds,
                          &M::drawStyle);
    }
};

struct ParloListEnd : BurrowMessage<ParloListEnd, 502> {
    static constexpr auto Fields() { return std::tuple(); }
};

struct ParloDownloadData : BurrowMessage<ParloDownloadData, 503> {
    Guid requestId;
    std::uint32_t status = 0;  // 0 when data is delivered
    CVsBuffer data;
    static constexpr auto Fields() {
        return std::tuple(&ParloDownloadData::requestId, &ParloDownloadData::status,
                          &ParloDownloadData::data);
    }
};

}  // namespace ringwell
