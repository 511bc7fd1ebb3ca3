// The link manager through the main window on a small generated catalogue: adding with its
// checks, the content filter, editing with OK and Close and a logo, deleting, and the
// favourites window over shortcut files and browser profiles made in the test.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>
#include <fstream>

#include "app/links/link_commands.h"
#include "app/links/link_windows.h"
#include "engine/sql/easy_query.h"
#include "tests/app/edit/small_catalogue.h"

using namespace hv;

namespace {

// Looks the command up by object name among the children of the links pop-up menu, so each test
// triggers the same QAction the menu holds.
QAction* LinksAction(const SmallProgram& p, const char* name) {
  return p.form->LinksPopup->findChild<QAction*>(QLatin1String(name));
}

// Every `urlman` row's value of `field`, in table order.
QStringList TableColumn(const SmallProgram& p, std::string_view field) {
  // Reads the `urlman` table's rows directly, whereas ListColumn below reads what the links list
  // shows.
  QStringList values;
  std::shared_ptr<DatasetRowSource> urlman = p.Rows("urlman");
  for (int r = 0; r < urlman->RowCount(); ++r) values << urlman->Value(r, field).toString();
  return values;
}

// Values in the links list's row order; once a content filter is set, only the rows the list still
// shows.
QStringList ListColumn(const SmallProgram& p, std::string_view field) {
  QStringList values;
  for (int r = 0; r < p.ListCount(ViewCode::Links); ++r)
    values << p.ListValue(ViewCode::Links, r, field).toString();
  return values;
}

// A BMP file of `width` x `height` pixels.
QByteArray Bitmap(int width, int height) {
  // A single-colour RGB32 image, so the BMP's byte count grows with width times height;
  // SmallerLogoOverLargerLeavesTheNewBytes relies on this to get a shorter file.
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor(10, 120, 200));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "BMP");
  return bytes;
}

// Makes the parent folders first, so names such as "Favorites/Games/c.url" work. A failed open or
// short write stops the whole run with qFatal, and the full path is returned for the file dialog
// answers.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) qFatal("no fixture");
  return path;
}

// The id of the links list's row `row`.
int ListId(const SmallProgram& p, int row) {
  return p.ListValue(ViewCode::Links, row, "ID").toInt();
}

}  // namespace

class LinkManagerTest : public QObject {
  Q_OBJECT

 private slots:
  void CommandsAreLiveOnTheLinksPage();
  void AddChecksInOrder();
  void AddStoresALink();
  void FilterByContentAndDefault();
  void EditCloseKeepsTheStoredRow();
  void EditOkStoresAndReturnsToTheRow();
  void SmallerLogoOverLargerLeavesTheNewBytes();
  void UnreadableLogoKeepsTheOldOne();
  void DeleteAsksAndReturnsToTheSameRow();
  void FavouritesListAndAddUrl();
  void FavouritesStripesGoOnBelowTheLastRow();
};

void LinkManagerTest::CommandsAreLiveOnTheLinksPage() {
  SmallProgram p;
  // Switches to the links page; the commands checked below are expected to be enabled there.
  p.ShowPage(ViewCode::Links);
  for (const char* name :
       {"LinksAddUrl", "LinksEditUrl", "LinksDeleteUrl", "LinksFavorites", "LinksFilterUrl"})
    QVERIFY2(LinksAction(p, name)->isEnabled(), name);
  for (QAction* a : {p.form->AddButton, p.form->EditButton, p.form->DeleteButton})
    QVERIFY(a->isEnabled());
  // On the links page the toolbar's Add action is expected to carry the link wording.
  QCOMPARE(p.form->AddButton->text(), QStringLiteral("Add new Url"));
  auto* stats = p.form->findChild<QAction*>(QStringLiteral("CheatStatsItem"));
  QVERIFY(stats && stats->isEnabled());
}

