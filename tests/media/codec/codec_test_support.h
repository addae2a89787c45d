// What the codec component tests share: a sink that keeps everything the components hand out, speech-like
// test signals, and a measure of how much of a signal came back.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>
#include <vector>

#include "components/codec_manager_interface.h"
#include "media/codec/codec_component.h"

namespace ringwell::testing {

struct DecodedBlock {
    LineId line;
    std::uint32_t count = 0;
    bool gap = false;
    std::vector<std::int16_t> samples;
};

struct EncodedPacket {
    LineId line;
    std::uint32_t timestamp = 0;
    PayloadType payloadType = PayloadType::None;
    std::vector<std::uint8_t> data;
    bool marker = false;
};

class RecordingSinks final : public IDecodedSampleSink, public IEncodedPacketSink {
  public:
    void OnDecodedSamples(LineId line, SampleBlock samples) override {
        DecodedBlock block{line, samples.count(), samples.IsGap(), {}};
        block.samples.assign(samples.samples().begin(), samples.samples().end());
        decoded.push_back(std::move(block));
    }
    void OnEncodedPacket(LineId line, std::uint32_t timestamp, PayloadType payloadType, CVsBuffer data,
                         bool marker) override {
        EncodedPacket packet{line, timestamp, payloadType, {}, marker};
        for (std::byte b : data.bytes()) packet.data.push_back(std::to_integer<std::uint8_t>(b));
        encoded.push_back(std::move(packet));
    }

    // The counts of the decoded blocks, a gap written as its negative count.
    [[nodiscard]] std::vector<int> BlockCounts() const {
        std::vector<int> counts;
        for (const auto& b : decoded)
            counts.push_back(b.gap ? -static_cast<int>(b.count) : static_cast<int>(b.count));
        return counts;
    }
    [[nodiscard]] std::vector<std::uint32_t> Timestamps() const {
        std::vector<std::uint32_t> stamps;
        for (const auto& p : encoded) stamps.push_back(p.timestamp);
        return stamps;
    }
    [[nodiscard]] std::vector<std::int16_t> AllSamples() const {
        std::vector<std::int16_t> all;
        for (const auto& b : decoded) {
            if (b.gap)
                all.insert(all.end(), b.count, 0);
            else
                all.insert(all.end(), b.samples.begin(), b.samples.end());
        }
        return all;
    }
    void Clear() {
        decoded.clear();
        encoded.clear();
    }

    std::vector<DecodedBlock> decoded;
    std::vector<EncodedPacket> encoded;
};

// A tone with a slow tremolo, loud enough for every coder to keep: samples from `start` on.
inline std::vector<std::int16_t> Speechlike(std::size_t count, std::size_t start = 0) {
    std::vector<std::int16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(start + i) / 8000.0;
        const double level = 6000.0 + 3000.0 * std::sin(2 * std::numbers::pi * 3 * t);
        samples[i] = static_cast<std::int16_t>(level * std::sin(2 * std::numbers::pi * 440 * t));
    }
    return samples;
}

// The energy of the samples, as a root mean square.
inline double Rms(std::span<const std::int16_t> samples) {
    if (samples.empty()) return 0;
    double sum = 0;
    for (std::int16_t s : samples) sum += static_cast<double>(s) * s;
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

// Starts a component on the sinks for line 7.
template <class C>
void StartOn(C& component, RecordingSinks& sinks) {
    component.Init(LineId(7), 0, &sinks);
    component.Start();
}

}  // namespace ringwell::testing
