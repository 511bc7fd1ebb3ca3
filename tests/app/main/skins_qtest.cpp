// Skins: the "Skins" menu read from the main window, choosing and storing in `options` row
// 31 and what the next start makes of the stored number, every generated sheet applied to
// every kind of control without a parse warning, unskinned controls, skinning off with the
// desktop's palette and the desktop's dark colour scheme.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtTest>

#include "app/catalogue/catalogue_writer.h"
#include "app/catalogue_datasets.h"
#include "app/main/dataset_row_source.h"
#include "app/main/form1.h"
#include "app/main/skin_engine.h"
#include "app/main/skins_menu.h"
#include "app/message_box.h"
#include "engine/table/easy_table.h"
#include "engine/table/field.h"
#include "tests/app/recording_services.h"

using namespace hv;

namespace {

// Skin colours are 0xRRGGBB without alpha; fromRgb ignores the alpha byte, so the colour is fully
// opaque.
QColor Rgb(uint32_t rgb) {
  return QColor::fromRgb(static_cast<QRgb>(rgb));
}

// Opens nothing, for tests that need the main window and its menu but no catalogue file.
class NullOpener final : public CatalogueOpener {
 public:
  void SetDatabaseFileName(const std::string&) override {}
  void OpenTable(std::string_view) override {}
  void OpenQuery(std::string_view, std::string_view) override {}
  void CloseTable(std::string_view) override {}
};

// A program on a small generated catalogue in a temporary directory, started as often as a
// test likes.
struct Program {
  // Declared first, so the directory and the catalogue in it outlive the window through every
  // restart and are removed last.
  QTemporaryDir dir;
  std::unique_ptr<TForm1> form;
  RecordingServices services;
  QStringList messages;
  std::optional<ScopedMessageHook> hook;

  // Writes a catalogue with twelve generated entries where Start will look for it, under
  // kDatabaseFileName in ExeDir.
  Program() {
    TCatalogueContentOptions content;
    content.Entries = 12;
    CreateCatalogue((ExeDir() + kDatabaseFileName).toStdString(), content);
  }
  QString ExeDir() const { return dir.path() + QLatin1Char('/'); }
  void Start() {
    // The old window is destroyed before the new one is made, so only one has the catalogue open
    // at a time. The hook is renewed before construction, so the new window's start messages land
    // in messages.
    form.reset();
    hook.emplace([this](const QString& text) { messages << text; });
    form = std::make_unique<TForm1>(MakeDefaultCatalogueOpener(), ExeDir());
    // Modal dialogs are not run, so a start that would open one does not block the test.
    form->ExecModal = [](QDialog&) {};
    form->Services = &services;
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  }
  // `color` of `options` row 31 in the open catalogue.
  QVariant StoredSkin() {
    auto& catalogue = static_cast<CatalogueDatasets&>(form->Catalogue());
    DatasetRowSource options(*catalogue.Table("options"));
    // Locate moves to the row whose ID is kSkinAppearance. Without that row the result is an
    // invalid QVariant, which toInt reads as 0.
    return options.Locate(kSkinAppearance) ? options.FieldValue("color") : QVariant();
  }
  void WriteStoredSkin(int number) {
    // The window is closed first, and the value is written through a separate set of datasets, so
    // it takes effect only at the next Start.
    form.reset();
    CatalogueDatasets catalogue;
    catalogue.SetDatabaseFileName((ExeDir() + kDatabaseFileName).toStdString());
    catalogue.OpenTable("options");
    TEasyTable& options = *catalogue.Table("options");
    // The generated catalogue must already hold the options row; the write edits it and never
    // inserts one.
    QVERIFY(options.Locate("ID", kSkinAppearance));
    options.Edit();
    options.FieldByName("color").SetAsInteger(number);
    options.Post();
    catalogue.CloseTable("options");
  }
};

// The menu's entries as "caption=number", the submenu's first and marked "More Skins/".
QStringList MenuEntries(QMenu& menu, const QString& prefix = {}) {
  // Recursion puts a submenu's entries where the submenu stands, each prefixed with the submenu
  // caption and a slash.
  QStringList entries;
  for (QAction* action : menu.actions()) {
    if (action->menu()) {
      entries << MenuEntries(*action->menu(), action->text() + QLatin1Char('/'));
    } else {
      entries << QStringLiteral("%1%2=%3").arg(prefix, action->text()).arg(action->data().toInt());
    }
  }
  return entries;
}

QMenu* SkinsMenuOf(TForm1& form) {
  // Finds the menu by its caption on the menu bar and returns nullptr when no entry is titled
  // Skins.
  for (QAction* a : form.menuBar()->actions()) {
    if (a->text() == QLatin1String("Skins")) return a->menu();
  }
  return nullptr;
}

QAction* SkinEntry(TForm1& form, const QString& caption) {
  // Searches the Skins menu and its submenus breadth first and returns the first action whose text
  // equals caption, so an action higher up wins over one with the same text deeper down.
  QList<QMenu*> menus{SkinsMenuOf(form)};
  while (!menus.isEmpty()) {
    QMenu* menu = menus.takeFirst();
    for (QAction* a : menu->actions()) {
      if (a->menu()) menus << a->menu();
      if (a->text() == caption) return a;
    }
  }
  return nullptr;
}

// Collects the style sheet parse warnings Qt reports while it is installed.
class ParseWarnings {
 public:
  // Puts Handler in place of the previous handler, which the destructor restores. Handler never
  // forwards to it, so messages are swallowed while this object lives.
  ParseWarnings() { previous_ = qInstallMessageHandler(&Handler); }
  ~ParseWarnings() { qInstallMessageHandler(previous_); }
  static QStringList& Messages() {
    // Static so the static Handler, which has no object, can reach it. It keeps its contents from
    // one ParseWarnings to the next, hence the clear in the test.
    static QStringList messages;
    return messages;
  }