void LinkManagerTest::AddChecksInOrder() {
  SmallProgram p;
  p.ShowPage(ViewCode::Links);
  // Counted first so the final comparison proves none of the rejected attempts stored a row.
  const int rows = p.Rows("urlman")->RowCount();
  struct Case {
    const char* title;
    const char* url;
    int content;  // -1: none chosen
    const char* message;
  };
  const Case cases[] = {
      {"", "http://", -1, " No Page Title!"},
      {"", "http://x.example/", 2, " No Page Title!"},
      {"T", "http://", -1, " No url!"},
      {"T", "http://", 3, " No url!"},
      {"T", "http://x.example/", -1, " Choose Page Content!"},
  };
  for (const Case& c : cases) {
    QString status;
    // on_modal stands in for each modal dialog the program runs and plays the user inside the add
    // window; it is reassigned for every case, and the captured status is read after the command
    // returns.
    p.on_modal = [&](QDialog& dialog) {
      auto& add = static_cast<Turladd&>(dialog);
      QCOMPARE(add.windowTitle(), QStringLiteral("Add a new Url"));
      QCOMPARE(add.PageUrl->text(), QStringLiteral("http://"));
      add.PageTitle->setText(QLatin1String(c.title));
      add.PageUrl->setText(QLatin1String(c.url));
      add.PageContent->setCurrentIndex(c.content);
      add.AddUrlButton->click();
      status = add.StatusBar1->text();
      // A rejected add leaves the window either still open or closed without Accepted.
      QVERIFY(!add.isVisible() || add.result() != QDialog::Accepted);
    };
    LinksAction(p, "LinksAddUrl")->trigger();
    QCOMPARE(status, QLatin1String(c.message));
  }
  QCOMPARE(p.Rows("urlman")->RowCount(), rows);
}

void LinkManagerTest::AddStoresALink() {
  SmallProgram p;
  p.ShowPage(ViewCode::Links);
  const int rows = p.Rows("urlman")->RowCount();
  QString status;
  p.on_modal = [&](QDialog& dialog) {
    auto& add = static_cast<Turladd&>(dialog);
    add.PageTitle->setText(QStringLiteral("Aaa First Site"));
    add.PageUrl->setText(QStringLiteral("http://first.example/"));
    add.PageContent->setCurrentText(QStringLiteral("Music"));
    add.Email->setText(QStringLiteral("me@first.example"));
    add.Notes->setPlainText(QStringLiteral("a note"));
    add.AddUrlButton->click();
    status = add.StatusBar1->text();
    QCOMPARE(add.result(), int(QDialog::Accepted));
    QCOMPARE(add.PageUrl->text(), QStringLiteral("http://"));
    QVERIFY(add.PageTitle->text().isEmpty());
  };
  // The toolbar's Add action opens the same add window as the menu command.
  p.form->AddButton->trigger();
  // Success leaves a single space in the status bar, not an empty text.
  QCOMPARE(status, QStringLiteral(" "));
  QCOMPARE(p.Rows("urlman")->RowCount(), rows + 1);
  QCOMPARE(p.ListCount(ViewCode::Links), rows + 1);
  // Title order: the new link is the list's first row, with all its values.
  QCOMPARE(p.ListValue(ViewCode::Links, 0, "titel").toString(), QStringLiteral("Aaa First Site"));
  // The date is today's, and Graphicflag is 0 because no logo was loaded.
  for (const auto& [field, value] :
       {std::pair{"url", QVariant(QStringLiteral("http://first.example/"))},
        std::pair{"art", QVariant(QStringLiteral("Music"))},
        std::pair{"email", QVariant(QStringLiteral("me@first.example"))},
        std::pair{"Text", QVariant(QStringLiteral("a note"))},
        std::pair{"date", QVariant(QDate::currentDate())}, std::pair{"Graphicflag", QVariant(0)}})
    QCOMPARE(p.ListValue(ViewCode::Links, 0, field), value);
}

