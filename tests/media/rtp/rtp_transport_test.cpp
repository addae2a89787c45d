#include "media/rtp/rtp_transport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "net/socket.h"

namespace ringwell {
namespace {

const CVsInetAddress kLoopback(0x7F000001U, 0);

// Keeps the events that the connection server's thread hands over, for the test thread to wait on.
class EventLog final : public IRtpTransportEvents {
  public:
    void OnSocketOpened(std::uint32_t socket) override { Add("opened " + std::to_string(socket)); }
    void OnSocketClosed(std::uint32_t socket) override { Add("closed " + std::to_string(socket)); }
    void OnDatagram(std::uint32_t socket, const CVsInetAddress&, std::vector<std::uint8_t> data) override {
        Add("datagram " + std::to_string(socket) + " " + std::string(data.begin(), data.end()));
    }
    bool WaitFor(const std::string& event) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] {
            return std::find(events_.begin(), events_.end(), event) != events_.end();
        });
    }

  private:
    void Add(std::string event) {
        {
            std::scoped_lock lock(mutex_);
            events_.push_back(std::move(event));
        }
        changed_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> events_;
};

TEST(ConnectionServerRtpTransport, APortThatIsTakenFailsToBindAndAFreeOneCarriesDatagrams) {
    CVsConnectionServer server;
    ASSERT_TRUE(server.Start(3));
    EventLog log;
    ConnectionServerRtpTransport transport(
        server, [&log](std::function<void(IRtpTransportEvents&)> event) { event(log); });

    // Another holder of a port: the transport binds without address reuse, so it cannot share it.
    CVsSocket holder;
    ASSERT_TRUE(holder.OpenUdp(kLoopback));
    CVsInetAddress taken;
    ASSERT_TRUE(holder.GetSockName(taken));
    const std::uint32_t refused = transport.Open(taken);
    EXPECT_TRUE(log.WaitFor("closed " + std::to_string(refused)));

    // A port that was free a moment ago; loopback only, so nothing outside can take it meanwhile.
    CVsInetAddress free;
    {
        CVsSocket probe;
        ASSERT_TRUE(probe.OpenUdp(kLoopback));
        ASSERT_TRUE(probe.GetSockName(free));
        probe.Close();
    }
    const std::uint32_t bound = transport.Open(free);
    ASSERT_TRUE(log.WaitFor("opened " + std::to_string(bound)));
    CVsSocket sender;
    ASSERT_TRUE(sender.OpenUdp(kLoopback));
    ASSERT_TRUE(sender.SendTo("hi", 2, free));
    EXPECT_TRUE(log.WaitFor("datagram " + std::to_string(bound) + " hi"));
    transport.Close(bound, 0);
    EXPECT_TRUE(log.WaitFor("closed " + std::to_string(bound)));
    transport.Detach();
    holder.Close();
    sender.Close();
    server.Stop();
}

}  // namespace
}  // namespace ringwell
