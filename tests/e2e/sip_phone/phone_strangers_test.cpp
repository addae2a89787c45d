// Strangers beside a call between the real phone and a user agent that we did not write: a request that
// names the call by its Call-ID, with wrong tags and a CSeq far ahead, is refused and leaves the call as
// it was, so that the real peer's BYE still gets its 200; and a stream of OPTIONS from fresh Call-IDs,
// 500 a second, is answered throughout while the agent's call rings and is taken, and the phone's
// resident memory is back at its level once the answers kept for their repeats have gone.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include "e2e/sip_phone/phone_call_world.h"
#include "e2e/support/udp_socket.h"

namespace ringwell::testing {
namespace {

constexpr std::uint16_t kStrangerPort = 5099;
constexpr int kPhonePort = 5070;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// A sanitizer's allocator holds freed blocks back, so the phone's resident memory says nothing of its
// own there; a shorter stream shows the rest. A phone slowed by a sanitizer on a busy machine may let its
// socket's buffer overflow now and then, as a full one drops datagrams.
constexpr bool kMemoryIsThePhones = false;
constexpr auto kFloodLength = std::chrono::seconds(15);
constexpr std::size_t kAnsweredPercent = 90;
#else
constexpr bool kMemoryIsThePhones = true;
constexpr auto kFloodLength = std::chrono::seconds(30);
constexpr std::size_t kAnsweredPercent = 99;
#endif
constexpr int kOptionsPerSecond = 500;
// The phone keeps each answer 32 s for the repeats of its request; a little more for its timer.
constexpr auto kAnswersKept = std::chrono::seconds(35);

std::string StrangerRequest(const std::string& method, const std::string& callId, const std::string& cseq,
                            const std::string& fromTag, const std::string& toTag, const std::string& branch) {
    const std::string self = std::string(kPeerAddress) + ":" + std::to_string(kStrangerPort);
    std::string t = method + " sip:alice@" + kPeerAddress + ":" + std::to_string(kPhonePort) + " SIP/2.0\r\n";
    t += "Via: SIP/2.0/UDP " + self + ";branch=" + branch + ";rport\r\nMax-Forwards: 70\r\n";
    t += "From: <sip:mallory@" + self + ">;tag=" + fromTag + "\r\n";
    t += "To: <" + AliceUri() + ">" + (toTag.empty() ? "" : ";tag=" + toTag) + "\r\n";
    t += "Call-ID: " + callId + "\r\nCSeq: " + cseq + " " + method + "\r\n";
    return t + "Contact: <sip:mallory@" + self + ">\r\nContent-Length: 0\r\n\r\n";
}

// The value of a header in a message's text, by its full or compact name; empty when there is none.
std::string HeaderOf(const std::string& message, const std::string& name, const std::string& compact) {
    for (const std::string& key : {name, compact}) {
        const auto at = message.find("\r\n" + key + ":");
        if (at == std::string::npos) continue;
        auto value = at + key.size() + 3;
        while (value < message.size() && message[value] == ' ') ++value;
        return message.substr(value, message.find("\r\n", value) - value);
    }
    return {};
}

class PhoneStrangersTest : public PhoneCallWorld {
  protected:
    void SendToPhone(const std::string& text) const {
        stranger_.SendTo(text, UdpSocket::Address(kPeerAddress, static_cast<std::uint16_t>(kPhonePort)));
    }

    void SetUp() override {
        ASSERT_TRUE(stranger_.Ready());
        ASSERT_NO_FATAL_FAILURE(StartAll("[settings]\nAutoAnswerEnabled=1\nSecondsUntilAutoAnswer=1\n"));
    }

    // The Call-ID of the first INVITE the phone received.
    std::string IncomingCallId() {
        const std::string log = PhoneLog();
        const auto at = log.find("\r\nINVITE sip:", log.find("RECEIVE << "));
        if (at == std::string::npos) return {};
        return HeaderOf(log.substr(at, log.find("\r\n\r\n", at) - at), "Call-ID", "i");
    }