void LinkManagerTest::FilterByContentAndDefault() {
  SmallProgram p;
  p.ShowPage(ViewCode::Links);
  const int all = p.ListCount(ViewCode::Links);
  const int music = static_cast<int>(TableColumn(p, "art").count(QStringLiteral("Music")));
  // The catalogue needs at least one Music link and at least one other, or the filter would not
  // visibly narrow the list.
  QVERIFY(music > 0 && music < all);
  QStringList seen;
  p.on_modal = [&](QDialog& dialog) {
    auto& sort = static_cast<Turlsortby&>(dialog);
    QCOMPARE(sort.windowTitle(), QStringLiteral("Sort Url"));
    sort.ContentButtons[3]->click();  // "Music"
    // Read while the window is still open, so this proves the filter applies on the button click,
    // not on closing.
    seen = ListColumn(p, "art");
    QCOMPARE(p.Catalogue().TitleQuery("linksql")->Filter(), std::string("art = 'Music'"));
    sort.CloseButton->click();
  };
  LinksAction(p, "LinksFilterUrl")->trigger();
  QCOMPARE(seen.size(), music);
  QCOMPARE(seen.count(QStringLiteral("Music")), music);
  // The filter stays after the window closed.
  QCOMPARE(p.ListCount(ViewCode::Links), music);
  // The Default button drops the filter; the toolbar's FilterButton opens the same sort window as
  // the menu command.
  p.on_modal = [&](QDialog& dialog) { static_cast<Turlsortby&>(dialog).DefaultButton->click(); };
  p.form->FilterButton->trigger();
  QCOMPARE(p.ListCount(ViewCode::Links), all);
  // Each single quote is doubled inside the quoted value: Rock'n'Roll becomes 'Rock''n''Roll'.
  QCOMPARE(LinkFilterCondition(QStringLiteral("Rock'n'Roll")),
           QStringLiteral("art = 'Rock''n''Roll'"));
}

void LinkManagerTest::EditCloseKeepsTheStoredRow() {
  SmallProgram p;
  p.SelectRow(ViewCode::Links, 2);
  const int id = ListId(p, 2);
  const QString title = p.ListValue(ViewCode::Links, 2, "titel").toString();
  // The stored logo, kept to show that the loaded bitmap is undone along with the title change.
  const QByteArray logo = p.ListValue(ViewCode::Links, 2, "Graphic").toByteArray();
  const QString bitmap = WriteFile(p.dir, "logo.bmp", Bitmap(20, 10));
  // One answer per loop round, since each LoadButton click takes the next queued path.
  p.services.file_answers = {bitmap, bitmap};
  bool was_editing = false;
  // Round one leaves through the Close button, round two through reject(), as the close box does;
  // both must discard the edit.
  for (const bool close_button : {true, false}) {
    p.on_modal = [&](QDialog& dialog) {
      auto& edit = static_cast<Turledi&>(dialog);
      QCOMPARE(edit.windowTitle(), QStringLiteral(" Edit Url "));
      QCOMPARE(edit.PageTitle->text(), title);
      // Captured inside the window, this shows the row was in edit state while it was open. The
      // check after the button shows the edit was cancelled before the dialog returned.
      was_editing = p.Rows("urlman")->Editing();
      edit.PageTitle->setText(QStringLiteral("Changed"));
      edit.LoadButton->click();  // a logo loaded into the row being edited
      if (close_button) {
        edit.CloseButton->click();
      } else {
        edit.reject();  // the window's close box
      }
      QVERIFY(!p.Rows("urlman")->Editing());
    };
    p.form->EditButton->trigger();
    QVERIFY(was_editing);
    std::shared_ptr<DatasetRowSource> urlman = p.Rows("urlman");
    QVERIFY(!urlman->Editing());
    // Found again by id, because cancelling could have moved the dataset's current row.
    QVERIFY(urlman->Locate(id));
    QCOMPARE(urlman->FieldValue("Titel").toString(), title);
    QCOMPARE(urlman->FieldValue("Graphic").toByteArray(), logo);
  }
}

