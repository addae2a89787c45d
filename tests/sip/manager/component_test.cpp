#include <gtest/gtest.h>

#include "sip/manager/sip_manager_component.h"

namespace ringwell {
namespace {

// The component is every operation of the SIP interface; before its thread starts it holds no SIP state
// and ignores what it is asked.
TEST(SipManagerComponent, IsCompleteAndInertBeforeItsThreadStarts) {
    auto component = MakeComponent<CSipManagerComponent>(SipManagerServices{});
    ISipManager& sip = *component;
    sip.PlaceCall(LineId(1), CVsString("bob@example.com"), 0, CVsString());
    sip.HangUp(LineId(1));
    sip.DiscoverExternalSipPort(FirewallType::OpenIp);
    sip.OnTunnelData(Ipv4Address{0x7F000001}, 5060, CVsBuffer());
    EXPECT_EQ(component->Notify(1, 0), 0);
    EXPECT_NE(&component->Proxy(), static_cast<ISipManager*>(component.get()));
}

}  // namespace
}  // namespace ringwell
