// The common form of the codec components: counted objects that answer only for IVsUnknown, and that stay
// silent until they have a sink and are started, and again once stopped.
#include <gtest/gtest.h>

#include "codec_test_support.h"
#include "media/codec/codec_factory.h"

namespace ringwell::testing {
namespace {

const std::vector<PayloadType> kCallCodecs = {PayloadType::G711uLaw, PayloadType::G711aLaw,
                                              PayloadType::Gsm,      PayloadType::G729,
                                              PayloadType::Speex,    PayloadType::Ilbc};

std::vector<PayloadType> WorkingCodecs() {
    std::vector<PayloadType> types;
    for (PayloadType type : kCallCodecs)
        if (CodecWorksInThisBuild(type)) types.push_back(type);
    return types;
}

TEST(CodecComponentsTest, WhatThisBuildOffers) {
    for (PayloadType type :
         {PayloadType::G711uLaw, PayloadType::G711aLaw, PayloadType::Gsm, PayloadType::Speex})
        EXPECT_TRUE(CodecWorksInThisBuild(type)) << ToCode(type);
    for (PayloadType type : {PayloadType::TelephoneEvent, PayloadTypeFromCode(4), PayloadType::None})
        EXPECT_FALSE(CodecWorksInThisBuild(type)) << ToCode(type);
    // Without a working codec a type still gets an encoder, one that sends nothing, and no decoder.
    for (PayloadType type : {PayloadTypeFromCode(4), PayloadTypeFromCode(77)}) {
        EXPECT_TRUE(MakeLineEncoder(type, 0, {}));
        EXPECT_FALSE(MakeLineDecoder(type, 0, {}));
    }
}

TEST(CodecComponentsTest, AnswerOnlyForTheRootInterface) {
    for (PayloadType type : WorkingCodecs()) {
        auto decoder = MakeLineDecoder(type, 0, {});
        ASSERT_TRUE(decoder);
        const auto before = decoder->AddRef();
        EXPECT_NE(decoder->QueryInterface(IVsUnknown::kIid), nullptr);
        EXPECT_EQ(decoder->QueryInterface(IVsThreadComponent::kIid), nullptr);
        EXPECT_EQ(decoder->AddRef(), before + 1);  // the query added nothing
        decoder->Release();
        decoder->Release();
    }
}

TEST(CodecComponentsTest, SilentWithoutSinkBeforeStartAndAfterStop) {
    const auto speech = Speechlike(800);
    const std::vector<std::uint8_t> payload(100, 0x55);
    for (PayloadType type : WorkingCodecs()) {
        RecordingSinks sinks;
        auto encoder = MakeLineEncoder(type, 0, {});
        auto decoder = MakeLineDecoder(type, 0, {});
        encoder->Start();  // no sink yet
        decoder->Start();
        encoder->Encode(speech, 0);
        decoder->Decode(160, payload);
        encoder->Stop();
        decoder->Stop();

        encoder->Init(LineId(1), 9, &sinks);
        decoder->Init(LineId(1), 9, &sinks);
        encoder->Encode(speech, 0);  // not started
        decoder->Decode(320, payload);
        encoder->Start();
        decoder->Start();
        encoder->Stop();
        decoder->Stop();
        encoder->Encode(speech, 0);  // stopped again
        decoder->Decode(480, payload);
        encoder->EndTalkSpurt();
        EXPECT_TRUE(sinks.encoded.empty()) << ToCode(type);
        EXPECT_TRUE(sinks.decoded.empty()) << ToCode(type);

        // Started once more, the same component works.
        encoder->Start();
        encoder->Encode(speech, 0);
        EXPECT_FALSE(sinks.encoded.empty()) << ToCode(type);
    }
}

}  // namespace
}  // namespace ringwell::testing