void LinkManagerTest::EditOkStoresAndReturnsToTheRow() {
  SmallProgram p;
  p.SelectRow(ViewCode::Links, 4);
  const int id = ListId(p, 4);
  p.on_modal = [&](QDialog& dialog) {
    auto& edit = static_cast<Turledi&>(dialog);
    edit.PageUrl->setText(QStringLiteral("http://changed.example/"));
    edit.PageContent->setCurrentText(QStringLiteral("Other"));
    edit.Comments->setPlainText(QStringLiteral("new note"));
    // GoButton opens the address typed so far, before OK stores it; services.addresses records it.
    edit.GoButton->click();
    edit.OkButton->click();
  };
  // Return on the links list opens the edit window just as the Edit action does.
  QTest::keyClick(p.form->List(ViewCode::Links), Qt::Key_Return);
  QCOMPARE(p.services.addresses, QStringList{QStringLiteral("http://changed.example/")});
  // After OK the list is back on row 4, and row 4 is still the same link.
  QCOMPARE(p.CurrentRow(ViewCode::Links), 4);
  QCOMPARE(ListId(p, 4), id);
  std::shared_ptr<DatasetRowSource> urlman = p.Rows("urlman");
  QVERIFY(urlman->Locate(id));
  QCOMPARE(urlman->FieldValue("url").toString(), QStringLiteral("http://changed.example/"));
  QCOMPARE(urlman->FieldValue("art").toString(), QStringLiteral("Other"));
  QCOMPARE(urlman->FieldValue("Text").toString(), QStringLiteral("new note"));
}

void LinkManagerTest::SmallerLogoOverLargerLeavesTheNewBytes() {
  SmallProgram p;
  const QByteArray large = Bitmap(120, 40);
  const QByteArray small = Bitmap(16, 8);
  // Ensures the second load really writes a shorter blob over a longer one.
  QVERIFY(small.size() < large.size());
  // Consumed in order: round 0 loads the large bitmap, round 1 the small one.
  p.services.file_answers = {WriteFile(p.dir, "large.bmp", large),
                             WriteFile(p.dir, "small.bmp", small)};
  p.SelectRow(ViewCode::Links, 1);
  const int id = ListId(p, 1);
  for (int round = 0; round < 2; ++round) {
    p.on_modal = [&](QDialog& dialog) {
      auto& edit = static_cast<Turledi&>(dialog);
      edit.LoadButton->click();
      // A loaded logo hides the placeholder and shows the image.
      QVERIFY(edit.LogoPlaceholder->isHidden());
      QVERIFY(!edit.Logo->isHidden());
      edit.OkButton->click();
    };
    p.form->EditButton->trigger();
  }
  QCOMPARE(p.services.file_dialogs.at(0).filter, QStringLiteral("Bitmaps (*.bmp)"));
  std::shared_ptr<DatasetRowSource> urlman = p.Rows("urlman");
  QVERIFY(urlman->Locate(id));
  // The stored bytes equal the small file exactly, with no tail of the larger logo left behind.
  QCOMPARE(urlman->FieldValue("Graphic").toByteArray(), small);
  QCOMPARE(urlman->FieldValue("Graphicflag").toInt(), 1);
}

