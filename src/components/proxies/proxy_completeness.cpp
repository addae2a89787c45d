// Each proxy carries every operation of its interface: an operation added to an interface and not to its
// proxy stops the build here rather than in the first manager that publishes the proxy.
#include <type_traits>

#include "components/proxies/audio_manager_proxy.h"
#include "components/proxies/codec_manager_proxy.h"
#include "components/proxies/http_manager_proxy.h"
#include "components/proxies/rtp_manager_proxy.h"
#include "components/proxies/sip_manager_proxy.h"
#include "components/proxies/tunnel_manager_proxy.h"
#include "components/proxies/ui_manager_proxy.h"

namespace ringwell {

static_assert(!std::is_abstract_v<SipManagerProxy>);
static_assert(!std::is_abstract_v<AudioManagerProxy>);
static_assert(!std::is_abstract_v<CodecManagerProxy>);
static_assert(!std::is_abstract_v<RtpManagerProxy>);
static_assert(!std::is_abstract_v<UiManagerProxy>);
static_assert(!std::is_abstract_v<HttpManagerProxy>);
static_assert(!std::is_abstract_v<TunnelManagerProxy>);

}  // namespace ringwell
