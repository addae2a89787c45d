#include "net/socket_buffer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/diagnostics/vs_trace.h"
#include "net/connection_server.h"
#include "net/socket.h"

namespace ringwell {

namespace {

constexpr std::uint32_t kMoveThreshold = 10240;
constexpr std::uint32_t kFirstReceiveStep = 500;
constexpr std::uint32_t kReceiveStepGrowth = 1024;

const std::uint8_t kEmpty[10] = {};

std::string Numbers(const CVsSocketBuffer::Area& area, std::uint32_t asked) {
    return " ALLOC=" + std::to_string(area.size) + " SEND=" + std::to_string(asked) +
           " POS=" + std::to_string(area.position) + " FILL=" + std::to_string(area.fill);
}

}  // namespace

CVsSocketBuffer::CVsSocketBuffer(std::uint32_t receiveLimit, std::uint32_t sendLimit) {
    SetLimits(receiveLimit, sendLimit);
}

void CVsSocketBuffer::SetLimits(std::uint32_t receiveLimit, std::uint32_t sendLimit) {
    recvLimit_ = std::max(receiveLimit, kMinReceiveLimit);
    sendLimit_ = sendLimit;
}

void CVsSocketBuffer::Consume(Area& area, std::uint32_t count) {
    if (area.block.empty()) return;
    const std::uint32_t k = std::min(count, area.fill);
    if (k == area.fill) {
        area.fill = 0;
        area.position = 0;
        return;
    }
    if (area.position > kMoveThreshold || k == 0) {
        std::memmove(area.block.data(), area.block.data() + area.position + k, area.fill - k);
        area.position = 0;
        area.fill -= k;
    } else {
        area.position += k;
        area.fill -= k;
    }
    if (area.position + area.fill + kMoveThreshold < area.size) {
        area.size = area.position + area.fill;
        area.block.resize(area.size + 2);
        area.block.shrink_to_fit();
    }
}

bool CVsSocketBuffer::MakeRoom(Area& area, std::uint32_t n, std::uint32_t limit, std::uint32_t extra) {
    if (area.block.empty()) {
        if (n > limit) return false;
        area.block.assign(std::size_t{n} + extra, 0);
        area.fill = 0;
        area.size = n;
        area.position = 0;
        return true;
    }
    if (area.size - area.position - area.fill >= n) return true;
    Consume(area, 0);
    const std::uint64_t wanted = std::uint64_t{area.fill} + area.position + n;
    if (wanted > limit) return false;
    area.block.resize(static_cast<std::size_t>(wanted) + 2);
    area.size = static_cast<std::uint32_t>(wanted);
    return true;
}

const std::uint8_t* CVsSocketBuffer::GetRecvData() {
    if (recv_.block.empty()) return kEmpty;
    recv_.block[recv_.position + recv_.fill] = 0;
    return recv_.block.data() + recv_.position;
}

std::span<const std::uint8_t> CVsSocketBuffer::RecvBytes() { return {GetRecvData(), recv_.fill}; }

void CVsSocketBuffer::Reset() {
    recv_.fill = recv_.position = 0;
    send_.fill = send_.position = 0;
    overflowed_ = false;
}

bool CVsSocketBuffer::AsyncRecv(int socket, std::uint32_t step, std::size_t* count) {
    if (count) *count = 0;
    if (step == 0) {
        step = std::max(recvStep_, kFirstReceiveStep);
        recvStep_ = step;
    }
    if (!MakeRoom(recv_, step, recvLimit_, 1)) {
        VsTrace("CVsSocketBuffer::AsyncRecv(...) failed - HUGE BUFFER -  SOCKET=" + std::to_string(socket) +
                Numbers(recv_, step));
        overflowed_ = true;
        return false;
    }
    CVsSocket s(socket);
    std::size_t got = 0;
    if (!s.Recv(recv_.block.data() + recv_.position + recv_.fill, recv_.size - recv_.position - recv_.fill,
                got))
        return false;
    recv_.fill += static_cast<std::uint32_t>(got);
    if (count) *count = got;
    if (recv_.fill >= recvStep_ && recvStep_ != 0)
        recvStep_ = std::min(recvStep_ + kReceiveStepGrowth, kMaxReceiveStep);
    return true;
}

bool CVsSocketBuffer::ExternalAsyncRecv(std::span<const std::uint8_t> bytes) {
    if (overflowed_) return false;
    if (bytes.empty()) return true;
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size(), 0xFFFFFFFFU));
    if (bytes.size() > 0xFFFFFFFFU || !MakeRoom(recv_, n, recvLimit_, 1)) {
        VsTrace("CVsSocketBuffer::ExternalAsyncRecv(...) failed - HUGE BUFFER - " + Numbers(recv_, n));
        overflowed_ = true;
        return false;
    }
    std::memcpy(recv_.block.data() + recv_.position + recv_.fill, bytes.data(), n);
    recv_.fill += n;
    return true;
}

