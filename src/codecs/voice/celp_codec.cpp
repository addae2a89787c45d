#include "codecs/voice/celp_codec.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "codecs/voice/lsb_bit_stream.h"

namespace ringwell {
namespace {

constexpr CelpLsps kStartingLsps = {0.03F, 0.05F, 0.09F, 0.13F, 0.19F, 0.23F, 0.29F, 0.33F, 0.39F, 0.44F};
constexpr std::array<std::array<float, 2>, 4> kInterpolation = {
    {{7.0F / 8, 1.0F / 8}, {5.0F / 8, 3.0F / 8}, {3.0F / 8, 5.0F / 8}, {1.0F / 8, 7.0F / 8}}};
constexpr float kBandwidthExpansion = 0.994127F;
constexpr float kWeighting = 0.8F;
constexpr std::size_t kHistoryExtra = 149;
constexpr std::size_t kImpulseLength = 30;
constexpr int kWindowBelow = 15;
constexpr int kWindowAbove = 16;
constexpr int kWindowSize = 32;
constexpr int kFirstDelayIndex = 0;
constexpr int kZeroPitchGainIndex = 6;
constexpr float kSubMultipleShare = 0.88F;
constexpr int kSubMultipleReach = 8;
// LSPs closer than this (in cycles a sample) would put the synthesis filter's poles on the unit circle.
constexpr float kMinLspGap = 25.0F / 8000.0F;
// No excitation of real speech comes near this; it bounds what a hostile frame can build up.
constexpr float kExcitationLimit = 1.0e6F;
constexpr unsigned kLongDelayBits = 8;
constexpr unsigned kShortDelayBits = 5;
constexpr unsigned kGainBits = 5;
constexpr unsigned kCodewordBits = 8;

bool IsWholeDelay(float delay) { return std::abs(delay - std::round(delay)) <= 0.0001F; }

// The window of 32 indices around the previous one that a 5-bit delay code counts from.
int WindowStart(int previous) {
    int start = previous - kWindowBelow;
    if (start < 0) start = 0;
    if (previous + kWindowAbove > kCelpDelayCount - 1) start = kCelpDelayCount - kWindowSize;
    return start;
}

// Keeps LSPs in order and apart, so that the filter built from them is stable.
void OrderLsps(CelpLsps& lsps) {
    lsps[0] = std::clamp(lsps[0], kMinLspGap, 0.5F - kMinLspGap * kCelpLspCount);
    for (std::size_t i = 1; i < lsps.size(); ++i) lsps[i] = std::max(lsps[i], lsps[i - 1] + kMinLspGap);
    for (std::size_t i = lsps.size(); i-- > 0;) {
        const float ceiling = 0.5F - kMinLspGap * static_cast<float>(lsps.size() - i);
        lsps[i] =
            std::min(lsps[i], i + 1 < lsps.size() ? std::min(ceiling, lsps[i + 1] - kMinLspGap) : ceiling);
    }
}

CelpPredictor Expand(const CelpPredictor& a, float factor) {
    CelpPredictor out{};
    float power = 1.0F;
    for (std::size_t i = 0; i <= kLpcOrder; ++i) {
        out[i] = a[i] * power;
        power *= factor;
    }
    return out;
}

// y = x through 1 / A(z); memory holds the last outputs, newest first.
void AllPole(std::span<const float> x, std::span<float> y, const CelpPredictor& a,
             std::array<float, kLpcOrder>& memory) {
    for (std::size_t n = 0; n < x.size(); ++n) {
        float v = x[n];
        for (std::size_t i = 0; i < kLpcOrder; ++i) v -= a[i + 1] * memory[i];
        std::copy_backward(memory.begin(), memory.end() - 1, memory.end());
        memory[0] = v;
        y[n] = v;
    }
}

// y = x through A(z); memory holds the last inputs, newest first.
void AllZero(std::span<const float> x, std::span<float> y, const CelpPredictor& a,
             std::array<float, kLpcOrder>& memory) {
    for (std::size_t n = 0; n < x.size(); ++n) {
        float v = x[n];
        for (std::size_t i = 0; i < kLpcOrder; ++i) v += a[i + 1] * memory[i];
        std::copy_backward(memory.begin(), memory.end() - 1, memory.end());
        memory[0] = x[n];
        y[n] = v;
    }
}

// The symmetric (sum) and antisymmetric (difference) polynomials with their trivial roots divided out, as
// the six coefficients of their cosine series.
struct LspPolynomials {
    std::array<double, 6> sum{};
    std::array<double, 6> difference{};
};

LspPolynomials MakeLspPolynomials(const CelpPredictor& a) {
    std::array<double, kLpcOrder + 2> p{};
    std::array<double, kLpcOrder + 2> q{};
    for (std::size_t i = 0; i <= kLpcOrder + 1; ++i) {
        const double ai = i <= kLpcOrder ? a[i] : 0.0;
        const double mirror = i >= 1 ? a[kLpcOrder + 1 - i] : 0.0;
        p[i] = ai + mirror;
        q[i] = ai - mirror;
    }
    LspPolynomials out;
    double pPrev = 0.0;
    double qPrev = 0.0;
    for (std::size_t i = 0; i <= 5; ++i) {
        const double pp = p[i] - pPrev;
        const double qq = q[i] + qPrev;
        out.sum[i] = pp;
        out.difference[i] = qq;
        pPrev = pp;
        qPrev = qq;
    }
    return out;
}

// 2 sum c[i] T(5 - i)(x) + c[5], by the Chebyshev recursion.
double Chebyshev(const std::array<double, 6>& c, double x) {
    double tPrev = 1.0;  // T0
    double t = x;        // T1
    std::array<double, 6> tn{};
    tn[0] = 1.0;
    tn[1] = x;
    for (std::size_t n = 2; n <= 5; ++n) {
        const double next = 2.0 * x * t - tPrev;
        tPrev = t;
        t = next;
        tn[n] = next;
    }
    double v = c[5];
    for (std::size_t i = 0; i < 5; ++i) v += 2.0 * c[i] * tn[5 - i];
    return v;
}

// The LSP indices of a predictor, found directly on the quantiser grid.
std::array<int, kCelpLspCount> QuantiseLsps(const CelpPredictor& a) {
    const LspPolynomials poly = MakeLspPolynomials(a);
    std::array<int, kCelpLspCount> index{};
    float floor = 0.0F;
    for (int lsp = 0; lsp < kCelpLspCount; ++lsp) {
        const auto levels = CelpLspLevels(lsp);
        const auto& c = lsp % 2 == 0 ? poly.sum : poly.difference;
        const auto at = [&](std::size_t l) {
            return Chebyshev(c, std::cos(2.0 * std::numbers::pi * levels[l] / 8000.0));
        };
        std::size_t level = 0;
        while (level + 1 < levels.size() && levels[level] < floor) ++level;
        double value = at(level);
        std::size_t chosen = level;
        // Each polynomial starts positive at zero frequency and changes sign at each of its roots. When the
        // starting level already lies past this LSP's root, walking on would run to the next root of the
        // same polynomial and crowd the LSPs above; the starting level is then the nearest there is.
        const bool beforeRoot = (value > 0.0) == ((lsp / 2) % 2 == 0);
        while (beforeRoot && level + 1 < levels.size()) {
            const double next = at(level + 1);
            const bool crossed = (next < 0.0) != (value < 0.0);
            if (crossed || level + 2 == levels.size()) {
                chosen = std::abs(next) < std::abs(value) ? level + 1 : level;
                break;
            }
            value = next;
            ++level;
            chosen = level;
        }
        index[static_cast<std::size_t>(lsp)] = static_cast<int>(chosen);
        floor = levels[chosen];
    }
    return index;
}

CelpLsps LspLevels(const std::array<int, kCelpLspCount>& index) {
    CelpLsps lsps{};
    for (int i = 0; i < kCelpLspCount; ++i) {
        lsps[static_cast<std::size_t>(i)] =
            CelpLspLevels(i)[static_cast<std::size_t>(index[static_cast<std::size_t>(i)])] / 8000.0F;
    }
    OrderLsps(lsps);
    return lsps;
}

CelpLsps Interpolate(const CelpLsps& previous, const CelpLsps& current, std::size_t subframe) {
    CelpLsps out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = kInterpolation[subframe][0] * previous[i] + kInterpolation[subframe][1] * current[i];
    }
    return out;
}

// The adaptive codebook's vector for a delay: past excitation, repeated within the subframe when the delay
// is shorter, interpolated for a fractional delay.
void AdaptiveVector(std::span<const float> history, float delay, std::span<float> out) {
    const std::size_t past = history.size();
    std::vector<float> extended(past + out.size());
    std::copy(history.begin(), history.end(), extended.begin());
    const auto whole = static_cast<std::size_t>(std::floor(delay));
    const float fraction = delay - static_cast<float>(whole);
    const auto* taps = fraction < 0.0001F ? nullptr : CelpFractionTaps(fraction);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::size_t at = past + i;
        float v = 0.0F;
        if (taps == nullptr) {
            v = extended[at - whole];
        } else {
            const std::size_t before = at - whole - 1;
            for (std::size_t t = 0; t < kCelpInterpolationTaps; ++t)
                v += (*taps)[t] * extended[before + t - 3];
        }
        extended[at] = v;
        out[i] = v;
    }
}

