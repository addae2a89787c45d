// Which thread each manager runs on. The start-up binds every manager's proxies to the thread named here;
// managers that share a thread never run at the same time, so calls between them need no lock either.
#pragma once

#include <array>
#include <string_view>

#include "components/manager_names.h"

namespace ringwell {

enum class ManagerThread {
    SipAndTunnel,   // reported as "SIP/Burrow Protocol Thread ID: "
    Rtp,            // "RTP Protocol Thread ID: "
    AudioAndCodec,  // "Audio/Codec Manager Thread ID: "
    Ui,             // "UI Thread ID: ", the thread that runs the start-up
    // A web request may take its whole time-out; on a thread of its own it holds up nothing else, and
    // never the window.
    Http,
};

struct ManagerPlacement {
    std::string_view name;  // the name under which the manager publishes its proxy
    ManagerThread thread;
};

// In the order in which the start-up makes the managers.
inline constexpr std::array<ManagerPlacement, 7> kManagerPlacements = {{
    {kSipManagerName, ManagerThread::SipAndTunnel},
    {kCodecManagerName, ManagerThread::AudioAndCodec},
    {kUiManagerName, ManagerThread::Ui},
    {kAudioManagerName, ManagerThread::AudioAndCodec},
    {kHttpManagerName, ManagerThread::Http},
    {kRtpManagerName, ManagerThread::Rtp},
    {kTunnelManagerName, ManagerThread::SipAndTunnel},
}};

}  // namespace ringwell
