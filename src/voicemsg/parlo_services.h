// What the voice-message client needs from the rest of the phone: its TCP connection, the audio and UI
// sides that hear about cached items and texts, its settings, the clock and the disk. The client's own
// thread owns all of it; a test hands in fakes.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "core/text/guid.h"
#include "core/time/tick.h"
#include "net/inet_address.h"

namespace ringwell {

class IParloConnection {
  public:
    virtual ~IParloConnection() = default;
    // The new connection's id; the client hears OnConnected or OnSocketClosed for it.
    virtual std::uint32_t Connect(const CVsInetAddress& server) = 0;
    // Queues a frame; false when the connection cannot take it.
    virtual bool Send(std::uint32_t connection, std::span<const std::uint8_t> bytes) = 0;
    // Hands on what is queued, then closes after the linger.
    virtual void Close(std::uint32_t connection, std::uint32_t lingerMs) = 0;
};

// A cached item as the audio side takes it: kind, priority and the three quotas, and its file.
struct ParloCachedItem {
    Guid id;
    std::uint32_t kind = 0;
    std::uint32_t priority = 0;
    std::array<std::uint32_t, 3> quotas{};
    std::string path;
};

class IParloEvents {
  public:
    virtual ~IParloEvents() = default;
    // Audio side: the four list counters of the last item list, then each cached item.
    virtual void SetListCounters(const std::array<std::uint32_t, 4>& counters) = 0;
    virtual void AddItem(const ParloCachedItem& item) = 0;
    // UI side.
    virtual void SetRingTone(const Guid& id, const std::string& name) = 0;
    virtual void AppendDiagnosticText(const std::string& text) = 0;
    virtual void ParseMessageList(const std::string& list, bool toFront) = 0;
};

class IParloSettings {
  public:
    virtual ~IParloSettings() = default;
    [[nodiscard]] virtual std::string GetString(std::string_view key,
                                                std::string_view defaultValue) const = 0;
    [[nodiscard]] virtual std::uint32_t GetNumber(std::string_view key, std::uint32_t defaultValue) const = 0;
    virtual void SetString(std::string_view key, std::string_view value) = 0;
};

struct ParloServices {
    IParloConnection* connection = nullptr;
    // Null while a side is missing: received frames then wait unprocessed.
    IParloEvents* events = nullptr;
    IParloSettings* settings = nullptr;
    const TickClock* clock = nullptr;
    std::filesystem::path cacheFolder;
    // The servers of the configured host: its SRV records, else the plain name at the service's port.
    std::function<AddressList(const std::string& host)> findServers;
    // Free bytes on the volume of the folder.
    std::function<std::uint64_t(const std::filesystem::path& folder)> freeSpace;
    // A fresh random identifier.
    std::function<Guid()> newId;
    // Runs the work once, after the delay, on the client's thread.
    std::function<void(std::uint32_t milliseconds, std::function<void()> work)> delay;
};

}  // namespace ringwell
