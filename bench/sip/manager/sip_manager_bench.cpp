// How fast the SIP manager answers what arrives: OPTIONS probes, each answered without a dialog and its
// answer kept for the repeats of its request, and the reading of a peer's SDP.
#include <benchmark/benchmark.h>

#include <string>

#include "settings/settings_store.h"
#include "sip/manager/sdp_session.h"
#include "sip/manager/sip_protocol_manager.h"
#include "sip_fakes.h"
#include "temp_folder.h"

namespace ringwell::testing {
namespace {

std::string Options(int n) {
    const std::string id = "probe-" + std::to_string(n) + "@127.0.0.3";
    return "OPTIONS sip:alice@127.0.0.1:5062 SIP/2.0\r\n"
           "Via: SIP/2.0/UDP 127.0.0.3:5070;branch=z9hG4bKb" +
           std::to_string(n) +
           "\r\n"
           "From: <sip:bob@example.com>;tag=b\r\nTo: <sip:alice@example.com>\r\n"
           "Call-ID: " +
           id + "\r\nCSeq: 1 OPTIONS\r\nContent-Length: 0\r\n\r\n";
}

void BM_AnswerOptions(benchmark::State& state) {
    TempUserFolder folder;
    CSettingsStore store;
    store.SetSetting("general:DisplayName", "Alice", true);
    store.SetSetting("general:Username", "alice", true);
    store.SetSetting("general:Domain", "example.com", true);
    store.SetSetting("general:ProxyServer", "127.0.0.2", true);
    store.SetSetting("general:ShouldRegister", "0", true);
    RecordingWire wire;
    RecordingPeers peers;
    TableResolver resolver;
    std::uint64_t now = 1000000;
    CSipProtocolManager manager(
        SipManagerDeps{.wire = wire,
                       .peers = peers,
                       .resolver = resolver,
                       .store = store,
                       .clock = [&now] { return now; },
                       .localAddress = [] { return CVsInetAddress(0x7F000001, 5062); },
                       .natAddress = [] { return CVsInetAddress(); }});
    manager.Start();
    manager.OnListening(wire.lastId);
    const CVsInetAddress peer(0x7F000003, 5070);
    int n = 0;
    for (auto _ : state) {
        const std::string text = Options(n++);
        manager.OnPacket(wire.lastId, peer,
                         std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        if (n % 256 == 0) {
            now += 11000;
            manager.OnTimer();
            wire.sent.clear();
            peers.diagnostics.clear();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AnswerOptions);

void BM_ReadPeerSdp(benchmark::State& state) {
    const std::vector<SdpCodec> codecs{{0, 0, CVsString("PCMU/8000"), 1}, {8, 8, CVsString("PCMA/8000"), 2}};
    const std::vector<std::uint8_t> enabled{1, 1};
    const std::string sdp =
        "v=0\r\no=bob 1 1 IN IP4 10.0.0.3\r\ns=-\r\nc=IN IP4 10.0.0.3\r\nt=0 0\r\nm=audio 40000 RTP/AVP 8 0 "
        "101\r\n"
        "a=rtpmap:0 PCMU/8000\r\na=rtpmap:8 PCMA/8000\r\na=rtpmap:101 telephone-event/8000\r\n";
    for (auto _ : state) benchmark::DoNotOptimize(ParseSdpAnswer(sdp, codecs, enabled, false));
}
BENCHMARK(BM_ReadPeerSdp);

}  // namespace
}  // namespace ringwell::testing
BENCHMARK_MAIN();
