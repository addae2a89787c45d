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

std::shared_ptr<DatagramSink<RecordingEvents>> MakeSink(Queue& queue,
                                                        std::shared_ptr<DatagramBacklog> backlog = nullptr) {
    return std::make_shared<DatagramSink<RecordingEvents>>(
        [&queue](std::function<void(RecordingEvents&)> event) { queue.pending.push_back(std::move(event)); },
        &RecordingEvents::Opened, &RecordingEvents::Closed, &RecordingEvents::Datagram, std::move(backlog));
}

std::string DatagramFrom(std::uint16_t port, std::size_t size) {
    return "datagram 1 " + std::to_string(port) + " " + std::to_string(size);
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

// While the manager's thread is held, datagrams wait up to the backlog's count or bytes; the rest is dropped
// and counted. What waits reaches the manager in order, and once it has been handled, or thrown away
// unhandled, its room is free again.
TEST(DatagramSink, ABacklogDropsWhatDoesNotFitAndHasRoomAgainOnceItIsRead) {
    struct Case {
        DatagramBacklog::Limits limits;
        std::size_t size;
        std::size_t fits;
    };
    // Bounded by count; by bytes, where a queue below its byte bound takes one more datagram of any size.
    for (const Case& c :
         {Case{{3, 1U << 20U}, 100, 3}, Case{{100, 2500}, 1000, 3}, Case{{100, 100}, 60000, 1}}) {
        Queue queue;
        const auto backlog = DatagramBacklog::Create("test", c.limits);
        const auto sink = MakeSink(queue, backlog);
        for (std::uint16_t port = 1; port <= 10; ++port)
            sink->OnPacket(1, CVsInetAddress(0x7F000001U, port), std::vector<std::uint8_t>(c.size));
        EXPECT_EQ(backlog->Waiting(), c.fits);
        EXPECT_EQ(backlog->Dropped(), 10 - c.fits);
        EXPECT_LT(backlog->WaitingBytes(), c.limits.bytes + c.size);

        RecordingEvents events;
        queue.RunOn(events);
        std::vector<std::string> expected;
        for (std::uint16_t port = 1; port <= c.fits; ++port) expected.push_back(DatagramFrom(port, c.size));
        EXPECT_EQ(events.log, expected);
        EXPECT_EQ(backlog->Waiting(), 0U);
        EXPECT_EQ(backlog->WaitingBytes(), 0U);

        sink->OnPacket(1, CVsInetAddress(0x7F000001U, 11), std::vector<std::uint8_t>(c.size));
        EXPECT_EQ(backlog->Waiting(), 1U);
        queue.pending.clear();  // the manager stopped before it ran the event
        EXPECT_EQ(backlog->Waiting(), 0U);
        EXPECT_EQ(backlog->Dropped(), 10 - c.fits);
    }
}

}  // namespace
}  // namespace ringwell
