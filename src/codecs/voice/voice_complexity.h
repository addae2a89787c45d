// The one encoder complexity setting of the whole voice codec library.
#pragma once

namespace ringwell {

struct VoiceComplexitySettings {
    int gsmReducedLagSearch = 0;  // GSM option 3
    int celpSearchCount = 256;    // CELP codebook entries searched
};

// Level 1 to 3 choose fixed settings; level 4 keeps the GSM option and takes value (at most 256, below 1
// giving 0) as the CELP search count. Other levels change nothing.
void VoiceCodecSetComplexity(int level, int value);

[[nodiscard]] VoiceComplexitySettings VoiceComplexity();

}  // namespace ringwell
