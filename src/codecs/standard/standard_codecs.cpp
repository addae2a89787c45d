#include "codecs/standard/standard_codecs.h"

namespace ringwell {

bool StandardCodecAvailable(StandardCodec codec) {
    switch (codec) {
        case StandardCodec::G729:
            return kG729Available;
        case StandardCodec::Ilbc:
            return kIlbcAvailable;
    }
    return false;
}

}  // namespace ringwell
