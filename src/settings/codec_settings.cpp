#include "settings/codec_settings.h"

namespace ringwell {

namespace {

CVsString CodecListKey(std::uint32_t number) {
    return CVsString("codecs:codec") + CVsString::FromUInt(number);
}

CVsString FieldKey(const CVsString& section, std::string_view field) { return section + ":" + field; }

}  // namespace

CVsString GetCodecSection(CSettingsStore& store, std::uint32_t index) {
    if (index == kNoCodecIndex) return {};
    return store.GetSetting(CodecListKey(index + 1).view(), "");
}

std::uint32_t GetCodecCount(CSettingsStore& store) {
    CVsSingleLock guard(store.lock());
    auto& cache = store.codecCache();
    if (cache.count != 0) return cache.count;
    std::uint32_t count = 0;
    while (!store.GetSetting(CodecListKey(count + 1).view(), "").IsEmpty()) ++count;
    cache.count = count;
    for (std::uint32_t index = 0; index < count; ++index) {
        const auto magic = GetCodecInternalMagicNumber(store, index);
        cache.magicByIndex.SetAt(index, magic);
        cache.indexByMagic.SetAt(magic, index);
    }
    return count;
}

std::uint32_t GetCodecIndexByMagic(CSettingsStore& store, std::uint32_t magic) {
    CVsSingleLock guard(store.lock());
    static_cast<void>(GetCodecCount(store));
    const auto* entry = store.codecCache().indexByMagic.Lookup(magic);
    return entry != nullptr ? entry->value : kNoCodecIndex;
}

std::uint32_t GetCodecMagicByIndex(CSettingsStore& store, std::uint32_t index) {
    CVsSingleLock guard(store.lock());
    static_cast<void>(GetCodecCount(store));
    const auto* entry = store.codecCache().magicByIndex.Lookup(index);
    return entry != nullptr ? entry->value : 0;
}

std::uint32_t GetCodecDword(CSettingsStore& store, std::uint32_t index, std::string_view field) {
    CVsSingleLock guard(store.lock());
    const auto section = GetCodecSection(store, index);
    if (section.IsEmpty()) return 0;
    return store.GetSettingInt(FieldKey(section, field).view(), 0);
}

CVsString GetCodecString(CSettingsStore& store, std::uint32_t index, std::string_view field) {
    CVsSingleLock guard(store.lock());
    const auto section = GetCodecSection(store, index);
    if (section.IsEmpty()) return {};
    return store.GetSetting(FieldKey(section, field).view(), "");
}

bool IsCodecEnabled(CSettingsStore& store, std::uint32_t index) {
    return GetCodecDword(store, index, "Enabled") != 0;
}

void SetCodecEnabled(CSettingsStore& store, std::uint32_t index, bool enabled) {
    CVsSingleLock guard(store.lock());
    const auto section = GetCodecSection(store, index);
    if (section.IsEmpty()) return;
    store.SetSettingInt(FieldKey(section, "Enabled").view(), enabled ? 1U : 0U, false);
}

bool IsCodecEnabledChangeable(CSettingsStore& store, std::uint32_t index) {
    CVsSingleLock guard(store.lock());
    const auto section = GetCodecSection(store, index);
    if (section.IsEmpty()) return false;
    return !store.HasPermanentSetting(FieldKey(section, "Enabled").view());
}

std::uint32_t GetCodecOrder(CSettingsStore& store, std::uint32_t index) {
    return GetCodecDword(store, index, "Order");
}
std::uint32_t GetCodecMagicNumber(CSettingsStore& store, std::uint32_t index) {
    return GetCodecDword(store, index, "MagicNumber");
}
std::uint32_t GetCodecInternalMagicNumber(CSettingsStore& store, std::uint32_t index) {
    return GetCodecDword(store, index, "InternalMagicNumber");
}
std::uint32_t GetCodecSamplesPerFrame(CSettingsStore& store, std::uint32_t index) {
    return GetCodecDword(store, index, "SamplesPerFrame");
}
std::uint32_t GetCodecDtmfSamplesPerFrame(CSettingsStore& store, std::uint32_t index) {
    return GetCodecDword(store, index, "DTMFSamplesPerFrame");
}
CVsString GetCodecRtpMap(CSettingsStore& store, std::uint32_t index) {
    return GetCodecString(store, index, "RTPMap");
}
CVsString GetCodecDialPrefixesForceOn(CSettingsStore& store, std::uint32_t index) {
    return GetCodecString(store, index, "DialPrefixesForceOn");
}
CVsString GetCodecDialPrefixesForceOff(CSettingsStore& store, std::uint32_t index) {
    return GetCodecString(store, index, "DialPrefixesForceOff");
}

}  // namespace ringwell
