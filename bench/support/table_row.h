// A row of the one table, of Ringwell beside baresip, that scripts/bench prints at the end of a run. A
// benchmark writes each row as a line of its standard output, its fields apart by tabs:
//
//   TABLE  what is measured  Ringwell's figure  baresip's figure  unit
//
// and scripts/bench gathers the rows of every benchmark into the table, with the ratio of the two figures
// where both are numbers. A figure that was not measured is "-".
#pragma once

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace ringwell::bench {

// A figure not measured in this run: the peer was missing, or the measurement failed.
inline constexpr double kNotMeasured = std::numeric_limits<double>::quiet_NaN();

// A figure as the table shows it: rounded to the decimals, or "-" when not measured.
inline std::string Figure(double value, int decimals = 0) {
    if (!std::isfinite(value)) return "-";
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Figures that vary within a run as "lowest-highest", rounded to the decimals; one alone as itself.
inline std::string Spread(const std::vector<double>& values, int decimals = 0) {
    if (values.empty()) return "-";
    double low = values.front();
    double high = values.front();
    for (const double v : values) {
        low = std::fmin(low, v);
        high = std::fmax(high, v);
    }
    const std::string lowest = Figure(low, decimals);
    const std::string highest = Figure(high, decimals);
    return lowest == highest ? lowest : lowest + "-" + highest;
}

// Writes the row; the figures as they are to be shown, such as a spread "334-421".
inline void TableRow(std::string_view what, std::string_view ringwell, std::string_view baresip,
                     std::string_view unit) {
    std::string line = "TABLE";
    for (const std::string_view field : {what, ringwell, baresip, unit}) {
        line += '\t';
        // A field never splits the line or its neighbours.
        for (const char c : field) line += c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
    }
    line += '\n';
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
}

// Writes the row of two numbers, each rounded to the decimals.
inline void TableRow(std::string_view what, double ringwell, double baresip, std::string_view unit,
                     int decimals = 0) {
    TableRow(what, Figure(ringwell, decimals), Figure(baresip, decimals), unit);
}

}  // namespace ringwell::bench
