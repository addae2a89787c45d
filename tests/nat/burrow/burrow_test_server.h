// A scripted tunnel server for the client's tests: it reads the frames the client queued on its fake
// stream, and builds the frames a server would send, plain or sealed.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/time/tick.h"
#include "nat/burrow/burrow_tunnel.h"
#include "nat/burrow/nat_manager_events.h"
#include "nat/burrow/tunnel_stream.h"
#include "net/sealed_frame.h"

namespace ringwell::testing {

using Bytes = std::vector<std::uint8_t>;

// One frame the client sent, taken apart.
struct ClientFrame {
    std::uint32_t type = 0;
    std::uint32_t sequence = 0;
    Bytes fields;

    template <class M>
    [[nodiscard]] M As() const {
        M m;
        EXPECT_EQ(type, M::kTypeId);
        std::span<const std::uint8_t> cursor(fields);
        EXPECT_TRUE(VsFrameLoadMessage(m, cursor)) << type;
        return m;
    }
};

// Splits the client's bytes into frames; the client's own frames are always plain.
inline std::vector<ClientFrame> SplitFrames(const Bytes& bytes) {
    std::vector<ClientFrame> frames;
    std::span<const std::uint8_t> rest(bytes);
    while (auto header = VsFrameParseHeader(rest)) {
        const auto body = rest.subspan(kFrameHeaderSize, header->payloadSize);
        EXPECT_FALSE(header->sealed);
        EXPECT_GE(body.size(), 8U);
        EXPECT_EQ((std::uint32_t{body[0]} << 24 | std::uint32_t{body[1]} << 16 | std::uint32_t{body[2]} << 8 |
                   body[3]),
                  kFrameMarker);
        ClientFrame f;
        f.type = header->type;
        f.sequence = std::uint32_t{body[4]} << 24 | std::uint32_t{body[5]} << 16 |
                     std::uint32_t{body[6]} << 8 | body[7];
        f.fields.assign(body.begin() + 8, body.end());
        frames.push_back(std::move(f));
        rest = rest.subspan(kFrameHeaderSize + header->payloadSize);
    }
    EXPECT_TRUE(rest.empty()) << "the client's stream holds a cut frame";
    return frames;
}

class FakeStream final : public ITunnelStream {
  public:
    std::uint32_t Connect(const CVsInetAddress& server) override {
        connects.push_back(server);
        return ++lastId;
    }
    bool CanQueue(std::uint32_t, std::size_t) const override { return roomy; }
    bool Send(std::uint32_t stream, std::span<const std::uint8_t> bytes) override {
        sent[stream].insert(sent[stream].end(), bytes.begin(), bytes.end());
        return accepting;
    }
    void Close(std::uint32_t stream) override { closed.push_back(stream); }

    // The frames sent on the stream since the last call.
    std::vector<ClientFrame> Take(std::uint32_t stream) {
        auto frames = SplitFrames(sent[stream]);
        sent[stream].clear();
        return frames;
    }

    std::vector<CVsInetAddress> connects;
    std::map<std::uint32_t, Bytes> sent;
    std::vector<std::uint32_t> closed;
    std::uint32_t lastId = 0;
    bool roomy = true;
    bool accepting = true;
};

class RecordingTunnelEvents final : public INatManagerEvents {
  public:
    void SetFirewallType(FirewallType) override {}
    void OnBindingLifetime(std::uint32_t) override {}
    void OnPublicAddressChanged() override {}
    void AppendDiagnosticText(const CVsString& text) override { diagnostics += text.str(); }
    void OnFirewallNotTunnelled() override {}
    void OnSipChannelOpened(std::uint16_t port) override { sipChannels.push_back(port); }
    void OnRtpChannelOpened(LineId line, std::uint16_t port) override {
        rtpChannels.emplace_back(line.value(), port);
    }
    void OnBurrowState(std::uint32_t state) override { states.push_back(state); }
    void OnBurrowLoggedIn(std::uint32_t value, bool fresh) override { logins.emplace_back(value, fresh); }
    void OnSipChannelData(Ipv4Address address, std::uint16_t port, CVsBuffer datagram) override {
        sipData.push_back({0, 0, address.value, port, ToBytes(datagram)});
    }
    void OnRtpChannelData(std::uint16_t channel, LineId line, Ipv4Address address, std::uint16_t port,
                          CVsBuffer datagram) override {
        rtpData.push_back({channel, line.value(), address.value, port, ToBytes(datagram)});
    }
    void OnVeilcryptIdentity(const CVsString& identity) override { identities.push_back(identity.str()); }
    void OnVeilcryptMessage(const CVsString& text, const Guid&, std::uint32_t value, const CVsString& second,
                            const CVsString&) override {
        veilcrypt.push_back(text.str() + "|" + std::to_string(value) + "|" + second.str());
    }

    struct Datagram {
        std::uint16_t channel;
        std::uint32_t line;
        std::uint32_t address;
        std::uint16_t port;
        Bytes data;
    };
    static Bytes ToBytes(const CVsBuffer& b) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(b.data());
        return Bytes(p, p + b.size());
    }

    std::string diagnostics;
    std::vector<std::uint16_t> sipChannels;
    std::vector<std::pair<std::uint32_t, std::uint16_t>> rtpChannels;
    std::vector<std::uint32_t> states;
    std::vector<std::pair<std::uint32_t, bool>> logins;
    std::vector<Datagram> sipData;
    std::vector<Datagram> rtpData;
    std::vector<std::string> identities;
    std::vector<std::string> veilcrypt;
};

// Delays that the test runs when the manual clock passes them.
class DelayQueue {
  public:
    explicit DelayQueue(ManualTickClock& clock) : clock_(clock) {}
    void Add(std::uint32_t ms, std::function<void()> work) {
        pending_.push_back({clock_.Now() + ms, std::move(work)});
    }
    void RunDue() {
        for (bool ran = true; ran;) {
            ran = false;
            for (auto it = pending_.begin(); it != pending_.end(); ++it) {
                if (it->due > clock_.Now()) continue;
                auto work = std::move(it->work);
                pending_.erase(it);
                work();
                ran = true;
                break;
            }
        }
    }
    [[nodiscard]] std::size_t Count() const { return pending_.size(); }

  private:
    struct Entry {
        std::uint64_t due;
        std::function<void()> work;
    };
    ManualTickClock& clock_;
    std::deque<Entry> pending_;
};

// A server frame: the message with the server's next sequence number, sealed with the cipher when not 0.
inline Bytes ServerFrame(const IVsFrameMessage& m, std::uint32_t sequence, std::uint32_t cipher = 0,
                         std::string_view key = {}) {
    auto frame = VsFrameBuild(m, sequence, cipher, key);
    EXPECT_TRUE(frame);
    return frame ? *frame : Bytes{};
}

inline CVsBuffer BufferOf(std::span<const std::uint8_t> bytes) {
    auto b = CVsBuffer::CopyOf(std::as_bytes(bytes));
    return b ? std::move(*b) : CVsBuffer();
}

inline CVsBuffer BufferOf(std::string_view text) {
    return BufferOf(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace ringwell::testing
