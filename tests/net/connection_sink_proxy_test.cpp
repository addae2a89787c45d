#include "net/connection_sink_proxy.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>

#include "components/owner_thread.h"

namespace ringwell {
namespace {

// A manager's sink that records each callback with the thread it ran on, and tells when it is gone.
class RecordingSink final : public CVsSimpleComponent, public IVsConnectionSink {
  public:
    struct Packet {
        std::thread::id thread;
        std::uint32_t id;
        CVsString source;
        std::vector<std::uint8_t> data;
    };

    explicit RecordingSink(std::promise<void>& gone) : gone_(gone) {}

    void OnListening(std::uint32_t) override {}
    void OnConnected(std::uint32_t) override {}
    void OnAccepted(std::uint32_t, std::uint32_t, CVsInetAddress, int) override {}
    void OnData(std::uint32_t, std::vector<std::uint8_t>) override {}
    void OnPacket(std::uint32_t id, CVsInetAddress source, std::vector<std::uint8_t> data) override {
        std::scoped_lock lock(mutex_);
        packets_.push_back({std::this_thread::get_id(), id, source.ToString(), std::move(data)});
    }
    void OnSendReady(std::uint32_t) override {}
    void OnClosed(std::uint32_t id) override {
        std::scoped_lock lock(mutex_);
        closedOn_ = std::this_thread::get_id();
        closedId_ = id;
    }
    void OnDetached(std::uint32_t, int) override {}

    std::vector<Packet> Packets() {
        std::scoped_lock lock(mutex_);
        return packets_;
    }
    std::pair<std::thread::id, std::uint32_t> Closed() {
        std::scoped_lock lock(mutex_);
        return {closedOn_, closedId_};
    }

  private:
    ~RecordingSink() override { gone_.set_value(); }

    std::promise<void>& gone_;
    std::mutex mutex_;
    std::vector<Packet> packets_;
    std::thread::id closedOn_;
    std::uint32_t closedId_ = 0;
};

TEST(ConnectionSinkProxy, DatagramsReachTheOwnersThreadInOrderWithTheirSenders) {
    testing::OwnerThread owner;
    std::promise<void> gone;
    auto* sink = new RecordingSink(gone);  // the component's own count of 1 is adopted below
    auto proxy = ConnectionSinkProxy::Create(ComponentPtr<IVsUnknown>::Adopt(sink), *sink, owner.Target());

    owner.Block();
    for (std::uint8_t n = 1; n <= 3; ++n) {
        std::vector<std::uint8_t> bytes{n, n, n};
        proxy->OnPacket(7, CVsInetAddress(0x7F000001u + n, static_cast<std::uint16_t>(5060 + n)),
                        std::move(bytes));
    }
    proxy->OnClosed(7);
    owner.Release();

    // The proxy holds the sink; once the last queued call has run and the proxy is dropped, it ends.
    owner.Stop();
    const auto packets = sink->Packets();
    ASSERT_EQ(packets.size(), 3u);
    for (std::size_t i = 0; i < packets.size(); ++i) {
        const auto n = static_cast<std::uint8_t>(i + 1);
        EXPECT_EQ(packets[i].thread, owner.SystemId());
        EXPECT_EQ(packets[i].id, 7u);
        EXPECT_EQ(packets[i].source,
                  CVsInetAddress(0x7F000001u + n, static_cast<std::uint16_t>(5060 + n)).ToString());
        EXPECT_EQ(packets[i].data, (std::vector<std::uint8_t>{n, n, n}));
    }
    EXPECT_EQ(sink->Closed(), std::make_pair(owner.SystemId(), 7u));

    auto ended = gone.get_future();
    proxy.reset();
    EXPECT_EQ(ended.wait_for(std::chrono::seconds(0)), std::future_status::ready);
}

// A flood while the owner's thread is busy: what fits in the backlog waits and reaches the owner in order;
// the rest is dropped and counted, as a full socket buffer would drop it.
TEST(ConnectionSinkProxy, DatagramsBeyondTheBacklogAreDroppedAndCounted) {
    testing::OwnerThread owner;
    std::promise<void> gone;
    auto* sink = new RecordingSink(gone);
    const auto backlog = DatagramBacklog::Create("test", {.datagrams = 100, .bytes = 1U << 20U});
    auto proxy =
        ConnectionSinkProxy::Create(ComponentPtr<IVsUnknown>::Adopt(sink), *sink, owner.Target(), backlog);

    owner.Block();
    for (std::uint16_t n = 0; n < 1000; ++n)
        proxy->OnPacket(7, CVsInetAddress(0x7F000001u, n), std::vector<std::uint8_t>(500, 1));
    EXPECT_EQ(backlog->Waiting(), 100u);
    EXPECT_EQ(backlog->WaitingBytes(), 100u * 500u);
    EXPECT_EQ(backlog->Dropped(), 900u);
    owner.Release();
    owner.Stop();

    const auto packets = sink->Packets();
    ASSERT_EQ(packets.size(), 100u);
    for (std::uint16_t n = 0; n < 100; ++n)
        EXPECT_EQ(packets[n].source, CVsInetAddress(0x7F000001u, n).ToString());
    // Every place came back with its call.
    EXPECT_EQ(backlog->Waiting(), 0u);
    EXPECT_EQ(backlog->WaitingBytes(), 0u);
    EXPECT_EQ(backlog->Dropped(), 900u);
    proxy.reset();
}

}  // namespace
}  // namespace ringwell
