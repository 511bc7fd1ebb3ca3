// The main window on a small generated catalogue database: the lists, clicks and key moves
// read the real title lists and locate rows in the real tables, and the stored appearance
// comes from the `options` rows of the file.
#include <QPlainTextEdit>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "app/catalogue/catalogue_writer.h"
#include "app/catalogue_datasets.h"
#include "app/main/dataset_row_source.h"
#include "app/main/form1.h"
#include "app/main/row_source_model.h"
#include "app/message_box.h"
#include "engine/table/easy_table.h"
#include "engine/table/field.h"

using namespace hv;

namespace {

// The trailing slash lets file names be appended directly. The program is started on this
// directory and finds the catalogue file there.
QString ExeDir(const QTemporaryDir& dir) {
  return dir.path() + QLatin1Char('/');
}

// `id` picks the options row to edit; nullptr or a null value clears that field.
struct OptionsRow {
  int id;
  const char* font;     // nullptr: empty
  QVariant font_color;  // null: empty
  QVariant color;
};

// Replaces the values of `options` rows in the catalogue file (rows not named keep theirs).
void WriteOptions(const QTemporaryDir& dir, const std::vector<OptionsRow>& rows) {
  // Opens the file on its own, before the program starts, so the form reads the changed rows when
  // it opens.
  CatalogueDatasets catalogue;
  catalogue.SetDatabaseFileName((ExeDir(dir) + kDatabaseFileName).toStdString());
  catalogue.OpenTable("options");
  TEasyTable& options = *catalogue.Table("options");
  for (const OptionsRow& row : rows) {
    // A missing ID fails with the ID in the message. QVERIFY2 then returns early, leaving the
    // table open.
    QVERIFY2(options.Locate("ID", row.id), qPrintable(QString::number(row.id)));
    options.Edit();
    if (row.font) {
      options.FieldByName("fontname").SetAsString(row.font);
    } else {
      options.FieldByName("fontname").Clear();
    }
    // Both colour fields follow the same rule: null clears the field, anything else is stored as
    // an integer.
    for (const auto& [field, value] :
         {std::pair{"fontcolor", row.font_color}, std::pair{"color", row.color}}) {
      if (value.isNull()) {
        options.FieldByName(field).Clear();
      } else {
        options.FieldByName(field).SetAsInteger(value.toInt());
      }
    }
    // Each row is posted before the next one is located.
    options.Post();
  }
  catalogue.CloseTable("options");
}

// The message hook is set before the form is built, so messages from opening the catalogue are
// collected too.
struct Program {
  QTemporaryDir dir;
  std::unique_ptr<TForm1> form;
  QStringList messages;
  std::optional<ScopedMessageHook> hook;

  void Start() {
    hook.emplace([this](const QString& text) { messages << text; });
    form = std::make_unique<TForm1>(MakeDefaultCatalogueOpener(), ExeDir(dir));
    form->ExecModal = [](QDialog&) {};
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  }
  // Assumes the form's catalogue is a CatalogueDatasets.
  CatalogueDatasets& Catalogue() { return static_cast<CatalogueDatasets&>(form->Catalogue()); }
  QStringList Panels() {
    return {form->StatusPanels[0]->text(), form->StatusPanels[1]->text(),
            form->StatusPanels[2]->text()};
  }
  QString Cell(ViewCode view, int row, int column) {
    QAbstractItemModel* m = form->List(view)->model();
    return m->data(m->index(row, column)).toString();
  }
  // Switches to the page first so the list is shown and its rectangles are real.
  void Click(ViewCode view, int row) {
    form->PageControl->setCurrentIndex(form->PageIndex(view));
    QTableView* list = form->List(view);
    list->scrollTo(list->model()->index(row, 1));
    const QRect rect = list->visualRect(list->model()->index(row, 1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
  }
  // Reads row 1 of every grid column.
  QStringList GridValues(QTableWidget* grid) {
    QStringList values;
    for (int c = 0; c < grid->columnCount(); ++c) values << grid->item(1, c)->text();
    return values;
  }
};

// A null date gives the empty string.
QString Short(const QVariant& date) {
  return date.isNull() ? QString() : QLocale().toString(date.toDate(), QLocale::ShortFormat);
}

}  // namespace

class Form1CatalogueTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { qputenv("HV_SPLASH_WAIT_MS", "0"); }

