#include "nat/burrow/firewall_decision.h"

#include <gtest/gtest.h>

#include "nat/burrow/firewall_type_text.h"

namespace ringwell {
namespace {

using F = FirewallType;

TEST(FirewallDecision, TunnelFollowsTheUseAndRtpSettings) {
    struct Case {
        F discovered;
        std::int32_t use;
        std::int32_t forceRtp;
        bool servers;
        F decided;
    };
    const Case cases[] = {
        {F::SymmetricNat, -1, -1, true, F::BurrowWithRtp},
        {F::PortRestrictedConeNat, -1, 0, true, F::BurrowWithoutRtp},
        {F::PortRestrictedConeNat, -1, 1, true, F::BurrowWithRtp},
        {F::FullConeNat, -1, -1, true, F::FullConeNat},
        {F::OpenIp, -1, 1, true, F::OpenIp},
        {F::RestrictedConeNat, -1, 0, true, F::BurrowWithRtp},
        {F::RestrictedFirewall, -1, 0, true, F::BurrowWithRtp},
        {F::NotDiscovered, -1, 0, true, F::BurrowWithoutRtp},
        {F::Blocked, -1, -1, true, F::BurrowWithRtp},
        {F::SymmetricNat, -1, 5, true, F::SymmetricNat},
        {F::OpenIp, 1, 0, true, F::BurrowWithRtp},
        {F::FullConeNat, 1, -1, true, F::BurrowWithRtp},
        {F::SymmetricFirewall, 1, 0, true, F::BurrowWithoutRtp},
        {F::SymmetricFirewall, 1, 1, true, F::BurrowWithRtp},
        {F::SymmetricNat, 0, 1, true, F::SymmetricNat},
        {F::SymmetricNat, 2, 1, true, F::SymmetricNat},
        {F::SymmetricNat, 1, 1, false, F::SymmetricNat},
        {F::SymmetricNat, -1, -1, false, F::SymmetricNat},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecideFirewallType(c.discovered, c.use, c.forceRtp, c.servers), c.decided)
            << FirewallTypeName(c.discovered) << " use " << c.use << " rtp " << c.forceRtp << " servers "
            << c.servers;
    }
}

class NoTexts final : public ISettingsReader {
  public:
    CVsString GetSetting(std::string_view key, std::string_view def) const override {
        return key == "ui_messages:FirewallSymmetricNAT" ? CVsString("Symmetrisches NAT") : CVsString(def);
    }
    std::int32_t GetSettingInt(std::string_view, std::int32_t def) const override { return def; }
};

TEST(FirewallTypeText, LanguageTextElseEnglishAndNothingForNotDiscovered) {
    const NoTexts texts;
    EXPECT_EQ(ShowFirewallType(texts, F::SymmetricNat).view(), "Symmetrisches NAT");
    EXPECT_EQ(ShowFirewallType(texts, F::FullConeNat).view(), "Full cone NAT");
    EXPECT_TRUE(ShowFirewallType(texts, F::NotDiscovered).IsEmpty());
    EXPECT_EQ(FirewallTypeMessageOf(F::PortRestrictedSingleMappedPortSymmetricFirewall).key,
              "ui_messages:FirewallPortRestrictedSingleMappedPortSymmetricFirewall");
}

}  // namespace
}  // namespace ringwell
