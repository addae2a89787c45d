// The 33-byte GSM frame: a 0xD signature and 260 bits of parameters, most significant bit first.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "codecs/voice/gsm_tables.h"

namespace ringwell::gsm {

void PackFrame(const FrameParameters& parameters, std::span<std::uint8_t, 33> frame);

// Nothing when the frame does not begin with the signature.
std::optional<FrameParameters> UnpackFrame(std::span<const std::uint8_t, 33> frame);

}  // namespace ringwell::gsm
