#include "media/codec/codec_factory.h"

#include "codecs/standard/standard_codecs.h"
#include "media/codec/g711_components.h"
#include "media/codec/gsm_components.h"
#include "media/codec/null_encoder.h"
#include "media/codec/speex_components.h"
#if RINGWELL_WITH_G729
#include "media/codec/g729_components.h"
#endif
#if RINGWELL_WITH_ILBC
#include "media/codec/ilbc_components.h"
#endif

namespace ringwell {

bool CodecWorksInThisBuild(PayloadType type) {
    switch (type) {
        case PayloadType::G711uLaw:
        case PayloadType::G711aLaw:
        case PayloadType::Gsm:
        case PayloadType::Speex:
            return true;
        case PayloadType::G729:
            return StandardCodecAvailable(StandardCodec::G729);
        case PayloadType::Ilbc:
            return StandardCodecAvailable(StandardCodec::Ilbc);
        default:
            return false;
    }
}

ComponentPtr<ICodecEncoder> MakeLineEncoder(PayloadType type, std::uint32_t frameValue,
                                            const CodecComponentSettings& settings) {
    switch (type) {
        case PayloadType::G711uLaw:
        case PayloadType::G711aLaw:
            return MakeComponent<CG711Encoder>(type == PayloadType::G711uLaw, frameValue, settings);
        case PayloadType::Gsm:
            return MakeComponent<CGsmEncoder>();
        case PayloadType::Speex:
            return MakeComponent<CSpeexEncoder>(settings);
#if RINGWELL_WITH_G729
        case PayloadType::G729:
            return MakeComponent<CG729Encoder>(settings);
#endif
#if RINGWELL_WITH_ILBC
        case PayloadType::Ilbc:
            return MakeComponent<CIlbcEncoder>();
#endif
        default:
            return MakeComponent<CNullEncoder>();
    }
}

ComponentPtr<ICodecDecoder> MakeLineDecoder(PayloadType type, std::uint32_t frameValue,
                                            const CodecComponentSettings& settings) {
    switch (type) {
        case PayloadType::G711uLaw:
        case PayloadType::G711aLaw:
            return MakeComponent<CG711Decoder>(type == PayloadType::G711uLaw, frameValue, settings);
        case PayloadType::Gsm:
            return MakeComponent<CGsmDecoder>();
        case PayloadType::Speex:
            return MakeComponent<CSpeexDecoder>();
#if RINGWELL_WITH_G729
        case PayloadType::G729:
            return MakeComponent<CG729Decoder>();
#endif
#if RINGWELL_WITH_ILBC
        case PayloadType::Ilbc:
            return MakeComponent<CIlbcDecoder>();
#endif
        default:
            return nullptr;
    }
}

}  // namespace ringwell
