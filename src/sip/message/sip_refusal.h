// Why a SIP parser refused its input: parsers return nothing and leave the reason here for the trace.
#pragma once

#include <optional>
#include <string_view>

namespace ringwell {

// Records the reason on the calling thread and gives the empty result a parser returns.
std::nullopt_t Refuse(std::string_view why);

// The reason given by the latest refusal on this thread; empty when none.
std::string_view LastSipRefusal();

}  // namespace ringwell
