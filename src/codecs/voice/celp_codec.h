// The code-excited linear prediction coder: frames of 240, 360 or 480 samples become 17 bytes (ten LSP
// indices, and for each of four subframes an adaptive-codebook delay and gain and a stochastic codeword and
// gain), found by analysis by synthesis through a perceptually weighted filter.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "codecs/voice/celp_tables.h"
#include "codecs/voice/lpc_analysis.h"

namespace ringwell {

inline constexpr std::size_t kCelpFrameBytes = 17;

using CelpLsps = std::array<float, kCelpLspCount>;       // cycles a sample
using CelpPredictor = std::array<float, kLpcOrder + 1>;  // a[0] = 1

class CelpEncoderState {
  public:
    explicit CelpEncoderState(std::size_t frameLength) { Init(frameLength); }
    void Init(std::size_t frameLength);
    void SetSearchCount(int count);
    [[nodiscard]] int SearchCount() const { return searchCount_; }
    [[nodiscard]] std::size_t FrameLength() const { return frameLength_; }
    // samples holds one frame; returns 17.
    int EncodeFrame(std::span<const std::int16_t> samples, std::span<std::uint8_t, kCelpFrameBytes> frame);

  private:
    struct Choice {
        int delayCode = 0;
        int pitchGainIndex = 0;
        int codeword = 1;
        int codebookGainIndex = 0;
    };

    std::size_t frameLength_ = 0;
    std::size_t subframe_ = 0;
    int searchCount_ = 256;
    int counter_ = 0;
    int previousDelay_ = 0;
    CelpLsps previousLsps_{};
    std::vector<float> window_;
    std::array<float, 2> hpIn_{}, hpOut_{};
    std::vector<float> previousFrame_;
    std::vector<float> excitation_;                  // adaptive codebook: past excitation, newest last
    std::array<float, kLpcOrder> speechMemory_{};    // A(z) of the weighting filter
    std::array<float, kLpcOrder> weightedMemory_{};  // 1 / A(z / 0.8) of the weighting filter
    std::array<float, kLpcOrder> ringMemory_{};  // the weighted synthesis filter that the excitation drives

    Choice Subframe(std::span<const float> speech, const CelpPredictor& a);
};

class CelpDecoderState {
  public:
    explicit CelpDecoderState(std::size_t frameLength);
    // Back to the starting LSPs and the frame length; the excitation and filter memories are kept.
    void Init(std::size_t frameLength);
    [[nodiscard]] std::size_t FrameLength() const { return frameLength_; }
    // samples has room for one frame; returns the frame length.
    int DecodeFrame(std::span<const std::uint8_t, kCelpFrameBytes> frame, std::span<std::int16_t> samples);

  private:
    std::size_t frameLength_ = 0;
    CelpLsps previousLsps_{};
    std::vector<float> excitation_;
    std::array<float, kLpcOrder> synthesisMemory_{};
    std::array<float, kLpcOrder> postZeroMemory_{};
    std::array<float, kLpcOrder> postPoleMemory_{};
    float tiltMemory_ = 0.0F;
    float powerIn_ = 0.0F;
    float powerOut_ = 0.0F;

    void ClearHistory();
};

// Shared with the tests: the predictor of a set of LSPs.
[[nodiscard]] CelpPredictor CelpLspToPredictor(const CelpLsps& lsps);

// The coder's operations under the names that the packet layer uses.
inline void CelpEncoderInit(CelpEncoderState& state, std::size_t frameLength) { state.Init(frameLength); }
inline void CelpDecoderInit(CelpDecoderState& state, std::size_t frameLength) { state.Init(frameLength); }
inline void CelpSetSearchCount(CelpEncoderState& state, int count) { state.SetSearchCount(count); }
inline int CelpEncodeFrame(std::span<const std::int16_t> samples,
                           std::span<std::uint8_t, kCelpFrameBytes> frame, CelpEncoderState& state) {
    return state.EncodeFrame(samples, frame);
}
inline int CelpDecodeFrame(std::span<const std::uint8_t, kCelpFrameBytes> frame,
                           std::span<std::int16_t> samples, CelpDecoderState& state) {
    return state.DecodeFrame(frame, samples);
}

}  // namespace ringwell
