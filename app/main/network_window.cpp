/*
 * Builds the Network dialog from kNetworkSites. Each site gets a tab with its wrapped text and a
 * button that passes the site's address to OpenInShell, and Close accepts the dialog.
 */
#include "app/main/network_window.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/main/shell_open.h"

namespace hv {

TNetworkWindow::TNetworkWindow(int site, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Network"));
  resize(460, 260);
  auto* layout = new QVBoxLayout(this);
  pages_ = new QTabWidget(this);
  layout->addWidget(pages_);
  for (const TNetworkSite& s : kNetworkSites) {
    auto* page = new QWidget(pages_);
    auto* page_layout = new QVBoxLayout(page);
    auto* label = new QLabel(QString::fromUtf8(s.text), page);
    label->setWordWrap(true);
    page_layout->addWidget(label);
    page_layout->addStretch();
    auto* button = new QPushButton(QStringLiteral("Visit ") + QString::fromUtf8(s.name), page);
    // Captured by value, so each button keeps its own address.
    const QString address = QString::fromUtf8(s.address);
    connect(button, &QPushButton::clicked, this, [address] { OpenInShell(address); });
    page_layout->addWidget(button, 0, Qt::AlignRight);
    pages_->addTab(page, QString::fromUtf8(s.name));
  }
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(close, 0, Qt::AlignRight);
  // Set only after every tab exists, so any index into kNetworkSites can be chosen.
  pages_->setCurrentIndex(site);
}

}  // namespace hv
