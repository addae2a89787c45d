// The connection-server sink of a manager's datagram sockets: it turns the server's events for a socket
// into calls on the manager's own events interface and hands each one to a delivery, which carries it to
// the manager's thread. Detach stops the delivery for good. Given a backlog, the sink delivers only the
// datagrams that fit in it and drops the rest.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "net/connection_sink.h"
#include "net/datagram_backlog.h"
#include "net/inet_address.h"

namespace ringwell {

template <typename Events>
class DatagramSink final : public IVsConnectionSink {
  public:
    using Delivery = std::function<void(std::function<void(Events&)>)>;
    using SocketEvent = void (Events::*)(std::uint32_t);
    using DatagramEvent = void (Events::*)(std::uint32_t, const CVsInetAddress&, std::vector<std::uint8_t>);

    // `opened` follows when a socket is bound, `closed` when it is gone, `datagram` for each arrival.
    DatagramSink(Delivery deliver, SocketEvent opened, SocketEvent closed, DatagramEvent datagram,
                 std::shared_ptr<DatagramBacklog> backlog = nullptr)
        : deliver_(std::move(deliver)),
          opened_(opened),
          closed_(closed),
          datagram_(datagram),
          backlog_(std::move(backlog)) {}

    void Detach() {
        std::scoped_lock lock(mutex_);
        deliver_ = nullptr;
    }

    void OnListening(std::uint32_t id) override {
        Deliver([id, event = opened_](Events& e) { (e.*event)(id); });
    }
    void OnClosed(std::uint32_t id) override {
        Deliver([id, event = closed_](Events& e) { (e.*event)(id); });
    }
    void OnPacket(std::uint32_t id, CVsInetAddress source, std::vector<std::uint8_t> data) override {
        DatagramBacklog::Place place;
        if (backlog_) {
            place = backlog_->Admit(data.size());
            if (!place) return;
        }
        // The place comes back when the last copy of the event goes, run or not.
        auto shared = std::make_shared<Waiting>(Waiting{std::move(data), std::move(place)});
        Deliver([id, source, shared, event = datagram_](Events& e) {
            (e.*event)(id, source, std::move(shared->data));
        });
    }
    // Stream events never come for datagram sockets.
    void OnConnected(std::uint32_t) override {}
    void OnAccepted(std::uint32_t, std::uint32_t, CVsInetAddress, int) override {}
    void OnData(std::uint32_t, std::vector<std::uint8_t>) override {}
    void OnSendReady(std::uint32_t) override {}
    void OnDetached(std::uint32_t, int) override {}

  private:
    struct Waiting {
        std::vector<std::uint8_t> data;
        DatagramBacklog::Place place;
    };

    void Deliver(std::function<void(Events&)> event) {
        std::scoped_lock lock(mutex_);
        if (deliver_) deliver_(std::move(event));
    }

    std::mutex mutex_;
    Delivery deliver_;
    const SocketEvent opened_;
    const SocketEvent closed_;
    const DatagramEvent datagram_;
    const std::shared_ptr<DatagramBacklog> backlog_;
};

}  // namespace ringwell
