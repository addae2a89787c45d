#include "media/codec/packet_builder.h"

namespace ringwell {

void PacketBuilder::Begin(std::uint32_t firstTimestamp) {
    Clear();
    packetTimestamp_ = firstTimestamp;
    running_ = firstTimestamp;
    marker_ = true;
}

void PacketBuilder::Clear() {
    packet_.clear();
    frames_ = 0;
    packetTimestamp_ = 0;
}

std::optional<BuiltPacket> PacketBuilder::AddFrame(std::span<const std::uint8_t> frame,
                                                   std::uint32_t frameSamples,
                                                   std::uint32_t framesPerPacket) {
    if (packet_.empty()) packetTimestamp_ = running_;
    packet_.insert(packet_.end(), frame.begin(), frame.end());
    ++frames_;
    running_ += frameSamples;
    if (frames_ < framesPerPacket) return std::nullopt;
    frames_ = 0;
    return Send();
}

std::optional<BuiltPacket> PacketBuilder::TakePartial() {
    frames_ = 0;
    return Send();
}

std::optional<BuiltPacket> PacketBuilder::Send() {
    if (packet_.empty()) return std::nullopt;
    auto data = CVsBuffer::CopyOf(std::as_bytes(std::span<const std::uint8_t>(packet_)));
    packet_.clear();
    if (!data) return std::nullopt;  // the packet is lost; the stream goes on
    BuiltPacket packet{packetTimestamp_, std::move(*data), marker_};
    marker_ = false;
    return packet;
}

}  // namespace ringwell
