#include "net/datagram_sink.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ringwell {
namespace {

// Records what reaches a manager, as text, in order.
class RecordingEvents {
  public:
    void Opened(std::uint32_t id) { log.push_back("open " + std::to_string(id)); }
    void Closed(std::uint32_t id) { log.push_back("close " + std::to_string(id)); }
    void Datagram(std::uint32_t id, const CVsInetAddress& source, std::vector<std::uint8_t> data) {
        log.push_back("datagram " + std::to_string(id) + " " + std::to_string(source.GetPort()) + " " +
                      std::to_string(data.size()));
    }
    std::vector<std::string> log;
};

// The delivery queues each event, as a manager's thread would, and runs them when asked.
struct Queue {
    std::vector<std::function<void(RecordingEvents&)>> pending;
    void RunOn(RecordingEvents& events) {
        for (auto& event : pending) event(events);
        pending.clear();
    }
};

std::shared_ptr<DatagramSink<RecordingEvents>> MakeSink(Queue& queue) {
    return std::make_shared<DatagramSink<RecordingEvents>>(
        [&queue](std::function<void(RecordingEvents&)> event) { queue.pending.push_back(std::move(event)); },
        &RecordingEvents::Opened, &RecordingEvents::Closed, &RecordingEvents::Datagram);
}

TEST(DatagramSink, CarriesSocketEventsToTheManagerAndIgnoresStreamEvents) {
    Queue queue;
    const auto sink = MakeSink(queue);
    sink->OnListening(4);
    sink->OnPacket(4, CVsInetAddress(0x7F000001U, 5004), {1, 2, 3});
    sink->OnConnected(4);
    sink->OnData(4, {9});
    sink->OnSendReady(4);
    sink->OnAccepted(5, 4, CVsInetAddress(), -1);
    sink->OnDetached(4, -1);
    sink->OnClosed(4);

    RecordingEvents events;
    queue.RunOn(events);
    EXPECT_EQ(events.log, (std::vector<std::string>{"open 4", "datagram 4 5004 3", "close 4"}));
}

TEST(DatagramSink, DeliversNothingOnceDetached) {
    Queue queue;
    const auto sink = MakeSink(queue);
    sink->OnListening(1);
    sink->Detach();
    sink->OnPacket(1, CVsInetAddress(0x7F000001U, 5004), {1});
    sink->OnClosed(1);

    RecordingEvents events;
    queue.RunOn(events);
    EXPECT_EQ(events.log, (std::vector<std::string>{"open 1"}));
}

}  // namespace
}  // namespace ringwell
