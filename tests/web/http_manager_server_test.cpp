// The HTTP manager over the real HTTP routine, against a web server of the test's own on loopback.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "web/http_manager.h"
#include "web/web_test_support.h"

extern char** environ;

namespace ringwell {
namespace {

using test::RecordingReplies;
using test::ScopedSettings;

// Starts a program with its standard output on a pipe that the test reads line by line.
class Child {
  public:
    explicit Child(std::vector<std::string> args) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        out_ = ::fdopen(fds[0], "r");
    }
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        if (out_) std::fclose(out_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The next line, without its end; empty at the end of the output.
    std::string ReadLine() {
        std::string line;
        if (!out_) return line;
        for (int c = std::fgetc(out_); c != EOF && c != '\n'; c = std::fgetc(out_))
            line += static_cast<char>(c);
        return line;
    }

  private:
    pid_t pid_ = 0;
    std::FILE* out_ = nullptr;
};

bool RunQuietly(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const bool started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return started && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class WebServer {
  public:
    explicit WebServer(std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"python3", WEB_TEST_SERVER};
        args.insert(args.end(), extra.begin(), extra.end());
        child_ = std::make_unique<Child>(std::move(args));
        const std::string first = child_->ReadLine();
        if (first.rfind("port ", 0) == 0) port_ = first.substr(5);
    }
    [[nodiscard]] bool IsUp() const { return !port_.empty(); }
    [[nodiscard]] std::string Url(std::string_view path, std::string_view scheme = "http") const {
        return std::string(scheme) + "://127.0.0.1:" + port_ + std::string(path);
    }
    std::string ReadLine() { return child_->ReadLine(); }

  private:
    std::unique_ptr<Child> child_;
    std::string port_;
};

class OverHttp : public ::testing::Test {
  protected:
    OverHttp() {
        HttpManagerServices services;
        services.events = &replies;
        services.openLink = [](std::string_view) { return true; };
        manager = MakeComponent<CHttpManager>(std::move(services));
        manager->OnStart(1);
    }

    ScopedSettings settings;
    RecordingReplies replies;
    ComponentPtr<CHttpManager> manager;
};

// A server that refuses tells why in the page of its error status, and that page is its answer; only a
// server that gives no answer at all makes the next one asked.
TEST_F(OverHttp, AnErrorPageIsTheAnswerAndOnlyASilentServerPassesToTheNext) {
    WebServer server;
    ASSERT_TRUE(server.IsUp()) << "python3 must be installed";
    settings.Set("custom_login:Server", "http://127.0.0.1:1/login");  // nobody listens there
    settings.Set("custom_login:Server2", server.Url("/error"));
    settings.Set("custom_login:Server3", server.Url("/echo?lang=en"));
    manager->CustomLogin(1, "Jo", "jo", "jo", "pw");
    EXPECT_EQ(replies.failedServers, std::vector<std::uint32_t>{1});
    EXPECT_TRUE(replies.results.empty());
    manager->CustomLogin(2, "Jo", "jo", "jo", "pw");
    EXPECT_EQ(replies.failedServers, std::vector<std::uint32_t>{1});
    ASSERT_EQ(replies.results.size(), 1U);
    EXPECT_EQ(replies.results[0], "Server error page");
    replies.results.clear();
    manager->CustomLogin(3, "Jo", "jo", "jo", "pw");
    ASSERT_EQ(replies.results.size(), 1U);
    EXPECT_EQ(replies.results[0],
              "method=POST\npath=/echo\nquery=\nbody=&lang=en&DisplayName=Jo&Username=jo&AuthorizationUser=jo"
              "&Password=pw&NAT=0\ntype=application/x-www-form-urlencoded\ncookie=\n");
}

TEST_F(OverHttp, KeepsTheServersCookiesForTheRunAndFollowsRedirects) {
    WebServer server;
    ASSERT_TRUE(server.IsUp());
    manager->FetchPage(server.Url("/set-cookie"));
    manager->FetchPage(server.Url("/redirect"));
    ASSERT_EQ(replies.results.size(), 2U);
    EXPECT_EQ(replies.results[0], "set");
    EXPECT_NE(replies.results[1].find("method=GET\npath=/echo\n"), std::string::npos) << replies.results[1];
    EXPECT_NE(replies.results[1].find("cookie=run=abc123\n"), std::string::npos) << replies.results[1];

    // Another run starts without them.
    RecordingReplies others;
    HttpManagerServices services;
    services.events = &others;
    auto fresh = MakeComponent<CHttpManager>(std::move(services));
    fresh->OnStart(1);
    fresh->FetchPage(server.Url("/echo"));
    ASSERT_EQ(others.results.size(), 1U);
    EXPECT_NE(others.results[0].find("cookie=\n"), std::string::npos) << others.results[0];
}

TEST_F(OverHttp, AnUntrustedCertificateIsRefused) {
    const auto folder = std::filesystem::temp_directory_path() / ("web_tls_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string key = (folder / "key.pem").string();
    const std::string cert = (folder / "cert.pem").string();
    ASSERT_TRUE(
        RunQuietly({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                    "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"}))
        << "openssl must be installed";
    {
        WebServer server({"--tls", cert, key});
        ASSERT_TRUE(server.IsUp());
        manager->FetchPage(server.Url("/ok", "https"));
        EXPECT_EQ(replies.results, std::vector<std::string>{""});
    }
    std::filesystem::remove_all(folder);
}

// The stop reaches an exchange that a silent server holds: the request fails at once rather than after
// its ten-minute time-out, so the phone's exit is never held up by it.
TEST_F(OverHttp, AStalledServerDoesNotHoldUpTheStop) {
    WebServer server;
    ASSERT_TRUE(server.IsUp());
    settings.Set("custom_login:Server", server.Url("/stall"));
    settings.Set("custom_login:ConnectionTimeoutMilliseconds", "600000");
    std::thread request([this] { manager->CustomLogin(1, "d", "u", "a", "p"); });
    EXPECT_EQ(server.ReadLine(), "stalling");
    manager->BindPhaseProxy(VsWorkTarget{})->OnStop(4);
    request.join();
    EXPECT_EQ(replies.failedServers, std::vector<std::uint32_t>{1});
}

}  // namespace
}  // namespace ringwell
