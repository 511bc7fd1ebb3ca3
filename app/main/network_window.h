// The "Network" window: one page per web site of the maker, each with a short text and a
// button that opens the site in the web browser.
#pragma once

#include <QDialog>
#include <array>

class QTabWidget;

namespace hv {

struct TNetworkSite {
  const char* name;     // menu entry and page caption
  const char* address;  // opened by the page's button
  const char* text;
};

inline constexpr std::array<TNetworkSite, 3> kNetworkSites = {{
    {"HintVault-DataBase", "https://www.hintvault.example",
     "The home of HintVault-DataBase: updates, the newest edition, the cheats forum and the "
     "newsletter."},
    {"Cheat Archive", "https://www.cheatarchive.example",
     "Thousands of cheats, hints and walkthroughs for PC and console games, searchable "
     "online."},
    {"Game Trainer Zone", "https://www.trainerzone.example",
     "Trainers and save games for PC games, tested and sorted by title."},
}};

class TNetworkWindow : public QDialog {
  Q_OBJECT

 public:
  // Opens on the page of kNetworkSites[site].
  explicit TNetworkWindow(int site, QWidget* parent = nullptr);
  QTabWidget* PageControl() const { return pages_; }

 private:
  QTabWidget* pages_;
};

}  // namespace hv
