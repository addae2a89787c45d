#include "media/rtp/rtp_transport.h"

#include <mutex>

#include "net/connection_sink.h"

namespace ringwell {

class ConnectionServerRtpTransport::Sink final : public IVsConnectionSink {
  public:
    explicit Sink(Delivery deliver) : deliver_(std::move(deliver)) {}

    void Detach() {
        std::scoped_lock lock(mutex_);
        deliver_ = nullptr;
    }

    void OnListening(std::uint32_t id) override {
        Deliver([id](IRtpTransportEvents& e) { e.OnSocketOpened(id); });
    }
    void OnClosed(std::uint32_t id) override {
        Deliver([id](IRtpTransportEvents& e) { e.OnSocketClosed(id); });
    }
    void OnPacket(std::uint32_t id, CVsInetAddress source, std::vector<std::uint8_t> data) override {
        auto shared = std::make_shared<std::vector<std::uint8_t>>(std::move(data));
        Deliver(
            [id, source, shared](IRtpTransportEvents& e) { e.OnDatagram(id, source, std::move(*shared)); });
    }
    // Datagram sockets have no stream events.
    void OnConnected(std::uint32_t) override {}
    void OnAccepted(std::uint32_t, std::uint32_t, CVsInetAddress, int) override {}
    void OnData(std::uint32_t, std::vector<std::uint8_t>) override {}
    void OnSendReady(std::uint32_t) override {}
    void OnDetached(std::uint32_t, int) override {}

  private:
    void Deliver(std::function<void(IRtpTransportEvents&)> event) {
        std::scoped_lock lock(mutex_);
        if (deliver_) deliver_(std::move(event));
    }

    std::mutex mutex_;
    Delivery deliver_;
};

ConnectionServerRtpTransport::ConnectionServerRtpTransport(CVsConnectionServer& server, Delivery deliver)
    : server_(server), sink_(std::make_shared<Sink>(std::move(deliver))) {}

std::uint32_t ConnectionServerRtpTransport::Open(const CVsInetAddress& local) {
    const std::uint32_t id = server_.NewConnectionId();
    server_.ListenPackets(id, local, sink_);
    return id;
}

void ConnectionServerRtpTransport::Send(std::uint32_t socket, const CVsInetAddress& destination,
                                        std::vector<std::uint8_t> data) {
    server_.WriteTo(socket, destination, std::move(data));
}

void ConnectionServerRtpTransport::Close(std::uint32_t socket, std::uint32_t lingerMs) {
    server_.Close(socket, lingerMs);
}

void ConnectionServerRtpTransport::Detach() { sink_->Detach(); }

}  // namespace ringwell
