#include "media/codec/codec_manager_settings.h"

#include <algorithm>

#include "settings/codec_settings.h"
#include "settings/settings_accessors.h"

namespace ringwell {

std::optional<std::size_t> CodecManagerSettings::FindCodecIndex(PayloadType type) const {
    const auto found = std::find(codecList.begin(), codecList.end(), type);
    if (found == codecList.end()) return std::nullopt;
    return static_cast<std::size_t>(found - codecList.begin());
}

CodecManagerSettings ReadCodecManagerSettings() {
    CodecManagerSettings settings;
    CodecComponentSettings& c = settings.components;
    using Defaults = CodecComponentSettings;
    c.g711uSamplesPerFrame = GetSettingInt("g711u:SamplesPerFrame", Defaults::kDefaultG711SamplesPerFrame);
    c.g711aSamplesPerFrame = GetSettingInt("g711a:SamplesPerFrame", Defaults::kDefaultG711SamplesPerFrame);
    c.g729FramesPerPacket = GetSettingInt("g729:FramesPerPacket", Defaults::kDefaultG729FramesPerPacket);
    c.speexQuality = GetSettingInt("Speex:SpeexQuality", Defaults::kDefaultSpeexQuality);
    c.speexComplexity = GetSettingInt("Speex:SpeexComplexity", Defaults::kDefaultSpeexComplexity);

    if (CSettingsStore* store = GetSettingsStore()) {
        const std::uint32_t count = GetCodecCount(*store);
        settings.codecList.reserve(count);
        for (std::uint32_t index = 0; index < count; ++index)
            settings.codecList.push_back(PayloadTypeFromCode(GetCodecMagicByIndex(*store, index)));
    }
    return settings;
}

}  // namespace ringwell
