// The skin store: 41 built-in skins numbered 0 to 40 and the program's own default skin.
//
// A skin is a small palette description (kSkins in skin_store.cpp, one row per skin); one
// generator (SkinStyleSheet) turns any description into a complete style sheet for the
// application. The sheet covers main and pop-up menus, tool bars and their buttons, combo
// boxes, check boxes, radio buttons, progress bars, scroll bars, edits, buttons, panels
// (frames and labels), group boxes, status bars, tabs, grids and lists with their headers
// and tool tips.
//
// Every rule of a sheet applies only to widgets whose dynamic property "hvSkinned" is true;
// the skin engine (skin_engine.h) sets it on every widget except those marked unskinned
// (property "hvUnskinned" = true), which keep the platform look.
//
// Colours are 0xRRGGBB. Readability is part of a description: text on base and on window,
// highlighted text on highlight, button text on buttons and menu text on menus all keep a
// contrast ratio (ContrastRatio) of at least 4.5, the usual minimum for body text.
#pragma once

#include <QString>
#include <cstdint>

namespace hv {

// How buttons, tool bars, tabs, headers, menus and progress bars are filled.
enum class TSkinGradient {
  Flat,      // one colour
  Vertical,  // a soft top-to-bottom gradient around the colour
  Glossy,    // a lighter upper half over the colour, as glass
};

struct TSkinPalette {
  const char* Name;
  TSkinGradient Gradient;
  uint32_t Window;           // window and panel background
  uint32_t WindowText;       // labels, check box and radio texts
  uint32_t Base;             // edits, lists, grids, text views
  uint32_t AlternateBase;    // every other row of a grid
  uint32_t Text;             // text on Base
  uint32_t Highlight;        // selected rows, items, checked indicators
  uint32_t HighlightedText;  // text on Highlight
  uint32_t Button;           // button face, tool bar, status bar, headers
  uint32_t ButtonEdge;       // frames of buttons, edits, panels, group boxes
  uint32_t ButtonText;       // text on Button
  uint32_t Menu;             // menu bar and pop-up menus
  uint32_t MenuText;         // text on Menu
  uint32_t Tab;              // tabs that are not selected
  uint32_t Progress;         // the filled part of a progress bar
  uint32_t ScrollGroove;     // the scroll bar's track
  uint32_t ScrollHandle;     // the scroll bar's handle
};

// Skins numbered 0 to kSkinCount - 1.
inline constexpr int kSkinCount = 41;

// The skin numbered `number`; nullptr outside the store.
const TSkinPalette* SkinPalette(int number);
// The program's own skin, used before a stored choice loads another.
const TSkinPalette& DefaultSkinPalette();

// WCAG relative luminance of an 0xRRGGBB colour (0 black to 1 white).
double RelativeLuminance(uint32_t rgb);
// WCAG contrast ratio of two colours, from 1 (equal) to 21 (black on white); symmetric.
double ContrastRatio(uint32_t a, uint32_t b);

// The application style sheet of a skin.
QString SkinStyleSheet(const TSkinPalette& skin);

}  // namespace hv
