// Gathers a coder's frames into RTP packets: the packet's timestamp is that of its first frame, the
// running timestamp that of the next sample to be coded, and the marker opens each talk spurt.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/memory/vs_buffer.h"

namespace ringwell {

struct BuiltPacket {
    std::uint32_t timestamp = 0;
    CVsBuffer data;
    bool marker = false;
};

class PacketBuilder {
  public:
    // Ready for a new stream whose first frame has the timestamp; the first packet carries the marker.
    void Begin(std::uint32_t firstTimestamp);
    // Forgets the packet in hand; the running timestamp stays.
    void Clear();
    void ClearRunningTimestamp() { running_ = 0; }

    // Silence that was held back moves the timestamp of what follows.
    void Skip(std::uint32_t samples) { running_ += samples; }

    // Adds one coded frame of `frameSamples` samples; the packet when it now holds `framesPerPacket` frames.
    [[nodiscard]] std::optional<BuiltPacket> AddFrame(std::span<const std::uint8_t> frame,
                                                      std::uint32_t frameSamples,
                                                      std::uint32_t framesPerPacket);
    // The packet in hand, however few frames it holds; nothing when it is empty.
    [[nodiscard]] std::optional<BuiltPacket> TakePartial();
    void SetMarker() { marker_ = true; }

    [[nodiscard]] std::uint32_t RunningTimestamp() const { return running_; }
    [[nodiscard]] std::size_t BytesInHand() const { return packet_.size(); }

  private:
    std::optional<BuiltPacket> Send();

    std::vector<std::uint8_t> packet_;
    std::uint32_t frames_ = 0;
    std::uint32_t packetTimestamp_ = 0;
    std::uint32_t running_ = 0;
    bool marker_ = true;
};

}  // namespace ringwell
