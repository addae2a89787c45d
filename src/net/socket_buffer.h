// Stages the bytes of one stream connection in both directions: received bytes wait until their user has
// taken them, and bytes the socket could not take yet wait to be sent. It carries no framing of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ringwell {

class CVsConnectionServer;

class CVsSocketBuffer {
  public:
    static constexpr std::uint32_t kSendLimit = 500000;
    // The largest legal frame of the service protocols, with room for one more read behind it. A smaller
    // receive limit would refuse a legal frame, so no limit is taken below this, and it is every
    // buffer's receive limit unless its owner asks for more.
    static constexpr std::uint32_t kLargestFrame = 102400;
    static constexpr std::uint32_t kMaxReceiveStep = 20000;
    static constexpr std::uint32_t kMinReceiveLimit = kLargestFrame + kMaxReceiveStep;

    CVsSocketBuffer(std::uint32_t receiveLimit = kMinReceiveLimit, std::uint32_t sendLimit = kSendLimit);

    // A receive limit below kMinReceiveLimit is raised to it.
    void SetLimits(std::uint32_t receiveLimit, std::uint32_t sendLimit);
    [[nodiscard]] std::uint32_t ReceiveLimit() const { return recvLimit_; }

    // The first unread byte, with a zero byte written just behind the data; never null.
    const std::uint8_t* GetRecvData();
    [[nodiscard]] std::uint32_t GetRecvFill() const { return recv_.fill; }
    [[nodiscard]] std::span<const std::uint8_t> RecvBytes();
    void ConsumeRecv(std::uint32_t count) { Consume(recv_, count); }
    void ConsumeSend(std::uint32_t count) { Consume(send_, count); }
    // Drops every byte of both areas and forgets an overflow.
    void Reset();

    // One read from the socket (step 0: adaptive). False on a socket failure, or when the receive limit
    // would be passed; `count` tells how many bytes the read gave (0: the peer has closed).
    bool AsyncRecv(int socket, std::uint32_t step, std::size_t* count = nullptr);
    // Appends bytes the server delivered. Once bytes were refused for the limit, every later call is
    // refused too, so the stream never goes on past a hole: the owner must end the connection.
    bool ExternalAsyncRecv(std::span<const std::uint8_t> bytes);
    [[nodiscard]] bool HasOverflowed() const { return overflowed_; }

    // Appends the bytes, then sends as much as the socket takes.
    bool AsyncSend(int socket, std::span<const std::uint8_t> bytes, std::uint32_t* sent = nullptr);
    // With bytes: queues them and asks the server to say when the connection can send. Without: hands the
    // next piece of at most largestWrite bytes to the server, asking again while bytes remain.
    bool ExternalAsyncSend(CVsConnectionServer& server, std::uint32_t connectionId,
                           std::span<const std::uint8_t> bytes, std::uint32_t largestWrite);
    // Hands every pending byte to the server in one write.
    bool ExternalFlush(CVsConnectionServer& server, std::uint32_t connectionId);
    [[nodiscard]] bool CanQueueSend(std::uint32_t count) const;
    [[nodiscard]] bool IsSendEmpty() const { return send_.fill == 0; }
    [[nodiscard]] std::uint32_t GetSendFill() const { return send_.fill; }

    struct Area {
        std::vector<std::uint8_t> block;  // size + 1 or + 2 bytes, so a zero can follow the data
        std::uint32_t fill = 0;
        std::uint32_t size = 0;
        std::uint32_t position = 0;
    };
    [[nodiscard]] const Area& RecvArea() const { return recv_; }
    [[nodiscard]] const Area& SendArea() const { return send_; }
    [[nodiscard]] std::uint32_t RecvStep() const { return recvStep_; }

  private:
    static void Consume(Area& area, std::uint32_t count);
    // Nothing when the limit would be passed; the area is then compacted but otherwise as it was.
    static bool MakeRoom(Area& area, std::uint32_t n, std::uint32_t limit, std::uint32_t extra);

    Area recv_;
    Area send_;
    std::uint32_t recvLimit_ = kMinReceiveLimit;
    std::uint32_t sendLimit_ = kSendLimit;
    std::uint32_t recvStep_ = 0;
    bool overflowed_ = false;
};

}  // namespace ringwell
