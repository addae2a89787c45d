// The names under which the managers publish their main proxies at the work dispatcher, and under which
// the other managers look them up.
#pragma once

#include <string_view>

namespace ringwell {

inline constexpr std::string_view kSipManagerName = "{9254D33B-D979-435f-A58E-9B3844E3B146}";
inline constexpr std::string_view kRtpManagerName = "{07E8C173-4947-476b-BD62-644D5BD000AC}";
inline constexpr std::string_view kAudioManagerName = "{7725F693-2DD6-4eb5-8F08-58411AAE7435}";
inline constexpr std::string_view kCodecManagerName = "{BB9943FA-FC60-4a54-8747-76C10FE91773}";
inline constexpr std::string_view kUiManagerName = "{56968BDB-237C-401c-B42B-52DF8CDB3259}";
inline constexpr std::string_view kHttpManagerName = "{CD2D6B51-BB8B-4162-9E34-208D6766A8C5}";
inline constexpr std::string_view kTunnelManagerName = "{7F9CB71B-702C-4a10-A402-70701F24BA4F}";

}  // namespace ringwell
