// What the linear-prediction vocoders share: windows, autocorrelation, the Levinson-Durbin recursion, the
// all-pole lattice that resynthesises speech, and the autocorrelation pitch peak.
//
// Predictors follow A(z) = 1 + a1 z^-1 + ... + ap z^-p, so the residual is x[n] + sum a_i x[n-i], and the
// reflection coefficients are those of that recursion (k1 is negative for low-pass speech).
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

namespace ringwell {

inline constexpr int kLpcOrder = 10;

// w[i] = (0.54 - 0.46 cos(2 pi i / (n - 1))) * scale.
[[nodiscard]] std::vector<float> HammingWindow(std::size_t n, float scale);

// r[l] = sum x[i] x[i + l] for l = 0 ... r.size() - 1.
void Autocorrelate(std::span<const float> x, std::span<float> r);

// From r[0 ... p] to the predictor a[0 ... p] (a[0] = 1) and the reflection coefficients k[0 ... p-1] (k1
// first); returns the residual power. A signal with no power, or a recursion that loses its stability on
// bad numbers, gives the flat predictor, zero coefficients and a residual of 0: silence, not a division by
// zero.
float LevinsonDurbin(std::span<const float> r, std::span<float> predictor, std::span<float> reflection);

// The reflection coefficients of a predictor (step-down recursion); false, with zeros, when it is unstable.
bool PredictorToReflection(std::span<const float> predictor, std::span<float> reflection);

// The all-pole synthesis lattice with the coefficients of LevinsonDurbin, its memories kept across calls.
class SynthesisLattice {
  public:
    // One sample: excitation in, speech out. k holds k1 ... k10.
    float Step(float excitation, std::span<const float, kLpcOrder> k);
    void Clear() { memory_.fill(0.0F); }

  private:
    std::array<float, kLpcOrder + 1> memory_{};
};

// The largest r[l] over minLag <= l <= maxLag that is a local maximum (with r[l + 1] taken as smaller past
// the end); -1 when none is above 0.
[[nodiscard]] int AutocorrelationPeak(std::span<const float> r, int minLag, int maxLag);

// The vertex offset (-0.5 to 0.5) of the parabola through three neighbouring values around a peak.
[[nodiscard]] float ParabolicOffset(float left, float centre, float right);

// 15-bit pseudo-random numbers for unvoiced excitation: each decoder draws from its own, so a reset or a
// second decoder cannot change another's output.
class NoiseSource15 {
  public:
    explicit NoiseSource15(unsigned seed = 1) : state_(seed) {}
    // 0 to 32767.
    int Next() {
        state_ = state_ * 1103515245U + 12345U;
        return static_cast<int>((state_ >> 16) & 0x7FFFU);
    }
    // Uniform in [-0.5, 0.5).
    float Centred() { return static_cast<float>(Next()) / 32768.0F - 0.5F; }

  private:
    unsigned state_;
};

}  // namespace ringwell
