/*
 * Builds Cheat Crawler page addresses and the window that opens them. OnlinePageAddress joins a
 * site's base address from kNetworkSites, the catalogue path of the entry's tabelle and the
 * percent-encoded `seite`. Tonline shows one "Go Online..." button per site, and each button calls
 * GoOnline with that site's index. GoOnline reads `flag` and `seite` from the shared entry each
 * time it runs, so the address follows the row the entry table is on at the moment of the click.
 */
#include "app/exchange/online_lookup.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/catalogue/catalogue_schema.h"
#include "app/main/network_window.h"
#include "app/platform_services.h"

namespace hv {

namespace {

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Characters a path segment holds as they are (RFC 3986: unreserved, sub-delims, ":", "@"),
// and the segment separator.
bool KeptInPath(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  // A char of 0x80 or above (part of a UTF-8 sequence) matches none of these, so such bytes are
  // always encoded.
  return QByteArrayView("-._~!$&'()*+,;=:@/").contains(c);
}

}  // namespace

// Any other code, such as the own catalogue's, gives an empty path, and OnlinePageAddress then
// returns no address.
QString OnlineCataloguePath(int tabelle) {
  switch (tabelle) {
    case kTabelleCheat:
      return QStringLiteral("/files/");
    case kTabelleWalk:
      return QStringLiteral("/wfiles/");
    case kTabelleKonsole:
      return QStringLiteral("/cfiles/");
    default:
      return {};
  }
}

QString EncodeUrlPath(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  QByteArray out;
  out.reserve(bytes.size());
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    // A "%" is kept only when two hexadecimal digits follow it, so "a%20b" stays as it is while
    // "100%" becomes "100%25".
    if (KeptInPath(c) || (c == '%' && i + 2 < bytes.size() && IsHexDigit(bytes[i + 1]) &&
                          IsHexDigit(bytes[i + 2]))) {
      out += c;
    } else {
      out += '%';
      // Every other byte becomes "%" and two upper-case hex digits: a blank gives %20, and "é"
      // (UTF-8 C3 A9) gives %C3%A9. The unsigned cast keeps bytes above 0x7F from turning
      // negative.
      out += QByteArray::number(static_cast<unsigned char>(c), 16).rightJustified(2, '0').toUpper();
    }
  }
  // Only ASCII bytes are left at this point, so reading them as Latin-1 loses nothing.
  return QString::fromLatin1(out);
}

QString OnlinePageAddress(int site, int tabelle, const QString& seite) {
  const QString path = OnlineCataloguePath(tabelle);
  // A site index outside kNetworkSites, or a catalogue without online pages, gives an empty
  // address, which GoOnline ignores.
  if (site < 0 || site >= static_cast<int>(kNetworkSites.size()) || path.isEmpty()) return {};
  return QLatin1String(kNetworkSites[static_cast<size_t>(site)].address) + path +
         EncodeUrlPath(seite);
}

Tonline::Tonline(int tabelle, std::shared_ptr<const CatalogueTable> entry,
                 PlatformServices& services, QWidget* parent)
    : QDialog(parent), tabelle_(tabelle), entry_(std::move(entry)), services_(services) {
  setObjectName(QStringLiteral("Tonline"));
  setWindowTitle(QStringLiteral("Cheat Crawler"));
  setModal(true);

  auto* layout = new QVBoxLayout(this);
  auto* heading = new QLabel(QStringLiteral("Look online for a newer version of this Cheat"), this);
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  layout->addWidget(heading);
  auto* sites = new QGroupBox(this);
  auto* grid = new QGridLayout(sites);
  for (int i = 0; i < static_cast<int>(kNetworkSites.size()); ++i) {
    grid->addWidget(
        new QLabel(QString::fromUtf8(kNetworkSites[static_cast<size_t>(i)].name), sites), i, 0);
    auto* go = new QPushButton(QStringLiteral("Go Online..."), sites);
    // The index is captured by value, so each button opens its own site.
    connect(go, &QPushButton::clicked, this, [this, i] { GoOnline(i); });
    grid->addWidget(go, i, 1);
    // buttons_ follows the order of kNetworkSites, which lets GoButton(i) return the button of
    // site i.
    buttons_.push_back(go);
  }
  grid->setColumnStretch(0, 1);
  layout->addWidget(sites);
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(close, 0, Qt::AlignRight);
}

QPushButton* Tonline::GoButton(int site) const {
  return site >= 0 && site < static_cast<int>(buttons_.size()) ? buttons_[static_cast<size_t>(site)]
                                                               : nullptr;
}

void Tonline::GoOnline(int site) {
  // Nothing opens without an entry, or when its flag is 0 or below.
  if (!entry_ || entry_->FieldValue("flag").toInt() <= 0) return;
  const QString address = OnlinePageAddress(site, tabelle_, entry_->FieldValue("seite").toString());
  if (!address.isEmpty()) services_.OpenAddress(address);
}

}  // namespace hv
