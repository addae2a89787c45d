#include "codecs/voice/voice_complexity.h"

#include <algorithm>
#include <mutex>

namespace ringwell {
namespace {

std::mutex gComplexityLock;
VoiceComplexitySettings gComplexity;  // level 1

}  // namespace

void VoiceCodecSetComplexity(int level, int value) {
    const std::lock_guard lock(gComplexityLock);
    switch (level) {
        case 1:
            gComplexity = {0, 256};
            break;
        case 2:
            gComplexity = {1, 128};
            break;
        case 3:
            gComplexity = {1, 32};
            break;
        case 4:
            gComplexity.celpSearchCount = std::clamp(value, 0, 256);
            break;
        default:
            break;
    }
}

VoiceComplexitySettings VoiceComplexity() {
    const std::lock_guard lock(gComplexityLock);
    return gComplexity;
}

}  // namespace ringwell