 private:
  static void Handler(QtMsgType type, const QMessageLogContext&, const QString& text) {
    // Debug messages are ignored; any other message containing "parse", in any letter case, is
    // kept.
    if (type != QtDebugMsg && text.contains(QLatin1String("parse"), Qt::CaseInsensitive))
      Messages() << text;
  }
  QtMessageHandler previous_;
};

// A window with every kind of control a skin covers.
struct ControlWindow {
  QMainWindow window;
  QLineEdit* edit;
  QLineEdit* plain_edit;  // marked unskinned
  QPushButton* button;
  QTableWidget* grid;

  // Each widget ends up parented to the window through the layout or the window's bars, so the
  // window deletes them all.
  ControlWindow() {
    auto* central = new QWidget(&window);
    auto* layout = new QVBoxLayout(central);
    window.menuBar()->addMenu(QStringLiteral("Main"))->addAction(QStringLiteral("Exit"));
    window.addToolBar(QStringLiteral("Tools"))->addAction(QStringLiteral("Search"));
    window.statusBar()->addWidget(new QLabel(QStringLiteral("Cheat 1 / 3")));
    auto* tabs = new QTabWidget;
    tabs->addTab(new QWidget, QStringLiteral("PC-Cheats   "));
    tabs->addTab(new QWidget, QStringLiteral("Console   "));
    layout->addWidget(tabs);
    auto* group = new QGroupBox(QStringLiteral("Options"));
    auto* group_layout = new QVBoxLayout(group);
    group_layout->addWidget(new QCheckBox(QStringLiteral("whole word")));
    group_layout->addWidget(new QRadioButton(QStringLiteral("exact word")));
    layout->addWidget(group);
    layout->addWidget(new QSpinBox);
    auto* combo = new QComboBox;
    combo->addItems({QStringLiteral("All Systems"), QStringLiteral("Wii")});
    combo->setEditable(true);
    layout->addWidget(combo);
    layout->addWidget(edit = new QLineEdit(QStringLiteral("text")));
    layout->addWidget(plain_edit = new QLineEdit(QStringLiteral("plain")));
    // Marked before the window is shown; the sheet test expects it to keep the platform's Base
    // colour.
    SetUnskinned(*plain_edit, true);
    layout->addWidget(new QPlainTextEdit(QStringLiteral("body")));
    layout->addWidget(button = new QPushButton(QStringLiteral("OK")));
    auto* progress = new QProgressBar;
    progress->setValue(40);
    layout->addWidget(progress);
    grid = new QTableWidget(30, 2);
    grid->setHorizontalHeaderLabels({QStringLiteral("Title"), QStringLiteral("Platform")});
    // Alternating rows make AlternateBase part of the grid's palette, which the sheet test
    // compares with the skin.
    grid->setAlternatingRowColors(true);
    layout->addWidget(grid);
    window.setCentralWidget(central);
    window.resize(400, 500);
  }
};

}  // namespace

