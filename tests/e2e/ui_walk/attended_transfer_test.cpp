// Attended transfer among three of our phones: alice, in her window, calls bob, holds him by choosing the
// second line, calls carol and presses the key that connects her two calls. Bob's phone calls carol with a
// Replaces header that names alice's call with carol, carol's phone takes that call in place of alice's,
// and alice is left with no call while bob and carol talk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "e2e/media_phone/media_world.h"
#include "e2e/support/namespace_phone.h"
#include "e2e/support/phone_window.h"
#include "e2e/support/pulse_server.h"
#include "e2e/support/sip_network.h"
#include "e2e/ui_walk/window_stage.h"

namespace ringwell::testing {
namespace {

// One SIP message out of a phone's log, as it was sent or received.
struct LoggedMessage {
    bool sent = false;
    std::string text;

    [[nodiscard]] bool IsRequest(const std::string& method) const { return text.rfind(method + " ", 0) == 0; }
    [[nodiscard]] bool IsResponse(const std::string& code) const {
        return text.rfind("SIP/2.0 " + code, 0) == 0;
    }
    // The value of the first header of the name (compared without case), without the name and spaces.
    [[nodiscard]] std::optional<std::string> Header(const std::string& name) const {
        std::size_t at = text.find("\r\n");
        while (at != std::string::npos && at + 2 < text.size()) {
            const std::size_t begin = at + 2;
            const std::size_t end = text.find("\r\n", begin);
            const std::string line = text.substr(begin, end - begin);
            if (line.empty()) break;
            const std::size_t colon = line.find(':');
            if (colon != std::string::npos && colon == name.size() &&
                std::equal(name.begin(), name.end(), line.begin(),
                           [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
                return line.substr(line.find_first_not_of(' ', colon + 1));
            }
            at = end;
        }
        return std::nullopt;
    }
    // The tag of a header value such as "<sip:x>;tag=y".
    [[nodiscard]] std::string Tag(const std::string& header) const {
        const std::string value = Header(header).value_or("");
        const std::size_t at = value.find(";tag=");
        if (at == std::string::npos) return {};
        const std::size_t from = at + 5;
        return value.substr(from, value.find_first_of(";> ", from) - from);
    }
};

// The SIP messages of a phone's log, in order: each follows a "SEND TIME: " or "RECEIVE TIME: " line and the
// line of the address it went to or came from.
std::vector<LoggedMessage> MessagesOf(const std::string& log) {
    std::vector<LoggedMessage> messages;
    constexpr std::string_view kSend = "SEND TIME: ";
    constexpr std::string_view kReceive = "RECEIVE TIME: ";
    std::size_t at = 0;
    while (true) {
        const std::size_t send = log.find(kSend, at);
        const std::size_t receive = log.find(kReceive, at);
        const std::size_t mark = std::min(send, receive);
        if (mark == std::string::npos) break;
        // The time's line, then the line of the far address, then the message.
        const std::size_t timeEnd = log.find("\r\n", mark);
        const std::size_t addressEnd = timeEnd == std::string::npos ? timeEnd : log.find("\r\n", timeEnd + 2);
        if (addressEnd == std::string::npos) break;
        const std::size_t begin = addressEnd + 2;
        // The message ends at its blank line and its body, whose length Content-Length gives.
        const std::size_t headersEnd = log.find("\r\n\r\n", begin);
        if (headersEnd == std::string::npos) break;
        LoggedMessage message{mark == send, log.substr(begin, headersEnd + 4 - begin)};
        const std::size_t bodyLength = std::stoul(message.Header("Content-Length").value_or("0"));
        message.text = log.substr(begin, headersEnd + 4 + bodyLength - begin);
        messages.push_back(std::move(message));
        at = begin;
    }
    return messages;
}

// The first message that the phone sent or received and that matches, else nothing.
template <typename Match>
std::optional<LoggedMessage> Find(const std::string& log, bool sent, Match match) {
    for (LoggedMessage& message : MessagesOf(log)) {
        if (message.sent == sent && match(message)) return std::move(message);
    }
    return std::nullopt;
}

class AttendedTransferTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(StartWindowStage(screen_, network_, pulse_), "");
        ASSERT_TRUE(bobSound_.Start()) << bobSound_.Failure();
        ASSERT_TRUE(carolSound_.Start()) << carolSound_.Failure();
        bob_.emplace(network_.Namespace(), bobHome_.path(), PhoneIni("bob", 5080, kAutoAnswer),
                     std::vector<std::string>{}, bobSound_.ClientEnvironment());
        carol_.emplace(network_.Namespace(), carolHome_.path(), PhoneIni("carol", 5090, kAutoAnswer),
                       std::vector<std::string>{}, carolSound_.ClientEnvironment());
        std::vector<std::string> environment = pulse_.ClientEnvironment();
        const std::vector<std::string> display = screen_.Environment();
        environment.insert(environment.end(), display.begin(), display.end());
        alice_.emplace(network_.Namespace(), aliceHome_.path(), PhoneIni("alice", 5070),
                       std::vector<std::string>{}, environment, false);
        ASSERT_TRUE(screen_.WaitForWindow()) << alice_->Process().Output();
        for (const char* user : {"alice", "bob", "carol"}) {
            ASSERT_TRUE(network_.Proxy().WaitForContacts(user, 1, kRegisterBound)) << user << "\n"
                                                                                   << network_.Proxy().Log();
        }
    }

