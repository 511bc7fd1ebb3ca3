// A small generated catalogue database for the window tests of the add dialogs, the deletion
// and the favourites window: either its datasets opened as the program opens them, or the
// whole main window over it.
#pragma once

#include <QApplication>
#include <QLabel>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>
#include <string_view>

#include "app/catalogue/catalogue_writer.h"
#include "app/catalogue_datasets.h"
#include "app/main/dataset_row_source.h"
#include "app/main/form1.h"
#include "app/main/row_source_model.h"
#include "engine/table/easy_table.h"
#include "tests/app/recording_services.h"

namespace hv {

inline QString ExeDirOf(const QTemporaryDir& dir) {
  return dir.path() + QLatin1Char('/');
}

// Writes the catalogue file of `entries` entries into `dir`.
inline void WriteSmallCatalogue(const QTemporaryDir& dir, int entries) {
  TCatalogueContentOptions content;
  content.Entries = entries;
  content.Seed = 24;
  CreateCatalogue((ExeDirOf(dir) + QString::fromLatin1(kDatabaseFileName)).toStdString(), content);
}

// A table's rows and cursor (the dataset stays the catalogue's).
inline std::shared_ptr<DatasetRowSource> RowsOf(const CatalogueDatasets& catalogue,
                                                std::string_view table) {
  TEasyTable* dataset = catalogue.Table(table);
  if (dataset == nullptr) return nullptr;
  return std::make_shared<DatasetRowSource>(*dataset);
}

// The catalogue's datasets without a window.
struct SmallCatalogue {
  QTemporaryDir dir;
  std::unique_ptr<CatalogueDatasets> datasets;
  RecordingServices services;

  explicit SmallCatalogue(int entries = 40) {
    WriteSmallCatalogue(dir, entries);
    datasets = std::make_unique<CatalogueDatasets>();
    if (!RunOpenSequence(*datasets, ExeDirOf(dir), [](const QString&) {}))
      qFatal("the small catalogue does not open");
    if (TEasyTable* links = datasets->Table("gamelink"); links && !links->Active())
      datasets->OpenTable("gamelink");
  }
  std::shared_ptr<DatasetRowSource> Rows(std::string_view table) const {
    return RowsOf(*datasets, table);
  }
  // Rows of `table` (read through the whole table, any master ignored for tables without
  // one) whose whole-number `field` is `value`.
  int CountWhere(std::string_view table, std::string_view field, int value) const {
    DatasetRowSource rows(*datasets->Table(table));
    int count = 0;
    for (int r = 0; r < rows.RowCount(); ++r) count += rows.Value(r, field).toInt() == value;
    return count;
  }
};

// The main window over a small catalogue, with recording services and modal windows handed
// to `on_modal` instead of waiting.
struct SmallProgram {
  QTemporaryDir dir;
  RecordingServices services;
  std::function<void(QDialog&)> on_modal;
  std::unique_ptr<TForm1> form;

  explicit SmallProgram(int entries = 40) {
    WriteSmallCatalogue(dir, entries);
    form = std::make_unique<TForm1>(MakeDefaultCatalogueOpener(), ExeDirOf(dir));
    form->Services = &services;
    form->ExecModal = [this](QDialog& dialog) {
      services.modal_windows << dialog.objectName();
      if (on_modal) on_modal(dialog);
    };
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get())) qFatal("the main window is not shown");
  }
  // Hidden while its catalogue still lives: the window frees the catalogue before its lists,
  // and a list hidden during destruction would still read its rows.
  ~SmallProgram() { form->hide(); }
  SmallProgram(const SmallProgram&) = delete;
  SmallProgram& operator=(const SmallProgram&) = delete;
  CatalogueDatasets& Catalogue() const {
    return static_cast<CatalogueDatasets&>(form->Catalogue());
  }
  std::shared_ptr<DatasetRowSource> Rows(std::string_view table) const {
    return RowsOf(Catalogue(), table);
  }
  void ShowPage(ViewCode view) const {
    form->PageControl->setCurrentIndex(form->PageIndex(view));
    QApplication::processEvents();
  }
  // Makes `row` the current row of the page's list, as a click does.
  void SelectRow(ViewCode view, int row) const {
    ShowPage(view);
    QTableView* list = form->List(view);
    QAbstractItemModel* model = list->model();
    const int column =
        model->columnCount() > 1 && model->headerData(0, Qt::Horizontal).toString().isEmpty() ? 1
                                                                                              : 0;
    list->setCurrentIndex(model->index(row, column));
    form->ListClick(view);
  }
  int CurrentRow(ViewCode view) const { return form->List(view)->currentIndex().row(); }
  int ListCount(ViewCode view) const { return form->List(view)->model()->rowCount(); }
  // A field of the page list's row.
  QVariant ListValue(ViewCode view, int row, std::string_view field) const {
    auto* model = static_cast<TRowSourceModel*>(form->List(view)->model());
    return model->Source()->Value(row, field);
  }
  QStringList Panels() const {
    return {form->StatusPanels[0]->text(), form->StatusPanels[1]->text(),
            form->StatusPanels[2]->text()};
  }
};

}  // namespace hv
