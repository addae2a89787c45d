// Digests shown as text: lowercase hex, two digits a byte, leading zeros kept.
#pragma once

#include <cstdint>
#include <span>

#include "core/text/vs_string.h"

namespace ringwell {

CVsString VsHexText(std::span<const std::uint8_t> bytes);

// The MD5 of a text's bytes as 32 hex digits; a null text counts as empty.
CVsString VsMd5HexOfText(const char* text);

// The MD5 of a file's bytes as 32 hex digits; empty when the file cannot be read whole.
CVsString VsMd5HexOfFile(const char* path);

}  // namespace ringwell
