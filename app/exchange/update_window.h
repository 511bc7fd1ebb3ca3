// The update windows: Tupdateform ("HintVault-DataBase Update ") lists the monthly update
// issues of table `update` in `ID` order with a symbol for applied ("Yes") and not applied
// ("No"), explains how updates are obtained, opens Tupinfo ("Update Info") and, with
// "Update", the update page of the product's web site in the browser. The updates themselves
// are separate programs; nothing here writes to the catalogue.
//
//   Tupdateform window(update_rows, services, parent);
//   services.ExecModal(window);
#pragma once

#include <QDialog>
#include <QIcon>
#include <QString>
#include <memory>

#include "app/main/row_source.h"

class QPlainTextEdit;
class QTableWidget;

namespace hv {

class PlatformServices;

// The update page: the product's web site + "/update.htm".
QString UpdatePageAddress();

class Tupinfo : public QDialog {
  Q_OBJECT

 public:
  static const QString& Text();
  explicit Tupinfo(QWidget* parent = nullptr);
  QPlainTextEdit* TextView() const { return text_; }

 private:
  QPlainTextEdit* text_;
};

class Tupdateform : public QDialog {
  Q_OBJECT

 public:
  // The two fixed texts.
  static const QString& HowText();
  static const QString& FrequencyText();
  // The symbol of an issue applied (true) or not.
  static QIcon UpdateSymbol(bool applied);

  // `updates`: the rows of table `update` in `ID` order.
  Tupdateform(std::shared_ptr<const RowSource> updates, PlatformServices& services,
              QWidget* parent = nullptr);

  void UpdateInfoClick();
  void UpdateClick();
  QTableWidget* UpdateList() const { return list_; }

 private:
  std::shared_ptr<const RowSource> updates_;
  PlatformServices& services_;
  QTableWidget* list_ = nullptr;
};

}  // namespace hv