  void listsAndSelectionOnRealTables() {
    Program p;
    TCatalogueContentOptions content;
    content.Entries = 60;
    content.Seed = 11;
    const TCatalogueSummary summary =
        CreateCatalogue((ExeDir(p.dir) + kDatabaseFileName).toStdString(), content);
    p.Start();
    QVERIFY(p.messages.isEmpty());
    const int pc_rows = summary.RowCounts.at("cheat");
    QVERIFY(pc_rows >= 3);

    QTableView* pc = p.form->List(ViewCode::PcCheats);
    QCOMPARE(pc->model()->rowCount(), pc_rows);

    // A click locates the cheat row and fills the panels and grid from it.
    const int row = pc_rows - 2;
    p.Click(ViewCode::PcCheats, row);
    const QString title = p.Cell(ViewCode::PcCheats, row, 1);
    QCOMPARE(p.Panels(), QStringList({QStringLiteral("Cheat %1 / %2").arg(row + 1).arg(pc_rows),
                                      title, "Platform: PC"}));
    TEasyTable& cheat = *p.Catalogue().Table("cheat");
    // Reads whichever row the cheat table's cursor is on, which is the one the click located.
    DatasetRowSource cheat_row(cheat);
    QCOMPARE(cheat_row.FieldValue("Titel").toString(), title);
    QVERIFY(!cheat_row.FieldValue("Text").toString().isEmpty());
    // The text view shows the body with its line breaks (stored as CR LF).
    QCOMPARE(p.form->TextView(ViewCode::PcCheats)->toPlainText(),
             cheat_row.FieldValue("Text").toString().replace("\r\n", "\n"));
    const QVariant udate = cheat_row.FieldValue("UDate");
    const QVariant edate = cheat_row.FieldValue("EDate");
    // Grid row 1 holds the added, update and edit dates, with "NoUpdate" and "Noedit" for empty
    // dates, then the three flags.
    QCOMPARE(p.GridValues(p.form->mGrid1),
             QStringList({Short(cheat_row.FieldValue("ADate")),
                          udate.isNull() ? QStringLiteral("NoUpdate") : Short(udate),
                          edate.isNull() ? QStringLiteral("Noedit") : Short(edate),
                          cheat_row.FieldValue("Noteflag").toString(),
                          cheat_row.FieldValue("Fileflag").toString(),
                          cheat_row.FieldValue("Graphicflag").toString()}));
    // The list's own cursor never moved: it reads rows by position.
    QCOMPARE(p.Catalogue().TitleList("Cheatsql")->RecNo(), 1);

    // Keys move within the list without locating the table row.
    const int located_id = cheat_row.FieldValue("ID").toInt();
    QTest::keyClick(pc, Qt::Key_Down);
    QCOMPARE(p.form->StatusPanels[1]->text(), p.Cell(ViewCode::PcCheats, row + 1, 1));
    QCOMPARE(p.form->StatusPanels[2]->text(), QStringLiteral("Platform: PC"));
    QCOMPARE(cheat_row.FieldValue("ID").toInt(), located_id);

    // Console: panel 2 names the entry's system; the konsole row is located.
    p.Click(ViewCode::Console, 0);
    DatasetRowSource konsole(*p.Catalogue().Table("konsole"));
    QCOMPARE(p.form->StatusPanels[2]->text(),
             QStringLiteral("Platform: ") + konsole.FieldValue("System").toString());
    QCOMPARE(p.Cell(ViewCode::Console, 0, 2), konsole.FieldValue("System").toString());
    // On the console list, column 2 is the system, 11 the year and 4 the date.
    QCOMPARE(p.Cell(ViewCode::Console, 0, 11), konsole.FieldValue("year").toString());
    QCOMPARE(p.Cell(ViewCode::Console, 0, 4), Short(konsole.FieldValue("Datum")));

    // Links: panel 2 is the address.
    if (summary.RowCounts.at("urlman") > 0) {
      p.Click(ViewCode::Links, 0);
      DatasetRowSource urlman(*p.Catalogue().Table("urlman"));
      QCOMPARE(p.form->StatusPanels[2]->text(),
               QStringLiteral("pageurl: ") + urlman.FieldValue("url").toString());
    }

    // The pop-up's measuring step locates the row and reads its flag and favourite mark.
    p.Click(ViewCode::PcCheats, 0);
    p.Click(ViewCode::PcCheats, 1);
    // Moving the table to its first row means PreparePopup itself has to locate row 1.
    cheat.First();
    QVERIFY(p.form->PreparePopup());
    QCOMPARE(cheat_row.FieldValue("Titel").toString(), p.Cell(ViewCode::PcCheats, 1, 1));
    // "Go Online" follows the row's `flag`, the favourites marks its `favorit`.
    QCOMPARE(p.form->PopupGoOnline->isEnabled(), cheat_row.FieldValue("flag").toInt() != 0);
    const bool favourite = cheat_row.FieldValue("favorit").toInt() != 0;
    QCOMPARE(p.form->PopupAddFavorite->isEnabled(), !favourite);
    QCOMPARE(p.form->PopupRemoveFavorite->isEnabled(), favourite);
  }

