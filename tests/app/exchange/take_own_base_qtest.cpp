// The own-base import window on a small catalogue, with earlier editions written in the test:
// the status of each edition, the rows taken over and their values, once per window, the
// 2014 path rule through a prefix registry, a missing, a password-protected and a table-less
// earlier file, "From file..." and the main window's "Take Data".
#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "app/exchange/exchange_commands.h"
#include "app/exchange/take_own_base.h"
#include "tests/app/edit/small_catalogue.h"
#include "tests/app/exchange/exchange_fixtures.h"

using namespace hv;

namespace {

// The window reports this text when the engine cannot open a file: for a wrong password, and also
// for a file that is not a database.
const char kOpenFailure[] = "TEasyDatabase.Open - Invalid password or corrupted database file.";

// Holds one catalogue, a temporary folder for the earlier editions' files, a registry in memory
// and the count of list reruns the import window asks for.
struct Fixture {
  SmallCatalogue catalogue{20};
  QTemporaryDir earlier_dir;
  MemoryRegistry registry;
  int list_reruns = 0;

  // Ends in a slash, so folder and file names can be appended directly.
  QString Folder() const { return earlier_dir.path() + QLatin1Char('/'); }
  // Edition `year` installed in `folder` (below the earlier editions' folder).
  std::string Install(int year, const QString& folder, const std::vector<EarlierEntry>& entries,
                      std::string_view password = "") {
    QDir(earlier_dir.path()).mkpath(folder);
    const std::string dir = (Folder() + folder + QLatin1Char('/')).toStdString();
    // Nothing is written for an empty entry list without a password. The edition is still
    // registered, but its file does not exist.
    if (!entries.empty() || !password.empty())
      WriteEarlierEdition(dir + kEditionDatabaseName, entries, password);
    // A Cheat folder, because editions up to 2012 take their database path from Cheat.
    registry.editions[year] = {.Zahl = 1, .Cheat = dir, .Pfad = std::nullopt};
    // The path is returned even when no file was written.
    return dir + kEditionDatabaseName;
  }
  // The window gets the registry, the own rows, the catalogue's own database file name (so that
  // file can be refused) and a callback that counts list reruns.
  std::unique_ptr<Ttakeownbase> Window() {
    return std::make_unique<Ttakeownbase>(
        registry,
        TOwnBaseTarget{catalogue.Rows("own"), catalogue.datasets->DatabaseFileName(),
                       [this] { ++list_reruns; }},
        catalogue.services);
  }
  int OwnCount() const { return catalogue.Rows("own")->RowCount(); }
};

// The third entry has an empty System and Art, to show that empty values stay empty after the
// import.
const std::vector<EarlierEntry> kThree = {
    {"Earlier Alpha", "alpha body", "Wii", "Hint"},
    {"Earlier Beta", "beta body", "PC", "Cheat"},
    {"Earlier Gamma", "gamma body", "", ""},  // empty System and Art
};

}  // namespace

class TakeOwnBaseTest : public QObject {
  Q_OBJECT

 private slots:
  void NoEditionInstalled() {
    Fixture f;
    const int before = f.OwnCount();
    auto window = f.Window();
    // Covers every year from kFirstEdition to kLastEdition. With an empty registry each status is
    // "No", and each click reports that year's base as not found.
    for (int year = kFirstEdition; year <= kLastEdition; ++year) {
      QCOMPARE(window->StatusLabel(year)->text(), QStringLiteral("No"));
      window->GetButton(year)->click();
      QCOMPARE(window->ProgressText()->text(), QStringLiteral("No Base %1 found...").arg(year));
      QVERIFY(window->DoneMark(year)->isHidden());
    }
    QCOMPARE(f.OwnCount(), before);
    // Nothing found means no list rerun and no error.
    QCOMPARE(f.list_reruns, 0);
    QVERIFY(f.catalogue.services.errors.isEmpty());
  }