bool CVsSocketBuffer::AsyncSend(int socket, std::span<const std::uint8_t> bytes, std::uint32_t* sent) {
    if (sent) *sent = 0;
    if (send_.block.empty() && bytes.empty()) return true;
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size(), 0xFFFFFFFFU));
    if (bytes.size() > 0xFFFFFFFFU || !MakeRoom(send_, n, sendLimit_, 2)) {
        VsTrace("CVsSocketBuffer::AsyncSend(...) failed - HUGE BUFFER -  SOCKET=" + std::to_string(socket) +
                Numbers(send_, n));
        return false;
    }
    if (n > 0) {
        std::memcpy(send_.block.data() + send_.position + send_.fill, bytes.data(), n);
        send_.fill += n;
    }
    if (send_.fill == 0) return true;
    CVsSocket s(socket);
    std::size_t count = 0;
    if (!s.Send(send_.block.data() + send_.position, send_.fill, count)) return false;
    if (count == 0) return true;
    if (sent) *sent = static_cast<std::uint32_t>(count);
    Consume(send_, static_cast<std::uint32_t>(count));
    return true;
}

bool CVsSocketBuffer::ExternalAsyncSend(CVsConnectionServer& server, std::uint32_t connectionId,
                                        std::span<const std::uint8_t> bytes, std::uint32_t largestWrite) {
    if (send_.block.empty() && bytes.empty()) return true;
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size(), 0xFFFFFFFFU));
    if (bytes.size() > 0xFFFFFFFFU || !MakeRoom(send_, n, sendLimit_, 1)) {
        VsTrace("CVsSocketBuffer::ExternalAsyncSend(...) failed - HUGE BUFFER -  ConnectionID=" +
                std::to_string(connectionId) + Numbers(send_, n));
        return false;
    }
    if (n > 0) {
        std::memcpy(send_.block.data() + send_.position + send_.fill, bytes.data(), n);
        send_.fill += n;
    } else {
        if (send_.fill == 0) return true;
        std::uint32_t piece = std::min(largestWrite, send_.fill);
        if (piece == 0) piece = 1;
        const std::uint8_t* from = send_.block.data() + send_.position;
        server.Write(connectionId, std::vector<std::uint8_t>(from, from + piece));
        Consume(send_, piece);
    }
    if (send_.fill > 0) server.CheckSendReady(connectionId);
    return true;
}

bool CVsSocketBuffer::ExternalFlush(CVsConnectionServer& server, std::uint32_t connectionId) {
    if (send_.fill == 0) return true;
    const std::uint8_t* from = send_.block.data() + send_.position;
    server.Write(connectionId, std::vector<std::uint8_t>(from, from + send_.fill));
    Consume(send_, send_.fill);
    return true;
}

bool CVsSocketBuffer::CanQueueSend(std::uint32_t count) const {
    if (send_.size - send_.position - send_.fill >= count) return true;
    const std::uint64_t total = std::uint64_t{send_.position} + send_.size + count;
    return total <= recvLimit_ && total <= sendLimit_;
}

}  // namespace ringwell
