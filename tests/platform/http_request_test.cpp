// The HTTP routine against a small server of the test's own on loopback: what it sends, and which answers
// it takes as a body and which as a failure.
#include "platform/http_request.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ringwell::platform {
namespace {

// Answers each connection with the next canned response and keeps the requests it read.
class LoopbackHttpServer {
  public:
    LoopbackHttpServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 8);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~LoopbackHttpServer() {
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }

    void Answer(std::string response) {
        std::scoped_lock lock(mutex_);
        responses_.push_back(std::move(response));
    }
    [[nodiscard]] std::vector<std::string> Requests() {
        std::scoped_lock lock(mutex_);
        return requests_;
    }
    [[nodiscard]] std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

  private:
    void Serve() {
        for (;;) {
            const int peer = ::accept(listener_, nullptr, nullptr);
            if (peer < 0) return;
            std::string request;
            char block[4096];
            for (;;) {
                const auto end = request.find("\r\n\r\n");
                if (end != std::string::npos) {
                    const auto at = request.find("Content-Length: ");
                    const std::size_t body =
                        at == std::string::npos ? 0 : std::stoul(request.substr(at + 16));
                    if (request.size() >= end + 4 + body) break;
                }
                const ssize_t got = ::recv(peer, block, sizeof block, 0);
                if (got <= 0) break;
                request.append(block, static_cast<std::size_t>(got));
            }
            std::string response = "HTTP/1.0 500 Nothing Left\r\n\r\n";
            {
                std::scoped_lock lock(mutex_);
                requests_.push_back(request);
                if (!responses_.empty()) {
                    response = responses_.front();
                    responses_.pop_front();
                }
            }
            (void)::send(peer, response.data(), response.size(), MSG_NOSIGNAL);
            ::close(peer);
        }
    }

    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::deque<std::string> responses_;
    std::vector<std::string> requests_;
};

std::string Reply(const std::string& status, const std::string& body, const std::string& extra = "") {
    return "HTTP/1.0 " + status + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extra +
           "\r\n" + body;
}

TEST(HttpRequestTest, ANonEmptyBodyWithinTheLimitIsTheAnswerWhateverTheStatus) {
    const struct {
        std::string response;
        std::optional<std::string> body;
    } cases[] = {
        {Reply("200 OK", "hello"), "hello"},
        {Reply("201 Created", "x"), "x"},
        // A server that refuses says why in the body, and the user is to read it.
        {Reply("404 Not Found", "<html>missing</html>"), "<html>missing</html>"},
        {Reply("403 Forbidden", "Failure=Account suspended"), "Failure=Account suspended"},
        {Reply("500 Internal Server Error", "oops"), "oops"},
        {Reply("500 Internal Server Error", ""), std::nullopt},
        {Reply("200 OK", ""), std::nullopt},
        {Reply("200 OK", std::string(64, 'b')), std::nullopt},  // over this request's limit
        {Reply("200 OK", std::string(32, 'b')), std::string(32, 'b')},
    };
    for (const auto& c : cases) {
        LoopbackHttpServer server;
        server.Answer(c.response);
        HttpRequest request;
        const std::string url = server.Url("/check?x=1");
        request.url = url;
        request.maxBodyBytes = 32;
        EXPECT_EQ(HttpFetch(request), c.body) << c.response.substr(0, 40);
    }
}

TEST(HttpRequestTest, SendsTheVerbHeadersAndBodyItWasAskedFor) {
    LoopbackHttpServer server;
    server.Answer(Reply("200 OK", "a"));
    server.Answer(Reply("200 OK", "b"));
    server.Answer(Reply("200 OK", "c"));
    const std::string url = server.Url("/form?id=7");
    EXPECT_EQ(HttpPostForm(url, std::nullopt, 0, true), "a");
    EXPECT_EQ(HttpPostForm(url, std::string_view("user=bob&pin=1"), 0, true), "b");
    const std::string_view accept[] = {"text/plain", "text/html"};
    EXPECT_EQ(HttpPostForm(url, std::string_view("raw"), 0, false, "Tester", accept), "c");

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_TRUE(requests[0].starts_with("GET /form?id=7 HTTP/1.0\r\n")) << requests[0];
    EXPECT_NE(requests[0].find("User-Agent: TAVHTTP\r\n"), std::string::npos);
    EXPECT_NE(requests[0].find("Accept: */*\r\n"), std::string::npos);
    EXPECT_EQ(requests[0].find("Content-Type"), std::string::npos) << "a GET carries no Content-Type";

    EXPECT_TRUE(requests[1].starts_with("POST /form?id=7 HTTP/1.0\r\n")) << requests[1];
    EXPECT_NE(requests[1].find("Content-Type: application/x-www-form-urlencoded\r\n"), std::string::npos);
    EXPECT_TRUE(requests[1].ends_with("\r\n\r\nuser=bob&pin=1"));

    EXPECT_EQ(requests[2].find("Content-Type"), std::string::npos) << "a POST without the form flag";
    EXPECT_NE(requests[2].find("User-Agent: Tester\r\n"), std::string::npos);
    EXPECT_NE(requests[2].find("Accept: text/plain, text/html\r\n"), std::string::npos);
    EXPECT_TRUE(requests[2].ends_with("\r\n\r\nraw"));
}

TEST(HttpRequestTest, FollowsRedirectsOverHttpAndRefusesOtherSchemes) {
    LoopbackHttpServer server;
    server.Answer(Reply("302 Found", "", "Location: " + server.Url("/moved") + "\r\n"));
    server.Answer(Reply("200 OK", "there"));
    EXPECT_EQ(HttpPostForm(server.Url("/old"), std::nullopt, 0, false), "there");
    EXPECT_EQ(server.Requests().size(), 2u);

    server.Answer(Reply("302 Found", "", "Location: file:///etc/passwd\r\n"));
    EXPECT_EQ(HttpPostForm(server.Url("/old"), std::nullopt, 0, false), std::nullopt);

    for (const char* url : {"ftp://127.0.0.1/x", "file:///etc/passwd", "gopher://127.0.0.1/", "127.0.0.1/x"})
        EXPECT_EQ(HttpPostForm(url, std::nullopt, 0, false), std::nullopt) << url;
}

// Each hop is judged on its own, so that http -> https -> http is refused at its last step.
TEST(HttpRequestTest, ARedirectNeverLowersHttpsToHttp) {
    struct Case {
        const char* from;
        const char* location;
        bool lowers;
    };
    for (const Case& c :
         {Case{"https://a.test/x", "http://b.test/", true}, Case{"HTTPS://a.test/x", "HTTP://b.test/", true},
          Case{"https://a.test/x", "https://b.test/", false}, Case{"https://a.test/x", "/relative", false},
          Case{"http://a.test/x", "https://b.test/", false},
          Case{"http://a.test/x", "http://b.test/", false}})
        EXPECT_EQ(RedirectLowersSecurity(c.from, c.location), c.lowers) << c.from << " -> " << c.location;

    // Over plain http the guard lets every hop through.
    LoopbackHttpServer server;
    server.Answer(Reply("301 Moved", "", "Location: " + server.Url("/a") + "\r\n"));
    server.Answer(Reply("302 Found", "", "Location: " + server.Url("/b") + "\r\n"));
    server.Answer(Reply("200 OK", "end", "Location: " + server.Url("/c") + "\r\n"));
    EXPECT_EQ(HttpPostForm(server.Url("/start"), std::nullopt, 0, false), "end");
    EXPECT_EQ(server.Requests().size(), 3u);
}

}  // namespace
}  // namespace ringwell::platform
