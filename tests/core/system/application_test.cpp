#include "core/system/vs_application.h"

#include <gtest/gtest.h>

#include "core/diagnostics/error_context.h"
#include "core/text/text_utilities.h"
#include "core/thread/module_lock.h"

namespace ringwell {
namespace {

// An application that keeps what it was given and the order of its hooks.
class RecordingApplication final : public CVsApplication {
  public:
    bool initializeResult = true;
    std::vector<std::string> calls;
    std::vector<std::string> seen;

  protected:
    int OnMain(std::span<const std::string> arguments) override {
        seen.assign(arguments.begin(), arguments.end());
        calls.push_back("main");
        return static_cast<int>(arguments.size());
    }
    bool Initialize(bool start) override {
        calls.push_back(start ? "init" : "term");
        return initializeResult;
    }
    bool InitLibrary() override {
        calls.push_back("initlibrary");
        return true;
    }
    void TermLibrary() override { calls.push_back("termlibrary"); }
};

TEST(Application, ArgumentsArriveExactlyAsGiven) {
    const char* argv[] = {"/usr/bin/ringwell", "-m=5", "a b", "\"quoted\"", "", "c"};
    RecordingApplication application;
    application.Init(6, argv);
    EXPECT_EQ(application.GetProgramName(), "/usr/bin/ringwell");
    EXPECT_EQ(application.Run(), 5);
    EXPECT_EQ(application.seen, (std::vector<std::string>{"-m=5", "a b", "\"quoted\"", "", "c"}));

    RecordingApplication none;
    none.Init(0, nullptr);
    EXPECT_EQ(none.Run(), 0);
    EXPECT_FALSE(none.GetModulePath().empty()) << "the running executable";

    EXPECT_EQ(VsRunMainArgs(&application, 3, argv, true), 2);
    EXPECT_EQ(application.seen, (std::vector<std::string>{"-m=5", "a b"}));
    EXPECT_EQ(VsRunMainArgs(&application, 3, argv, false), 3);
    EXPECT_EQ(VsRunMainArgs(&application, 0, argv, true), 0);
    EXPECT_EQ(VsRunMainArgs(nullptr, 3, argv, false), -1);
}

TEST(Application, StartAndShutdownRunTheHooksInOrder) {
    RecordingApplication application;
    EXPECT_TRUE(application.Execute());
    application.Shutdown();
    EXPECT_EQ(application.calls, (std::vector<std::string>{"init", "initlibrary", "termlibrary", "term"}));

    RecordingApplication failing;
    failing.initializeResult = false;
    EXPECT_FALSE(failing.Execute());
    EXPECT_EQ(failing.calls, (std::vector<std::string>{"init"})) << "no library start after a failed start";
}

TEST(Application, TablesExplainCodesForErrorReports) {
    static constexpr VsMessageCode codes[] = {{0x830A0004, 350}, {0x80004005, 10}, {0x80004006, 999}};
    static constexpr VsMessageText texts[] = {{10, "module failure"}, {350, "Can not obtain file times."}};
    CVsApplication module;
    module.SetTables(codes, texts);
    EXPECT_EQ(module.MessageForCode(0x830A0004), "Can not obtain file times.");
    EXPECT_EQ(module.MessageForCode(0x80070005), std::nullopt);
    EXPECT_EQ(module.MessageForCode(0x80004006), std::nullopt) << "a number without a text";
    EXPECT_EQ(VsLoadResourceString(&module, 350), "Can not obtain file times.");

    EXPECT_EQ(VsModuleMain(), -1) << "no module object yet";
    VsSetInstanceHandle(&module);
    EXPECT_EQ(VsModuleMain(), 0);
    ::testing::internal::CaptureStderr();
    VsRaiseError(true, 0x80004005, "from elsewhere", 6);  // no module given: the core module explains it
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(VsGetErrorContext()->GetRecord(0).message, "module failure");
    VsSetInstanceHandle(nullptr);
    VsClearErrors();

    // The application's text is the core's one text of the whole process, whichever side sets it.
    CVsApplication::SetModuleString("shared");
    EXPECT_EQ(VsGetModuleString(), "shared");
    VsSetModuleString("from the core");
    EXPECT_EQ(CVsApplication::GetModuleString(), "from the core");
}

}  // namespace
}  // namespace ringwell