class SkinsTest : public QObject {
  Q_OBJECT

 private slots:
  // Set once, before any window is built, for every test in this class.
  void initTestCase() { qputenv("HV_SPLASH_WAIT_MS", "0"); }

  // The menu as the user sees it, in order, with the number each entry loads and stores.
  void menuEntriesAndNumbers() {
    // With NullOpener the window has no catalogue, so only its menu is exercised.
    TForm1 form(std::make_unique<NullOpener>(), QDir::tempPath() + QLatin1Char('/'));
    RecordingServices services;
    form.Services = &services;
    QMenu* menu = SkinsMenuOf(form);
    QVERIFY(menu);
    QStringList expected;
    // The submenu comes first in the menu, and Future 1 to 15 load numbers 26 to 40.
    for (int i = 1; i <= 15; ++i)
      expected << QStringLiteral("More Skins/Skin Future %1=%2").arg(i).arg(25 + i);
    expected << "Default=55"
             << "Skin Vista=2"
             << "Skin XP=14"
             << "Skin Office 2003=17"
             << "Skin Office 2007=3"
             << "Skin Green=4"
             << "Skin Brown=5"
             << "Skin Magneta=6"
             << "Skin Blue=7"
             << "Skin Dark=0"
             << "Skin Metalblue=9"
             << "Skin Classic Blue=8"
             << "Skin Classic Orange=11"
             << "Skin Future=12"
             << "Skin Future I=10"
             << "Skin Future II=1"
             << "Skin Future III=20"
             << "Skin Future IV=23"
             << "Skin Future V=24"
             << "Skin Future VI=25"
             << "Skin Grey=13"
             << "Skin Jungle=15"
             << "Skin Zune=16"
             << "Skin Sea=18"
             << "Skin Dark Blue=19"
             << "Skin Cool Brown=21"
             << "Skin Cool Dark=22";
    QCOMPARE(MenuEntries(*menu), expected);

    // Every skin entry loads its number and switches skinning on; the stored numbers go to
    // the options table the menu is given.
    auto options = std::make_shared<MemoryCatalogue>(std::vector<QString>{"ID", "color"});
    // A single row, ID 31, starting at 55. Every trigger must overwrite its color, and the row
    // count is checked to stay at one.
    options->AppendRow({31, 55});
    form.SkinsMenu->SetOptions(options);
    TSkinEngine& engine = TSkinEngine::Instance();
    for (const QString& entry : expected) {
      // The caption is the part before the equals sign, cut after its last slash; "More Skins/Skin
      // Future 3=28" gives "Skin Future 3" and 28.
      const QString caption = entry.section(QLatin1Char('='), 0, 0).section(QLatin1Char('/'), -1);
      const int number = entry.section(QLatin1Char('='), 1).toInt();
      // Default toggles skinning instead of loading a number (see choicesStoredAndRestored), so
      // there is no number to compare.
      if (number == kDefaultSkinEntry) continue;
      // Skinning is switched off first, so Active afterwards shows that the trigger itself turned
      // it on.
      engine.SetActive(false);
      SkinEntry(form, caption)->trigger();
      QCOMPARE(engine.LoadedSkin(), number);
      QVERIFY(engine.Active());
      QVERIFY(options->Locate(31));
      QCOMPARE(options->FieldValue("color").toInt(), number);
    }
    QCOMPARE(options->RowCount(), 1);
    QVERIFY(services.errors.isEmpty());
  }