void LinkManagerTest::UnreadableLogoKeepsTheOldOne() {
  SmallProgram p;
  // A link without a logo shows the placeholder; a file that cannot be read is reported.
  std::shared_ptr<DatasetRowSource> urlman = p.Rows("urlman");
  int row = -1;
  // Finds the first list row without a logo; the QVERIFY below fails the test if the catalogue has
  // none.
  for (int r = 0; r < p.ListCount(ViewCode::Links) && row < 0; ++r) {
    if (p.ListValue(ViewCode::Links, r, "Graphicflag").toInt() == 0) row = r;
  }
  QVERIFY(row >= 0);
  p.SelectRow(ViewCode::Links, row);
  const int id = ListId(p, row);
  // Never written, so the file dialog hands back a path that cannot be opened.
  const QString missing = p.dir.filePath(QStringLiteral("gone.bmp"));
  p.services.file_answers = {missing};
  p.on_modal = [&](QDialog& dialog) {
    auto& edit = static_cast<Turledi&>(dialog);
    QVERIFY(!edit.LogoPlaceholder->isHidden());
    QVERIFY(edit.Logo->isHidden());
    edit.LoadButton->click();
    // After the failed load the placeholder is still shown, and OK stores no logo.
    QVERIFY(!edit.LogoPlaceholder->isHidden());
    edit.OkButton->click();
  };
  p.form->EditButton->trigger();
  // Exactly one error, naming the path that could not be opened.
  QCOMPARE(p.services.errors, QStringList{QStringLiteral("Cannot open file '%1'").arg(missing)});
  QVERIFY(urlman->Locate(id));
  QCOMPARE(urlman->FieldValue("Graphicflag").toInt(), 0);
  QVERIFY(urlman->FieldValue("Graphic").toByteArray().isEmpty());
}

void LinkManagerTest::DeleteAsksAndReturnsToTheSameRow() {
  SmallProgram p;
  p.SelectRow(ViewCode::Links, 3);
  const int count = p.ListCount(ViewCode::Links);
  const QString title = p.ListValue(ViewCode::Links, 3, "titel").toString();
  // Taken before deleting: once row 3 goes, this link moves up to row 3.
  const int next_id = ListId(p, 4);
  // No: nothing happens.
  LinksAction(p, "LinksDeleteUrl")->trigger();
  // The question quotes the title in single quotes after a line break; with no yes answer queued,
  // the row stays.
  QCOMPARE(p.services.questions,
           QStringList{QStringLiteral("Delete selected Url?\n'") + title + QLatin1Char('\'')});
  QCOMPARE(p.ListCount(ViewCode::Links), count);
  // Yes: the row goes, the list stays at row 3 (now the next link), the status bar is empty.
  p.services.question_answers = {true};
  p.form->DeleteButton->trigger();
  QCOMPARE(p.ListCount(ViewCode::Links), count - 1);
  QCOMPARE(p.Rows("urlman")->RowCount(), count - 1);
  QCOMPARE(p.CurrentRow(ViewCode::Links), 3);
  QCOMPARE(ListId(p, 3), next_id);
  // After the delete, the status bar's three panels are all empty.
  QCOMPARE(p.Panels(), (QStringList{{}, {}, {}}));
}

