// The system's cryptographic random bytes: the one source behind every random number and identifier.
#pragma once

#include <cstddef>
#include <span>

namespace ringwell::platform {

// Fills the bytes from the kernel's random source, waiting for it to be seeded after boot. Returns false
// only when the kernel cannot give random bytes at all; there is deliberately no weaker fallback.
[[nodiscard]] bool FillRandomBytes(std::span<std::byte> bytes);

}  // namespace ringwell::platform
