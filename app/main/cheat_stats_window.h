// "Cheat Stats" of the Info menu: the entries of every catalogue and of every console system,
// counted when the window is made, with the console systems also drawn as bars.
//
//   Tcheatstats window({table_rows, query_rows}, services, this);
//   services.ExecModal(window);
//
// Lines, in order: "PC-Cheats" (rows of `cheat`), "Walkthroughs" (`walk`), "Own Base" (`own`),
// "Console" (rows of "Select * from konsole"), then one line per console system (rows of
// "Select * from konsole where system = '<system>'"), a line of underscores and "Total
// Cheats": PC cheats + walkthroughs + console + own base, read back from their labels. A
// failing count shows the engine's message and stops the counting there.
#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

class QLabel;
class QPushButton;

namespace hv {

class PlatformServices;
class TBarChart;

// How the window counts: the rows of a table, the rows of a query's result.
struct TCatalogueCounter {
  std::function<int(std::string_view table)> table_rows;
  std::function<int(const QString& sql)> query_rows;
};

// A console system as the query names it and as the window's line shows it.
struct TStatsSystem {
  const char* system;
  const char* label;
};
inline constexpr std::array<TStatsSystem, 21> kStatsSystems = {{
    {"Sega", "Sega"},
    {"Nintendo64", "Nintendo 64"},
    {"Playstation 1", "Playstation 1"},
    {"Playstation 2", "Playstation 2"},
    {"Playstation 3", "Playstation 3"},
    {"Playstation 4", "Playstation 4"},
    {"DVD", "DVD"},
    {"Gameboy Advance", "Gameboy Advance"},
    {"iPhone", "iPhone"},
    {"XBox", "XBox"},
    {"XBox 360", "XBox 360"},
    {"XBox One", "XBox One"},
    {"Gamecube", "Gamecube"},
    {"Dreamcast", "Dreamcast"},
    {"Super Nintendo", "Super Nintendo"},
    {"Gameboy Color", "Gamboy Color"},
    {"N-Gage", "N-Gage"},
    {"Nintendo DS", "Nintendo DS"},
    {"Sony PSP", "Sony PSP"},
    {"Wii", "Wii"},
    {"Wii U", "Wii U"},
}};

class Tcheatstats : public QDialog {
  Q_OBJECT

 public:
  Tcheatstats(TCatalogueCounter counter, PlatformServices& services, QWidget* parent = nullptr);

  // The count label of a line ("PC-Cheats", "Nintendo 64", "Total Cheats", ...); null for an
  // unknown name.
  QLabel* CountLabel(const QString& name) const;
  TBarChart* Chart() const { return chart_; }
  QPushButton* CloseButton() const { return close_; }

 private:
  void Count();

  TCatalogueCounter counter_;
  PlatformServices& services_;
  std::vector<std::pair<QString, QLabel*>> counts_;
  TBarChart* chart_;
  QPushButton* close_;
};

}  // namespace hv