  void StatusFollowsTheNumberValue() {
    Fixture f;
    // A Zahl of 7 and a Zahl of 0 both show "Yes"; only its presence counts.
    f.registry.editions[2004] = {.Zahl = 7, .Cheat = std::nullopt, .Pfad = std::nullopt};
    f.registry.editions[2015] = {.Zahl = 0, .Cheat = std::nullopt, .Pfad = std::nullopt};
    f.registry.editions[2010] = {.Zahl = std::nullopt, .Cheat = "C:\\x\\", .Pfad = std::nullopt};
    auto window = f.Window();
    QCOMPARE(window->StatusLabel(2004)->text(), QStringLiteral("Yes"));
    QCOMPARE(window->StatusLabel(2015)->text(), QStringLiteral("Yes"));
    QCOMPARE(window->StatusLabel(2010)->text(), QStringLiteral("No"));  // key without "Zahl"
    // Every edition is read once, while the window is built.
    QCOMPARE(f.registry.reads, kEditionCount);
    // Installed, but without a path value: nothing to open.
    window->GetButton(2004)->click();
    QCOMPARE(window->ProgressText()->text(), QStringLiteral("No Base 2004 found..."));
    // Edition 2010 has a Cheat folder but no file there, and its click ends in the same message.
    window->GetButton(2010)->click();
    QCOMPARE(window->ProgressText()->text(), QStringLiteral("No Base 2010 found..."));
  }

  void ThreeEntriesAreTakenOver() {
    Fixture f;
    f.Install(2011, QStringLiteral("HV2011"), kThree);
    const int before = f.OwnCount();
    auto window = f.Window();
    QCOMPARE(window->StatusLabel(2011)->text(), QStringLiteral("Yes"));
    QVERIFY(window->DoneMark(2011)->isHidden());
    // One click imports the three rows, shows the success text and the done mark, and asks for one
    // list rerun.
    window->GetButton(2011)->click();
    QCOMPARE(window->ProgressText()->text(), QStringLiteral("Copy Own Base successfully..."));
    QVERIFY(!window->DoneMark(2011)->isHidden());
    QCOMPARE(f.list_reruns, 1);
    QVERIFY2(f.catalogue.services.errors.isEmpty(),
             qPrintable(f.catalogue.services.errors.join('\n')));
    QCOMPARE(f.OwnCount(), before + 3);

    auto own = f.catalogue.Rows("own");
    for (const EarlierEntry& e : kThree) {
      const QString title = QString::fromStdString(e.title);
      const std::vector<int> rows = RowsTitled(*own, title);
      QCOMPARE(rows.size(), size_t{1});
      const int r = rows[0];
      QCOMPARE(own->Value(r, "Text").toString(), QString::fromStdString(e.text));
      QCOMPARE(own->Value(r, "System").toString(), QString::fromStdString(e.system));
      QCOMPARE(own->Value(r, "Art").toString(), QString::fromStdString(e.art));
      QCOMPARE(own->Value(r, "ADate").toDate(), QDate::currentDate());
      QCOMPARE(own->Value(r, "own").toInt(), 1);
      // The earlier file held rate 4, favourite 1, usage count 17 and "Yes" flags. The import
      // resets them to 0, 0, 0 and "No".
      QCOMPARE(own->Value(r, "rate").toInt(), 0);
      QCOMPARE(own->Value(r, "favorit").toInt(), 0);
      QCOMPARE(own->Value(r, "wieoft").toInt(), 0);
      for (const char* flag : {"Noteflag", "Fileflag", "FileFlag1", "Graphicflag"})
        QCOMPARE(own->Value(r, flag).toString(), QStringLiteral("No"));
      // Nothing else is taken over.
      QVERIFY(own->Value(r, "Devel").isNull());
      QVERIFY(own->Value(r, "year").isNull());
    }
    // Empty System and Art stay empty.
    const int gamma = RowsTitled(*own, QStringLiteral("Earlier Gamma"))[0];
    QVERIFY(own->Value(gamma, "System").toString().isEmpty());
    QVERIFY(own->Value(gamma, "Art").toString().isEmpty());
  }

  void OncePerWindowAgainInANewWindow() {
    Fixture f;
    const std::string file = f.Install(2012, QStringLiteral("HV2012"), kThree);
    const int before = f.OwnCount();
    {
      auto window = f.Window();
      window->GetButton(2012)->click();
      // A second click in the same window adds no rows.
      window->GetButton(2012)->click();
      QCOMPARE(window->ProgressText()->text(), QStringLiteral("Copy Own Base successfully..."));
      QCOMPARE(f.OwnCount(), before + 3);
      // The same file by "From file..." is not taken a second time either.
      window->TakeFile(QString::fromStdString(file));
      QCOMPARE(f.OwnCount(), before + 3);
      // Each of the three attempts asks for a rerun, including the two that added nothing.
      QCOMPARE(f.list_reruns, 3);
    }
    // A new window has no memory of the earlier import: the done mark is hidden and the same rows
    // are added again, so Earlier Beta exists twice.
    auto window = f.Window();
    QVERIFY(window->DoneMark(2012)->isHidden());
    window->GetButton(2012)->click();
    QCOMPARE(f.OwnCount(), before + 6);  // no duplicate test
    QCOMPARE(RowsTitled(*f.catalogue.Rows("own"), QStringLiteral("Earlier Beta")).size(),
             size_t{2});
  }

