#include "media/rtp/rtp_transport.h"

namespace ringwell {

ConnectionServerRtpTransport::ConnectionServerRtpTransport(CVsConnectionServer& server, Delivery deliver)
    : server_(server),
      sink_(std::make_shared<DatagramSink<IRtpTransportEvents>>(
          std::move(deliver), &IRtpTransportEvents::OnSocketOpened, &IRtpTransportEvents::OnSocketClosed,
          &IRtpTransportEvents::OnDatagram, DatagramBacklog::Create("RTP thread", kBacklog))) {}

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
