// The main window's logic without a window: the dial rules, the caller id text, the talk key's code, the
// level slider, the proxy sheet's pages and the last dialed numbers, over a settings store in a fresh user
// folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "settings/enciphered_settings.h"
#include "settings/settings_accessors.h"
#include "settings/settings_fixture.h"
#include "ui/caller_id_text.h"
#include "ui/dial_address.h"
#include "ui/dialogs/language_choice.h"
#include "ui/dialogs/last_dialed.h"
#include "ui/dialogs/proxy_page.h"
#include "ui/skin/greyed_image.h"
#include "ui/skin/level_slider.h"
#include "ui/skin/level_slider_layout.h"
#include "ui/skin/skin_layout.h"
#include "ui/virtual_key.h"
#include "ui/window_paint_pace.h"

namespace ringwell::testing {
namespace {

TEST(DialAddressTest, NumbersNamesAndAddresses) {
    const struct {
        const char* typed;
        const char* domain;
        std::optional<std::string> address;
    } cases[] = {
        {"555 123-45.67", "example.net", "sip:5551234567@example.net"},
        {"+1 (555) 010-9999", "example.net", "sip:+15550109999@example.net"},
        {"*72#", "example.net", "sip:*72#@example.net"},
        {"alice", "example.net", "sip:alice@example.net"},
        {"  bob  ", "example.net", "sip:bob@example.net"},
        {"carol@other.org", "example.net", "carol@other.org"},
        {"sip:dave@10.0.0.2:5070", "example.net", "sip:dave@10.0.0.2:5070"},
        {"SIP:Erin@Host", "", "SIP:Erin@Host"},
        {"5551234", "", std::nullopt},  // no domain to put after it
        {"", "example.net", std::nullopt},
        {"   ", "example.net", std::nullopt},
        {"john doe", "example.net", std::nullopt},  // a name cannot hold blanks
        {"- ()", "example.net", std::nullopt},      // separators alone are neither number nor name
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormDialAddress(c.typed, c.domain), c.address) << "typed '" << c.typed << "'";
    }
}

TEST(DialAddressTest, EveryLetterHasTheDigitOfItsDialPadKey) {
    const struct {
        std::string_view letters;
        char digit;
    } keys[] = {{"ABC", '2'}, {"DEF", '3'},  {"GHI", '4'}, {"JKL", '5'},
                {"MNO", '6'}, {"PQRS", '7'}, {"TUV", '8'}, {"WXYZ", '9'}};
    for (const auto& key : keys) {
        for (const char letter : key.letters) {
            EXPECT_EQ(KeypadDigitOfLetter(letter), key.digit) << letter;
            EXPECT_EQ(KeypadDigitOfLetter(static_cast<char>(letter - 'A' + 'a')), key.digit) << letter;
        }
    }
    for (const char other : std::string_view("0129*#+@ -[`{"))
        EXPECT_EQ(KeypadDigitOfLetter(other), std::nullopt);
}

TEST(CallerIdTextTest, NameElseAddressElseDialledAndTheHostOnlyWhenAsked) {
    const auto record = [](std::string name, std::string uri, std::string dialed) {
        CUiLineRecord r(LineId(1));
        r.remoteName = std::move(name);
        r.remoteUri = std::move(uri);
        r.dialed = std::move(dialed);
        return r;
    };
    const struct {
        CUiLineRecord record;
        const char* withHost;
        const char* withoutHost;
    } cases[] = {
        {record("Carol", "sip:carol@example.net", ""), "Carol", "Carol"},
        {record("", "SIPS:carol@example.net:5061", "x"), "carol@example.net:5061", "carol"},
        {record("", "", "sip:5551234@example.net"), "5551234@example.net", "5551234"},
        {record("ops@example.net", "sip:ops@example.net", ""), "ops@example.net", "ops"},
        {record("", "sip:@example.net", ""), "@example.net", ""},
        {record("", "tel:+15550109999", ""), "tel:+15550109999", "tel:+15550109999"},
        {record("", "", ""), "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CallerIdText(c.record, true), c.withHost) << c.withHost;
        EXPECT_EQ(CallerIdText(c.record, false), c.withoutHost) << c.withHost;
    }
}

TEST(VirtualKeyTest, TheCodesOfTheSettingsNameTheToolkitsKeys) {
    const struct {
        std::uint32_t code;
        std::optional<Qt::Key> key;
    } cases[] = {
        {0x7B, Qt::Key_F12},   {0x70, Qt::Key_F1},      {0x87, Qt::Key_F24},   {0x88, std::nullopt},
        {0x41, Qt::Key_A},     {0x5A, Qt::Key_Z},       {0x30, Qt::Key_0},     {0x39, Qt::Key_9},
        {0x20, Qt::Key_Space}, {0x11, Qt::Key_Control}, {0x12, Qt::Key_Alt},   {0x2E, Qt::Key_Delete},
        {0x61, std::nullopt},  // the keypad's 1, which the toolkit does not tell from the main block's
        {0x00, std::nullopt},  {0x5B, std::nullopt},    {0x17B, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(KeyOfVirtualKey(c.code), c.key) << "code " << c.code;
}

class RecordingOwner final : public ISkinElementOwner {
  public:
    void InvalidateElement(const SkinRect&) override { ++repaints; }
    void OnElementChanged(std::uint32_t id, std::uint32_t value) override { changes.emplace_back(id, value); }
    int repaints = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> changes;
};

class SliderTest : public ::testing::Test {
  protected:
    SliderTest() {
        // The knob's skin place is at the bottom; the mask covers the first 4 rows of the track.
        slider_.Create(
            {20, 162, 30, 53}, {20, 200, 30, 7}, {}, [](std::int32_t, std::int32_t y) { return y < 4; }, 1,
            200);
        slider_.SetUpKey(39, CSkinSlider::KeyKind::KeyDown);
        slider_.SetDownKey(37, CSkinSlider::KeyKind::KeyDown);
    }
    RecordingOwner owner_;
    CSkinSlider slider_{owner_, CSkinSlider::kMicrophoneId};
};

TEST_F(SliderTest, MapsValuesAndPositionsBothWays) {
    EXPECT_EQ(slider_.GetValue(), 200u) << "a new slider starts at its maximum";
    EXPECT_EQ(slider_.Knob().y, 200) << "the knob stays where the skin put it";
    slider_.SetValue(100, false);
    EXPECT_EQ(slider_.Knob().y, 185);
    EXPECT_EQ(slider_.PositionToValue(185), 100u);
    EXPECT_TRUE(owner_.changes.empty());
    slider_.SetValue(500, true);
    EXPECT_EQ(slider_.GetValue(), 200u);
    EXPECT_EQ(slider_.Knob().y, 162);
    slider_.SetValue(0, true);
    EXPECT_EQ(slider_.GetValue(), 1u);
    EXPECT_EQ(slider_.Knob().y, 208);
    EXPECT_EQ(owner_.changes.size(), 2u);
}

TEST_F(SliderTest, DragsTapsAndKeys) {
    slider_.SetValue(100, false);
    // A tap within 5 pixels of the knob grabs it and reports at once.
    EXPECT_TRUE(slider_.OnButtonDown({25, 183}));
    ASSERT_EQ(owner_.changes.size(), 1u);
    EXPECT_EQ(owner_.changes.back().second, 100u);
    slider_.OnMouseMove({100, 100});  // far above the top: the maximum; only y counts
    EXPECT_EQ(slider_.GetValue(), 200u);
    slider_.OnMouseMove({100, 100});
    EXPECT_EQ(owner_.changes.size(), 3u) << "every move reports, changed or not";
    EXPECT_TRUE(slider_.OnButtonUp({25, 400}));
    EXPECT_EQ(slider_.GetValue(), 1u);
    EXPECT_FALSE(slider_.IsDragging());

    slider_.SetValue(100, false);
    EXPECT_TRUE(slider_.OnButtonDown({25, 168}));  // above the knob, beyond the margin
    EXPECT_EQ(slider_.GetValue(), 109u);
    EXPECT_TRUE(slider_.OnButtonDown({25, 214}));
    EXPECT_EQ(slider_.GetValue(), 100u);

    slider_.SetValue(195, false);
    EXPECT_FALSE(slider_.OnKeyDown(39)) << "a bound key steps but is not taken";
    EXPECT_EQ(slider_.GetValue(), 200u);
    slider_.SetValue(5, false);
    slider_.OnKeyDown(37);
    EXPECT_EQ(slider_.GetValue(), 1u);
    EXPECT_FALSE(slider_.OnChar(37)) << "a key-down binding does not answer characters";

    // A tap on the mask hides the slider without a value; hidden, it ignores everything.
    const std::size_t before = owner_.changes.size();
    EXPECT_TRUE(slider_.OnButtonDown({25, 165}));
    EXPECT_FALSE(slider_.IsVisible());
    EXPECT_EQ(owner_.changes.size(), before);
    EXPECT_FALSE(slider_.OnButtonDown({25, 185}));
    slider_.OnKeyDown(39);
    EXPECT_EQ(owner_.changes.size(), before);
    const int repaints = owner_.repaints;
    slider_.SetVisible(false);
    EXPECT_EQ(owner_.repaints, repaints) << "no repaint when nothing changed";
}

TEST(SliderStepTest, ASmallSpanDoesNotStepButStillReports) {
    RecordingOwner owner;
    CSkinSlider slider(owner, CSkinSlider::kSpeakerId);
    slider.Create({0, 0, 10, 50}, {0, 20, 10, 5}, {}, nullptr, 5, 20);
    EXPECT_EQ(slider.Step(), 0u);
    slider.SetValue(10, false);
    EXPECT_TRUE(slider.OnButtonDown({5, 2}));
    EXPECT_EQ(slider.GetValue(), 10u);
    ASSERT_EQ(owner.changes.size(), 1u);
}

TEST(SkinLayoutTest, TheTextReplacesBuiltInPlacesAndRefusesWhatItCannotRead) {
    SkinLayout skin;
    const auto refused = skin.Load(
        "[layout]\ncall_button=1,2,3,4\nhangup_button=1,2\n[colours]\naccent=#102030\n"
        "call=blue\n[window]\nHeight=500\n");
    EXPECT_EQ(skin.Rect("call_button"), (SkinRect{1, 2, 3, 4}));
    EXPECT_EQ(skin.Rect("hangup_button").width, 108) << "a refused line keeps the built-in place";
    EXPECT_EQ(skin.Colour("accent"), 0x102030u);
    EXPECT_EQ(skin.Height(), 500);
    EXPECT_EQ(skin.Width(), 240);
    EXPECT_EQ(refused.size(), 2u);
}

TEST(SkinLayoutTest, TheDialPadKeysFillThePadInRowsOfThree) {
    SkinLayout skin;
    skin.Load("[layout]\ndial_pad=10,100,100,88\n");
    // Keys of 30 by 19 with gaps of 4.
    const struct {
        char key;
        SkinRect rect;
    } cases[] = {{'1', {10, 100, 30, 19}},
                 {'3', {78, 100, 30, 19}},
                 {'5', {44, 123, 30, 19}},
                 {'*', {10, 169, 30, 19}},
                 {'#', {78, 169, 30, 19}},
                 {'A', {}},
                 {'\0', {}}};
    for (const auto& c : cases) EXPECT_EQ(DialPadKeyRect(skin, c.key), c.rect) << c.key;
}

// Each slider takes its place from the skin: the track from its background, the bounds and the knob from
// their own elements, all three as the skin moves them, and the shared hit mask from the track's corner. A
// skin without a background gives the bounds as the track.
TEST(SkinLayoutTest, TheSlidersFollowTheSkin) {
    SkinLayout skin;
    skin.Load(
        "[layout]\nspeaker_background=10,20,40,100\nspeaker_area_ce=14,40,30,70\nspeaker_knob_ce=16,40,26,"
        "9\nslider_hit_mask=5,2,20,10\nmicrophone_background=0,0,0,0\nmicrophone_area_ce=190,50,30,60\n");
    const LevelSliderLayout speaker = ReadLevelSliderLayout(skin, CSkinSlider::kSpeakerId);
    EXPECT_EQ(speaker.track, (SkinRect{10, 20, 40, 100}));
    EXPECT_EQ(speaker.bounds, (SkinRect{4, 20, 30, 70}));
    EXPECT_EQ(speaker.knob, (SkinRect{6, 20, 26, 9}));
    EXPECT_EQ(speaker.hitMask, (SkinRect{5, 2, 20, 10}));
    const LevelSliderLayout microphone = ReadLevelSliderLayout(skin, CSkinSlider::kMicrophoneId);
    EXPECT_EQ(microphone.track, (SkinRect{190, 50, 30, 60}));
    EXPECT_EQ(microphone.bounds, (SkinRect{0, 0, 30, 60}));

    // The slider made from it travels the bounds, and only the mask's own pixels put it away.
    RecordingOwner owner;
    CSkinSlider slider(owner, CSkinSlider::kSpeakerId);
    slider.Create(
        speaker.bounds, speaker.knob, {0, 0, speaker.track.width, speaker.track.height},
        [mask = speaker.hitMask](std::int32_t x, std::int32_t y) {
            return mask.Contains({x, y});
        },
        1, 200);
    slider.SetValue(1, false);
    EXPECT_EQ(slider.Knob().y, 20 + 70 - 9);
    EXPECT_TRUE(slider.OnButtonDown({30, 5})) << "right of the mask: a step up";
    EXPECT_TRUE(slider.IsVisible());
    EXPECT_EQ(slider.GetValue(), 10u);
    EXPECT_TRUE(slider.OnButtonDown({6, 5}));
    EXPECT_FALSE(slider.IsVisible());

    // The built-in skin keeps the pop-up it always had: a 12-pixel cap over a travel of 76 pixels.
    SkinLayout builtIn;
    builtIn.Load("");
    const LevelSliderLayout standard = ReadLevelSliderLayout(builtIn, CSkinSlider::kMicrophoneId);
    EXPECT_EQ(standard.track, (SkinRect{200, 32, 28, 90}));
    EXPECT_EQ(standard.bounds, (SkinRect{0, 14, 28, 76}));
    EXPECT_EQ(standard.hitMask, (SkinRect{0, 0, 28, 12}));
}

// The window draws no more often than its interval allows: the active one with the focus, the longer grey
// one while greyed; and it greys only without the focus, and only where the settings ask.
TEST(WindowPaintPaceTest, RepaintsWaitForTheirIntervalAndOnlyAnUnfocusedWindowGreys) {
    WindowPaintSettings settings;
    WindowPaintPace pace(settings);
    EXPECT_EQ(pace.DelayMs(5000, false), 0u) << "the first drawing waits for nothing";
    pace.Drawn(5000);
    const struct {
        std::uint64_t now;
        bool greyed;
        std::uint64_t delay;
    } cases[] = {{5000, false, 100}, {5040, false, 60}, {5100, false, 0}, {5400, false, 0},
                 {5040, true, 1460}, {6499, true, 1},   {6500, true, 0},  {4000, false, 0}};
    for (const auto& c : cases) EXPECT_EQ(pace.DelayMs(c.now, c.greyed), c.delay) << c.now << " " << c.greyed;

    EXPECT_FALSE(settings.Greys(false)) << "greyness 0 never greys";
    settings.inactiveGreyness = 40;
    EXPECT_TRUE(settings.Greys(false));
    EXPECT_FALSE(settings.Greys(true));
}

TEST(GreyedImageTest, MovesEachPixelTowardItsBrightnessAndKeepsItsAlpha) {
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(200, 100, 0, 255));
    image.setPixel(1, 0, qRgba(0, 0, 255, 128));
    const int grey = qGray(qRgb(200, 100, 0));
    const QImage none = GreyedImage(image, 0);
    EXPECT_EQ(none.pixel(0, 0), image.pixel(0, 0));
    const QImage full = GreyedImage(image, 250);  // beyond 100 is wholly grey
    EXPECT_EQ(full.pixel(0, 0), qRgba(grey, grey, grey, 255));
    EXPECT_EQ(qAlpha(full.pixel(1, 0)), 128);
    const QImage half = GreyedImage(image, 50);
    EXPECT_EQ(qRed(half.pixel(0, 0)), 200 + (grey - 200) / 2);
    EXPECT_EQ(qBlue(half.pixel(0, 0)), grey / 2);
}

class SettingsBackedTest : public SettingsTest {
  protected:
    SettingsBackedTest() { SetSettingsStore(store_.get()); }
    ~SettingsBackedTest() override { SetSettingsStore(nullptr); }
    void RestartPhone() {
        SetSettingsStore(nullptr);
        Restart();
        SetSettingsStore(store_.get());
    }
};

using ProxyPageTest = SettingsBackedTest;

TEST_F(ProxyPageTest, AnUntouchedPageKeepsTheAccountEnabledAndTheTunnelAutomatic) {
    // The built-in defaults: accounts on, the tunnel decided automatically.
    LoadIni("[general]\nProxyServerEnabled=1\nDisplayName=Ann\n[burrow]\nUseBurrow=-1\n");
    const ProxyPageValues loaded = LoadProxyPage(0);
    EXPECT_TRUE(loaded.enabled);
    EXPECT_EQ(loaded.burrow, BurrowUse::Automatic);
    ProxyPageValues edited = loaded;
    edited.Text(ProxyField::Password) = "s3cret pass";
    EXPECT_TRUE(SaveProxyPage(0, loaded, edited));
    RestartPhone();
    LoadIni("[general]\nProxyServerEnabled=1\n[burrow]\nUseBurrow=-1\n");
    EXPECT_FALSE(HasPermanentSetting("general:ProxyServerEnabled"));
    EXPECT_EQ(GetSettingInt("general:ProxyServerEnabled", 0), 1u);
    EXPECT_EQ(GetSettingInt("burrow:UseBurrow", 7), static_cast<std::uint32_t>(-1));
    EXPECT_EQ(GetEncipheredSetting("general:Password", ""), "s3cret pass");
    EXPECT_EQ(AllFiles().find("s3cret"), std::string::npos) << "the password was stored in the clear";
    EXPECT_EQ(GetSetting("general:DisplayName", "").view(), "") << "an untouched text was written";
}

TEST_F(ProxyPageTest, PagesUseTheirNumberedNamesAndTheSharedTunnelSwitch) {
    LoadIni("[general]\nProxyServer3=p4.example.net\nProxyServerEnabled3=0\n");
    ProxyPageValues loaded = LoadProxyPage(3);
    EXPECT_EQ(loaded.Text(ProxyField::ProxyServer), "p4.example.net");
    EXPECT_FALSE(loaded.enabled);
    ProxyPageValues edited = loaded;
    edited.Text(ProxyField::ProxyServer) = "new.example.net";
    edited.enabled = true;
    edited.burrow = BurrowUse::On;
    SaveProxyPage(3, loaded, edited);
    EXPECT_EQ(GetSetting("general:ProxyServer3", "").view(), "new.example.net");
    EXPECT_EQ(GetSetting("general:ProxyServer", "").view(), "");
    EXPECT_EQ(GetSettingInt("general:ProxyServerEnabled3", 0), 1u);
    EXPECT_EQ(GetSettingInt("burrow:UseBurrow", 0), 1u);
    EXPECT_EQ(ProxyFieldKey(ProxyField::Domain, 0), "general:Domain");
    EXPECT_EQ(ProxyEnabledKey(2), "general:ProxyServerEnabled2");
}

TEST(ProxyPageCheckTest, SaysWhatIsMissing) {
    ProxyPageValues values;
    EXPECT_EQ(CheckProxyPage(values, false), ProxyPageProblem::MissingDisplayName);
    values.Text(ProxyField::DisplayName) = "Ann";
    EXPECT_EQ(CheckProxyPage(values, false), ProxyPageProblem::MissingDomain);
    EXPECT_EQ(CheckProxyPage(values, true), std::nullopt) << "a direct-dialling account needs no domain";
    values.Text(ProxyField::Domain) = "example.net";
    EXPECT_EQ(CheckProxyPage(values, false), ProxyPageProblem::MissingUsername);
    values.Text(ProxyField::Username) = "ann";
    EXPECT_EQ(CheckProxyPage(values, false), std::nullopt);
}

using LastDialedTest = SettingsBackedTest;

TEST_F(LastDialedTest, LoadsAcrossGapsUpToFiftyAndRemovedNumbersStayRemoved) {
    LoadIni("[last_dialed]\nNumber1=111\nNumber2=222\nNumber4=444\nNumber51=5151\n");
    LastDialedList list;
    list.Load();
    EXPECT_EQ(list.Numbers(), (std::vector<std::string>{"111", "222", "444"}));

    list.Add("222");
    EXPECT_EQ(list.Numbers(), (std::vector<std::string>{"222", "111", "444"}))
        << "a redial moves to the front";
    list.Save();
    list.Remove("111");
    list.Remove("444");
    list.Save();
    RestartPhone();
    LastDialedList again;
    again.Load();
    EXPECT_EQ(again.Numbers(), (std::vector<std::string>{"222"})) << "removed numbers came back";

    for (int i = 0; i < 60; ++i) again.Add(std::to_string(1000 + i));
    EXPECT_EQ(again.Numbers().size(), LastDialedList::kStoredLimit);
    EXPECT_EQ(again.Latest(), "1059");
}

TEST(LanguageChoiceTest, OffersTheLanguageFilesAndStoresWhatWasChosen) {
    TempFolder folder;
    for (const char* name : {"language_Deutsch.ini", "language_Español.ini", "language_.ini",
                             "Language_Dansk.ini", "language_Suomi.txt", "ringwell.ini"})
        std::ofstream(folder / name) << "[dialogs]\n";
    std::filesystem::create_directory(folder.path() / "language_Folder.ini");
    const std::vector<std::filesystem::path> beside = {folder.path()};
    EXPECT_EQ(ListLanguageNames(beside), (std::vector<std::string>{"Deutsch", "Español"}));

    // The user's folder comes first, and a language that both have is offered once.
    TempFolder user;
    for (const char* name : {"language_Svenska.ini", "language_Deutsch.ini", "language_Ελληνικά.ini"})
        std::ofstream(user / name) << "[dialogs]\n";
    const std::vector<std::filesystem::path> both = {user.path(), folder.path(), folder.path() / "missing"};
    EXPECT_EQ(ListLanguageNames(both),
              (std::vector<std::string>{"Deutsch", "Svenska", "Ελληνικά", "Español"}));
    const std::vector<std::filesystem::path> missing = {folder.path() / "missing"};
    EXPECT_TRUE(ListLanguageNames(missing).empty());

    EXPECT_EQ(LanguageFileFor("English"), "default");
    EXPECT_EQ(LanguageFileFor("Deutsch"), "language_Deutsch.ini");
    EXPECT_EQ(LanguageFileFor("english"), "language_english.ini") << "only the built-in name is English";

    EXPECT_TRUE(ShouldAskForLanguage("", false));
    EXPECT_FALSE(ShouldAskForLanguage("default", false));
    EXPECT_TRUE(ShouldAskForLanguage("language_Deutsch.ini", true));
}

}  // namespace
}  // namespace ringwell::testing
