// Random numbers for the network layer: unpredictable ones from the kernel where an outsider must not
// guess them (DNS message ids), and a cheap uniform source for choices such as SRV weighting.
#pragma once

#include <cstdint>

namespace ringwell {

std::uint32_t VsNetUnpredictable32();
// A value from 0 to 0xFFFFFFFE.
std::uint32_t VsNetRandom();

}  // namespace ringwell