  void PathOf2014ThroughAPrefixRegistry() {
    Fixture f;
    namespace fs = std::filesystem;
    // A real TPrefixRegistry over a temporary prefix. Pfad holds the 2014 program name in upper
    // case, and the path rule removes it. LocalPath then maps C: through dosdevices to
    // drive_c/Games/hintvault.edb.
    const fs::path prefix = fs::path(f.earlier_dir.path().toStdString()) / "prefix";
    fs::create_directories(prefix / "drive_c" / "Games");
    fs::create_directories(prefix / "dosdevices");
    fs::create_directory_symlink("../drive_c", prefix / "dosdevices" / "c:");
    WriteEarlierEdition((prefix / "drive_c" / "Games" / "hintvault.edb").string(), kThree);
    std::ofstream(prefix / "system.reg")
        << "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n"
           "[Software\\\\hintvault\\\\Base2014] 1700000000\n#time=1d\n"
           "\"Pfad\"=\"C:\\\\Games\\\\HINTVAULT-DATABASE2014.EXE\"\n\"Zahl\"=dword:00000001\n";
    TPrefixRegistry registry(prefix);
    const int before = f.OwnCount();
    // No rerun callback is given, so the import has to run without one.
    Ttakeownbase window(registry,
                        {f.catalogue.Rows("own"), f.catalogue.datasets->DatabaseFileName(), {}},
                        f.catalogue.services);
    QCOMPARE(window.StatusLabel(2014)->text(), QStringLiteral("Yes"));
    // The prefix has no key for 2013, so that edition shows "No".
    QCOMPARE(window.StatusLabel(2013)->text(), QStringLiteral("No"));
    window.GetButton(2014)->click();
    QCOMPARE(window.ProgressText()->text(), QStringLiteral("Copy Own Base successfully..."));
    QCOMPARE(f.OwnCount(), before + 3);
  }

  void MissingFileIsNotCreated() {
    Fixture f;
    // Registers 2011 with Zahl 1 but writes no file, so the status is "Yes" while the file is
    // missing.
    const std::string file = f.Install(2011, QStringLiteral("Empty2011"), {});
    const int before = f.OwnCount();
    auto window = f.Window();
    QCOMPARE(window->StatusLabel(2011)->text(), QStringLiteral("Yes"));
    window->GetButton(2011)->click();
    QCOMPARE(window->ProgressText()->text(), QStringLiteral("No Base 2011 found..."));
    // The click must not create the file it failed to find.
    QVERIFY(!std::filesystem::exists(file));
    QCOMPARE(f.OwnCount(), before);
    QVERIFY(f.catalogue.services.errors.isEmpty());
  }

  void EngineErrorsStopTheImport() {
    struct Case {
      const char* name;
      std::function<void(const std::string& file)> write;
      QString error;
    };
    // Three damaged files for 2013, found through Pfad. The "no own table" case has an empty
    // expected text, so only the count of errors is checked for it.
    const std::vector<Case> cases = {
        {"password", [](const std::string& file) { WriteEarlierEdition(file, kThree, "secret"); },
         QString::fromLatin1(kOpenFailure)},
        {"not a database",
         [](const std::string& file) { std::ofstream(file) << std::string(5000, 'x'); },
         QString::fromLatin1(kOpenFailure)},
        {"no own table",
         [](const std::string& file) {
           auto db = TCatalogueDatabase::Create(file, "");
           CreateCatalogueTable(*db, *FindCatalogueTable("cheat"));
         },
         QString()},
    };
    for (const Case& c : cases) {
      qInfo("%s", c.name);
      Fixture f;
      QDir(f.earlier_dir.path()).mkpath(QStringLiteral("HV2013"));
      const std::string dir = (f.Folder() + QStringLiteral("HV2013/")).toStdString();
      c.write(dir + kEditionDatabaseName);
      // Pfad ends in the 2013 program name, which the path rule turns into dir plus the database
      // name.
      f.registry.editions[2013] = {
          .Zahl = 1, .Cheat = std::nullopt, .Pfad = dir + "Hintvault-Database2013.exe"};
      const int before = f.OwnCount();
      auto window = f.Window();
      window->GetButton(2013)->click();
      QCOMPARE(f.catalogue.services.errors.size(), qsizetype{1});
      if (!c.error.isEmpty()) QCOMPARE(f.catalogue.services.errors[0], c.error);
      QCOMPARE(f.OwnCount(), before);
      QVERIFY(window->DoneMark(2013)->isHidden());
      QCOMPARE(f.list_reruns, 0);
      // After the error the own rows are left out of edit mode, with no rows added, no done mark
      // and no rerun.
      QVERIFY(!f.catalogue.Rows("own")->Editing());
    }
  }

