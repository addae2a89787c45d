#include "echo/hushwell.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

TEST(Hushwell, PassesNearEndAudioThrough) {
    HUSH_EC_HANDLE handle = nullptr;
    ASSERT_EQ(HUSH_EC_create(&handle), HUSH_EC_OK);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(HUSH_EC_Init(&handle, 8000, 1, 0, 0), HUSH_EC_OK);

    std::array<std::int16_t, 80> far{};
    std::array<std::int16_t, 80> near{};
    std::array<std::int16_t, 80> out{};
    for (std::size_t i = 0; i < near.size(); ++i) {
        far[i] = static_cast<std::int16_t>(i * 100);
        near[i] = static_cast<std::int16_t>(-static_cast<int>(i) * 50);
    }
    EXPECT_EQ(HUSH_EC_Apply_Farend(&handle, far.data(), 80), HUSH_EC_OK);
    EXPECT_EQ(HUSH_EC_Apply_Nearend(&handle, near.data(), out.data(), 80, 120), HUSH_EC_OK);
    EXPECT_EQ(out, near);

    HUSH_EC_FREE(&handle);
    handle = nullptr;
}

TEST(Hushwell, DelayOutsideTenToAThousandIsRefusedButStillCopied) {
    HUSH_EC_HANDLE handle = nullptr;
    ASSERT_EQ(HUSH_EC_create(&handle), HUSH_EC_OK);
    struct Case {
        int delay;
        int result;
    };
    // The delay is read as a signed 16-bit value: 65546 is 10, 65535 is -1.
    for (const Case c : {Case{9, HUSH_EC_BAD_DELAY}, Case{10, HUSH_EC_OK}, Case{1000, HUSH_EC_OK},
                         Case{1001, HUSH_EC_BAD_DELAY}, Case{-5, HUSH_EC_BAD_DELAY}, Case{65546, HUSH_EC_OK},
                         Case{65535, HUSH_EC_BAD_DELAY}}) {
        std::array<std::int16_t, 4> in = {1, 2, 3, 4};
        std::array<std::int16_t, 4> out{};
        EXPECT_EQ(HUSH_EC_Apply_Nearend(&handle, in.data(), out.data(), 4, c.delay), c.result) << c.delay;
        EXPECT_EQ(out, in) << c.delay;
    }
    HUSH_EC_FREE(&handle);
}

TEST(Hushwell, RefusesMissingHandlesAndBuffers) {
    std::array<std::int16_t, 4> samples{};
    EXPECT_EQ(HUSH_EC_create(nullptr), HUSH_EC_BAD_ARGUMENT);
    HUSH_EC_HANDLE none = nullptr;
    EXPECT_EQ(HUSH_EC_Init(&none, 8000, 1, 0, 0), HUSH_EC_BAD_ARGUMENT);
    EXPECT_EQ(HUSH_EC_Apply_Nearend(&none, samples.data(), samples.data(), 4, 100), HUSH_EC_BAD_ARGUMENT);
    EXPECT_EQ(HUSH_EC_FREE(nullptr), HUSH_EC_BAD_ARGUMENT);
    EXPECT_EQ(HUSH_EC_FREE(&none), HUSH_EC_OK);

    HUSH_EC_HANDLE handle = nullptr;
    ASSERT_EQ(HUSH_EC_create(&handle), HUSH_EC_OK);
    EXPECT_EQ(HUSH_EC_Apply_Farend(&handle, nullptr, 80), HUSH_EC_BAD_ARGUMENT);
    EXPECT_EQ(HUSH_EC_Apply_Nearend(&handle, nullptr, samples.data(), 4, 100), HUSH_EC_BAD_ARGUMENT);
    EXPECT_EQ(HUSH_EC_Apply_Nearend(&handle, samples.data(), samples.data(), -1, 100), HUSH_EC_BAD_ARGUMENT);
    EXPECT_EQ(HUSH_EC_Apply_Nearend(&handle, samples.data(), samples.data(), 4, 100),
              HUSH_EC_OK);  // in place
    HUSH_EC_FREE(&handle);
}

TEST(Hushwell, GivesItsVersion) {
    const std::string version = HUSH_EC_Get_Version(nullptr);
    EXPECT_EQ(version, HUSHWELL_EXPECTED_VERSION);
}

// The library is loaded by name, as the phone may load it, and exports its six functions and nothing else.
TEST(Hushwell, ExportsExactlyTheSixFunctions) {
    void* library = dlopen(HUSHWELL_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    for (const char* name : {"HUSH_EC_create", "HUSH_EC_Init", "HUSH_EC_Apply_Farend",
                             "HUSH_EC_Apply_Nearend", "HUSH_EC_FREE", "HUSH_EC_Get_Version"}) {
        EXPECT_NE(dlsym(library, name), nullptr) << name;
    }
    dlclose(library);

    const std::filesystem::path listing =
        std::filesystem::temp_directory_path() / ("hushwell-exports-" + std::to_string(getpid()) + ".txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, listing.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> arguments = {"nm", "-D", "--defined-only", HUSHWELL_LIBRARY_PATH};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawnp(&pid, "nm", &actions, nullptr, argv.data(), environ), 0)
        << "nm is needed for this test";
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    std::set<std::string> exported;
    std::ifstream in(listing);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string address;
        std::string type;
        std::string name;
        if (fields >> address >> type >> name && type == "T") exported.insert(name);
    }
    std::filesystem::remove(listing);
    EXPECT_EQ(exported,
              (std::set<std::string>{"HUSH_EC_create", "HUSH_EC_Init", "HUSH_EC_Apply_Farend",
                                     "HUSH_EC_Apply_Nearend", "HUSH_EC_FREE", "HUSH_EC_Get_Version"}));
}

}  // namespace
