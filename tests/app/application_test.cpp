// The application object's own state: the switches it takes, the settings root it gives the store, and
// the one pending argument that the program's command line or a later start leaves for the UI.
#include "app/tav_application.h"

#include <gtest/gtest.h>

#include "app/resource_copy.h"
#include "platform/temp_folder.h"
#include "settings/settings_accessors.h"

namespace ringwell::testing {
namespace {

TEST(ApplicationTest, SwitchesSetTheFlagsTheRootAndTheArgumentThatIsTakenOnce) {
    TempUserFolder folder;
    CTavApplication application;
    EXPECT_EQ(GetSettingsStore(), &application.GetStore());
    const std::vector<std::string> arguments = {"-headless", "-r=SOFTWARE\\Tessel Test", "5551234"};
    application.ApplySwitches(arguments);
    EXPECT_TRUE(application.IsHeadless());
    EXPECT_EQ(application.GetStore().GetRootPath(), "SOFTWARE\\Tessel Test");
    EXPECT_EQ(application.TakePendingArgument(), "5551234");
    EXPECT_EQ(application.TakePendingArgument(), "") << "the argument was handed out twice";

    // Before the UI runs, a forwarded argument waits as the pending one, and the first one wins.
    application.DeliverForwardedArgument(CVsString("first"));
    application.DeliverForwardedArgument(CVsString("second"));
    EXPECT_EQ(application.TakePendingArgument(), "first");
}

TEST(ApplicationTest, ARefusedRootLeavesTheDefault) {
    TempUserFolder folder;
    CTavApplication application;
    const std::vector<std::string> arguments = {"-r=..\\..\\elsewhere"};
    application.ApplySwitches(arguments);
    EXPECT_EQ(application.GetStore().GetRootPath(), kDefaultSettingsRoot);
    EXPECT_FALSE(application.IsHeadless());
}

TEST(ApplicationTest, ResourceCopiesOfTheBuiltInTexts) {
    const auto defaults = LoadResourceCopy("default.ini");
    ASSERT_TRUE(defaults);
    EXPECT_NE(defaults->find("[general]"), std::string::npos);
    EXPECT_FALSE(LoadResourceCopy("no-such.ini"));
}

}  // namespace
}  // namespace ringwell::testing