void PushExcitation(std::vector<float>& history, std::span<const float> excitation) {
    const std::size_t n = excitation.size();
    std::copy(history.begin() + static_cast<std::ptrdiff_t>(n), history.end(), history.begin());
    for (std::size_t i = 0; i < n; ++i) {
        const float v = excitation[i];
        history[history.size() - n + i] =
            std::isfinite(v) ? std::clamp(v, -kExcitationLimit, kExcitationLimit) : 0.0F;
    }
}

void Codeword(int number, std::span<float> out) {
    const auto start = static_cast<std::size_t>(2 * (kCelpCodewords - number));
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = kCelpCodebook[start + i];
}

int NearestLevel(std::span<const float> levels, float value) {
    int best = 0;
    float gap = std::abs(levels[0] - value);
    for (std::size_t i = 1; i < levels.size(); ++i) {
        const float g = std::abs(levels[i] - value);
        if (g < gap) {
            gap = g;
            best = static_cast<int>(i);
        }
    }
    return best;
}

int QuantiseCodebookGain(float gain) {
    const auto& m = kCelpCodebookGainMidpoints;
    int i = 15;
    for (const int step : {8, 4, 2, 1}) i += gain > m[static_cast<std::size_t>(i)] ? step : -step;
    if (i < static_cast<int>(m.size()) && gain > m[static_cast<std::size_t>(i)]) ++i;
    return std::clamp(i, 0, kCelpGainLevels - 1);
}