    // Whether the phone sent, after the offset in its log, a 200 to a BYE.
    bool AnsweredBye(std::size_t from) {
        const auto deadline = std::chrono::steady_clock::now() + kCallBound;
        while (std::chrono::steady_clock::now() < deadline) {
            const std::string log = PhoneLog();
            for (auto at = log.find("SEND >> ", from); at != std::string::npos;
                 at = log.find("SEND >> ", at + 1)) {
                const std::string block = log.substr(at, log.find("\r\n\r\n", at) - at);
                const std::string cseq = HeaderOf(block, "CSeq", "CSeq");
                if (block.find("\r\nSIP/2.0 200 ") != std::string::npos && cseq.ends_with(" BYE"))
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // The stranger's socket, on the peers' address beside the agents.
    UdpSocket stranger_{kPeerAddress, kStrangerPort, 1 << 21};
};

TEST_F(PhoneStrangersTest, AForgedRequestOnTheCallLeavesItAndTheRealByeGetsIts200) {
    ASSERT_TRUE(bob_.Command("dial", AliceUri()));
    ASSERT_TRUE(bob_.WaitForEvent("CALL_ESTABLISHED", kCallBound)) << bob_.Log() << PhoneLog();
    const std::string callId = IncomingCallId();
    ASSERT_FALSE(callId.empty()) << PhoneLog();

    // The stranger knows the Call-ID, not the tags, and jumps the CSeq far ahead.
    SendToPhone(StrangerRequest("BYE", callId, "2000000000", "forged-from", "forged-to", "z9hG4bKforged1"));
    const auto refused = stranger_.Receive(5000);
    ASSERT_TRUE(refused) << PhoneLog();
    EXPECT_TRUE(refused->starts_with("SIP/2.0 481 ")) << *refused;

    const std::size_t before = PhoneLog().size();
    ASSERT_NO_FATAL_FAILURE(HangsUp(bob_));
    EXPECT_TRUE(AnsweredBye(before)) << PhoneLog();
}

TEST_F(PhoneStrangersTest, AStreamOfOptionsFromFreshCallIdsNeitherKeepsACallOutNorGrowsTheMemory) {
    const pid_t pid = phone_->Process().Pid();
    // The phone's trace of the stream is read all along, so that it never fills the pipe and stalls the
    // phone; every other use of the phone's process waits for the reader's turn.
    std::mutex phoneMutex;
    std::jthread reader([&](const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            {
                const std::lock_guard lock(phoneMutex);
                phone_->Process().Drain();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    // A first call, before the stream, sets up what every call of the phone keeps from then on (its sound
    // devices and their buffers), so that the level is that of a phone that has had calls.
    const auto call = [&] {
        ASSERT_TRUE(bob_.Command("dial", AliceUri()));
        ASSERT_TRUE(bob_.WaitForEvent("CALL_RINGING", kCallBound)) << bob_.Log();
        ASSERT_TRUE(bob_.WaitForEvent("CALL_ESTABLISHED", kCallBound)) << bob_.Log();
        ASSERT_NO_FATAL_FAILURE(HangsUp(bob_));
    };
    ASSERT_NO_FATAL_FAILURE(call());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long level = ResidentKib(pid);
    ASSERT_GT(level, 0);

    std::atomic<bool> streaming{true};
    std::atomic<long> tenSecondsIn{-1};
    std::size_t sent = 0;
    std::map<int, std::size_t> statuses;
    std::jthread stream([&] {
        const auto start = std::chrono::steady_clock::now();
        const auto pace = std::chrono::microseconds(1000000 / kOptionsPerSecond);
        for (auto next = start; next - start < kFloodLength; next += pace) {
            const std::string n = std::to_string(sent);
            SendToPhone(StrangerRequest("OPTIONS", "probe-" + n + "@" + kPeerAddress, "1", "s" + n, "",
                                        "z9hG4bKprobe" + n));
            ++sent;
            while (auto answer = stranger_.Receive(0)) ++statuses[std::atoi(answer->c_str() + 8)];
            if (tenSecondsIn < 0 && next - start >= std::chrono::seconds(10)) tenSecondsIn = ResidentKib(pid);
            std::this_thread::sleep_until(next + pace);
        }
        for (auto answer = stranger_.Receive(2000); answer; answer = stranger_.Receive(2000))
            ++statuses[std::atoi(answer->c_str() + 8)];
        streaming = false;
    });

    // The agent's call rings and is taken up while the stream goes on, and ends with the BYE answered.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    ASSERT_NO_FATAL_FAILURE(call());
    EXPECT_TRUE(streaming) << "the stream ended before the call was over";
    stream.join();
    const long atTheEnd = ResidentKib(pid);

    std::size_t answered = 0;
    std::string mix;
    for (const auto& [status, count] : statuses) {
        answered += count;
        mix += " " + std::to_string(count) + "x" + std::to_string(status);
    }
    std::printf("%zu OPTIONS sent, %zu answered (%s )\n", sent, answered, mix.c_str());
    EXPECT_GE(statuses[200], sent * kAnsweredPercent / 100) << mix;
    EXPECT_EQ(statuses[503], 0U) << "no stranger is turned away for want of room";

    if (kMemoryIsThePhones) {
        std::this_thread::sleep_for(kAnswersKept);
        const long settled = ResidentKib(pid);
        std::printf(
            "resident memory, KiB: %ld before, %ld ten seconds in, %ld at the end, %ld once settled\n", level,
            tenSecondsIn.load(), atTheEnd, settled);
        // The answers kept for repeats are bounded: the stream's second part adds nothing to its first.
        EXPECT_LT(atTheEnd, tenSecondsIn + 1024) << "ten seconds in " << tenSecondsIn << " KiB";
        EXPECT_LT(settled, level + 2048) << "before " << level << " KiB, at the end " << atTheEnd;
    }
    reader.request_stop();
    reader.join();
}

}  // namespace
}  // namespace ringwell::testing