void LinkManagerTest::FavouritesListAndAddUrl() {
  QTemporaryDir home;
  auto shortcut = [](const char* url) {
    return QByteArray("[InternetShortcut]\r\nURL=") + url + "\r\n";
  };
  // b is written before a and c lies in a subfolder, so the expected listing shows the window
  // sorts and walks subfolders. The Chromium bookmarks repeat a.example to test that duplicates
  // are merged.
  WriteFile(home, "Favorites/b.url", shortcut("http://b.example/"));
  WriteFile(home, "Favorites/a.url", shortcut("http://a.example/"));
  WriteFile(home, "Favorites/Games/c.url", shortcut("http://c.example/"));
  WriteFile(home, ".config/chromium/Default/Bookmarks",
            R"({"roots":{"bookmark_bar":{"children":[{"type":"url","url":"http://a.example/"},)"
            R"({"type":"url","url":"http://chrome.example/"}],"type":"folder"}}})");
  // Set before the program is made, so favourites are looked up under the temporary home;
  // WINEPREFIX is cleared so no other prefix is used.
  qputenv("HOME", QFile::encodeName(home.path()));
  qputenv("USER", "tester");
  qunsetenv("WINEPREFIX");

  SmallProgram p;
  p.ShowPage(ViewCode::Links);
  const int rows = p.Rows("urlman")->RowCount();
  QStringList listed;
  QString preset;
  // One handler serves both windows: first the favourites window, then the add window that its Add
  // button opens from inside it. qobject_cast tells them apart.
  p.on_modal = [&](QDialog& dialog) {
    if (auto* add = qobject_cast<Turladd*>(&dialog)) {
      preset = add->PageUrl->text();
      add->PageTitle->setText(QStringLiteral("From favourites"));
      add->PageContent->setCurrentText(QStringLiteral("Games"));
      add->AddUrlButton->click();
      return;
    }
    auto& favo = static_cast<Turlfavo&>(dialog);
    QCOMPARE(favo.windowTitle(), QStringLiteral("Search for Favourites "));
    favo.AddUrlButton->click();  // an empty address box adds nothing
    favo.LoadButton->click();
    for (int i = 0; i < favo.Favourites->count(); ++i) listed << favo.Favourites->item(i)->text();
    // Clicking item 2 copies its address into the address box.
    QTest::mouseClick(favo.Favourites->viewport(), Qt::LeftButton, {},
                      favo.Favourites->visualItemRect(favo.Favourites->item(2)).center());
    QCOMPARE(favo.PageUrl->text(), QStringLiteral("http://c.example/"));
    // With an address present, Add opens the add window preset with it; that nested modal runs the
    // Turladd branch above.
    favo.AddUrlButton->click();
  };
  LinksAction(p, "LinksFavorites")->trigger();
  // Shortcut files and browser bookmarks are merged into one sorted list, with a.example only
  // once.
  QCOMPARE(listed, (QStringList{"http://a.example/", "http://b.example/", "http://c.example/",
                                "http://chrome.example/"}));
  QCOMPARE(preset, QStringLiteral("http://c.example/"));
  QCOMPARE(p.Rows("urlman")->RowCount(), rows + 1);
  // Records the class names in the order the windows were opened.
  QCOMPARE(p.services.modal_windows,
           (QStringList{QStringLiteral("Turlfavo"), QStringLiteral("Turladd")}));
}

void LinkManagerTest::FavouritesStripesGoOnBelowTheLastRow() {
  // Built directly with a source that returns three addresses; no main window is involved.
  Turlfavo favo(
      [] {
        return std::vector<std::string>{"http://1.example/", "http://2.example/",
                                        "http://3.example/"};
      },
      {});
  // 400 pixels of height leave room below the three rows for the stripes to continue.
  favo.resize(400, 400);
  favo.show();
  QVERIFY(QTest::qWaitForWindowExposed(&favo));
  favo.LoadButton->click();
  QApplication::processEvents();
  const QImage shot = favo.Favourites->viewport()->grab().toImage();
  const QRect last = favo.Favourites->visualItemRect(favo.Favourites->item(2));
  // Near the right edge, where no item text is drawn.
  const int x = shot.width() - 4;  // right of the texts
  // Assumes the rows below the last item use the last item's height.
  const int pitch = last.height();
  // Rows 0..2 and the stripes of rows 3 and 4 below them.
  for (int row = 0; row < 5; ++row) {
    // The vertical middle of list row `row`, counted from the last item (row 2). With last.top()
    // 40 and pitch 20, row 0 gives y 10 and row 4 gives y 90.
    const int y = last.top() + (row - 2) * pitch + pitch / 2;
    QVERIFY(y < shot.height());
    // The stripe colours keep alternating below the last item, so rows 3 and 4 are filled even
    // though they hold no entries.
    QCOMPARE(shot.pixelColor(x, y), TStripedList::StripeColour(row));
  }
  QCOMPARE(TStripedList::StripeColour(0), QColor(220, 228, 245));
  QCOMPARE(TStripedList::StripeColour(1), QColor(238, 247, 219));
}

QTEST_MAIN(LinkManagerTest)
#include "link_manager_qtest.moc"
