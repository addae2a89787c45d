#include "platform/launch_at_login.h"

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace ringwell::platform {
namespace {

// The entry runs the program by its path as one argument, whatever characters the path holds; turned
// off, it is gone.
TEST(LaunchAtLogin, TheEntryQuotesTheProgramsPathAndGoesWhenTurnedOff) {
    testing::TempUserFolder home;
    const auto entry = home.path() / "autostart" / "ringwell.desktop";
    EXPECT_EQ(LaunchAtLoginEntry(), entry);
    EXPECT_FALSE(IsLaunchAtLogin());

    const struct {
        const char* path;
        const char* exec;
    } cases[] = {
        {"/usr/bin/ringwell", "Exec=\"/usr/bin/ringwell\"\n"},
        {"/opt/my phone/ringwell", "Exec=\"/opt/my phone/ringwell\"\n"},
        {"/tmp/$(rm -rf ~)`x`/\"q\"", "Exec=\"/tmp/\\\\$(rm -rf ~)\\\\`x\\\\`/\\\\\"q\\\\\"\"\n"},
        {"/tmp/a\\b/100%", "Exec=\"/tmp/a\\\\\\\\b/100%%\"\n"},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(SetLaunchAtLogin(true, c.path)) << c.path;
        EXPECT_TRUE(IsLaunchAtLogin());
        const std::string text = testing::FileText(entry);
        EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0U) << text;
        EXPECT_NE(text.find(c.exec), std::string::npos) << text;
    }

    EXPECT_EQ(SetLaunchAtLogin(true, "/tmp/two\nlines"), std::make_error_code(std::errc::invalid_argument));
    EXPECT_NE(testing::FileText(entry).find("Exec=\"/tmp/a"), std::string::npos)
        << "a refused path changed it";
    EXPECT_FALSE(SetLaunchAtLogin(false, "/usr/bin/ringwell"));
    EXPECT_FALSE(IsLaunchAtLogin());
    EXPECT_FALSE(SetLaunchAtLogin(false, "/usr/bin/ringwell")) << "an entry that is already gone is no error";
}

}  // namespace
}  // namespace ringwell::platform
