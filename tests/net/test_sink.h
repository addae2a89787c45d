// A connection sink that records what the server tells it, for tests to wait on.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "net/connection_sink.h"

namespace ringwell::test {

struct SinkEvent {
    std::string kind;
    std::uint32_t id = 0;
    std::uint32_t other = 0;
    CVsInetAddress address;
    std::vector<std::uint8_t> data;
    int socket = -1;
};

class RecordingSink final : public IVsConnectionSink {
  public:
    // Called on the server's thread after each packet, for sinks that answer.
    std::function<void(std::uint32_t, const CVsInetAddress&, const std::vector<std::uint8_t>&)> onPacket;

    void OnListening(std::uint32_t id) override { Add(Event("listening", id)); }
    void OnConnected(std::uint32_t id) override { Add(Event("connected", id)); }
    void OnAccepted(std::uint32_t id, std::uint32_t listening, CVsInetAddress peer, int socket) override {
        Add({"accepted", id, listening, peer, {}, socket});
    }
    void OnData(std::uint32_t id, std::vector<std::uint8_t> data) override {
        Add({"data", id, 0, {}, std::move(data)});
    }
    void OnPacket(std::uint32_t id, CVsInetAddress source, std::vector<std::uint8_t> data) override {
        if (onPacket) onPacket(id, source, data);
        Add({"packet", id, 0, source, std::move(data)});
    }
    void OnSendReady(std::uint32_t id) override { Add(Event("sendready", id)); }
    void OnClosed(std::uint32_t id) override { Add(Event("closed", id)); }
    void OnDetached(std::uint32_t id, int socket) override { Add({"detached", id, 0, {}, {}, socket}); }

    // Waits until the events satisfy the condition; false after ten seconds, which only a fault takes.
    bool WaitUntil(const std::function<bool(const std::vector<SinkEvent>&)>& done) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return done(events_); });
    }
    bool WaitFor(const std::string& kind, std::uint32_t id, std::size_t count = 1) {
        return WaitUntil(
            [&](const std::vector<SinkEvent>& events) { return Count(events, kind, id) >= count; });
    }
    static std::size_t Count(const std::vector<SinkEvent>& events, const std::string& kind,
                             std::uint32_t id) {
        std::size_t n = 0;
        for (const auto& e : events)
            if (e.kind == kind && e.id == id) ++n;
        return n;
    }
    std::vector<SinkEvent> Events() {
        const std::lock_guard lock(mutex_);
        return events_;
    }
    std::size_t Count(const std::string& kind, std::uint32_t id) {
        const std::lock_guard lock(mutex_);
        return Count(events_, kind, id);
    }
    std::vector<std::uint8_t> DataOf(std::uint32_t id) {
        const std::lock_guard lock(mutex_);
        std::vector<std::uint8_t> all;
        for (const auto& e : events_)
            if (e.kind == "data" && e.id == id) all.insert(all.end(), e.data.begin(), e.data.end());
        return all;
    }

  private:
    static SinkEvent Event(const char* kind, std::uint32_t id) {
        SinkEvent e;
        e.kind = kind;
        e.id = id;
        return e;
    }
    void Add(SinkEvent event) {
        {
            const std::lock_guard lock(mutex_);
            events_.push_back(std::move(event));
        }
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<SinkEvent> events_;
};

}  // namespace ringwell::test