struct Score {
    float match = 0.0F;
    float gain = 0.0F;
};

// cor and eng over the even samples, doubled.
Score EvenScore(std::span<const float> target, std::span<const float> y) {
    float cor = 0.0F;
    float eng = 0.0F;
    for (std::size_t i = 0; i < y.size(); i += 2) {
        cor += target[i] * y[i];
        eng += y[i] * y[i];
    }
    cor *= 2.0F;
    eng *= 2.0F;
    if (!(eng > 0.0F)) eng = 1.0F;
    return {cor * cor / eng, cor / eng};
}

void Convolve(std::span<const float> x, std::span<const float> h, std::span<float> y) {
    for (std::size_t n = 0; n < y.size(); ++n) {
        float v = 0.0F;
        const std::size_t reach = std::min(n + 1, h.size());
        for (std::size_t j = 0; j < reach; ++j) v += h[j] * x[n - j];
        y[n] = v;
    }
}

std::int16_t ToSample(float v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<std::int16_t>(std::clamp(std::nearbyint(v), -32768.0F, 32767.0F));
}

}  // namespace

CelpPredictor CelpLspToPredictor(const CelpLsps& lsps) {
    // Products of second-order sections: odd-numbered LSPs for the sum polynomial, even ones for the
    // difference; then the roots at z = -1 and z = 1 go back in and the two halves are averaged.
    std::array<double, kLpcOrder + 2> p{};
    std::array<double, kLpcOrder + 2> q{};
    p[0] = q[0] = 1.0;
    std::size_t pOrder = 0;
    std::size_t qOrder = 0;
    for (std::size_t i = 0; i < lsps.size(); ++i) {
        auto& poly = i % 2 == 0 ? p : q;
        std::size_t& order = i % 2 == 0 ? pOrder : qOrder;
        const double c = -2.0 * std::cos(2.0 * std::numbers::pi * lsps[i]);
        for (std::size_t j = order + 2; j >= 2; --j) poly[j] += c * poly[j - 1] + poly[j - 2];
        poly[1] += c * poly[0];
        order += 2;
    }
    CelpPredictor a{};
    for (std::size_t i = 0; i <= kLpcOrder; ++i) {
        const double pi = p[i] + (i >= 1 ? p[i - 1] : 0.0);
        const double qi = q[i] - (i >= 1 ? q[i - 1] : 0.0);
        a[i] = static_cast<float>(0.5 * (pi + qi));
    }
    a[0] = 1.0F;
    return a;
}