    void TearDown() override {
        for (std::optional<NamespacePhone>* phone : {&alice_, &bob_, &carol_}) {
            if (*phone) {
                EXPECT_EQ((*phone)->Process().Stop(SIGTERM, kPhoneCloseBound), 0)
                    << (*phone)->Process().Output();
            }
        }
    }

    // Gives the keyboard to the main window and types the address and Enter.
    void Dial(const std::string& address) {
        ASSERT_TRUE(screen_.Focus(screen_.Phone()));
        ASSERT_TRUE(screen_.Type(address));
        ASSERT_TRUE(screen_.Key("Return"));
    }

    // Waits until the phone has logged a message that matches, sent or received; the first such.
    template <typename Match>
    std::optional<LoggedMessage> AwaitMessage(NamespacePhone& phone, bool sent, Match match,
                                              std::chrono::milliseconds bound = kCallBound) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (true) {
            phone.Process().Drain();
            if (auto found = Find(phone.Process().Output(), sent, match)) return found;
            if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            phone.Process().WaitForOutput("\n", std::chrono::milliseconds(200),
                                          phone.Process().Output().size());
        }
    }

    // The 200 that the phone sent to an INVITE, of the call with the Call-ID when one is given.
    std::optional<LoggedMessage> AnsweredInvite(NamespacePhone& phone, const std::string& callId = {}) {
        return AwaitMessage(phone, true, [&](const LoggedMessage& m) {
            return m.IsResponse("200") && m.Header("CSeq").value_or("").find("INVITE") != std::string::npos &&
                   (callId.empty() || m.Header("Call-ID") == callId);
        });
    }

    // Whether the phone sent (or received) a request of the method in the call and received (or sent) its
    // final response, waiting for both: 200, or 481 for a BYE that crossed the other end's BYE.
    bool Completed(NamespacePhone& phone, bool sent, const std::string& method, const std::string& callId) {
        const auto request = AwaitMessage(phone, sent, [&](const LoggedMessage& m) {
            return m.IsRequest(method) && m.Header("Call-ID") == callId;
        });
        if (!request) return false;
        const auto cseq = request->Header("CSeq");
        return AwaitMessage(phone, !sent,
                            [&](const LoggedMessage& m) {
                                return (m.IsResponse("200") || m.IsResponse("481")) &&
                                       m.Header("Call-ID") == callId && m.Header("CSeq") == cseq;
                            })
            .has_value();
    }

    std::string Logs() {
        for (std::optional<NamespacePhone>* phone : {&alice_, &bob_, &carol_}) (*phone)->Process().Drain();
        return "--- alice\n" + alice_->Process().Output() + "\n--- bob\n" + bob_->Process().Output() +
               "\n--- carol\n" + carol_->Process().Output() + "\n--- proxy\n" + network_.Proxy().Log();
    }

