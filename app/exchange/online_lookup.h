// Tonline ("Cheat Crawler"): looks an entry up on the maker's web sites. One row per site of
// kNetworkSites (network_window.h: the product's site and the two further sites; their names
// and base addresses are kept there, in one place), each with "Go Online...".
//
// "Go Online..." reads `flag` of the entry (the current row of the opener's catalogue table):
// above 0, the address base address + catalogue path ("/files/", "/wfiles/", "/cfiles/") +
// `seite` goes to the web browser; otherwise nothing happens. Characters that a URL path
// cannot hold (blanks, "#", "?", non-ASCII letters...) are percent-encoded on the way, so the
// browser opens the page the stored name means; the stored value is left as it is.
//
//   Tonline window(kTabelleCheat, entry_table, services, parent);
//   services.ExecModal(window);
#pragma once

#include <QDialog>
#include <QString>
#include <memory>
#include <vector>

#include "app/main/row_source.h"

class QPushButton;

namespace hv {

class PlatformServices;

// The catalogue path of a gamelink `tabelle` code; "" for the own catalogue (no online pages).
QString OnlineCataloguePath(int tabelle);
// `text` with every byte outside the characters a URL path may hold percent-encoded (UTF-8);
// "%" followed by two hexadecimal digits is kept as it is (already encoded).
QString EncodeUrlPath(const QString& text);
// The page of `seite` in catalogue `tabelle` on site `site` (index into kNetworkSites); ""
// when the site or catalogue has none.
QString OnlinePageAddress(int site, int tabelle, const QString& seite);

class Tonline : public QDialog {
  Q_OBJECT

 public:
  Tonline(int tabelle, std::shared_ptr<const CatalogueTable> entry, PlatformServices& services,
          QWidget* parent = nullptr);

  // "Go Online..." of the row of site `site`.
  void GoOnline(int site);
  QPushButton* GoButton(int site) const;

 private:
  int tabelle_;
  std::shared_ptr<const CatalogueTable> entry_;
  PlatformServices& services_;
  std::vector<QPushButton*> buttons_;
};

}  // namespace hv