  // Choices through the menu, what `options` row 31 then holds and how the next start looks.
  void choicesStoredAndRestored_data() {
    QTest::addColumn<int>("start");  // `options` row 31 as the program starts
    QTest::addColumn<QStringList>("choices");
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("active");      // skinning after the choices
    QTest::addColumn<int>("loaded");       // skin loaded after the choices
    QTest::addColumn<bool>("nextActive");  // at the next start
    QTest::addColumn<int>("nextLoaded");
    const int b = kBuiltInSkin;
    QTest::newRow("Skin Dark") << 55 << QStringList{"Skin Dark"} << 0 << true << 0 << true << 0;
    // Default toggles skinning without changing the loaded skin and stores 55. Here the first
    // choice turns skinning off and the second turns it on again, with skin 12 still loaded; the
    // next start reads 55 as skinning off.
    QTest::newRow("Default twice")
        << 12 << QStringList{"Default", "Default"} << 55 << true << 12 << false << b;
    QTest::newRow("Default once") << 12 << QStringList{"Default"} << 55 << false << 12 << false
                                  << b;
    // From 55 skinning starts off, so Default turns it on with the built-in skin.
    QTest::newRow("Default once, unskinned")
        << 55 << QStringList{"Default"} << 55 << true << b << false << b;
    QTest::newRow("Green then Default")
        << 55 << QStringList{"Skin Green", "Default"} << 55 << false << 4 << false << b;
    QTest::newRow("Default then Sea")
        << 12 << QStringList{"Default", "Skin Sea"} << 18 << true << 18 << true << 18;
    // 47 lies beyond the store, so the program starts on the built-in skin; the choice stores 40,
    // the number of Future 15.
    QTest::newRow("Future 15") << 47 << QStringList{"Skin Future 15"} << 40 << true << 40 << true
                               << 40;
  }

  void choicesStoredAndRestored() {
    QFETCH(int, start);
    QFETCH(QStringList, choices);
    QFETCH(int, stored);
    QFETCH(bool, active);
    QFETCH(int, loaded);
    QFETCH(bool, nextActive);
    QFETCH(int, nextLoaded);
    Program p;
    p.WriteStoredSkin(start);
    p.Start();
    TSkinEngine& engine = TSkinEngine::Instance();
    // Choices go through the menu actions, so row 31 is written as it would be for a user's
    // choice.
    for (const QString& choice : choices) SkinEntry(*p.form, choice)->trigger();
    QCOMPARE(p.StoredSkin().toInt(), stored);
    QCOMPARE(engine.Active(), active);
    QCOMPARE(engine.LoadedSkin(), loaded);
    // The application-wide sheet is set exactly when skinning is on.
    QCOMPARE(qApp->styleSheet().isEmpty(), !active);
    // Rebuilds the window on the same catalogue file, so this start reads row 31 as the choices
    // left it.
    p.Start();
    QCOMPARE(engine.Active(), nextActive);
    QCOMPARE(engine.LoadedSkin(), nextLoaded);
    QVERIFY(p.services.errors.isEmpty());
    // messages is kept across both starts, so nothing may reach the hook during either start or
    // the choices.
    QVERIFY(p.messages.isEmpty());
  }

