// iLBC in its 20 ms (160 samples, 38 bytes) and 30 ms (240 samples, 50 bytes) modes. States belong to the
// caller; each holds its mode's block length and byte count.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

struct iLBC_encinst_t_;
struct iLBC_decinst_t_;

namespace ringwell {

inline constexpr int kIlbcMode20 = 20;
inline constexpr int kIlbcMode30 = 30;
inline constexpr int kIlbcNormalFrame = 1;
inline constexpr int kIlbcLostFrame = 0;

struct IlbcModeSizes {
    int blockLength = 0;  // samples
    int frameBytes = 0;
};

// The sizes of a mode; zero for a mode other than 20 or 30.
[[nodiscard]] IlbcModeSizes IlbcSizesForMode(int mode);

struct IlbcEncoderState {
    struct Free {
        void operator()(iLBC_encinst_t_* encoder) const;
    };
    std::unique_ptr<iLBC_encinst_t_, Free> instance;
    int blockLength = 0;
    int frameBytes = 0;
};

struct IlbcDecoderState {
    struct Free {
        void operator()(iLBC_decinst_t_* decoder) const;
    };
    std::unique_ptr<iLBC_decinst_t_, Free> instance;
    int blockLength = 0;
    int frameBytes = 0;
    // The coder always runs its enhancer; the flag records what the caller asked for.
    bool enhancer = true;
};

// Both return false for a mode other than 20 or 30, or when the coder cannot be made.
bool IlbcInitEncoderState(IlbcEncoderState& state, int mode);
bool IlbcInitDecoderState(IlbcDecoderState& state, int mode, bool enhancer);

// Writes one block of samples (mode kIlbcNormalFrame decodes frame, which must be exactly the mode's bytes;
// kIlbcLostFrame conceals one lost block). Returns the samples written, 0 on failure.
int IlbcDecodeFrame(std::span<float> out, std::span<const std::uint8_t> frame, IlbcDecoderState& state,
                    int mode);

// Encodes one block (the mode's block length of samples); returns the bytes written, 0 on failure.
int IlbcEncodeFrame(std::span<std::uint8_t> out, std::span<const float> in, IlbcEncoderState& state);

}  // namespace ringwell
