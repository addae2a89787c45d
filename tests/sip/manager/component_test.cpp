#include <gtest/gtest.h>

#include "sip/manager/sip_manager_component.h"

#include "components/owner_thread.h"
#include "components/recording_managers.h"
#include "core/thread/work_dispatcher.h"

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

// The tunnel's connection state is a value the manager only passes on to the user interface, as it is;
// once the manager stops, nothing more reaches the user interface.
TEST(SipManagerComponent, PassesTheConnectionStateOnUntilItStops) {
    testing::OwnerThread owner;
    auto ui = MakeComponent<testing::RecordingUiManager>();
    ui->RegisterAll(owner.Target());
    auto component = MakeComponent<CSipManagerComponent>(SipManagerServices{});
    component->OnStart(1);
    ISipManager& sip = *component;
    sip.ShowConnectionState(2);
    ASSERT_TRUE(ui->WaitForCalls(1));
    component->OnStop(5);
    sip.ShowConnectionState(1);
    // A call of the test's own, after the one that must not arrive, shows that it did not.
    ui->Proxy().ShowConnectionState(0);
    ASSERT_TRUE(ui->WaitForCalls(2));
    EXPECT_EQ(ui->Texts(),
              (std::vector<std::string>{"ShowConnectionState | u32 2", "ShowConnectionState | u32 0"}));
    ui->UnregisterAll();
    VsGetWorkDispatcher().ReleaseComponents();
}

}  // namespace
}  // namespace ringwell
