#include "nat/burrow/web_page_fetcher.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>

#include "nat/stun/stun_client.h"

namespace ringwell {
namespace {

// A web server on loopback that answers one request with the page, after the gate opens.
class OnePageServer {
  public:
    explicit OnePageServer(std::string page) : page_(std::move(page)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), length), 0);
        EXPECT_EQ(::listen(listener_, 1), 0);
        EXPECT_EQ(::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length), 0);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this, gate = gate_.get_future()] {
            const int peer = ::accept(listener_, nullptr, nullptr);
            if (peer < 0) return;
            char request[2048];
            (void)::recv(peer, request, sizeof(request), 0);
            gate.wait();
            const std::string answer = "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(page_.size()) +
                                       "\r\nConnection: close\r\n\r\n" + page_;
            (void)::send(peer, answer.data(), answer.size(), 0);
            ::close(peer);
        });
    }
    ~OnePageServer() {
        Open();
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    void Open() {
        if (!opened_) gate_.set_value();
        opened_ = true;
    }
    [[nodiscard]] CVsString Url() const {
        return CVsString("http://127.0.0.1:" + std::to_string(port_) + "/");
    }

  private:
    std::string page_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::promise<void> gate_;
    bool opened_ = false;
    std::thread thread_;
};

TEST(WebPageFetcher, FetchesOnItsOwnThreadOneAtATime) {
    OnePageServer server("<p>Your ip is 198.51.100.7</p>");
    WebPageFetcher fetcher;
    std::promise<CVsString> first;
    const auto caller = std::this_thread::get_id();
    std::thread::id fetchedOn;
    fetcher.Fetch(server.Url(), [&](CVsString body) {
        fetchedOn = std::this_thread::get_id();
        first.set_value(std::move(body));
    });
    // The first is still waiting for the server, so a second one is answered at once, with nothing.
    CVsString second("untouched");
    fetcher.Fetch(server.Url(), [&](CVsString body) { second = std::move(body); });
    EXPECT_TRUE(second.IsEmpty());
    server.Open();
    const CVsString body = first.get_future().get();
    EXPECT_NE(fetchedOn, caller);
    EXPECT_EQ(ParseWebDiscoveryReply(body.view()), 0xC6336407U);
}

TEST(WebPageFetcher, CancelledFetcherFetchesNothingMore) {
    WebPageFetcher fetcher;
    fetcher.Cancel();
    bool delivered = false;
    fetcher.Fetch("http://127.0.0.1:9/", [&](CVsString body) {
        delivered = true;
        EXPECT_TRUE(body.IsEmpty());
    });
    EXPECT_TRUE(delivered) << "answered with nothing, at once, on the caller's thread";
}

}  // namespace
}  // namespace ringwell
