// Fetches the page of the web discovery of the public address on a thread of its own, so that a slow web
// server never holds up the thread that the NAT manager shares with SIP. One page at a time; the thread is
// joined, never left behind.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include "core/text/vs_string.h"

namespace ringwell {

class WebPageFetcher {
  public:
    WebPageFetcher() = default;
    WebPageFetcher(const WebPageFetcher&) = delete;
    WebPageFetcher& operator=(const WebPageFetcher&) = delete;
    // Breaks off a fetch that still runs; its reply is not delivered.
    ~WebPageFetcher() { Cancel(); }

    // GETs the page and calls `reply` with the body, empty on any failure, on the fetching thread. While a
    // fetch runs, another is answered empty at once.
    void Fetch(const CVsString& url, std::function<void(CVsString)> reply);
    // No reply is delivered after this returns; a fetch that still runs is broken off within a second.
    void Cancel();

  private:
    std::mutex mutex_;
    std::thread thread_;
    bool running_ = false;
    bool cancelled_ = false;
    std::atomic<bool> abort_ = false;
};

}  // namespace ringwell
