// The small windows of the entry editor: the rating stars and the rating dialog, the game
// information dialog, the statistics window, the picture window and the "?" windows. The
// dialogs change an entry of a catalogue in memory through its edit cycle.
#include <QBuffer>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include "app/edit/editor_info_windows.h"
#include "app/edit/game_info_dialog.h"
#include "app/edit/picture_window.h"
#include "app/edit/rate_dialog.h"
#include "app/edit/rating_stars.h"
#include "app/edit/stats_window.h"
#include "app/main/row_source.h"
#include "app/text/body_statistics.h"
#include "tests/app/recording_services.h"

using namespace hv;

// Lets TEditorInfo values be a data column and be fetched in editorInfoWindows.
Q_DECLARE_METATYPE(hv::TEditorInfo)

namespace {

// An ID other than the decoy's 3, so a dialog reading the wrong row shows.
constexpr int kEntryId = 7;

// A catalogue with a decoy row and the entry `kEntryId`, the cursor on the entry.
std::unique_ptr<MemoryCatalogue> Entry(const QVariant& rate, const QVariant& developer = {},
                                       const QVariant& homepage = {}) {
  // The decoy row comes first at position 0 and the entry at position 1; Locate puts the cursor on
  // the entry, and the test aborts if it is not found.
  auto table = std::make_unique<MemoryCatalogue>(
      std::vector<QString>{"ID", "Titel", "rate", "Devel", "Devurl"});
  table->AppendRow({3, "Other game", 1, "Other developer", "http://other.example"});
  table->AppendRow({kEntryId, "Space Game", rate, developer, homepage});
  if (!table->Locate(kEntryId)) qFatal("entry not found");
  return table;
}

// The stored row of the entry (not the edit buffer).
QVariant Stored(const MemoryCatalogue& table, std::string_view field) {
  // Reads position 1 of the stored rows directly, so unposted changes in the edit buffer do not
  // show here.
  return table.Value(1, field);
}

QByteArray Encoded(const QSize& size, const char* format) {
  // Fills an image of the given size with one colour and saves it into a byte array through a
  // QBuffer; the test aborts when Qt cannot write the format.
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, format)) qFatal("cannot write %s", format);
  return bytes;
}

QStringList ButtonCaptions(const QWidget& window) {
  QStringList captions;
  // Every QPushButton below the window is counted, including buttons inside group boxes.
  for (const QPushButton* button : window.findChildren<QPushButton*>()) captions << button->text();
  return captions;
}

}  // namespace

class EditDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  // Ratings above five are shown as five stars and negative ones as none.
  void ratingStars_data() {
    QTest::addColumn<int>("rating");
    QTest::addColumn<int>("shown");
    QTest::newRow("none") << 0 << 0;
    QTest::newRow("one") << 1 << 1;
    QTest::newRow("three") << 3 << 3;
    QTest::newRow("five") << 5 << 5;
    QTest::newRow("above five") << 8 << 5;
    QTest::newRow("negative") << -2 << 0;
  }
  void ratingStars() {
    QFETCH(int, rating);
    QFETCH(int, shown);
    TRatingStars stars(QStringLiteral("No rateing"));
    stars.SetRating(5);  // start from a different rating, so every star must change
    stars.SetRating(rating);
    stars.show();
    QCOMPARE(stars.Rating(), shown);
    // isVisible is true only for shown widgets, hence the show above; the "no rating" label
    // appears only at 0 stars.
    QCOMPARE(stars.VisibleStars(), shown);
    QCOMPARE(stars.NoRatingLabel()->text(), QStringLiteral("No rateing"));
    QCOMPARE(stars.NoRatingLabel()->isVisible(), shown == 0);
    // The stars shown are the leftmost ones, each a picture.
    QList<QLabel*> pictures;
    // Every label in the layout except the "no rating" one is a star picture; there must be
    // kMaxStars of them.
    for (int i = 0; i < stars.layout()->count(); ++i) {
      auto* label = qobject_cast<QLabel*>(stars.layout()->itemAt(i)->widget());
      if (label && label != stars.NoRatingLabel()) pictures << label;
    }
    QCOMPARE(pictures.size(), TRatingStars::kMaxStars);
    for (int i = 0; i < pictures.size(); ++i) {
      // Exactly the first `shown` pictures are visible, and each has a pixmap even when hidden.
      QCOMPARE(pictures[i]->isVisible(), i < shown);
      QVERIFY(!pictures[i]->pixmap().isNull());
    }
  }

  void starPicture() {
    const QImage star = StarPixmap(TRatingStars::kStarSize).toImage();
    QCOMPARE(star.size(), QSize(TRatingStars::kStarSize, TRatingStars::kStarSize));
    // The centre pixel must be opaque with strong red and green and little blue.
    const QColor centre = star.pixelColor(star.width() / 2, star.height() / 2);
    QVERIFY2(
        centre.alpha() == 255 && centre.red() > 200 && centre.green() > 150 && centre.blue() < 80,
        qPrintable(centre.name()));
    QCOMPARE(star.pixelColor(0, star.height() - 1).alpha(), 0);  // corners stay transparent
    QCOMPARE(star.pixelColor(star.width() / 2, star.height() - 1).alpha(), 0);  // between legs
  }

  void rateDialogLayout() {
    auto entry = Entry(2);
    // An empty callback: nothing listens for the chosen rating.
    TRateDialog dialog(*entry, {});
    QCOMPARE(dialog.objectName(), QStringLiteral("Trate"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral(" Rateing"));
    QCOMPARE(dialog.findChild<QGroupBox*>()->title(), QStringLiteral(" Rating "));
    const QStringList ratings = {"No Rating", "1 Star", "2 Star", "3 Star", "4 Star", "5 Star"};
    // Buttons 0 to 5 carry the captions in order; any number outside that range gives no button.
    for (int stars = 0; stars <= 5; ++stars)
      QCOMPARE(dialog.RatingButton(stars)->text(), ratings[stars]);
    QCOMPARE(dialog.RatingButton(-1), nullptr);
    QCOMPARE(dialog.RatingButton(6), nullptr);
    QCOMPARE(dialog.OkButton()->text(), QStringLiteral("OK"));
    QCOMPARE(dialog.CloseButton()->text(), QStringLiteral("Close"));
    // Six rating buttons plus OK and Close.
    QCOMPARE(ButtonCaptions(dialog).size(), 8);  // no other button
    QCOMPARE(dialog.Stars()->NoRatingLabel()->text(), QStringLiteral("...no rateing..."));
  }

  void rateDialogStartsWithEntry_data() {
    QTest::addColumn<QVariant>("rate");
    QTest::addColumn<int>("shown");
    // An empty rate counts as no rating.
    QTest::newRow("empty") << QVariant() << 0;
    QTest::newRow("zero") << QVariant(0) << 0;
    QTest::newRow("three") << QVariant(3) << 3;
    QTest::newRow("five") << QVariant(5) << 5;
    QTest::newRow("above five") << QVariant(9) << 5;
    QTest::newRow("negative") << QVariant(-1) << 0;
  }
  void rateDialogStartsWithEntry() {
    QFETCH(QVariant, rate);
    QFETCH(int, shown);
    auto entry = Entry(rate);
    TRateDialog dialog(*entry, {});
    dialog.show();
    QCOMPARE(dialog.PendingRating(), shown);
    QCOMPARE(dialog.Stars()->VisibleStars(), shown);
    QCOMPARE(dialog.Stars()->NoRatingLabel()->isVisible(), shown == 0);
    // Opening and showing the dialog does not put the entry in edit state.
    QVERIFY(!entry->Editing());  // looking is no change
  }

  // A rating button reports at once; only "OK" writes, into the edit buffer, without posting.
  void rateDialogChoice_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("editing");  // the entry is in edit state before the dialog opens
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<bool>("ok");  // "OK", else "Close"
    QTest::newRow("3 Star, Close") << 2 << false << QList<int>{3} << false;
    QTest::newRow("4 Star, OK") << 2 << false << QList<int>{4} << true;
    QTest::newRow("No Rating, OK") << 5 << false << QList<int>{0} << true;
    QTest::newRow("5 Star then 1 Star, OK") << 3 << false << QList<int>{5, 1} << true;
    QTest::newRow("OK without a choice") << 3 << false << QList<int>{} << true;
    QTest::newRow("4 Star, OK while editing") << 2 << true << QList<int>{4} << true;
    QTest::newRow("4 Star, Close while editing") << 2 << true << QList<int>{4} << false;
  }
  void rateDialogChoice() {
    QFETCH(int, stored);
    QFETCH(bool, editing);
    QFETCH(QList<int>, clicks);
    QFETCH(bool, ok);
    auto entry = Entry(stored);
    // Puts the entry in edit state with an unposted title change before the dialog opens.
    if (editing) {
      entry->Edit();
      entry->SetFieldValue("Titel", "Space Game 2");  // an unposted change the dialog keeps
    }
    QList<int> reported;
    // The callback is told each clicked rating at once, so `reported` must equal the click list.
    TRateDialog dialog(*entry, [&reported](int stars) { reported << stars; });
    RecordingServices services;
    // Runs while ExecModal shows the dialog: clicks the rating buttons in order, then OK or Close.
    services.on_modal = [&](QDialog& shown) {
      QCOMPARE(&shown, static_cast<QDialog*>(&dialog));
      for (int stars : clicks) {
        dialog.RatingButton(stars)->click();
        QCOMPARE(dialog.PendingRating(), stars);
        QCOMPARE(dialog.Stars()->Rating(), stars);
      }
      QVERIFY(!entry->Editing() || editing);  // a choice alone writes nothing
      (ok ? dialog.OkButton() : dialog.CloseButton())->click();
    };
    services.ExecModal(dialog);

    QCOMPARE(services.modal_windows, QStringList{"Trate"});
    QCOMPARE(reported, clicks);
    QCOMPARE(dialog.result(), ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
    // The rating OK writes is the last click, or the stored one when nothing was clicked; for
    // clicks {5, 1} on a stored 3 it is 1.
    const int chosen = clicks.isEmpty() ? stored : clicks.last();
    QCOMPARE(entry->FieldValue("rate").toInt(), ok ? chosen : stored);
    // OK leaves the entry in edit state even when the rating did not change; an entry already
    // editing stays so after Close.
    QCOMPARE(entry->Editing(), ok || editing);
    QCOMPARE(Stored(*entry, "rate").toInt(), stored);  // not posted
    if (editing) QCOMPARE(entry->FieldValue("Titel").toString(), QStringLiteral("Space Game 2"));
    // Posting writes the edit buffer to the stored row, so only now does the chosen rating reach
    // it.
    entry->Post();
    QCOMPARE(Stored(*entry, "rate").toInt(), ok ? chosen : stored);
    QCOMPARE(entry->Value(0, "rate").toInt(), 1);  // the other row untouched
  }

  void gameInfoLayout() {
    auto entry = Entry(0, "Id Software", "http://www.idsoftware.example");
    TGameInfoDialog dialog(*entry);
    QCOMPARE(dialog.objectName(), QStringLiteral("Tgameinfo"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral(" Change Gameinfos "));
    QStringList labels;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) labels << label->text();
    // Exactly these two labels, in this order.
    QCOMPARE(labels, QStringList({"Developer:", "url:"}));
    QCOMPARE(ButtonCaptions(dialog), QStringList({"OK", "Close"}));
    QCOMPARE(dialog.OkButton()->text(), QStringLiteral("OK"));
    QCOMPARE(dialog.CloseButton()->text(), QStringLiteral("Close"));
  }

  void gameInfo_data() {
    QTest::addColumn<QVariant>("developer");  // stored before
    QTest::addColumn<QVariant>("homepage");
    QTest::addColumn<QString>("shown_homepage");
    QTest::addColumn<QString>("typed_developer");  // null: left as shown
    QTest::addColumn<QString>("typed_homepage");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QVariant>("written_developer");
    QTest::addColumn<QVariant>("written_homepage");
    const QVariant none;
    QTest::newRow("no homepage left at http://")
        << QVariant("Id Software") << none << "http://" << QString() << QString() << true
        << QVariant("Id Software") << none;
    QTest::newRow("no homepage, one typed")
        << QVariant("Id Software") << none << "http://" << QString()
        << "http://www.idsoftware.example" << true << QVariant("Id Software")
        << QVariant("http://www.idsoftware.example");
    QTest::newRow("empty text as homepage")
        << none << QVariant("") << "http://"
        << "Valve" << QString() << true << QVariant("Valve") << none;
    QTest::newRow("homepage kept")
        << QVariant("Valve") << QVariant("https://valve.example") << "https://valve.example"
        << QString() << QString() << true << QVariant("Valve") << QVariant("https://valve.example");
    QTest::newRow("homepage emptied")
        << QVariant("Valve") << QVariant("https://valve.example") << "https://valve.example"
        << QString() << "" << true << QVariant("Valve") << none;
    QTest::newRow("developer changed, blank around http:// kept")
        << QVariant("Valve") << none << "http://"
        << "Valve Corporation"
        << "http:// " << true << QVariant("Valve Corporation") << QVariant("http:// ");
    QTest::newRow("developer emptied") << QVariant("Valve") << none << "http://"
                                       << "" << QString() << true << none << none;
    QTest::newRow("Close writes nothing")
        << QVariant("Valve") << QVariant("https://valve.example") << "https://valve.example"
        << "Other"
        << "http://other.example" << false << QVariant("Valve")
        << QVariant("https://valve.example");
    QTest::newRow("Close on an entry without homepage")
        << QVariant("Valve") << none << "http://" << QString() << QString() << false
        << QVariant("Valve") << none;
  }
  void gameInfo() {
    QFETCH(QVariant, developer);
    QFETCH(QVariant, homepage);
    QFETCH(QString, shown_homepage);
    QFETCH(QString, typed_developer);
    QFETCH(QString, typed_homepage);
    QFETCH(bool, ok);
    QFETCH(QVariant, written_developer);
    QFETCH(QVariant, written_homepage);
    auto entry = Entry(3, developer, homepage);
    TGameInfoDialog dialog(*entry);
    // A null developer is shown as an empty box.
    QCOMPARE(dialog.DeveloperBox()->text(), developer.toString());
    QCOMPARE(dialog.UrlBox()->text(), shown_homepage);
    if (!typed_developer.isNull()) dialog.DeveloperBox()->setText(typed_developer);
    if (!typed_homepage.isNull()) dialog.UrlBox()->setText(typed_homepage);
    (ok ? dialog.OkButton() : dialog.CloseButton())->click();

    QCOMPARE(dialog.result(), ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
    // Only OK puts the entry in edit state; neither button posts.
    QCOMPARE(entry->Editing(), ok);
    QCOMPARE(entry->FieldValue("Devel"), written_developer);
    QCOMPARE(entry->FieldValue("Devurl"), written_homepage);
    QCOMPARE(Stored(*entry, "Devel"), developer);  // not posted
    QCOMPARE(Stored(*entry, "Devurl"), homepage);
    // After OK both boxes are cleared.
    if (ok) {
      QVERIFY(dialog.DeveloperBox()->text().isEmpty());
      QVERIFY(dialog.UrlBox()->text().isEmpty());
    }
  }

  void statsWindow() {
    // Every figure different, so a figure shown beside the wrong label shows.
    TBodyStatistics figures;
    figures.capital = 11;
    figures.lower = 12;
    figures.digits = 13;
    figures.blanks = 14;
    figures.special = 15;
    figures.other = 16;
    figures.total = 17;
    figures.rows = 18;
    figures.words = 19;
    // A counter above a million shows the number is printed in full.
    TStatsWindow window(figures, 1234567);
    QCOMPARE(window.objectName(), QStringLiteral("Tstats"));
    QCOMPARE(window.windowTitle(), QStringLiteral(" Stats"));
    const std::vector<std::pair<QString, int>> expected = {{"capital letter:", figures.capital},
                                                           {"lower case:", figures.lower},
                                                           {"number sign:", figures.digits},
                                                           {"blank:", figures.blanks},
                                                           {"special:", figures.special},
                                                           {"other:", figures.other},
                                                           {"total:", figures.total},
                                                           {"rows:", figures.rows},
                                                           {"total words:", figures.words},
                                                           {"counter:", 1234567}};
    for (const auto& [label, value] : expected) {
      // Figure returns the text shown next to the given label.
      QCOMPARE(window.Figure(label), QString::number(value));
      // The label is on screen too, not only known to Figure.
      const auto labels = window.findChildren<QLabel*>();
      QVERIFY2(std::any_of(labels.begin(), labels.end(),
                           [&](const QLabel* l) { return l->text() == label; }),
               qPrintable(label));
    }
    // A label the window does not have gives an empty figure.
    QVERIFY(window.Figure(QStringLiteral("views:")).isEmpty());
    QStringList groups;
    for (const QGroupBox* group : window.findChildren<QGroupBox*>()) groups << group->title();
    QCOMPARE(groups, QStringList({" Cheat statistic ", " Cheat views "}));
    // The view counter sits in its own group.
    const auto* views = window.findChildren<QGroupBox*>().last();
    QCOMPARE(views->findChildren<QLabel*>().size(), 2);
    QCOMPARE(ButtonCaptions(window), QStringList{"Close"});
    window.show();
    window.CloseButton()->click();
    QVERIFY(!window.isVisible());
  }

  void statsWindowEmptyText() {
    // Statistics of an empty text are all zero and shown as "0".
    TStatsWindow window(TBodyStatistics{}, 0);
    for (const char* label : {"capital letter:", "total:", "rows:", "total words:", "counter:"})
      QCOMPARE(window.Figure(QString::fromLatin1(label)), QStringLiteral("0"));
  }

  void pictureWindowNames_data() {
    QTest::addColumn<int>("catalogue");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("class_name");
    QTest::newRow("PC cheats") << 1 << "Screenshot"
                               << "Tshowpic";
    QTest::newRow("walkthroughs") << 2 << "Walkthrough Picture"
                                  << "Tshowpicw";
    QTest::newRow("console") << 3 << "Game Picture"
                             << "Tshowpick";
    QTest::newRow("own base") << 4 << "Game Picture"
                              << "Tshowpicko";
    // Any number other than 1 to 4 gives an empty caption and class name.
    QTest::newRow("unknown") << 5 << ""
                             << "";
  }
  void pictureWindowNames() {
    QFETCH(int, catalogue);
    QFETCH(QString, caption);
    QFETCH(QString, class_name);
    QCOMPARE(TPictureWindow::Caption(catalogue), caption);
    QCOMPARE(TPictureWindow::ClassName(catalogue), class_name);
    // The window takes its caption and object name from the catalogue number, whatever the
    // picture.
    TPictureWindow window(catalogue, Encoded({8, 8}, "PNG"));
    QCOMPARE(window.windowTitle(), caption);
    QCOMPARE(window.objectName(), class_name);
  }

  void pictureDecoding_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size");
    QTest::newRow("PNG") << Encoded({37, 23}, "PNG") << QSize(37, 23);
    QTest::newRow("BMP") << Encoded({41, 19}, "BMP") << QSize(41, 19);
    QTest::newRow("JPEG") << Encoded({16, 48}, "JPEG") << QSize(16, 48);
    // Qt reads GIF but does not write it: the smallest GIF, one transparent pixel.
    QTest::newRow("GIF") << QByteArray::fromHex(
                                "47494638396101000100800000000000ffffff21f904010000000"
                                "02c00000000010001000002024401003b")
                         << QSize(1, 1);
    QTest::newRow("garbage") << QByteArray("\x89PNG not really a picture", 24) << QSize();
    // The first 20 bytes of a valid PNG, so decoding must fail on a file cut short.
    QTest::newRow("cut-off PNG") << Encoded({37, 23}, "PNG").left(20) << QSize();
    QTest::newRow("empty") << QByteArray() << QSize();
  }
  void pictureDecoding() {
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    const QPixmap pixmap = DecodePicture(bytes);
    // The pixmap is null exactly in the cases whose expected size is empty.
    QCOMPARE(pixmap.isNull(), size.isEmpty());
    TPictureWindow window(1, bytes);
    if (size.isEmpty()) {
      // A picture that cannot be decoded still opens the window, with an empty picture size.
      QVERIFY(window.PictureSize().isEmpty());
    } else {
      QCOMPARE(pixmap.size(), size);
      QCOMPARE(window.PictureSize(), size);
      const QLabel* view = window.findChild<QScrollArea*>()->findChild<QLabel*>();
      QCOMPARE(view->pixmap().size(), size);  // at natural size
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Cancel closes the window with a Rejected result.
    window.CancelButton()->click();
    QVERIFY(!window.isVisible());
    QCOMPARE(window.result(), int(QDialog::Rejected));
  }

  void pictureWindowSize_data() {
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<bool>("wider");   // the window is wider than the picture
    QTest::addColumn<bool>("higher");  // the window is higher than the picture
    // A picture side above the limit makes that window side exactly the limit; a side that fits
    // leaves the window larger than the picture on that side.
    QTest::newRow("small") << QSize(300, 200) << true << true;
    QTest::newRow("wide") << QSize(2000, 300) << false << true;
    QTest::newRow("high") << QSize(300, 1500) << true << false;
    QTest::newRow("large") << QSize(1600, 1200) << false << false;
  }
  void pictureWindowSize() {
    QFETCH(QSize, picture);
    QFETCH(bool, wider);
    QFETCH(bool, higher);
    TPictureWindow window(2, Encoded(picture, "PNG"));
    // The window can be maximized, and Cancel is its only button.
    QVERIFY(window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(ButtonCaptions(window), QStringList{"Cancel"});
    const QSize size = window.size();
    QVERIFY(size.width() <= TPictureWindow::kMaxWidth);
    QVERIFY(size.height() <= TPictureWindow::kMaxHeight);
    QCOMPARE(size.width() > picture.width(), wider);
    QCOMPARE(size.height() > picture.height(), higher);
    if (!wider) QCOMPARE(size.width(), TPictureWindow::kMaxWidth);
    if (!higher) QCOMPARE(size.height(), TPictureWindow::kMaxHeight);
    // A picture that fits is shown whole, without scrolling.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QScrollArea* area = window.findChild<QScrollArea*>();
    // A scroll bar maximum above 0 means the picture must be scrolled in that direction, which
    // happens only where the window is held at its limit.
    QCOMPARE(area->horizontalScrollBar()->maximum() > 0, !wider);
    QCOMPARE(area->verticalScrollBar()->maximum() > 0, !higher);
  }

  void editorInfoWindows_data() {
    QTest::addColumn<TEditorInfo>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("mentions");
    QTest::newRow("notes") << TEditorInfo::Notes << "Notes Info" << QStringList{"update"};
    QTest::newRow("files") << TEditorInfo::Files << "File Info"
                           << QStringList{"zip",          "rar",          "txt",         "doc",
                                          "File to Base", "File to Disk", "Delete Files"};
    QTest::newRow("favorites") << TEditorInfo::Favorites << "Favorites Info"
                               << QStringList{"Add to Favorites", "Remove", "\"OK\""};
    QTest::newRow("rate") << TEditorInfo::Rate << "Rate Info"
                          << QStringList{"Top Game", "Very Good", "Good",
                                         "Average",  "Bad",       "No Rating"};
    QTest::newRow("links") << TEditorInfo::Links << "Links Info"
                           << QStringList{"Add a Link", "Double-click", "Delete"};
  }
  void editorInfoWindows() {
    QFETCH(TEditorInfo, kind);
    QFETCH(QString, caption);
    QFETCH(QStringList, mentions);
    QWidget parent;
    // The window is declared after its parent, so the unique_ptr deletes it first and it leaves
    // the parent's children before the parent goes.
    const std::unique_ptr<TTextWindow> window = MakeEditorInfoWindow(kind, &parent);
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), caption);
    QCOMPARE(window->parentWidget(), &parent);
    // The text view is read-only, and each listed word must appear in its text.
    QVERIFY(window->TextView()->isReadOnly());
    const QString text = window->TextView()->toPlainText();
    for (const QString& word : mentions) QVERIFY2(text.contains(word), qPrintable(word));
    window->show();
    window->CloseButton()->click();
    QVERIFY(!window->isVisible());
  }
};

QTEST_MAIN(EditDialogsTest)
#include "edit_dialogs_qtest.moc"
