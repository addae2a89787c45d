#include "speech_measures.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace ringwell::testing {
namespace {

constexpr std::size_t kPiece = 80;  // 10 ms

double Correlate(std::span<const double> a, std::span<const double> b) {
    const std::size_t n = std::min(a.size(), b.size());
    if (n < 2) return 0;
    double ma = 0, mb = 0;
    for (std::size_t i = 0; i < n; ++i) {
        ma += a[i];
        mb += b[i];
    }
    ma /= static_cast<double>(n);
    mb /= static_cast<double>(n);
    double c = 0, va = 0, vb = 0;
    for (std::size_t i = 0; i < n; ++i) {
        c += (a[i] - ma) * (b[i] - mb);
        va += (a[i] - ma) * (a[i] - ma);
        vb += (b[i] - mb) * (b[i] - mb);
    }
    return va == 0 || vb == 0 ? 0 : c / std::sqrt(va * vb);
}

std::vector<double> Contour(std::span<const std::int16_t> s) {
    std::vector<double> out;
    for (std::size_t at = 0; at + kPiece <= s.size(); at += kPiece) {
        double e = 0;
        for (std::size_t i = at; i < at + kPiece; ++i) e += static_cast<double>(s[i]) * s[i];
        out.push_back(10.0 * std::log10(e / kPiece + 100.0));
    }
    return out;
}

std::vector<double> LogSpectrum(std::span<const std::int16_t> s) {
    constexpr std::size_t kFrame = 256;
    constexpr std::size_t kBands = 16;
    std::vector<double> bands(kBands, 0.0);
    std::vector<std::complex<double>> turn(kFrame);
    std::vector<double> window(kFrame);
    for (std::size_t i = 0; i < kFrame; ++i) {
        turn[i] = std::polar(1.0, -2 * std::numbers::pi * static_cast<double>(i) / kFrame);
        window[i] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / kFrame);
    }
    for (std::size_t at = 0; at + kFrame <= s.size(); at += kFrame / 2) {
        for (std::size_t b = 0; b < kBands; ++b) {
            // Eight DFT bins a band, Hann-windowed.
            for (std::size_t bin = b * 8; bin < b * 8 + 8; ++bin) {
                std::complex<double> sum = 0;
                for (std::size_t i = 0; i < kFrame; ++i)
                    sum += window[i] * s[at + i] * turn[(bin * i) % kFrame];
                bands[b] += std::norm(sum);
            }
        }
    }
    for (double& b : bands) b = 10.0 * std::log10(b + 1.0);
    return bands;
}

}  // namespace

double LevelDb(std::span<const std::int16_t> samples) {
    double e = 0;
    for (const std::int16_t v : samples) e += static_cast<double>(v) * v;
    if (samples.empty() || e == 0) return -200;
    return 10.0 * std::log10(e / static_cast<double>(samples.size()) / (32768.0 * 32768.0));
}

PitchSummary MeasurePitch(std::span<const std::int16_t> samples) {
    constexpr std::size_t kFrame = 320;
    std::vector<double> found;
    double loudest = 0;
    for (std::size_t at = 0; at + kFrame <= samples.size(); at += kPiece) {
        double e = 0;
        for (std::size_t i = at; i < at + kFrame; ++i) e += static_cast<double>(samples[i]) * samples[i];
        loudest = std::max(loudest, e);
    }
    for (std::size_t at = 0; at + kFrame <= samples.size(); at += kPiece) {
        const auto x = samples.subspan(at, kFrame);
        double e0 = 0;
        for (const std::int16_t v : x) e0 += static_cast<double>(v) * v;
        if (e0 < loudest * 0.01 || e0 == 0) continue;
        double best = 0;
        int bestLag = 0;
        for (int lag = 20; lag <= 160; ++lag) {
            double c = 0, e1 = 0, e2 = 0;
            for (std::size_t i = 0; i + static_cast<std::size_t>(lag) < kFrame; ++i) {
                c += static_cast<double>(x[i]) * x[i + static_cast<std::size_t>(lag)];
                e1 += static_cast<double>(x[i]) * x[i];
                e2 += static_cast<double>(x[i + static_cast<std::size_t>(lag)]) *
                      x[i + static_cast<std::size_t>(lag)];
            }
            const double r = e1 > 0 && e2 > 0 ? c / std::sqrt(e1 * e2) : 0;
            if (r > best) {
                best = r;
                bestLag = lag;
            }
        }
        if (best > 0.6) found.push_back(8000.0 / bestLag);
    }
    PitchSummary summary;
    summary.voicedFrames = static_cast<int>(found.size());
    if (!found.empty()) {
        std::nth_element(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(found.size() / 2),
                         found.end());
        summary.medianHz = found[found.size() / 2];
    }
    return summary;
}

double SpectralEnvelopeCorrelation(std::span<const std::int16_t> reference,
                                   std::span<const std::int16_t> test) {
    return Correlate(LogSpectrum(reference), LogSpectrum(test));
}

double AlignedEnvelopeCorrelation(std::span<const std::int16_t> reference, std::span<const std::int16_t> test,
                                  int maxDelay) {
    const std::vector<double> a = Contour(reference);
    const std::vector<double> b = Contour(test);
    double best = -1;
    for (int d = 0; d <= maxDelay / static_cast<int>(kPiece); ++d) {
        if (static_cast<std::size_t>(d) >= b.size()) break;
        best = std::max(best, Correlate(a, std::span(b).subspan(static_cast<std::size_t>(d))));
    }
    return best;
}

}  // namespace ringwell::testing
