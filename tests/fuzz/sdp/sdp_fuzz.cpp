// Feeds arbitrary bodies to the reader of a peer's SDP. Whatever it takes must be consistent: a chosen
// codec is one that was offered, and every table has one entry per configured codec.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "sip/manager/sdp_session.h"

using ringwell::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ringwell;
    const std::string_view sdp(reinterpret_cast<const char*>(data), size);
    const std::vector<SdpCodec> codecs{{0, 0, CVsString("PCMU/8000"), 1},
                                       {8, 8, CVsString("PCMA/8000"), 2},
                                       {97, 97, CVsString("speex/8000"), 3},
                                       {4, 4, CVsString("G723/8000"), 4}};
    const std::vector<std::uint8_t> enabled{1, 0, 1, 1};
    const auto answer = ParseSdpAnswer(sdp, codecs, enabled, false);
    if (answer) {
        Check(answer->offered.size() == codecs.size());
        Check(answer->frames.size() == codecs.size());
        Check(answer->mappings.size() == codecs.size());
        Check(answer->offered[3] == 0);  // never offered
        if (answer->chosenInternalType) {
            bool found = false;
            for (std::size_t i = 0; i < codecs.size(); ++i) {
                found = found ||
                        (answer->offered[i] != 0 && codecs[i].internalType == *answer->chosenInternalType);
            }
            Check(found);
        }
    }
    (void)FindRtpMapPayload(sdp, "PCMU/8000", 0);
    (void)FindFmtpFrame(sdp, 18, 0);
    return 0;
}