  void storedAppearanceFromTheOptionsTable() {
    Program p;
    TCatalogueContentOptions content;
    content.Entries = 12;
    CreateCatalogue((ExeDir(p.dir) + kDatabaseFileName).toStdString(), content);
    // The stored colours read back with blue in the high byte: 0x0000C0 is red 0xC0, and 0xF0FBFF
    // is (0xFF, 0xFB, 0xF0). Values with the top bit set, such as the window-text one, come out as
    // the application palette's colours.
    WriteOptions(p.dir, {{1, "Courier New", 0x0000C0, 0xFFFFFF},
                         {13, nullptr, {}, {}},
                         {14, "Georgia", 0x400000, 0xF0FBFF},
                         {25, "Verdana", -2147483640 /* window text */, 0x80000018},
                         {26, "Courier New", {}, 0x00FFFF},
                         {31, nullptr, {}, kNoSkin}});  // the stored colours show unskinned
    p.Start();
    QVERIFY(p.messages.isEmpty());
    const QPalette app = QApplication::palette();

    QTableView* pc = p.form->List(ViewCode::PcCheats);
    QCOMPARE(pc->font().families().value(0), QStringLiteral("Courier New"));
    QCOMPARE(pc->palette().color(QPalette::Text), QColor(0xC0, 0, 0));
    // Row 13 is cleared, so the own list has the same font as the console list and the palette's
    // text colour.
    QTableView* own = p.form->List(ViewCode::OwnBase);
    QCOMPARE(own->font(), p.form->List(ViewCode::Console)->font());
    QCOMPARE(own->palette().color(QPalette::Text), app.color(QPalette::Text));

    QPlainTextEdit* pc_text = p.form->TextView(ViewCode::PcCheats);
    QCOMPARE(pc_text->font().families().value(0), QStringLiteral("Georgia"));
    QCOMPARE(pc_text->palette().color(QPalette::Text), QColor(0, 0, 0x40));
    QCOMPARE(pc_text->palette().color(QPalette::Base), QColor(0xFF, 0xFB, 0xF0));
    QPlainTextEdit* walk_text = p.form->TextView(ViewCode::PcWalkthrough);
    QCOMPARE(walk_text->font().families().value(0), QStringLiteral("Verdana"));
    QCOMPARE(walk_text->palette().color(QPalette::Text), app.color(QPalette::Text));
    // 0x80000018 shows as the palette's tooltip base colour.
    QCOMPARE(walk_text->palette().color(QPalette::Base), app.color(QPalette::ToolTipBase));
    QPlainTextEdit* own_text = p.form->TextView(ViewCode::OwnBase);
    QCOMPARE(own_text->palette().color(QPalette::Text), app.color(QPalette::Text));
    // A null font colour gives the palette's text colour; 0x00FFFF is yellow.
    QCOMPARE(own_text->palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0));
    QCOMPARE(p.form->SkinNumber, kNoSkin);
  }
};

QTEST_MAIN(Form1CatalogueTest)
#include "form1_catalogue_qtest.moc"
