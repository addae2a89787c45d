#include "nat/burrow/udp_sockets.h"

namespace ringwell {

ConnectionServerUdpSockets::ConnectionServerUdpSockets(CVsConnectionServer& server, Delivery deliver)
    : server_(server),
      sink_(std::make_shared<DatagramSink<IUdpSocketEvents>>(
          std::move(deliver), &IUdpSocketEvents::OnUdpSocketReady, &IUdpSocketEvents::OnUdpSocketClosed,
          &IUdpSocketEvents::OnUdpDatagram, DatagramBacklog::Create("Tunnel UDP", kBacklog))) {}

std::uint32_t ConnectionServerUdpSockets::Open(const CVsInetAddress& local) {
    const std::uint32_t id = server_.NewConnectionId();
    server_.ListenPackets(id, local, sink_);
    return id;
}

void ConnectionServerUdpSockets::Send(std::uint32_t socket, const CVsInetAddress& destination,
                                      std::vector<std::uint8_t> data) {
    server_.WriteTo(socket, destination, std::move(data));
}

void ConnectionServerUdpSockets::Close(std::uint32_t socket) { server_.Close(socket, kCloseLingerMs); }

void ConnectionServerUdpSockets::Detach() { sink_->Detach(); }

}  // namespace ringwell