  // Stored numbers as the next start applies them.
  void storedNumberAtStart_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("active");
    QTest::addColumn<int>("loaded");
    QTest::newRow("0 Dark") << 0 << true << 0;
    QTest::newRow("40") << 40 << true << 40;
    // Numbers outside the store, such as 41, 47 and negatives, still switch skinning on, but with
    // the built-in skin; of these rows only 55 switches it off.
    QTest::newRow("41 beyond the store") << 41 << true << kBuiltInSkin;
    QTest::newRow("47") << 47 << true << kBuiltInSkin;
    QTest::newRow("55 no skin") << 55 << false << kBuiltInSkin;
    QTest::newRow("negative") << -3 << true << kBuiltInSkin;
  }

  void storedNumberAtStart() {
    QFETCH(int, stored);
    QFETCH(bool, active);
    QFETCH(int, loaded);
    Program p;
    p.WriteStoredSkin(stored);
    p.Start();
    TSkinEngine& engine = TSkinEngine::Instance();
    QCOMPARE(engine.Active(), active);
    QCOMPARE(engine.LoadedSkin(), loaded);
    // SkinNumber keeps the value as read, even when it names no skin.
    QCOMPARE(p.form->SkinNumber, stored);
    // The skin colours the text views; without one they show their stored colours (row 25:
    // walkthrough text 0x400000 on 0xF0FBFF).
    QPlainTextEdit* walk = p.form->TextView(ViewCode::PcWalkthrough);
    // The detail grid's header row is painted in the grid's colours of the moment.
    QTableWidget* grid = p.form->mGrid1;
    // visualItemRect is in viewport coordinates, so the first cell's top left is near (0,0).
    // Adding the frame width and two pixels therefore picks a point near the grabbed image's top
    // left, in the header area and not in the cell.
    const QColor header =
        grid->grab().toImage().pixelColor(grid->visualItemRect(grid->item(0, 0)).topLeft() +
                                          QPoint(grid->frameWidth() + 2, grid->frameWidth() + 2));
    QCOMPARE(header, grid->palette().color(QPalette::Button));
    if (active) {
      QCOMPARE(walk->palette().color(QPalette::Base), Rgb(engine.Skin().Base));
      QCOMPARE(walk->palette().color(QPalette::Text), Rgb(engine.Skin().Text));
    } else {
      // The stored values are in 0xBBGGRR order: 0xF0FBFF gives red 0xFF, green 0xFB and blue
      // 0xF0, and 0x400000 gives blue 0x40.
      QCOMPARE(walk->palette().color(QPalette::Base), QColor(0xFF, 0xFB, 0xF0));
      QCOMPARE(walk->palette().color(QPalette::Text), QColor(0, 0, 0x40));
    }
  }

  // A catalogue whose `options` lacks row 31: the choice gets its own row and no other row
  // takes the number.
  void storingWithoutRow31() {
    TForm1 form(std::make_unique<NullOpener>(), QDir::tempPath() + QLatin1Char('/'));
    RecordingServices services;
    form.Services = &services;
    auto options = std::make_shared<MemoryCatalogue>(std::vector<QString>{"ID", "color"});
    // Rows 1 and 13 hold 0xFFFFFF and must stay as they are. The cursor is left on row 1, so
    // writing to the current row instead of row 31 would show up here.
    options->AppendRow({1, 0xFFFFFF});
    options->AppendRow({13, 0xFFFFFF});
    QVERIFY(options->Locate(1));
    form.SkinsMenu->SetOptions(options);
    SkinEntry(form, QStringLiteral("Skin Blue"))->trigger();
    // The choice appends a third row, ID 31, with color 7, the Blue skin's number.
    QCOMPARE(options->RowCount(), 3);
    QCOMPARE(options->Value(0, "color").toInt(), 0xFFFFFF);
    QCOMPARE(options->Value(1, "color").toInt(), 0xFFFFFF);
    QVERIFY(options->Locate(31));
    QCOMPARE(options->FieldValue("color").toInt(), 7);
    SkinEntry(form, QStringLiteral("Default"))->trigger();
    // The second choice reuses the appended row instead of adding another, and Default stores 55.
    QCOMPARE(options->RowCount(), 3);
    QCOMPARE(options->FieldValue("color").toInt(), 55);
    QVERIFY(services.errors.isEmpty());
  }

  // Every sheet on every kind of control: no parse warning, and the rules reach the controls
  // (an edit takes the skin's colours) except the one marked unskinned.
  void everySheetAppliesWithoutWarnings() {
    TSkinEngine& engine = TSkinEngine::Instance();
    // Skinning is off first, so QApplication::palette is the platform's; it is the reference for
    // the unskinned edit.
    engine.SetActive(false);
    const QPalette platform = QApplication::palette();
    ParseWarnings warnings;
    ParseWarnings::Messages().clear();
    // Runs from -1 to kSkinCount - 1. The number equal to kBuiltInSkin loads the default skin, and
    // every other number loads its numbered skin.
    for (int n = -1; n < kSkinCount; ++n) {
      if (n == kBuiltInSkin) {
        engine.LoadDefaultSkin();
      } else {
        engine.LoadSkin(n);
      }
      engine.SetActive(true);
      // A window opened while the skin is on takes it as well.
      ControlWindow w;
      w.window.show();
      QVERIFY(QTest::qWaitForWindowExposed(&w.window));
      // Rendering the window styles every control, so any parse warning has been issued before the
      // checks.
      w.window.grab();
      const TSkinPalette& skin = engine.Skin();
      QCOMPARE(w.edit->palette().color(QPalette::Base), Rgb(skin.Base));
      QCOMPARE(w.edit->palette().color(QPalette::Text), Rgb(skin.Text));
      QCOMPARE(w.grid->palette().color(QPalette::AlternateBase), Rgb(skin.AlternateBase));
      QCOMPARE(w.plain_edit->palette().color(QPalette::Base), platform.color(QPalette::Base));
      // Switched off before the next skin, so each round starts from the platform look.
      engine.SetActive(false);
    }
    QCOMPARE(ParseWarnings::Messages(), QStringList());

    // The handler does hear a sheet that does not parse.
    qApp->setStyleSheet(QStringLiteral("QLineEdit { color: red"));
    QLineEdit probe;
    probe.show();
    probe.grab();
    QVERIFY(!ParseWarnings::Messages().isEmpty());
    // With skinning off, Reapply clears the broken application sheet.
    engine.Reapply();
    QVERIFY(qApp->styleSheet().isEmpty());
  }

  // Marking and unmarking a control while a skin is on.
  void unskinnedControls() {
    TSkinEngine& engine = TSkinEngine::Instance();
    engine.SetActive(false);
    const QPalette platform = QApplication::palette();
    engine.LoadSkin(0);
    engine.SetActive(true);
    ControlWindow w;
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    const QColor dark_base = Rgb(SkinPalette(0)->Base);
    QCOMPARE(w.edit->palette().color(QPalette::Base), dark_base);
    // Marking takes effect at once on a control already shown; no new window is needed.
    SetUnskinned(*w.edit, true);
    QCOMPARE(w.edit->palette().color(QPalette::Base), platform.color(QPalette::Base));
    SetUnskinned(*w.plain_edit, false);
    QCOMPARE(w.plain_edit->palette().color(QPalette::Base), dark_base);
    // Off: every control has the platform look again.
    engine.SetActive(false);
    QVERIFY(qApp->styleSheet().isEmpty());
    // Switching off restores the palette the engine kept from the platform.
    QCOMPARE(QApplication::palette(), engine.PlatformPalette());
    QCOMPARE(w.plain_edit->palette().color(QPalette::Base), platform.color(QPalette::Base));
  }

  void desktopColourScheme_data() {
    QTest::addColumn<QColor>("window");
    QTest::addColumn<QString>("gtkTheme");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<bool>("dark");
    // A light window colour, so in the rows using it only the theme value or the settings text can
    // make the answer dark.
    const QColor light(0xEF, 0xEF, 0xEF);
    QTest::newRow("light desktop") << light << ""
                                   << "" << false;
    // A dark window colour alone is enough.
    QTest::newRow("dark palette") << QColor(0x30, 0x30, 0x30) << ""
                                  << "" << true;
    QTest::newRow("GTK_THEME dark variant") << light << "Adwaita:dark"
                                            << "" << true;
    QTest::newRow("GTK_THEME light") << light << "Adwaita"
                                     << "" << false;
    QTest::newRow("prefer dark") << light << ""
                                 << "[Settings]\ngtk-application-prefer-dark-theme=1\n"
                                 << true;
    // Blanks around the key and value are accepted, and true counts as well as 1.
    QTest::newRow("prefer dark true, blanks")
        << light << ""
        << "[Settings]\n gtk-application-prefer-dark-theme = true \n"
        << true;
    QTest::newRow("prefer dark off") << light << ""
                                     << "[Settings]\ngtk-application-prefer-dark-theme=0\n"
                                     << false;
    QTest::newRow("dark theme name") << light << ""
                                     << "[Settings]\ngtk-theme-name=Adwaita-dark\n"
                                     << true;
    // The key counts only under [Settings].
    QTest::newRow("other section") << light << ""
                                   << "[Other]\ngtk-application-prefer-dark-theme=1\n"
                                   << false;
    // A line that starts with # does not count.
    QTest::newRow("commented out") << light << ""
                                   << "[Settings]\n#gtk-application-prefer-dark-theme=1\n"
                                   << false;
  }

  void desktopColourScheme() {
    QFETCH(QColor, window);
    QFETCH(QString, gtkTheme);
    QFETCH(QString, settings);
    QFETCH(bool, dark);
    // The three inputs go in as one brace-initialised value, in the order: window colour,
    // GTK_THEME value, settings text.
    QCOMPARE(DesktopPrefersDark({window, gtkTheme, settings}), dark);
    // The dark look is readable.
    const QPalette p = DarkPlatformPalette();
    // rgb() includes alpha, so it is masked off to give the 0xRRGGBB form that ContrastRatio
    // takes.
    QVERIFY(ContrastRatio(p.color(QPalette::Text).rgb() & 0xFFFFFF,
                          p.color(QPalette::Base).rgb() & 0xFFFFFF) >= 4.5);
  }
};

QTEST_MAIN(SkinsTest)
#include "skins_qtest.moc"
