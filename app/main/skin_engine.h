// The skin engine: one skin for the whole program, switched on and off.
//
// A loaded skin becomes the application's style sheet (skin_store.h), so every window the
// program opens, the tools' windows included, is drawn with it. Skinning off removes the
// sheet: the platform's own style with the desktop's palette. When the desktop asks for a
// dark colour scheme (DesktopPrefersDark) and its palette is not dark already, the unskinned
// look takes a dark palette instead.
//
// A control marked unskinned (SetUnskinned, the dynamic property "hvUnskinned") keeps the
// platform look while a skin is on: the engine's base style marks every other widget
// "hvSkinned" as it polishes it, and the sheets' rules match only marked widgets.
//
// The state is process-wide, as the application's style sheet is. The main window starts it
// with the built-in default skin (LoadDefaultSkin, SetActive(true)).
#pragma once

#include <QColor>
#include <QPalette>
#include <QString>
#include <functional>

#include "app/main/skin_store.h"

class QWidget;

namespace hv {

// LoadedSkin() of the built-in default skin.
inline constexpr int kBuiltInSkin = -1;

class TSkinEngine {
 public:
  static TSkinEngine& Instance();

  // Loads skin `number` of the store and shows it when skinning is on; false, with the
  // current skin kept, for a number outside the store.
  bool LoadSkin(int number);
  // Loads the program's own default skin.
  void LoadDefaultSkin();
  // The number of the loaded skin, kBuiltInSkin for the default one.
  int LoadedSkin() const { return loaded_; }
  const TSkinPalette& Skin() const;

  bool Active() const { return active_; }
  // Switches skinning on (the loaded skin) or off (the platform look).
  void SetActive(bool on);
  void Toggle() { SetActive(!active_); }

  // Shows the current state again from the plain widgets (after their own fonts and colours
  // changed).
  void Reapply();

  // Called on every change to give widgets their own fonts and colours: with false between
  // taking the old sheet away and putting the new one on (a sheet keeps the palettes widgets
  // had when it came and hands them back when it goes), with true once the new sheet is on
  // (a sheet keeps the fonts widgets had when they were first polished under a sheet, so
  // fonts are set again under it). `owner` names who installed the hook;
  // ClearRestoreHook(owner) removes it only when it is still that owner's.
  void SetRestoreHook(const void* owner, std::function<void(bool under_sheet)> hook);
  void ClearRestoreHook(const void* owner);

  // The palette of the unskinned look: the desktop's, or a dark one when the desktop asks.
  const QPalette& PlatformPalette() const { return platform_palette_; }

 private:
  TSkinEngine();
  // Shows the current state; from_plain goes through the plain look even from skin to skin.
  void Apply(bool from_plain = false);

  int loaded_ = kBuiltInSkin;
  bool active_ = false;
  bool applied_ = false;  // the application shows the current state
  QPalette platform_palette_;
  const void* hook_owner_ = nullptr;
  std::function<void(bool under_sheet)> restore_hook_;
};

// Marks a control unskinned (it keeps the platform look while a skin is on) or skinned again.
void SetUnskinned(QWidget& widget, bool unskinned);

// What the desktop says about its colour scheme.
struct TDesktopHints {
  QColor WindowColor;   // window colour of the platform palette as the program starts
  QString GtkTheme;     // the GTK_THEME variable ("Adwaita:dark")
  QString GtkSettings;  // text of $XDG_CONFIG_HOME/gtk-3.0/settings.ini
};
// True when the window colour is dark, GTK_THEME names a dark variant, or the GTK settings
// prefer the dark theme ("gtk-application-prefer-dark-theme") or name a "-dark" theme.
bool DesktopPrefersDark(const TDesktopHints& hints);
// The hints of this process's desktop.
TDesktopHints ReadDesktopHints();
// The dark palette of the unskinned look on a desktop that asks for one.
QPalette DarkPlatformPalette();

}  // namespace hv
