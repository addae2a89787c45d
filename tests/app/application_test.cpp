// The application object's own state: the switches it takes, the settings root it gives the store, and
// the one pending argument that the program's command line or a later start leaves for the UI.
#include "app/tav_application.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "app/library_modules.h"
#include "app/resource_copy.h"
#include "core/diagnostics/error_context.h"
#include "core/diagnostics/error_sink.h"
#include "platform/registry_file.h"
#include "platform/registry_roots.h"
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

TEST(ApplicationTest, TheCoreModuleGivesErrorRecordsTheWordsOfTheCoresCodes) {
    TempUserFolder folder;
    LibraryModules modules;
    ASSERT_TRUE(modules.Start(""));
    VsRaiseError(true, kVsFailure, "a failure", 6);
    VsRaiseError(false, kVsCannotObtainFileTimes, "no times", 6);
    const CVsErrorContext* context = VsGetErrorContext();
    ASSERT_NE(context, nullptr);
    ASSERT_EQ(context->GetCount(), 2U);
    EXPECT_EQ(context->GetRecord(0).message, "E_FAIL. An unspecified failure has occured.");
    EXPECT_EQ(context->GetRecord(1).message, "Can not obtain file times.");
    VsClearErrors();
    modules.Stop();
}

// What the test sink counts; it lies in the sink's own file.
struct SinkLog {
    int errors, clears, releases;
    unsigned lastCode, clearedCount;
};

// Runs the program with the test sink named in the registry; 0 when the sink was released once at the end.
int RunProgramWithTheTestSink() {
    TempUserFolder folder;
    platform::RegistryFile registry(*platform::RegistryFilePath(platform::RegistryRoot::LocalMachine));
    const bool written = !registry.Modify([](platform::RegistryFile& file) {
        file.Set(kErrorSinkKey, "sink", platform::RegistryValue::String(TEST_ERROR_SINK_PATH));
        return true;
    });
    // Held open here, the sink's file stays mapped when the program lets it go.
    void* sinkFile = ::dlopen(TEST_ERROR_SINK_PATH, RTLD_NOW);
    auto* logOf = sinkFile ? reinterpret_cast<const void* (*)()>(::dlsym(sinkFile, "TestSinkLog")) : nullptr;
    if (!written || !logOf) return 1;
    const auto* log = static_cast<const SinkLog*>(logOf());
    // A start that asks only for the language, without a window, ends at once.
    const char* const arguments[] = {"ringwell", "-headless", "-language"};
    RunProgram(3, arguments);
    return log->releases == 1 && !VsHasErrorSink() ? 0 : 2;
}

TEST(ApplicationTest, TheProgramReleasesItsErrorSinkAtTheEnd) {
    // A fresh process: the sink is loaded once per process, and this one may have tried already.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(::_exit(RunProgramWithTheTestSink()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace ringwell::testing