    // Declared first, so that the display outlives the phone that shows its window there.
    PhoneWindow screen_{1};
    SipNetwork network_{kMediaUsers};
    PulseServer pulse_{network_.Folder().path()};
    PulseServer bobSound_{network_.Folder().path() / "bob"};
    PulseServer carolSound_{network_.Folder().path() / "carol"};
    TempFolder aliceHome_;
    TempFolder bobHome_;
    TempFolder carolHome_;
    std::optional<NamespacePhone> bob_;
    std::optional<NamespacePhone> carol_;
    std::optional<NamespacePhone> alice_;
};

// Carol takes bob's call in place of alice's: the INVITE carries Replaces with the Call-ID of alice's
// call with carol and its tags as carol knows them (her own as to-tag, alice's as from-tag), carol's phone
// takes it up in place of the call with alice and hangs up on her, alice hears of the transfer's outcome
// and both her calls end, and bob and carol are left in a call.
TEST_F(AttendedTransferTest, BobCallsCarolInPlaceOfAlice) {
    Dial("bob");
    const auto bobAnswered = AnsweredInvite(*bob_);
    ASSERT_TRUE(bobAnswered) << Logs();
    const std::string bobsCall = bobAnswered->Header("Call-ID").value_or("");

    // Choosing the free line holds bob; carol is called there.
    std::size_t logged = network_.Proxy().Log().size();
    ASSERT_TRUE(screen_.Click("line_button_2"));
    ASSERT_TRUE(network_.Proxy().WaitForLog("routed INVITE within a dialog", kCallBound, logged)) << Logs();
    Dial("carol");
    const auto carolAnswered = AnsweredInvite(*carol_);
    ASSERT_TRUE(carolAnswered) << Logs();
    // Alice's call with carol, as carol's phone answered it: alice's tag in From, carol's in To.
    const std::string carolsCall = carolAnswered->Header("Call-ID").value_or("");
    const std::string aliceTag = carolAnswered->Tag("From");
    const std::string carolTag = carolAnswered->Tag("To");
    ASSERT_FALSE(carolsCall.empty());
    ASSERT_FALSE(aliceTag.empty());
    ASSERT_FALSE(carolTag.empty());
    ASSERT_NE(carolsCall, bobsCall);
    // The window phone keeps its diagnostics in its window, so alice's side is read from the far ends.
    ASSERT_TRUE(AwaitMessage(*carol_, false, [&](const LoggedMessage& m) {
        return m.IsRequest("ACK") && m.Header("Call-ID") == carolsCall;
    })) << Logs();

    logged = network_.Proxy().Log().size();
    ASSERT_TRUE(screen_.Click("attended_transfer_button"));

    // Bob is asked to call carol, and does, with the header that names the call he replaces.
    const auto refer =
        AwaitMessage(*bob_, false, [&](const LoggedMessage& m) { return m.IsRequest("REFER"); });
    ASSERT_TRUE(refer) << Logs();
    EXPECT_EQ(refer->Header("Call-ID"), bobsCall) << refer->text;
    const auto replacing = AwaitMessage(*carol_, false, [&](const LoggedMessage& m) {
        return m.IsRequest("INVITE") && m.Header("Replaces").has_value();
    });
    ASSERT_TRUE(replacing) << Logs();
    EXPECT_EQ(replacing->Header("Replaces"), carolsCall + ";to-tag=" + carolTag + ";from-tag=" + aliceTag)
        << replacing->text;
    const std::string newCall = replacing->Header("Call-ID").value_or("");
    EXPECT_NE(newCall, carolsCall);
    EXPECT_NE(newCall, bobsCall);
    EXPECT_NE(replacing->Header("From").value_or("").find("sip:bob@"), std::string::npos) << replacing->text;
    EXPECT_TRUE(AwaitMessage(*bob_, true, [&](const LoggedMessage& m) {
        return m.IsRequest("INVITE") && m.Header("Call-ID") == newCall;
    })) << Logs();

    // Carol's phone answers the call that replaces alice's while alice's call is still the one she is in
    // (auto-answer alone waits while another line is active), then hangs up on alice: alice's phone answers
    // the BYE, through the proxy. Alice, told of the outcome, hangs up too; either BYE may come first.
    EXPECT_TRUE(AnsweredInvite(*carol_, newCall)) << Logs();
    EXPECT_TRUE(Completed(*carol_, true, "BYE", carolsCall)) << Logs();
    const std::vector<LoggedMessage> carolSaw = MessagesOf(carol_->Process().Output());
    const auto answeredAt = std::find_if(carolSaw.begin(), carolSaw.end(), [&](const LoggedMessage& m) {
        return m.sent && m.IsResponse("200") && m.Header("Call-ID") == newCall;
    });
    const auto endedAt = std::find_if(carolSaw.begin(), carolSaw.end(), [&](const LoggedMessage& m) {
        return m.IsRequest("BYE") && m.Header("Call-ID") == carolsCall;
    });
    EXPECT_LT(answeredAt - carolSaw.begin(), endedAt - carolSaw.begin()) << Logs();

    // Alice hears of the outcome in the REFER's subscription, and her call with bob ends.
    EXPECT_TRUE(AwaitMessage(*bob_, true, [&](const LoggedMessage& m) {
        return m.IsRequest("NOTIFY") && m.Header("Call-ID") == bobsCall &&
               m.Header("Event").value_or("").rfind("refer", 0) == 0 &&
               m.text.find("\r\n\r\nSIP/2.0 200") != std::string::npos;
    })) << Logs();
    EXPECT_TRUE(AwaitMessage(*bob_, false, [&](const LoggedMessage& m) {
        return m.IsResponse("200") && m.Header("Call-ID") == bobsCall &&
               m.Header("CSeq").value_or("").find("NOTIFY") != std::string::npos;
    })) << Logs();
    EXPECT_TRUE(Completed(*bob_, false, "BYE", bobsCall) || Completed(*bob_, true, "BYE", bobsCall))
        << Logs();

    // Bob and carol are in the call: bob's phone received the answer and acknowledged it, carol's phone
    // received the ACK, the speech flows both ways, and neither ends the call.
    EXPECT_TRUE(AwaitMessage(*bob_, false, [&](const LoggedMessage& m) {
        return m.IsResponse("200") && m.Header("Call-ID") == newCall;
    })) << Logs();
    EXPECT_TRUE(AwaitMessage(*carol_, false, [&](const LoggedMessage& m) {
        return m.IsRequest("ACK") && m.Header("Call-ID") == newCall;
    })) << Logs();
    // All of it went through the proxy: bob's new call, challenged as any other, and the BYEs of both of
    // alice's calls, routed within their dialogs.
    EXPECT_TRUE(network_.Proxy().WaitForLog("challenged INVITE of bob", kCallBound, logged)) << Logs();
    EXPECT_TRUE(network_.Proxy().WaitForLog("routed BYE within a dialog", kCallBound, logged)) << Logs();

    // Speech played into each one's microphone comes out of the other's speaker.
    ASSERT_TRUE(std::filesystem::exists(kSpeech)) << "the speech recordings are not installed";
    ASSERT_TRUE(bobSound_.Play(kSpeech, kMicrophoneSink));
    ASSERT_TRUE(carolSound_.Play(kSpeech, kMicrophoneSink));
    ASSERT_TRUE(bobSound_.StartRecording(kSpeakerSink));
    ASSERT_TRUE(carolSound_.StartRecording(kSpeakerSink));
    EXPECT_TRUE(bobSound_.WaitForRecorded(3 * kRate, kCallBound, kSpeakerSink));
    EXPECT_TRUE(carolSound_.WaitForRecorded(3 * kRate, kCallBound, kSpeakerSink));
    EXPECT_GT(LoudSamples(bobSound_.StopRecording(kSpeakerSink)), kRate / 4) << "bob's speaker\n" << Logs();
    EXPECT_GT(LoudSamples(carolSound_.StopRecording(kSpeakerSink)), kRate / 4) << "carol's speaker\n"
                                                                               << Logs();
    for (NamespacePhone* phone : {&*bob_, &*carol_}) {
        phone->Process().Drain();
        EXPECT_FALSE(Find(phone->Process().Output(), true, [&](const LoggedMessage& m) {
            return m.IsRequest("BYE") && m.Header("Call-ID") == newCall;
        })) << Logs();
    }
}

}  // namespace
}  // namespace ringwell::testing
