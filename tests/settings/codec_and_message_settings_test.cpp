#include <gtest/gtest.h>

#include "settings/codec_settings.h"
#include "settings/ui_messages.h"
#include "settings_fixture.h"

namespace ringwell {
namespace {

using testing::SettingsTest;

class CodecList : public SettingsTest {
  protected:
    CodecList() {
        LoadIni(
            "[codecs]\ncodec1=g711u\ncodec2=g729\n"
            "[g711u]\nEnabled=1\nOrder=1\nMagicNumber=0\nInternalMagicNumber=0\nRTPMap=\"pcmu/8000\"\n"
            "SamplesPerFrame=160\nDTMFSamplesPerFrame=160\n"
            "[g729]\nEnabled=0\nOrder=2\nMagicNumber=18\nInternalMagicNumber=18\nRTPMap=\"G729/8000\"\n");
    }
};

TEST_F(CodecList, CountsOnceAndMapsMagicNumbers) {
    EXPECT_EQ(GetCodecCount(*store_), 2U);
    store_->SetSetting("codecs:codec3", "gsm", true);
    EXPECT_EQ(GetCodecCount(*store_), 2U);
    EXPECT_EQ(GetCodecIndexByMagic(*store_, 18), 1U);
    EXPECT_EQ(GetCodecIndexByMagic(*store_, 0), 0U);
    EXPECT_EQ(GetCodecIndexByMagic(*store_, 99), kNoCodecIndex);
    EXPECT_EQ(GetCodecMagicByIndex(*store_, 1), 18U);
    EXPECT_EQ(GetCodecMagicByIndex(*store_, 5), 0U);
}

TEST_F(CodecList, AnEmptyListIsCountedAgain) {
    Restart();
    EXPECT_EQ(GetCodecCount(*store_), 0U);
    LoadIni("[codecs]\ncodec1=g711u");
    EXPECT_EQ(GetCodecCount(*store_), 1U);
}

TEST_F(CodecList, FieldsAndEnabling) {
    EXPECT_EQ(GetCodecRtpMap(*store_, 0), "pcmu/8000");
    EXPECT_EQ(GetCodecSamplesPerFrame(*store_, 0), 160U);
    EXPECT_EQ(GetCodecOrder(*store_, 1), 2U);
    EXPECT_EQ(GetCodecDword(*store_, 7, "Order"), 0U);
    EXPECT_EQ(GetCodecString(*store_, 7, "RTPMap"), "");
    EXPECT_TRUE(IsCodecEnabled(*store_, 0));
    EXPECT_FALSE(IsCodecEnabled(*store_, 1));

    SetCodecEnabled(*store_, 1, true);
    EXPECT_EQ(OnDisk().Read("g729:Enabled"), RegistryValue::Dword(1));
    SetCodecEnabled(*store_, 7, true);
    EXPECT_TRUE(OnDisk().Values().size() == 1);

    EXPECT_TRUE(IsCodecEnabledChangeable(*store_, 0));
    EXPECT_FALSE(IsCodecEnabledChangeable(*store_, 7));
    LoadIni("[permanent]\ng711u:Enabled=1");
    EXPECT_FALSE(IsCodecEnabledChangeable(*store_, 0));
}

TEST_F(SettingsTest, UiMessagesAreReadOnceAndKept) {
    LoadIni("[ui_messages]\nDialing=Dialing...\nConnectingBurrow=Tunnel");
    EXPECT_EQ(kUiMessageKeys[2], "ui_messages:Dialing");
    EXPECT_EQ(LookupUiMessage(*store_, 2), "Dialing...");
    EXPECT_EQ(LookupUiMessage(*store_, 48), "Tunnel");
    EXPECT_EQ(LookupUiMessage(*store_, 0), "");
    LoadIni("[ui_messages]\nDialing=changed\nDialTone=later");
    EXPECT_EQ(LookupUiMessage(*store_, 2), "Dialing...");
    EXPECT_EQ(LookupUiMessage(*store_, 0), "");
    EXPECT_EQ(LookupUiMessage(*store_, 51), "");
    EXPECT_EQ(kUiMessageKeys[50], "ui_messages:YourPhoneNumberIs");
}

}  // namespace
}  // namespace ringwell
