/*
 * Holds the fixed skin descriptions and turns any one of them into a complete application style
 * sheet. kSkins holds the numbered skins and kDefaultSkin the unnumbered default; SkinPalette and
 * DefaultSkinPalette hand out pointers and references into these constant tables, which live for
 * the whole run. SkinStyleSheet fills kTemplate in two passes. The first turns each scope mark
 * into the "hvSkinned" attribute selector. The second replaces every "$name" with a colour or a
 * fill built by Hex, Shade, Mix and Fill. RelativeLuminance and ContrastRatio measure WCAG
 * contrast and play no part in building the sheet.
 */
#include "app/main/skin_store.h"

#include <QColor>
#include <array>
#include <cmath>

namespace hv {

namespace {

// Colour columns of every row, in TSkinPalette's order:
//   window, window text, base, alternate base, text, highlight, highlighted text, button,
//   button edge, button text, menu, menu text, tab, progress, scroll groove, scroll handle.
// The light skins keep dark text on pale tints of their hue, the dark ones light text on
// deep shades; the "Future" skins are dark or light in turn around the colour circle.
constexpr std::array<TSkinPalette, kSkinCount> kSkins = {{
    // 0
    {"Dark", TSkinGradient::Flat, 0x2B2B2B, 0xE0E0E0, 0x1B1B1B, 0x242424, 0xEBEBEB, 0x666666,
     0xFFFFFF, 0x404040, 0x6B6B6B, 0xE0E0E0, 0x242424, 0xEBEBEB, 0x383838, 0x999999, 0x212121,
     0x616161},
    // 1
    {"Future II", TSkinGradient::Glossy, 0x2E2234, 0xE2DCE5, 0x1D1520, 0x261C2B, 0xEBE8ED, 0x7E1FAD,
     0xFFFFFF, 0x45304F, 0x853BAB, 0xE2DCE5, 0x261C2B, 0xEBE8ED, 0x3D2A46, 0x9D26D9, 0x231A28,
     0x6C3F83},
    // 2
    {"Vista", TSkinGradient::Glossy, 0xE0E6EB, 0x141D24, 0xFBFBFC, 0xEEF1F4, 0x11181C, 0x2B76AB,
     0xFFFFFF, 0xCBD8E1, 0x7194AD, 0x141D24, 0xF4F6F8, 0x11181C, 0xC0CED8, 0x2B76AB, 0xEAEEF0,
     0x9AB1C1},
    // 3
    {"Office 2007", TSkinGradient::Vertical, 0xD6E4F5, 0x141B24, 0xFBFBFC, 0xEEF1F4, 0x11161C,
     0x2B65AB, 0xFFFFFF, 0xBED4EF, 0x718CAD, 0x141B24, 0xF4F6F8, 0x11161C, 0xADC9EB, 0x2B65AB,
     0xEAEDF0, 0x9AABC1},
    // 4
    {"Green", TSkinGradient::Vertical, 0xDBF0DB, 0x162216, 0xFBFCFB, 0xEFF3EF, 0x131B13, 0x307E30,
     0xFFFFFF, 0xC6E7C6, 0x78A678, 0x162216, 0xF5F7F5, 0x131B13, 0xB7E1B7, 0x307E30, 0xEBF0EB,
     0x9FBC9F},
    // 5
    {"Brown", TSkinGradient::Vertical, 0xEDE6DE, 0x211C17, 0xFCFBFB, 0xF3F1EF, 0x1A1714, 0x8A6642,
     0xFFFFFF, 0xE2D6CB, 0xA08F7D, 0x211C17, 0xF7F6F5, 0x1A1714, 0xDACCBE, 0x8A6642, 0xEFEDEB,
     0xB9ADA2},
    // 6
    {"Magneta", TSkinGradient::Vertical, 0xF0DBE9, 0x23151E, 0xFCFBFB, 0xF3EFF2, 0x1C1218, 0xA1367D,
     0xFFFFFF, 0xE7C6DC, 0xA87697, 0x23151E, 0xF7F5F7, 0x1C1218, 0xE0B8D3, 0xA1367D, 0xF0EAEE,
     0xBE9DB3},
    // 7
    {"Blue", TSkinGradient::Vertical, 0xD8E1F3, 0x131925, 0xFBFBFC, 0xEEF0F4, 0x11151D, 0x2554B1,
     0xFFFFFF, 0xC1CFEB, 0x6E84B0, 0x131925, 0xF4F5F8, 0x11151D, 0xB1C3E7, 0x2554B1, 0xEAECF1,
     0x98A6C3},
    // 8
    {"Classic Blue", TSkinGradient::Flat, 0xE1E3EA, 0x151923, 0xFBFBFC, 0xEFF0F3, 0x12151C,
     0x3650A1, 0xFFFFFF, 0xCDD2DF, 0x7682A8, 0x151923, 0xF5F5F7, 0x12151C, 0xC2C7D6, 0x3650A1,
     0xEAECF0, 0x9DA5BE},
    // 9
    {"Metalblue", TSkinGradient::Glossy, 0xE4E6E7, 0x191C1F, 0xFBFBFB, 0xF0F1F2, 0x151719, 0x546B83,
     0xFFFFFF, 0xD2D6DA, 0x848F9A, 0x191C1F, 0xF5F6F7, 0x151719, 0xC8CCD0, 0x546B83, 0xECEDEE,
     0xA6ADB5},
    // 10
    {"Future I", TSkinGradient::Glossy, 0x223235, 0xDCE3E5, 0x151F21, 0x1C292C, 0xE8ECED, 0x147A8F,
     0xFFFFFF, 0x2F4B50, 0x379BAF, 0xDCE3E5, 0x1C292C, 0xE8ECED, 0x294247, 0x20BFDF, 0x1A2629,
     0x3D7985},
    // 11
    {"Classic Orange", TSkinGradient::Flat, 0xF0E5DB, 0x281B10, 0xFCFBFA, 0xF5F1ED, 0x1F160F,
     0xAA570E, 0xFFFFFF, 0xE8D5C5, 0xBA8C64, 0x281B10, 0xF8F6F4, 0x1F160F, 0xE2CBB6, 0xAA570E,
     0xF2EDE9, 0xC9AC92},
    // 12
    {"Future", TSkinGradient::Vertical, 0x222B34, 0xDCE0E5, 0x151B20, 0x1C242B, 0xE8EBED, 0x1F66AD,
     0xFFFFFF, 0x30404F, 0x3B73AB, 0xDCE0E5, 0x1C242B, 0xE8EBED, 0x2A3846, 0x267FD9, 0x1A2128,
     0x3F6183},
    // 13
    {"Grey", TSkinGradient::Vertical, 0xE6E6E6, 0x1C1C1C, 0xFBFBFB, 0xF1F1F1, 0x171717, 0x6B6B6B,
     0xFFFFFF, 0xD6D6D6, 0x8F8F8F, 0x1C1C1C, 0xF6F6F6, 0x171717, 0xCCCCCC, 0x6B6B6B, 0xEDEDED,
     0xADADAD},
    // 14
    {"XP", TSkinGradient::Vertical, 0xDAE4F1, 0x121A27, 0xFAFBFC, 0xEDF0F5, 0x10161E, 0x1B5EBB,
     0xFFFFFF, 0xC4D3E9, 0x6988B5, 0x121A27, 0xF4F6F8, 0x10161E, 0xB5C8E3, 0x1B5EBB, 0xE9ECF1,
     0x95A9C6},
    // 15
    {"Jungle", TSkinGradient::Vertical, 0x293125, 0xDFE3DE, 0x1A1E17, 0x22291F, 0xEAECE9, 0x4A7E30,
     0xFFFFFF, 0x3C4A36, 0x67974F, 0xDFE3DE, 0x22291F, 0xEAECE9, 0x35412F, 0x6CB946, 0x20261D,
     0x5A774B},
    // 16
    {"Zune", TSkinGradient::Flat, 0x362A20, 0xE6E0DB, 0x221A14, 0x2D221B, 0xEDEAE8, 0xB3530F,
     0xFFFFFF, 0x533D2D, 0xB7672E, 0xE6E0DB, 0x2D221B, 0xEDEAE8, 0x493527, 0xEC6D13, 0x2A2019,
     0x8A5A38},
    // 17
    {"Office 2003", TSkinGradient::Vertical, 0xDAE6F1, 0x151C23, 0xFBFBFC, 0xEFF1F3, 0x12171C,
     0x366BA1, 0xFFFFFF, 0xC4D6E9, 0x768FA8, 0x151C23, 0xF5F6F7, 0x12171C, 0xB5CCE3, 0x366BA1,
     0xEAEDF0, 0x9DADBE},
    // 18
    {"Sea", TSkinGradient::Glossy, 0xD9F0F2, 0x142224, 0xFBFCFC, 0xEEF3F4, 0x121B1C, 0x25777E,
     0xFFFFFF, 0xC2E7EA, 0x73A6AB, 0x142224, 0xF5F7F8, 0x121B1C, 0xB3E1E5, 0x25777E, 0xEAF0F0,
     0x9BBCBF},
    // 19
    {"Dark Blue", TSkinGradient::Vertical, 0x252832, 0xDDDFE3, 0x17191F, 0x1E2129, 0xE9EAEC,
     0x334C99, 0xFFFFFF, 0x353A4B, 0x4B5F9B, 0xDDDFE3, 0x1E2129, 0xE9EAEC, 0x2E3342, 0x4060BF,
     0x1C1F26, 0x495579},
    // 20
    {"Future III", TSkinGradient::Glossy, 0x35222B, 0xE5DCE0, 0x21151B, 0x2C1C24, 0xEDE8EB,
     0xB31966, 0xFFFFFF, 0x502F40, 0xAF3773, 0xE5DCE0, 0x2C1C24, 0xEDE8EB, 0x472938, 0xDF2080,
     0x291A21, 0x853D61},
    // 21
    {"Cool Brown", TSkinGradient::Vertical, 0x302B27, 0xE3E0DE, 0x1E1B18, 0x272320, 0xECEBEA,
     0x8A6442, 0xFFFFFF, 0x483F38, 0x8F7157, 0xE3E0DE, 0x272320, 0xECEBEA, 0x3F3831, 0xAC7D53,
     0x25211E, 0x726050},
    // 22
    {"Cool Dark", TSkinGradient::Glossy, 0x2A2C2D, 0xE0E1E1, 0x1A1B1C, 0x222425, 0xEAEBEB, 0x5A6A72,
     0xFFFFFF, 0x3D4142, 0x69767C, 0xE0E1E1, 0x222425, 0xEAEBEB, 0x36393A, 0x70858F, 0x202222,
     0x5B6367},
    // 23
    {"Future IV", TSkinGradient::Glossy, 0x223428, 0xDCE5DF, 0x152019, 0x1C2B21, 0xE8EDEA, 0x17823B,
     0xFFFFFF, 0x304F3B, 0x3BAB60, 0xDCE5DF, 0x1C2B21, 0xE8EDEA, 0x2A4634, 0x26D962, 0x1A281F,
     0x3F8356},
    // 24
    {"Future V", TSkinGradient::Glossy, 0x353222, 0xE5E3DC, 0x211F15, 0x2C291C, 0xEDECE8, 0x7D6B12,
     0xFFFFFF, 0x504B2F, 0xAF9B37, 0xE5E3DC, 0x2C291C, 0xEDECE8, 0x474229, 0xDFBF20, 0x29261A,
     0x85793D},
    // 25
    {"Future VI", TSkinGradient::Glossy, 0x342222, 0xE5DCDC, 0x201515, 0x2B1C1C, 0xEDE8E8, 0xAD1F1F,
     0xFFFFFF, 0x4F3030, 0xAB3B3B, 0xE5DCDC, 0x2B1C1C, 0xEDE8E8, 0x462A2A, 0xD92626, 0x281A1A,
     0x833F3F},
    // 26
    {"Future 1", TSkinGradient::Glossy, 0x332724, 0xE4DEDD, 0x201816, 0x2A201D, 0xECE9E9, 0xA34129,
     0xFFFFFF, 0x4D3832, 0xA35643, 0xE4DEDD, 0x2A201D, 0xECE9E9, 0x44312C, 0xCC5233, 0x271E1B,
     0x7E4F44},
    // 27
    {"Future 2", TSkinGradient::Vertical, 0xEBE7E0, 0x251E13, 0xFCFBFB, 0xF4F2EE, 0x1D1811,
     0x956723, 0xFFFFFF, 0xE2D8CB, 0xAE956F, 0x251E13, 0xF8F6F4, 0x1D1811, 0xD9CFBF, 0x956723,
     0xF0EEEA, 0xC2B199},
    // 28
    {"Future 3", TSkinGradient::Flat, 0x343423, 0xE4E4DC, 0x202016, 0x2B2B1D, 0xEDEDE9, 0x75751A,
     0xFFFFFF, 0x4E4E31, 0xA6A63F, 0xE4E4DC, 0x2B2B1D, 0xEDEDE9, 0x45452C, 0xD1D12E, 0x28281B,
     0x808042},
    // 29
    {"Future 4", TSkinGradient::Glossy, 0xE7EBE0, 0x1E2513, 0xFBFCFB, 0xF2F4EE, 0x181D11, 0x517718,
     0xFFFFFF, 0xD9E2CA, 0x95B06D, 0x1E2513, 0xF6F8F4, 0x181D11, 0xCFD9BF, 0x517718, 0xEEF1EA,
     0xB2C398},
    // 30
    {"Future 5", TSkinGradient::Vertical, 0x263423, 0xDEE5DC, 0x172015, 0x1F2B1C, 0xE9EDE9,
     0x2D8118, 0xFFFFFF, 0x374F31, 0x52A93C, 0xDEE5DC, 0x1F2B1C, 0xE9EDE9, 0x30452B, 0x4BD629,
     0x1D281A, 0x4D8240},
    // 31
    {"Future 6", TSkinGradient::Flat, 0xE0EBE2, 0x142417, 0xFBFCFB, 0xEEF4EF, 0x111C14, 0x218334,
     0xFFFFFF, 0xCBE1D0, 0x71AD7D, 0x142417, 0xF4F8F5, 0x111C14, 0xC0D8C5, 0x218334, 0xEAF0EB,
     0x9AC1A2},
    // 32
    {"Future 7", TSkinGradient::Glossy, 0x23332D, 0xDDE4E1, 0x16201C, 0x1D2A25, 0xE9ECEB, 0x1D7C56,
     0xFFFFFF, 0x324E43, 0x41A57D, 0xDDE4E1, 0x1D2A25, 0xE9ECEB, 0x2C443B, 0x30CF8F, 0x1B2722,
     0x437F67},
    // 33
    {"Future 8", TSkinGradient::Vertical, 0xE0EBEB, 0x132525, 0xFBFCFC, 0xEEF4F4, 0x111D1D,
     0x1C7D7D, 0xFFFFFF, 0xCAE2E2, 0x6EAFAF, 0x132525, 0xF4F8F8, 0x111D1D, 0xBFD9D9, 0x1C7D7D,
     0xEAF1F1, 0x99C2C2},
    // 34
    {"Future 9", TSkinGradient::Flat, 0x232D34, 0xDCE1E4, 0x151C20, 0x1D252B, 0xE9EBED, 0x2373A9,
     0xFFFFFF, 0x31434E, 0x3E7DA8, 0xDCE1E4, 0x1D252B, 0xE9EBED, 0x2B3B45, 0x2B90D4, 0x1B2228,
     0x416781},
    // 35
    {"Future 10", TSkinGradient::Glossy, 0xDFE2EC, 0x131626, 0xFBFBFC, 0xEEEFF4, 0x11131D, 0x223FB4,
     0xFFFFFF, 0xCACFE3, 0x6C7AB1, 0x131626, 0xF4F5F8, 0x11131D, 0xBEC4DA, 0x223FB4, 0xEAEBF1,
     0x97A0C4},
    // 36
    {"Future 11", TSkinGradient::Vertical, 0x272433, 0xDEDDE4, 0x181620, 0x201D2A, 0xE9E9EC,
     0x4129A3, 0xFFFFFF, 0x38324D, 0x5643A3, 0xDEDDE4, 0x201D2A, 0xE9E9EC, 0x312C44, 0x5233CC,
     0x1E1B27, 0x4F447E},
    // 37
    {"Future 12", TSkinGradient::Flat, 0xE7E0EB, 0x1E1325, 0xFBFBFC, 0xF2EEF4, 0x18111D, 0x7829AE,
     0xFFFFFF, 0xD8CBE2, 0x956FAE, 0x1E1325, 0xF6F4F8, 0x18111D, 0xCFBFD9, 0x7829AE, 0xEEEAF0,
     0xB199C2},
    // 38
    {"Future 13", TSkinGradient::Glossy, 0x342334, 0xE4DCE4, 0x201620, 0x2B1D2B, 0xEDE9ED, 0xA725A7,
     0xFFFFFF, 0x4E314E, 0xA63FA6, 0xE4DCE4, 0x2B1D2B, 0xEDE9ED, 0x452C45, 0xD12ED1, 0x281B28,
     0x804280},
    // 39
    {"Future 14", TSkinGradient::Vertical, 0xEBE0E7, 0x25131E, 0xFCFBFB, 0xF4EEF2, 0x1D1118,
     0xB22479, 0xFFFFFF, 0xE2CAD9, 0xB06D95, 0x25131E, 0xF8F4F6, 0x1D1118, 0xD9BFCF, 0xB22479,
     0xF1EAEE, 0xC398B2},
    // 40
    {"Future 15", TSkinGradient::Flat, 0x342326, 0xE5DCDE, 0x201517, 0x2B1C1F, 0xEDE9E9, 0xAB213C,
     0xFFFFFF, 0x4F3137, 0xA93C52, 0xE5DCDE, 0x2B1C1F, 0xEDE9E9, 0x452B30, 0xD6294B, 0x281A1D,
     0x82404D},
}};

// Uses the same column order as the rows of kSkins but sits outside that array, so it has no
// number: SkinPalette never returns it, and it is reached only through DefaultSkinPalette, which
// the engine uses whenever its loaded number is kBuiltInSkin.
constexpr TSkinPalette kDefaultSkin = {"HintVault", TSkinGradient::Vertical,
                                       0xE3E5E8,    0x181B21,
                                       0xFBFBFB,    0xEFF1F3,
                                       0x14161A,    0x49658D,
                                       0xFFFFFF,    0xD0D5DC,
                                       0x7F8C9F,    0x181B21,
                                       0xF5F6F7,    0x14161A,
                                       0xC5CBD3,    0x49658D,
                                       0xEBEDEF,    0xA3ACB8};
QString Hex(uint32_t rgb) {
  // QColor::fromRgb takes only the red, green and blue bytes of the QRgb, so the top byte of `rgb`
  // does not matter, and name() gives the "#rrggbb" form that the sheet's colour properties
  // accept.
  return QColor::fromRgb(static_cast<QRgb>(rgb)).name();
}

// `rgb` made lighter (factor above 100) or darker (below 100), as QColor does.
uint32_t Shade(uint32_t rgb, int factor) {
  const QColor c = QColor::fromRgb(static_cast<QRgb>(rgb));
  // QColor::lighter(f) scales brightness by f/100 and darker(f) divides it by f/100, so a factor
  // below 100 is turned into its reciprocal. For 96, 10000 / 96 is 104 in integer division, and
  // the colour ends at about 1/1.04, roughly 96 percent of its brightness. A factor of exactly 100
  // takes the lighter branch and leaves the colour as it is.
  const QColor shaded = factor >= 100 ? c.lighter(factor) : c.darker(10000 / factor);
  // rgb() returns 0xAARRGGBB with a full alpha byte; the mask drops it so the result is again a
  // plain 0xRRGGBB value for Hex, Mix or another Shade.
  return shaded.rgb() & 0xFFFFFF;
}

// Half way between two colours.
uint32_t Mix(uint32_t a, uint32_t b) {
  uint32_t out = 0;
  // Works on the blue, green and red bytes in turn, and any byte above them is ignored. Each
  // channel sum is at most 510, and the halved value fits back into its own byte without reaching
  // its neighbours.
  for (int shift : {0, 8, 16}) {
    // The division rounds down: bytes 0x10 and 0x21 sum to 0x31, which is 49, and give 24, which
    // is 0x18.
    out |= ((((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) / 2) << shift;
  }
  return out;
}

// A background filled after the skin's gradient style.
QString Fill(uint32_t rgb, TSkinGradient gradient) {
  // Flat uses the colour itself. Vertical runs from 106 percent at the top to 96 percent at the
  // bottom. Glossy goes from 110 to 104 percent over the upper half, then from the colour itself
  // at 0.52 down to 97 percent. Because the 0.48 and 0.52 stops sit close together, the brighter
  // upper half shows as a distinct band.
  switch (gradient) {
    case TSkinGradient::Flat:
      return Hex(rgb);
    case TSkinGradient::Vertical:
      return QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2)")
          .arg(Hex(Shade(rgb, 106)), Hex(Shade(rgb, 96)));
    case TSkinGradient::Glossy:
      return QStringLiteral(
                 "qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:0.48 %2, "
                 "stop:0.52 %3, stop:1 %4)")
          .arg(Hex(Shade(rgb, 110)), Hex(Shade(rgb, 104)), Hex(rgb), Hex(Shade(rgb, 97)));
  }
  // Every case above returns, so this is reached only for a value outside the three enumerators,
  // which then gets a flat fill.
  return Hex(rgb);
}

// The sheet's text with every "$name" replaced; "S" marks where a selector's scope goes.
constexpr char kTemplate[] = R"(
QWidget S { background-color: $window; color: $windowText; selection-background-color: $highlight; selection-color: $highlightedText; }
QWidget S:disabled { color: $disabledText; }
QLabel S { background-color: transparent; }
QToolTip S { background-color: $base; color: $text; border: 1px solid $edge; padding: 2px; }
QMenuBar S { background: $menuFill; color: $menuText; border-bottom: 1px solid $edge; }
QMenuBar S::item { background: transparent; color: $menuText; padding: 3px 8px; }
QMenuBar S::item:selected, QMenuBar S::item:pressed { background: $highlight; color: $highlightedText; }
QMenu S { background-color: $menu; color: $menuText; border: 1px solid $edge; padding: 2px; }
QMenu S::item { background: transparent; color: $menuText; padding: 4px 24px 4px 24px; }
QMenu S::item:selected { background: $highlight; color: $highlightedText; }
QMenu S::item:disabled { color: $disabledMenuText; }
QMenu S::separator { height: 1px; background: $edge; margin: 3px 6px; }
QToolBar S { background: $buttonFill; border: none; border-bottom: 1px solid $edge; spacing: 2px; padding: 1px; }
QToolButton S { background: transparent; color: $buttonText; border: 1px solid transparent; border-radius: 3px; padding: 2px; }
QToolButton S:hover { background: $buttonHoverFill; border-color: $edge; }
QToolButton S:pressed, QToolButton S:checked { background: $highlight; color: $highlightedText; border-color: $edge; }
QToolButton S:disabled { color: $disabledButtonText; }
QPushButton S { background: $buttonFill; color: $buttonText; border: 1px solid $edge; border-radius: 3px; padding: 3px 8px; }
QPushButton S:hover { background: $buttonHoverFill; }
QPushButton S:pressed, QPushButton S:checked { background: $highlight; color: $highlightedText; }
QPushButton S:default { border: 2px solid $highlight; padding: 2px 7px; }
QPushButton S:disabled { color: $disabledButtonText; }
QComboBox S { background-color: $base; color: $text; selection-background-color: $highlight; selection-color: $highlightedText; }
QComboBox S QAbstractItemView { background-color: $base; color: $text; border: 1px solid $edge; selection-background-color: $highlight; selection-color: $highlightedText; }
QLineEdit S, QPlainTextEdit S, QTextEdit S { background-color: $base; color: $text; border: 1px solid $edge; }
QAbstractSpinBox S { background-color: $base; color: $text; }
QLineEdit S:disabled, QAbstractSpinBox S:disabled { color: $disabledText; }
QCheckBox S, QRadioButton S { background-color: transparent; color: $windowText; spacing: 5px; }
QCheckBox S::indicator, QRadioButton S::indicator { width: 11px; height: 11px; border: 1px solid $edge; background-color: $base; }
QRadioButton S::indicator { border-radius: 6px; }
QCheckBox S::indicator:checked, QRadioButton S::indicator:checked { background-color: $highlight; border: 1px solid $edge; }
QCheckBox S::indicator:indeterminate { background-color: $edge; }
QCheckBox S::indicator:disabled, QRadioButton S::indicator:disabled { background-color: $window; }
QProgressBar S { background-color: $base; color: $text; border: 1px solid $edge; border-radius: 2px; text-align: center; }
QProgressBar S::chunk { background: $progressFill; }
QScrollBar S:vertical { background: $scrollGroove; width: 14px; margin: 0px; border: none; }
QScrollBar S:horizontal { background: $scrollGroove; height: 14px; margin: 0px; border: none; }
QScrollBar S::handle:vertical { background: $scrollHandle; min-height: 24px; margin: 2px; border-radius: 4px; }
QScrollBar S::handle:horizontal { background: $scrollHandle; min-width: 24px; margin: 2px; border-radius: 4px; }
QScrollBar S::handle:hover { background: $highlight; }
QScrollBar S::add-line, QScrollBar S::sub-line { width: 0px; height: 0px; border: none; background: none; }
QScrollBar S::add-page, QScrollBar S::sub-page { background: none; }
QGroupBox S { border: 1px solid $edge; border-radius: 3px; margin-top: 8px; padding-top: 4px; }
QGroupBox S::title { subcontrol-origin: margin; subcontrol-position: top left; left: 8px; padding: 0px 3px; color: $windowText; background-color: $window; }
QStatusBar S { background: $buttonFill; color: $buttonText; border-top: 1px solid $edge; }
QStatusBar S::item { border: none; }
QStatusBar S QLabel S { color: $buttonText; border: 1px solid $edge; padding: 0px 2px; }
QTabWidget S::pane { border: 1px solid $edge; background-color: $window; top: -1px; }
QTabBar S::tab { background: $tabFill; color: $windowText; border: 1px solid $edge; border-bottom: none; border-top-left-radius: 3px; border-top-right-radius: 3px; padding: 4px 10px; margin-right: 1px; }
QTabBar S::tab:selected { background: $window; color: $windowText; }
QTabBar S::tab:!selected { margin-top: 2px; }
QTabBar S::tab:hover { background: $buttonHoverFill; color: $buttonText; }
QAbstractItemView S { background-color: $base; alternate-background-color: $alternateBase; color: $text; gridline-color: $gridLine; selection-background-color: $highlight; selection-color: $highlightedText; border: 1px solid $edge; }
QHeaderView S { background-color: $button; border: none; }
QHeaderView S::section { background: $buttonFill; color: $buttonText; border: none; border-right: 1px solid $edge; border-bottom: 1px solid $edge; padding: 2px 4px; }
QTableCornerButton S::section { background: $buttonFill; border: none; border-right: 1px solid $edge; border-bottom: 1px solid $edge; }
QSplitter S::handle { background-color: $edge; }
)";

}  // namespace

const TSkinPalette* SkinPalette(int number) {
  // The number is checked before indexing, so negative numbers, kBuiltInSkin among them, and
  // numbers from kSkinCount upward give nullptr; TSkinEngine::LoadSkin relies on that to reject a
  // choice without changing its state.
  if (number < 0 || number >= kSkinCount) return nullptr;
  // The pointer refers into the constant array and stays valid for the whole run.
  return &kSkins[static_cast<size_t>(number)];
}

const TSkinPalette& DefaultSkinPalette() {
  // Never null, so a caller that finds no numbered skin still has a palette to use.
  return kDefaultSkin;
}

double RelativeLuminance(uint32_t rgb) {
  // Each channel is scaled to 0..1 and linearised before the channels are weighted together.
  auto channel = [rgb](int shift) {
    const double v = static_cast<double>((rgb >> shift) & 0xFF) / 255.0;
    // Small values follow the straight segment and larger ones the 2.4 power curve, which meet at
    // 0.03928. For a channel of 0x80, v is 128/255, about 0.502, and the curve gives ((0.502 +
    // 0.055) / 1.055) raised to 2.4, about 0.216.
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  // Red sits at shift 16 and blue at shift 0. The weights add up to 1, so white gives 1 and black
  // 0, and the grey 0x808080 gives about 0.216, the same as each of its channels.
  return 0.2126 * channel(16) + 0.7152 * channel(8) + 0.0722 * channel(0);
}

double ContrastRatio(uint32_t a, uint32_t b) {
  double la = RelativeLuminance(a);
  double lb = RelativeLuminance(b);
  // With the lighter colour on top, the result does not depend on argument order and is never
  // below 1.
  if (la < lb) std::swap(la, lb);
  // The 0.05 added to both sides keeps the division defined for black and bounds the ratio: white
  // against black is 1.05 / 0.05 = 21, and white against grey 0x808080 is 1.05 / 0.266, about
  // 3.95, below the 4.5 the skins are described as keeping.
  return (la + 0.05) / (lb + 0.05);
}

// Builds the sheet by plain text substitution on kTemplate, so a "$name" written there without a
// matching entry in `values` stays in the sheet as literal text.
QString SkinStyleSheet(const TSkinPalette& skin) {
  // Every fill in the sheet uses the skin's single gradient style. Derived colours come from the
  // helpers: each disabled text is its text mixed half way with its own background (0xE0E0E0 on
  // 0x404040 gives 0x909090), grid lines mix the edge with Base, and the hover fill is the button
  // colour lightened to 108 percent before the gradient is applied.
  const TSkinGradient g = skin.Gradient;
  // Longer names first, so that "$button" does not eat the start of "$buttonText".
  const std::pair<const char*, QString> values[] = {
      {"$disabledButtonText", Hex(Mix(skin.ButtonText, skin.Button))},
      {"$disabledMenuText", Hex(Mix(skin.MenuText, skin.Menu))},
      {"$disabledText", Hex(Mix(skin.WindowText, skin.Window))},
      {"$highlightedText", Hex(skin.HighlightedText)},
      {"$buttonHoverFill", Fill(Shade(skin.Button, 108), g)},
      {"$alternateBase", Hex(skin.AlternateBase)},
      {"$scrollHandle", Hex(skin.ScrollHandle)},
      {"$scrollGroove", Hex(skin.ScrollGroove)},
      {"$progressFill", Fill(skin.Progress, g)},
      {"$buttonFill", Fill(skin.Button, g)},
      {"$buttonText", Hex(skin.ButtonText)},
      {"$windowText", Hex(skin.WindowText)},
      {"$highlight", Hex(skin.Highlight)},
      {"$menuFill", Fill(skin.Menu, g)},
      {"$menuText", Hex(skin.MenuText)},
      {"$gridLine", Hex(Mix(skin.ButtonEdge, skin.Base))},
      {"$tabFill", Fill(skin.Tab, g)},
      {"$button", Hex(skin.Button)},
      {"$window", Hex(skin.Window)},
      {"$base", Hex(skin.Base)},
      {"$text", Hex(skin.Text)},
      {"$menu", Hex(skin.Menu)},
      {"$edge", Hex(skin.ButtonEdge)},
  };
  // The template is plain ASCII, so the Latin-1 conversion keeps it unchanged.
  QString sheet = QString::fromLatin1(kTemplate);
  // Scopes are replaced first: every " S", space included, becomes the attribute selector, so
  // "QMenu S::item" turns into "QMenu[hvSkinned="true"]::item". A type name at the start of a
  // line, such as QScrollBar, is left alone because no space comes before it. This is what limits
  // every rule to widgets the engine's style has marked.
  sheet.replace(QLatin1String(" S"), QLatin1String("[hvSkinned=\"true\"]"));
  // Replacement is case-sensitive and each name starts with "$", so "$text" cannot match inside
  // "$windowText". Every occurrence of a name is replaced in one call, so a name used in many
  // rules needs only one entry.
  for (const auto& [name, value] : values) sheet.replace(QLatin1String(name), value);
  return sheet;
}

}  // namespace hv
