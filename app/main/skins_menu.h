// The main window's "Skins" menu and the stored skin choice.
//
// The menu lists kSkinMenu in order: the submenu "More Skins" ("Skin Future 1" to "Skin
// Future 15"), "Default", then the skins by name. Each entry carries its skin number in the
// action's data (55 for "Default").
//
//   a skin entry N   loads skin N (skin_engine.h; a number outside the store keeps the
//                    current skin), switches skinning on when it is off, and stores N
//   "Default"        switches skinning over (off when on, on with the skin last loaded when
//                    off) and stores 55
//
// Storing locates the row of `options` with `ID` 31, puts it into edit state and posts
// `color`. When the table has no row 31, a row 31 is inserted, so the choice is kept and no
// other row takes it. A failing table shows the engine's message
// (the skin stays applied). Without an `options` table nothing is stored.
//
// At start-up ApplyStoredSkin applies the stored number: 0 to 40 load that skin; 55 and any
// number above 40 load nothing; skinning is switched on, and for 55 switched over again, so
// that 55 ends without a skin.
//
// The stored fonts and colours of the lists and text views (stored_appearance.h) belong to
// the plain look: a skin draws lists and text views in its own colours (the fonts stay), and
// when skinning goes off they show their stored colours again. The menu keeps the rows the
// window started with and gives them back on every change of skin.
#pragma once

#include <QObject>
#include <array>
#include <memory>

#include "app/main/row_source.h"
#include "app/main/stored_appearance.h"

class QAction;
class QMenu;

namespace hv {

class TForm1;

struct TSkinMenuEntry {
  const char* Caption;
  int Number;
  bool MoreSkins;  // in the submenu "More Skins"
};

// Skin number of "Default" and of the stored choice "no skin".
inline constexpr int kDefaultSkinEntry = 55;

// The menu in order.
extern const std::array<TSkinMenuEntry, 42> kSkinMenu;

// Applies a stored skin number as the program starts.
void ApplyStoredSkin(int number);

class TSkinsMenu final : public QObject {
  Q_OBJECT

 public:
  // Fills `menu` (the main menu's "Skins") with the entries of kSkinMenu.
  TSkinsMenu(TForm1& form, QMenu& menu);
  ~TSkinsMenu() override;

  // Start-up: keeps the stored fonts and colours and applies them with the stored skin.
  void ApplyStored(const TStoredAppearance& appearance);

  // The `options` table the choice is stored in; by default the catalogue's own.
  void SetOptions(std::shared_ptr<CatalogueTable> options) { options_ = std::move(options); }

  // Choosing a skin entry, and "Default".
  void ChooseSkin(int number);
  void ChooseDefault();

  QMenu* MoreSkins() const { return more_; }

 private:
  void Store(int number);
  std::shared_ptr<CatalogueTable> Options() const;
  // Gives the lists and text views their stored fonts and colours, or only the fonts.
  void ApplyRows(bool fonts_only);

  TForm1& form_;
  QMenu* more_;
  std::shared_ptr<CatalogueTable> options_;
  TStoredAppearance appearance_;
};

}  // namespace hv
