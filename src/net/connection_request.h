// The request a client hands to the connection server thread, naming a connection by its id.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "net/connection_sink.h"
#include "net/inet_address.h"

namespace ringwell {

enum class ConnectionRequestType : std::uint32_t {
    Listen = 1,          // VS_CONFIG_CONNECTION_MESSAGE_LISTEN
    Connect = 2,         // VS_CONFIG_CONNECTION_MESSAGE_CONNECT
    WaitData = 3,        // VS_CONFIG_CONNECTION_MESSAGE_WAIT_DATA
    Close = 4,           // VS_CONFIG_CONNECTION_MESSAGE_CLOSE
    WriteTo = 5,         // VS_CONFIG_CONNECTION_MESSAGE_WRITE_TO
    Write = 6,           // VS_CONFIG_CONNECTION_MESSAGE_WRITE
    Detach = 7,          // VS_CONFIG_CONNECTION_MESSAGE_DETACH
    CheckSendReady = 8,  // VS_CONFIG_CONNECTION_MESSAGE_CHECK_SEND_READY
    ConnectPackets = 9,  // VS_CONFIG_CONNECTION_MESSAGE_CONNECT_PACKETS
    ListenPackets = 10,  // VS_CONFIG_CONNECTION_MESSAGE_LISTEN_PACKETS
};

struct STConnectionServerRequest {
    ConnectionRequestType type = ConnectionRequestType::Close;
    std::uint32_t connectionId = 0;  // 0 makes the server discard the request
    CVsInetAddress first;            // local address to bind, or the remote one to connect to
    CVsInetAddress second;           // a datagram's destination, or a connected datagram socket's peer
    std::shared_ptr<IVsConnectionSink> sink;
    std::vector<std::uint8_t> data;
    std::uint32_t lingerMs = 0;
    int socket = -1;  // a connected socket to adopt
    bool rawAccept = false;
};

}  // namespace ringwell