void CelpEncoderState::Init(std::size_t frameLength) {
    frameLength_ = frameLength;
    subframe_ = frameLength / 4;
    searchCount_ = kCelpCodewords;
    counter_ = 0;
    previousDelay_ = 0;
    previousLsps_ = kStartingLsps;
    window_ = HammingWindow(frameLength, 1.0F);
    hpIn_.fill(0.0F);
    hpOut_.fill(0.0F);
    previousFrame_.assign(frameLength, 0.0F);
    excitation_.assign(subframe_ + kHistoryExtra, 0.0F);
    speechMemory_.fill(0.0F);
    weightedMemory_.fill(0.0F);
    ringMemory_.fill(0.0F);
}

void CelpEncoderState::SetSearchCount(int count) { searchCount_ = std::clamp(count, 0, kCelpCodewords); }

CelpEncoderState::Choice CelpEncoderState::Subframe(std::span<const float> speech, const CelpPredictor& a) {
    const std::size_t n = speech.size();
    const CelpPredictor weighted = Expand(a, kWeighting);
    Choice choice;

    // Target: the weighted speech less what the weighted synthesis filter still rings with.
    std::vector<float> target(n);
    std::vector<float> residual(n);
    AllZero(speech, residual, a, speechMemory_);
    AllPole(residual, target, weighted, weightedMemory_);
    std::vector<float> ring(n);
    std::vector<float> zeros(n, 0.0F);
    std::array<float, kLpcOrder> ringCopy = ringMemory_;
    AllPole(zeros, ring, weighted, ringCopy);
    for (std::size_t i = 0; i < n; ++i) target[i] -= ring[i];

    std::array<float, kImpulseLength> h{};
    {
        std::array<float, kImpulseLength> pulse{};
        pulse[0] = 1.0F;
        std::array<float, kLpcOrder> memory{};
        AllPole(pulse, h, weighted, memory);
    }

    // Adaptive codebook.
    const auto& delays = CelpDelays();
    std::vector<float> adaptive(n, 0.0F);
    std::vector<float> filtered(n, 0.0F);
    float pitchGain = 0.0F;
    int delayIndex = kFirstDelayIndex;
    if (counter_ == 1) {
        choice.pitchGainIndex = kZeroPitchGainIndex;
        AdaptiveVector(excitation_, delays[kFirstDelayIndex], adaptive);
    } else {
        const bool odd = counter_ % 2 == 1;
        const int first = odd ? 0 : WindowStart(previousDelay_);
        const int last = odd ? kCelpDelayCount - 1 : first + kWindowSize - 1;
        std::vector<float> candidate(n);
        std::vector<float> y(n);
        const auto score = [&](int index) {
            const float delay = delays[static_cast<std::size_t>(index)];
            if (!IsWholeDelay(delay)) return Score{};
            AdaptiveVector(excitation_, delay, candidate);
            Convolve(candidate, h, y);
            return EvenScore(target, y);
        };
        std::vector<Score> scores(static_cast<std::size_t>(last - first + 1));
        int best = first;
        for (int i = first; i <= last; ++i) {
            scores[static_cast<std::size_t>(i - first)] = score(i);
            if (scores[static_cast<std::size_t>(i - first)].match >
                scores[static_cast<std::size_t>(best - first)].match)
                best = i;
        }
        if (odd) {
            // A period's multiple often matches nearly as well as the period: prefer the shorter one.
            for (const int sub : CelpSubMultiples()[static_cast<std::size_t>(best)]) {
                if (sub < 0) continue;
                int local = -1;
                for (int i = std::max(first, sub - kSubMultipleReach);
                     i <= std::min(last, sub + kSubMultipleReach); ++i) {
                    if (local < 0 || scores[static_cast<std::size_t>(i - first)].match >
                                         scores[static_cast<std::size_t>(local - first)].match)
                        local = i;
                }
                if (local >= 0 &&
                    scores[static_cast<std::size_t>(local - first)].match >=
                        kSubMultipleShare * scores[static_cast<std::size_t>(best - first)].match &&
                    scores[static_cast<std::size_t>(local - first)].match > 0.0F) {
                    best = local;
                }
            }
        }
        delayIndex = best;
        choice.delayCode = odd ? best : best - first;
        AdaptiveVector(excitation_, delays[static_cast<std::size_t>(best)], adaptive);
        Convolve(adaptive, h, filtered);
        const float optimum = EvenScore(target, filtered).gain;
        choice.pitchGainIndex = NearestLevel(kCelpPitchGains, optimum);
    }
    previousDelay_ = delayIndex;
    pitchGain = kCelpPitchGains[static_cast<std::size_t>(choice.pitchGainIndex)];
    Convolve(adaptive, h, filtered);

    float energy = 1e-6F;
    float cross = 1e-6F;
    for (std::size_t i = 0; i < n; ++i) {
        const float before = target[i];
        target[i] -= pitchGain * filtered[i];
        energy += before * before;
        cross += before * target[i];
    }
    const float c = cross / energy;

    // Stochastic codebook: each codeword is the last shifted by two, so its filtered form is updated
    // rather than filtered afresh.
    std::vector<float> word(n);
    std::vector<float> y(n);
    Codeword(1, word);
    Convolve(word, h, y);
    Score best = EvenScore(target, y);
    int bestWord = 1;
    float lastEng = 0.0F;
    for (std::size_t i = 0; i < n; i += 2) lastEng += y[i] * y[i];
    lastEng *= 2.0F;
    const int count = std::max(searchCount_, 1);
    for (int k = 2; k <= count; ++k) {
        const auto start = static_cast<std::size_t>(2 * (kCelpCodewords - k));
        const float c0 = kCelpCodebook[start];
        const float c1 = kCelpCodebook[start + 1];
        const float tail = y[n - 2] * y[n - 2] + y[n - 1] * y[n - 1];
        for (std::size_t i = n; i-- > 2;) y[i] = y[i - 2];
        y[0] = y[1] = 0.0F;
        if (c0 != 0.0F || c1 != 0.0F) {
            for (std::size_t i = 0; i < kImpulseLength && i < n; ++i) {
                y[i] += c0 * h[i];
                if (i + 1 < n) y[i + 1] += c1 * h[i];
            }
        }
        Score s;
        if (c0 == 0.0F && c1 == 0.0F) {
            float cor = 0.0F;
            for (std::size_t i = 0; i < n; ++i) cor += target[i] * y[i];
            float eng = lastEng - tail;
            lastEng = eng;
            if (!(eng > 0.0F)) eng = 1.0F;
            s = {cor * cor / eng, cor / eng};
        } else {
            s = EvenScore(target, y);
            float eng = 0.0F;
            for (std::size_t i = 0; i < n; i += 2) eng += y[i] * y[i];
            lastEng = 2.0F * eng;
        }
        if (s.match >= best.match) {
            best = s;
            bestWord = k;
        }
    }
    const float root = std::sqrt(std::abs(c));
    float scale = root;
    if (root < 0.2F) {
        scale = 0.2F;
    } else if (root > 0.9F) {
        scale = 1.4F * root;
    }
    choice.codeword = bestWord;
    choice.codebookGainIndex = QuantiseCodebookGain(best.gain * scale);

    // The excitation as the decoder will rebuild it.
    Codeword(bestWord, word);
    const float codebookGain = kCelpCodebookGains[static_cast<std::size_t>(choice.codebookGainIndex)];
    std::vector<float> excitation(n);
    for (std::size_t i = 0; i < n; ++i) excitation[i] = pitchGain * adaptive[i] + codebookGain * word[i];
    PushExcitation(excitation_, excitation);
    std::vector<float> unused(n);
    AllPole(excitation, unused, weighted, ringMemory_);
    for (float& m : ringMemory_) {
        if (!std::isfinite(m)) m = 0.0F;
    }
    return choice;
}

