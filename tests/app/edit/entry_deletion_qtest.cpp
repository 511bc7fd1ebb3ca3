// Deleting entries on a small generated catalogue: every row that hangs on the entry goes,
// no row of another entry is touched, and the main window's list shows the row that moved up.
#include <QtTest>

#include "app/catalogue/catalogue_schema.h"
#include "app/edit/editor_variant.h"
#include "app/edit/entry_deletion.h"
#include "app/edit/entry_tables.h"
#include "engine/sql/easy_query.h"
#include "tests/app/edit/small_catalogue.h"

using namespace hv;

namespace {

// Adds a row to `rows` (a detail table receives its master's link value).
void AddRow(TableRows& rows, std::vector<std::pair<const char*, QVariant>> values) {
  rows.Insert();
  for (const auto& [field, value] : values) rows.SetFieldValue(field, value);
  rows.Post();
}

}  // namespace

class EntryDeletionTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { qputenv("HV_SPLASH_WAIT_MS", "0"); }

  // An entry with a note, two files, a favourite and two web links, in each catalogue: all
  // of it goes; the neighbour's rows and a link of another catalogue with the same number
  // stay.
  void deletingAnEntryTakesItsRowsAlong() {
    SmallCatalogue c;
    for (const int tabelle : {kTabelleCheat, kTabelleWalk, kTabelleKonsole, kTabelleOwn}) {
      const TEditorVariant& variant = EditorVariant(tabelle);
      const TEntryTables tables = EntryTablesOf(*c.datasets, variant);
      QVERIFY(tables.Complete());
      const int id = tables.entry->Value(0, "ID").toInt();
      const int neighbour = tables.entry->Value(1, "ID").toInt();
      QVERIFY(id > 0 && neighbour > 0);
      const int other_tabelle = tabelle == kTabelleCheat ? kTabelleWalk : kTabelleCheat;

      // The neighbour's rows, to see they stay.
      QVERIFY(tables.entry->Locate(neighbour));
      AddRow(*tables.files, {{"filename", QStringLiteral("keep.txt")}});
      const int neighbour_files = tables.files->RowCount();
      const int neighbour_notes = tables.note->RowCount();

      QVERIFY(tables.entry->Locate(id));
      if (tables.note->RowCount() == 0) AddRow(*tables.note, {{"Note", QStringLiteral("n")}});
      for (const char* name : {"one.txt", "two.sav"})
        AddRow(*tables.files, {{"filename", QLatin1String(name)}});
      if (!tables.favourites->LocateBy("ID", id)) {
        AddRow(*tables.favourites, {{"ID", id}, {"Titel", tables.entry->FieldValue("Titel")}});
      }
      for (const int t : {tabelle, tabelle, other_tabelle}) {
        AddRow(*tables.links,
               {{"id", id}, {"tabelle", t}, {"url", QStringLiteral("http://example.com")}});
      }
      const int entries = tables.entry->RowCount();
      const int other_links = c.CountWhere("gamelink", "tabelle", other_tabelle);

      QVERIFY(DeleteEntryRows(tables, tabelle, id));

      QVERIFY(!tables.entry->Locate(id));
      QCOMPARE(tables.entry->RowCount(), entries - 1);
      QCOMPARE(c.CountWhere(variant.FavouriteTable, "ID", id), 0);
      DatasetRowSource links(*c.datasets->Table("gamelink"));
      int own_links = 0;
      for (int r = 0; r < links.RowCount(); ++r) {
        own_links += links.Value(r, "id").toInt() == id && links.Value(r, "tabelle") == tabelle;
      }
      QCOMPARE(own_links, 0);
      QCOMPARE(c.CountWhere("gamelink", "tabelle", other_tabelle), other_links);
      // Read through the whole attachment tables, not through the master link.
      for (const std::string_view detail : {variant.NoteTable, variant.FileTable}) {
        TEasyQuery all;
        all.SetSessionName(CatalogueDatasets::kSessionName);
        all.SetDatabaseName(CatalogueDatasets::kAlias);
        all.SetSQLText("Select * from " + std::string(detail));
        all.Open();
        DatasetRowSource rows(all);
        const std::string_view link = FindCatalogueTable(detail)->LinkField;
        int left = 0;
        for (int r = 0; r < rows.RowCount(); ++r) left += rows.Value(r, link).toInt() == id;
        QVERIFY2(left == 0, detail.data());
      }
      QVERIFY(tables.entry->Locate(neighbour));
      QCOMPARE(tables.files->RowCount(), neighbour_files);
      QCOMPARE(tables.note->RowCount(), neighbour_notes);
      // An entry that is no longer there deletes nothing.
      QVERIFY(!DeleteEntryRows(tables, tabelle, id));
      QCOMPARE(tables.entry->RowCount(), entries - 1);
    }
  }

  // The command: the question with the title, then the list on the row that moved up (the
  // new last row when the last went); No deletes nothing.
  void deleteCommandSelectsTheRowThatMovedUp() {
    SmallProgram p(100);
    struct Case {
      ViewCode view;
      const char* question;
      bool last;  // the last row of the list
    };
    const Case cases[] = {{ViewCode::PcCheats, "Delete selected Cheat?", false},
                          {ViewCode::PcWalkthrough, "Delete selected Walkthrough?", false},
                          {ViewCode::Console, "Delete selected Cheat?", false},
                          {ViewCode::OwnBase, "Delete selected Cheat?", false},
                          {ViewCode::PcCheats, "Delete selected Cheat?", true}};
    for (const Case& k : cases) {
      const int count = p.ListCount(k.view);
      QVERIFY(count >= 3);
      const int row = k.last ? count - 1 : 1;
      p.SelectRow(k.view, row);
      const QString title = p.ListValue(k.view, row, "Titel").toString();
      const int id = p.ListValue(k.view, row, "ID").toInt();
      const int next = k.last ? p.ListValue(k.view, row - 1, "ID").toInt()
                              : p.ListValue(k.view, row + 1, "ID").toInt();
      QVERIFY(!p.Panels()[1].isEmpty());

      p.services.question_answers = {false};
      p.form->DeleteButton->trigger();
      QCOMPARE(p.services.questions.back(),
               QLatin1String(k.question) + QStringLiteral("\n'") + title + QStringLiteral("'"));
      QCOMPARE(p.ListCount(k.view), count);

      p.services.question_answers = {true};
      p.form->PopupDelete->trigger();
      QCOMPARE(p.ListCount(k.view), count - 1);
      QCOMPARE(p.CurrentRow(k.view), k.last ? count - 2 : row);
      QCOMPARE(p.ListValue(k.view, p.CurrentRow(k.view), "ID").toInt(), next);
      QVERIFY(!p.Rows(EditorVariantOfView(k.view)->EntryTable)->Locate(id));
      QCOMPARE(p.Panels(), QStringList({"", "", ""}));
      QVERIFY(p.services.errors.isEmpty());
    }
  }
};

QTEST_MAIN(EntryDeletionTest)
#include "entry_deletion_qtest.moc"