  void FromFile() {
    Fixture f;
    const std::string file = f.Install(2005, QStringLiteral("Copy"), kThree);
    const int before = f.OwnCount();
    auto window = f.Window();
    // file_answers feeds the answers the file dialog gives. An empty answer is a cancel and leaves
    // both the rows and the progress text unchanged.
    f.catalogue.services.file_answers = {QString()};  // cancelled
    window->FromFileButton()->click();
    QCOMPARE(f.OwnCount(), before);
    QCOMPARE(window->ProgressText()->text(), QString());
    f.catalogue.services.file_answers = {QString::fromStdString(file)};
    window->FromFileButton()->click();
    QCOMPARE(window->ProgressText()->text(), QStringLiteral("Copy Own Base successfully..."));
    QCOMPARE(f.OwnCount(), before + 3);
    // The last file dialog offered "*.edb" in its filter.
    QVERIFY(f.catalogue.services.file_dialogs.back().filter.contains(QStringLiteral("*.edb")));
    // The program's own database file is refused.
    f.catalogue.services.file_answers = {
        QString::fromStdString(f.catalogue.datasets->DatabaseFileName())};
    window->FromFileButton()->click();
    QCOMPARE(f.catalogue.services.errors.size(), qsizetype{1});
    QCOMPARE(f.OwnCount(), before + 3);
    // A file that is not there.
    window->TakeFile(f.Folder() + QStringLiteral("none.edb"));
    QCOMPARE(window->ProgressText()->text(), QStringLiteral("No Base found..."));
    QVERIFY(!QFile::exists(f.Folder() + QStringLiteral("none.edb")));
  }

  void TakeDataOnTheMainWindow() {
    SmallProgram program(20);
    QTemporaryDir earlier;
    const std::string dir = (earlier.path() + QLatin1Char('/')).toStdString();
    WriteEarlierEdition(dir + kEditionDatabaseName, kThree);
    // The raw pointer is used only to fill the registry. Ownership passes to `owned` and then to
    // the window through the maker.
    auto* registry = new MemoryRegistry;
    registry->editions[2009] = {.Zahl = 1, .Cheat = dir, .Pfad = std::nullopt};
    std::unique_ptr<TEditionRegistry> owned(registry);
    // The maker moves `owned` out, so it can hand over the registry only once. The previous maker
    // is kept so it can be put back afterwards.
    const EditionRegistryMaker previous =
        SetEditionRegistryMaker([&owned] { return std::move(owned); });
    program.ShowPage(ViewCode::OwnBase);
    const int before = program.ListCount(ViewCode::OwnBase);
    QVERIFY(program.form->TakeDataButton->isEnabled());
    // The Take Data window runs modally, and this hook clicks the 2009 button inside it.
    program.on_modal = [](QDialog& dialog) {
      auto* window = qobject_cast<Ttakeownbase*>(&dialog);
      QVERIFY(window != nullptr);
      QCOMPARE(window->windowTitle(), QStringLiteral("Get Ownbase "));
      window->GetButton(2009)->click();
    };
    program.form->TakeDataButton->trigger();
    // Puts the previous maker back, so later windows do not use this registry.
    SetEditionRegistryMaker(previous);
    // Exactly one modal window was opened, and it was the import window.
    QCOMPARE(program.services.modal_windows, QStringList{QStringLiteral("Ttakeownbase")});
    QCOMPARE(program.ListCount(ViewCode::OwnBase), before + 3);
  }
};

// Creates the application object and runs every private slot in order.
QTEST_MAIN(TakeOwnBaseTest)
#include "take_own_base_qtest.moc"
