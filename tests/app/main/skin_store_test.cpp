// The skin store: contrast ratios, the readability and character of every skin, and that the
// store's numbers, names and sheets agree with the "Skins" menu.
#include <gtest/gtest.h>

#include <QString>
#include <set>
#include <string>
#include <utility>

#include "app/main/skin_store.h"
#include "app/main/skins_menu.h"

namespace hv {
namespace {

// Each case is a foreground, a background and the expected ratio to two places. Swapping the
// colours gives the same ratio, and equal colours give 1. The greys 0x767676 and 0x777777 on white
// fall either side of the 4.5 bound that the readability test below uses: 4.54 and 4.48.
TEST(SkinContrast, RatiosOfKnownColourPairs) {
  struct Case {
    uint32_t a, b;
    double ratio;
  };
  const Case cases[] = {
      {0x000000, 0xFFFFFF, 21.0}, {0xFFFFFF, 0x000000, 21.0},  {0x777777, 0x777777, 1.0},
      {0x767676, 0xFFFFFF, 4.54}, {0x777777, 0xFFFFFF, 4.48},  {0x0000FF, 0xFFFFFF, 8.59},
      {0xFF0000, 0xFFFFFF, 4.00}, {0x00FF00, 0x000000, 15.30}, {0x808080, 0x000000, 5.32},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(ContrastRatio(c.a, c.b), c.ratio, 0.01) << std::hex << c.a << " on " << c.b;
  }
  // White and black are the two ends of the luminance scale, so they must come out exactly 1 and
  // 0, not just near them.
  EXPECT_DOUBLE_EQ(RelativeLuminance(0xFFFFFF), 1.0);
  EXPECT_DOUBLE_EQ(RelativeLuminance(0x000000), 0.0);
}

// Every skin and the default: each text readable on what it is drawn on.
TEST(SkinStore, EveryTextReadableOnItsBackground) {
  // The default palette has no number of its own, so it is added by hand ahead of the numbered
  // ones.
  std::vector<const TSkinPalette*> skins{&DefaultSkinPalette()};
  for (int n = 0; n < kSkinCount; ++n) skins.push_back(SkinPalette(n));
  for (const TSkinPalette* s : skins) {
    ASSERT_NE(s, nullptr);
    const std::pair<const char*, std::pair<uint32_t, uint32_t>> pairs[] = {
        {"text on base", {s->Text, s->Base}},
        {"text on alternate base", {s->Text, s->AlternateBase}},
        {"window text on window", {s->WindowText, s->Window}},
        {"highlighted text", {s->HighlightedText, s->Highlight}},
        {"button text", {s->ButtonText, s->Button}},
        {"menu text", {s->MenuText, s->Menu}},
        {"tab text", {s->WindowText, s->Tab}},
    };
    for (const auto& [what, colours] : pairs) {
      EXPECT_GE(ContrastRatio(colours.first, colours.second), 4.5) << s->Name << ": " << what;
    }
  }
}

TEST(SkinStore, NumbersOutsideTheStoreHaveNoSkin) {
  // Negative numbers, numbers at or past 41, and 55 must give no palette, while every number below
  // kSkinCount must give one.
  for (int n : {-1, 41, 47, 55, 1000}) EXPECT_EQ(SkinPalette(n), nullptr) << n;
  for (int n = 0; n < kSkinCount; ++n) EXPECT_NE(SkinPalette(n), nullptr) << n;
}

// Each menu entry's caption names the skin its number loads: "Skin Dark" loads "Dark".
TEST(SkinStore, MenuCaptionsNameTheSkinsTheirNumbersLoad) {
  std::set<int> numbers;
  for (const TSkinMenuEntry& entry : kSkinMenu) {
    // The Default entry loads no palette of its own, so it is left out of both the caption check
    // and the count.
    if (entry.Number == kDefaultSkinEntry) continue;
    const TSkinPalette* skin = SkinPalette(entry.Number);
    ASSERT_NE(skin, nullptr) << entry.Caption;
    EXPECT_EQ(std::string("Skin ") + skin->Name, entry.Caption);
    numbers.insert(entry.Number);
  }
  // Every number passed the null check, so it lies inside the store; a set of kSkinCount such
  // numbers therefore means no skin is missing or listed twice.
  EXPECT_EQ(numbers.size(), static_cast<size_t>(kSkinCount));  // every skin once
}

// Below a tenth of white's luminance counts as dark for the look checks.
bool IsDark(uint32_t rgb) {
  return RelativeLuminance(rgb) < 0.1;
}
// Takes one byte of a 0xRRGGBB value: shift 16 gives red, 8 gives green and 0 gives blue.
int Channel(uint32_t rgb, int shift) {
  return static_cast<int>((rgb >> shift) & 0xFF);
}

TEST(SkinStore, SkinsLookAsTheyAreNamed) {
  // In the menu, numbers 0, 4 and 3 are Dark, Green and Office 2007.
  const TSkinPalette& dark = *SkinPalette(0);
  EXPECT_TRUE(IsDark(dark.Window) && IsDark(dark.Base) && IsDark(dark.Button));
  const TSkinPalette& green = *SkinPalette(4);
  for (uint32_t c : {green.Window, green.Button, green.Highlight}) {
    EXPECT_GT(Channel(c, 8), Channel(c, 16)) << std::hex << c;
    EXPECT_GT(Channel(c, 8), Channel(c, 0)) << std::hex << c;
  }
  const TSkinPalette& office = *SkinPalette(3);  // light blue
  EXPECT_GT(RelativeLuminance(office.Window), 0.7);
  // Blue must exceed red by more than 20, so the light window reads as blue and not as grey.
  EXPECT_GT(Channel(office.Window, 0), Channel(office.Window, 16) + 20);
  for (int light : {2, 3, 13, 14, 17}) EXPECT_FALSE(IsDark(SkinPalette(light)->Window)) << light;
}

TEST(SkinStore, FutureSkinsDifferFromOneAnother) {
  std::set<std::pair<uint32_t, uint32_t>> looks;
  int futures = 0;
  for (int n = 0; n < kSkinCount; ++n) {
    const TSkinPalette& s = *SkinPalette(n);
    // rfind at position 0 matches only names that begin with Future.
    if (std::string(s.Name).rfind("Future", 0) != 0) continue;
    ++futures;
    // The pair of window and highlight colours must be new for each Future skin; insert returns
    // false in second when the pair repeats.
    EXPECT_TRUE(looks.insert({s.Window, s.Highlight}).second) << s.Name;
  }
  EXPECT_EQ(futures, 22);  // "Future", "Future I" to "VI", "Future 1" to "15"
}

TEST(SkinStore, EverySkinHasItsOwnSheet) {
  std::set<QString> sheets;
  sheets.insert(SkinStyleSheet(DefaultSkinPalette()));
  for (int n = 0; n < kSkinCount; ++n) {
    const QString sheet = SkinStyleSheet(*SkinPalette(n));
    EXPECT_FALSE(sheet.contains(QLatin1Char('$'))) << n;  // every colour name replaced
    // No two sheets may be equal, the default's included.
    EXPECT_TRUE(sheets.insert(sheet).second) << n;
  }
}

}  // namespace
}  // namespace hv
