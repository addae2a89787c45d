// One item that the voice-message service offers, as the client keeps it while it fetches the item's audio
// into the cache: what the list said of it, how far the download is, and the file being written.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "codecs/voice/gsm_codec.h"
#include "core/text/guid.h"
#include "voicemsg/parlo_announcement.h"

namespace ringwell {

struct ParloFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using ParloFile = std::unique_ptr<std::FILE, ParloFileCloser>;

struct ParloItem {
    static constexpr std::uint32_t kComplete = 0xFFFFFFFF;

    Guid reportId;
    Guid id;
    bool stale = false;
    std::string name;
    std::uint32_t kind = 0;
    std::uint32_t transfer = 0;
    std::uint32_t size = 0;  // encoded bytes to fetch
    std::uint32_t priority = 0;
    ParloQuotas quotas{};
    std::uint32_t received = 0;  // encoded bytes fetched, or kComplete once cached
    bool inFlight = false;
    Guid requestId;
    std::vector<std::uint8_t> frame;  // encoded bytes short of a whole frame
    ParloFile file;
    std::string path;
    std::optional<GsmState> decoder;
    std::array<std::uint32_t, 3> usage{};  // counts not yet reported
    std::string text;
    std::string link;
    std::uint32_t displaySeconds = 0;
    std::uint32_t drawStyle = 0;

    [[nodiscard]] bool IsComplete() const { return received == kComplete; }
    [[nodiscard]] bool HasUsage() const { return usage[0] != 0 || usage[1] != 0 || usage[2] != 0; }

    // Drops the partial download, file and all, so that the item is fetched again from its start.
    void Abort();
};

}  // namespace ringwell
