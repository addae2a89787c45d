// The result by which the library's processing objects report that they could not open.
#pragma once

namespace ringwell {

inline constexpr int kVoiceObjectInitFailed = 255;

}  // namespace ringwell