int CelpEncoderState::EncodeFrame(std::span<const std::int16_t> samples,
                                  std::span<std::uint8_t, kCelpFrameBytes> frame) {
    const std::size_t length = frameLength_;
    std::vector<float> filtered(length);
    for (std::size_t i = 0; i < length; ++i) {
        const float x = i < samples.size() ? static_cast<float>(samples[i]) : 0.0F;
        const float zero = 0.946F * x - 1.892F * hpIn_[0] + 0.946F * hpIn_[1];
        hpIn_[1] = hpIn_[0];
        hpIn_[0] = x;
        const float y = zero + 1.889033F * hpOut_[0] - 0.8948743F * hpOut_[1];
        hpOut_[1] = hpOut_[0];
        hpOut_[0] = y;
        filtered[i] = y;
    }
    // The coded frame is half a frame behind the input: its second half is still being looked at.
    std::vector<float> buffer(length);
    const std::size_t half = length / 2;
    std::copy(previousFrame_.begin() + static_cast<std::ptrdiff_t>(half), previousFrame_.end(),
              buffer.begin());
    std::copy(filtered.begin(), filtered.begin() + static_cast<std::ptrdiff_t>(length - half),
              buffer.begin() + static_cast<std::ptrdiff_t>(half));
    previousFrame_ = filtered;

    std::vector<float> windowed(length);
    for (std::size_t i = 0; i < length; ++i) windowed[i] = buffer[i] * window_[i];
    std::array<float, kLpcOrder + 1> r{};
    Autocorrelate(windowed, r);
    CelpPredictor a{};
    std::array<float, kLpcOrder> k{};
    LevinsonDurbin(r, a, k);
    a = Expand(a, kBandwidthExpansion);

    const auto index = QuantiseLsps(a);
    const CelpLsps lsps = LspLevels(index);
    LsbBitWriter out(frame);
    for (std::size_t i = 0; i < index.size(); ++i) out.Put(static_cast<unsigned>(index[i]), kCelpLspBits[i]);
    for (std::size_t s = 0; s < 4; ++s) {
        const CelpPredictor sub = CelpLspToPredictor(Interpolate(previousLsps_, lsps, s));
        ++counter_;
        const Choice c = Subframe(std::span(buffer).subspan(s * subframe_, subframe_), sub);
        out.Put(static_cast<unsigned>(c.delayCode), counter_ % 2 == 1 ? kLongDelayBits : kShortDelayBits);
        out.Put(static_cast<unsigned>(c.pitchGainIndex), kGainBits);
        out.Put(static_cast<unsigned>(c.codeword - 1), kCodewordBits);
        out.Put(static_cast<unsigned>(c.codebookGainIndex), kGainBits);
    }
    previousLsps_ = lsps;
    return static_cast<int>(kCelpFrameBytes);
}

