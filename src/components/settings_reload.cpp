#include "components/settings_reload.h"

#include "components/audio_manager_interface.h"
#include "components/manager_names.h"
#include "components/rtp_manager_interface.h"
#include "components/sip_manager_interface.h"
#include "components/tunnel_manager_interface.h"
#include "core/thread/component.h"
#include "core/thread/work_dispatcher.h"

namespace ringwell {
namespace {

// The published proxy, held while it is called: a manager that stops meanwhile stays valid until then.
template <class I>
ComponentPtr<I> Find(std::string_view name) {
    return ComponentPtr<I>::Adopt(static_cast<I*>(VsGetWorkDispatcher().FindNamedTargetAddRef(name)));
}

}  // namespace

void ReloadManagersSettings() {
    if (auto sip = Find<ISipManager>(kSipManagerName)) sip->ReloadSettings();
    if (auto tunnel = Find<ITunnelManager>(kTunnelManagerName)) tunnel->LookupBurrowServer();
    if (auto audio = Find<IAudioManager>(kAudioManagerName)) audio->ReloadSettings();
    if (auto rtp = Find<IRtpManager>(kRtpManagerName)) rtp->ReloadSettings();
}

}  // namespace ringwell
