// The main window on a small generated catalogue with a few entries of known titles, systems,
// flags and dates added, for the tests of the title search and the filter windows. Expected
// results are counted by reading the catalogue tables row by row, apart from any SQL.
#pragma once

#include <QDate>
#include <QDialog>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>
#include <optional>

#include "app/catalogue/catalogue_writer.h"
#include "app/catalogue_datasets.h"
#include "app/main/dataset_row_source.h"
#include "app/main/form1.h"
#include "app/message_box.h"
#include "engine/table/easy_table.h"
#include "engine/table/field.h"
#include "tests/app/recording_services.h"

namespace hv::test {

// An entry added to a catalogue table before the window starts.
struct TAddedEntry {
  const char* table;
  const char* title;
  const char* system = nullptr;  // konsole and own only
  int flag = 1;
  int rate = 0;
  std::optional<QDate> added;    // ADate / AponDate
  std::optional<QDate> updated;  // UDate / UponDate
};

inline int DayNumberOf(const QDate& date) {
  return static_cast<int>(QDate(1899, 12, 30).daysTo(date));
}

inline void AddEntries(const QString& file, const std::vector<TAddedEntry>& entries) {
  CatalogueDatasets catalogue;
  catalogue.SetDatabaseFileName(file.toStdString());
  for (const char* table : {"cheat", "walk", "konsole", "own", "urlman"})
    catalogue.OpenTable(table);
  for (const TAddedEntry& e : entries) {
    TEasyTable& t = *catalogue.Table(e.table);
    t.Insert();
    t.FieldByName("Titel").SetAsString(e.title);
    if (QLatin1String(e.table) == QLatin1String("urlman")) {
      t.FieldByName("url").SetAsString("http://example.org/");
      t.Post();
      continue;
    }
    t.FieldByName("Text").SetAsString(std::string("Body of ") + e.title);
    for (const char* flag : {"Noteflag", "Fileflag", "FileFlag1", "Graphicflag"})
      t.FieldByName(flag).SetAsString("No");
    t.FieldByName("rate").SetAsInteger(e.rate);
    if (e.system) t.FieldByName("System").SetAsString(e.system);
    if (QLatin1String(e.table) != QLatin1String("own")) {
      t.FieldByName("flag").SetAsInteger(e.flag);
      if (e.added) t.FieldByName("AponDate").SetAsFloat(DayNumberOf(*e.added));
      if (e.updated) t.FieldByName("UponDate").SetAsFloat(DayNumberOf(*e.updated));
    }
    SetFieldFromVariant(t.FieldByName("ADate"), e.added ? QVariant(*e.added) : QVariant());
    if (e.updated) SetFieldFromVariant(t.FieldByName("UDate"), *e.updated);
    t.Post();
  }
  for (const char* table : {"cheat", "walk", "konsole", "own", "urlman"})
    catalogue.CloseTable(table);
}

struct TSearchProgram {
  QTemporaryDir dir;
  std::unique_ptr<TForm1> form;
  RecordingServices services;
  QStringList messages;
  std::optional<ScopedMessageHook> hook;
  TCatalogueSummary summary;

  QString ExeDir() const { return dir.path() + QLatin1Char('/'); }

  void Start(int generated, const std::vector<TAddedEntry>& added) {
    const QString file = ExeDir() + kDatabaseFileName;
    TCatalogueContentOptions content;
    content.Entries = generated;
    content.Seed = 21;
    summary = CreateCatalogue(file.toStdString(), content);
    AddEntries(file, added);
    hook.emplace([this](const QString& text) { messages << text; });
    form = std::make_unique<TForm1>(MakeDefaultCatalogueOpener(), ExeDir());
    form->Services = &services;
    form->ExecModal = [](QDialog&) {};
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  }

  CatalogueDatasets& Catalogue() const {
    return static_cast<CatalogueDatasets&>(form->Catalogue());
  }
  // The rows of a catalogue table that `keep` accepts, read one by one.
  int CountRows(const char* table, const std::function<bool(const RowSource&, int)>& keep) const {
    DatasetRowSource rows(*Catalogue().Table(table));
    int count = 0;
    for (int r = 0; r < rows.RowCount(); ++r) count += keep(rows, r) ? 1 : 0;
    return count;
  }
  // The titles a list shows, in its order.
  QStringList Titles(ViewCode view) const {
    QAbstractItemModel* model = form->List(view)->model();
    const int column = view == ViewCode::OwnBase || view == ViewCode::Links ? 0 : 1;
    QStringList titles;
    for (int r = 0; r < model->rowCount(); ++r) titles << model->index(r, column).data().toString();
    return titles;
  }
  QStringList Panels() const {
    return {form->StatusPanels[0]->text(), form->StatusPanels[1]->text(),
            form->StatusPanels[2]->text()};
  }
};

}  // namespace hv::test