CelpDecoderState::CelpDecoderState(std::size_t frameLength) {
    Init(frameLength);
    ClearHistory();
}

void CelpDecoderState::Init(std::size_t frameLength) {
    if (frameLength != frameLength_) {
        frameLength_ = frameLength;
        excitation_.assign(frameLength / 4 + kHistoryExtra, 0.0F);
    }
    previousLsps_ = kStartingLsps;
}

void CelpDecoderState::ClearHistory() {
    std::fill(excitation_.begin(), excitation_.end(), 0.0F);
    synthesisMemory_.fill(0.0F);
    postZeroMemory_.fill(0.0F);
    postPoleMemory_.fill(0.0F);
    tiltMemory_ = 0.0F;
    powerIn_ = powerOut_ = 0.0F;
}

int CelpDecoderState::DecodeFrame(std::span<const std::uint8_t, kCelpFrameBytes> frame,
                                  std::span<std::int16_t> samples) {
    const std::size_t n = frameLength_ / 4;
    LsbBitReader in(frame);
    std::array<int, kCelpLspCount> index{};
    for (std::size_t i = 0; i < index.size(); ++i) index[i] = static_cast<int>(in.Get(kCelpLspBits[i]));
    const CelpLsps lsps = LspLevels(index);
    const auto& delays = CelpDelays();

    int previousIndex = 0;
    std::vector<float> adaptive(n), word(n), excitation(n), speech(n), post(n);
    for (std::size_t s = 0; s < 4; ++s) {
        const bool odd = s % 2 == 0;
        const auto delayCode = static_cast<int>(in.Get(odd ? kLongDelayBits : kShortDelayBits));
        const auto pitchIndex = in.Get(kGainBits);
        const auto codeword = static_cast<int>(in.Get(kCodewordBits)) + 1;
        const auto gainIndex = in.Get(kGainBits);
        const int delayIndex = odd ? delayCode : WindowStart(previousIndex) + delayCode;
        previousIndex = delayIndex;

        const CelpPredictor a = CelpLspToPredictor(Interpolate(previousLsps_, lsps, s));
        AdaptiveVector(excitation_, delays[static_cast<std::size_t>(delayIndex)], adaptive);
        Codeword(codeword, word);
        const float pitchGain = kCelpPitchGains[pitchIndex];
        const float codebookGain = kCelpCodebookGains[gainIndex];
        for (std::size_t i = 0; i < n; ++i) excitation[i] = pitchGain * adaptive[i] + codebookGain * word[i];
        PushExcitation(excitation_, excitation);
        AllPole(excitation, speech, a, synthesisMemory_);

        // Post-filter: formant emphasis, a tilt against its low-pass colour, then the level put back.
        AllZero(speech, post, Expand(a, 0.5F), postZeroMemory_);
        AllPole(post, post, Expand(a, 0.8F), postPoleMemory_);
        std::array<float, kLpcOrder> k{};
        PredictorToReflection(a, k);
        // Here k1 has the sign of the first normalised autocorrelation: positive for low-pass speech.
        const float k1 = -k[0];
        const float mu = k1 > 0.0F ? -0.5F * k1 : 0.0F;
        for (std::size_t i = 0; i < n; ++i) {
            const float x = post[i];
            post[i] = x + mu * tiltMemory_;
            tiltMemory_ = x;
            powerIn_ = 0.99F * powerIn_ + 0.01F * speech[i] * speech[i];
            powerOut_ = 0.99F * powerOut_ + 0.01F * post[i] * post[i];
        }
        if (powerOut_ > 0.0F) {
            const float gain = std::sqrt(powerIn_ / powerOut_);
            for (float& v : post) v *= gain;
        }

        // A frame that drives the filters beyond any number leaves nothing of itself behind.
        if (!std::all_of(post.begin(), post.end(), [](float v) { return std::isfinite(v); }) ||
            !std::isfinite(powerIn_) || !std::isfinite(powerOut_)) {
            ClearHistory();
            std::fill(post.begin(), post.end(), 0.0F);
        }
        // Overload guard: scaled down until few samples pass full scale.
        for (;;) {
            int over = 0;
            float sum = 0.0F;
            for (const float v : post) {
                if (std::abs(v) > 32768.0F) {
                    ++over;
                    sum += std::abs(v);
                }
            }
            if (!(over >= 10 || (over >= 5 && sum > 1e6F))) break;
            for (float& v : post) v *= 0.05F;
        }
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t at = s * n + i;
            if (at < samples.size()) samples[at] = ToSample(post[i]);
        }
    }
    previousLsps_ = lsps;
    return static_cast<int>(frameLength_);
}

}  // namespace ringwell
