// Which of the standard speech codecs this build carries. A codec that is left out is never offered.
#pragma once

#ifndef RINGWELL_WITH_G729
#define RINGWELL_WITH_G729 0
#endif
#ifndef RINGWELL_WITH_ILBC
#define RINGWELL_WITH_ILBC 0
#endif

namespace ringwell {

enum class StandardCodec { G729, Ilbc };

inline constexpr bool kG729Available = RINGWELL_WITH_G729 != 0;
inline constexpr bool kIlbcAvailable = RINGWELL_WITH_ILBC != 0;

[[nodiscard]] bool StandardCodecAvailable(StandardCodec codec);

}  // namespace ringwell
