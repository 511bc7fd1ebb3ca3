// The update window (its list of issues with their symbols, the update page, the information
// window), the Cheat Crawler's addresses per site and catalogue with their encoding, and the
// registry of earlier editions read through QSettings.
#include <QAction>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QtTest>

#include "app/catalogue/catalogue_schema.h"
#include "app/exchange/online_lookup.h"
#include "app/exchange/settings_registry.h"
#include "app/exchange/update_window.h"
#include "app/main/network_window.h"
#include "tests/app/edit/small_catalogue.h"
#include "tests/app/recording_services.h"

using namespace hv;

namespace {

// QIcon has no value equality, so symbols are compared by rendering each one to a 16x16 image; two
// symbols count as equal when their pixels match.
QImage SymbolImage(const QIcon& icon) {
  return icon.pixmap(16, 16).toImage();
}

// Builds an in-memory table with the columns ID, Issue and OK. IDs run 1, 2, 3 in the order given,
// which lets the tests check that the window keeps ID order; an empty list gives the columns with
// no rows.
std::shared_ptr<MemoryCatalogue> Updates(const std::vector<std::pair<QString, QString>>& rows) {
  auto table = std::make_shared<MemoryCatalogue>(
      std::vector<QString>{QStringLiteral("ID"), QStringLiteral("Issue"), QStringLiteral("OK")});
  int id = 0;
  for (const auto& [issue, ok] : rows) table->AppendRow({++id, issue, ok});
  return table;
}

// Builds a table of one row, ID 1, with the given flag and seite, and calls Locate(1) on it before
// returning. The flag is a QVariant so that cases can pass a null value as well as numbers.
std::shared_ptr<MemoryCatalogue> Entry(const QVariant& flag, const QString& seite) {
  auto table = std::make_shared<MemoryCatalogue>(
      std::vector<QString>{QStringLiteral("ID"), QStringLiteral("flag"), QStringLiteral("seite")});
  table->AppendRow({1, flag, seite});
  table->Locate(1);
  return table;
}

}  // namespace

class UpdateOnlineTest : public QObject {
  Q_OBJECT

 private slots:
  // Three rows, two with OK "Yes" and one with "No". The list must keep their order, put the issue
  // text in column 0, and give column 1 only a symbol (its text stays empty) chosen by OK.
  void UpdateListShowsSymbolsInIdOrder() {
    RecordingServices services;
    Tupdateform window(Updates({{QStringLiteral("Update January 2016"), QStringLiteral("Yes")},
                                {QStringLiteral("Update February 2016"), QStringLiteral("Yes")},
                                {QStringLiteral("Update March 2016"), QStringLiteral("No")}}),
                       services);
    // The expected title ends in a space, and the comparison is exact.
    QCOMPARE(window.windowTitle(), QStringLiteral("HintVault-DataBase Update "));
    QTableWidget* list = window.UpdateList();
    QCOMPARE(list->rowCount(), 3);
    QCOMPARE(list->horizontalHeaderItem(0)->text(), QStringLiteral("Issue"));
    QCOMPARE(list->horizontalHeaderItem(1)->text(), QStringLiteral("Update"));
    const QImage yes = SymbolImage(Tupdateform::UpdateSymbol(true));
    const QImage no = SymbolImage(Tupdateform::UpdateSymbol(false));
    // The per-row symbol check proves nothing if both symbols render alike, so they must differ
    // first.
    QVERIFY(yes != no);
    const QStringList issues = {QStringLiteral("Update January 2016"),
                                QStringLiteral("Update February 2016"),
                                QStringLiteral("Update March 2016")};
    const bool applied[] = {true, true, false};
    for (int r = 0; r < 3; ++r) {
      QCOMPARE(list->item(r, 0)->text(), issues[r]);
      // Row 2 holds "No", so its cell must match the false symbol.
      QCOMPARE(SymbolImage(list->item(r, 1)->icon()), applied[r] ? yes : no);
      QCOMPARE(list->item(r, 1)->text(), QString());
    }
  }

  // The window is built over an empty table, so its buttons and texts must not depend on any rows.
  void UpdateButtonsAndTexts() {
    RecordingServices services;
    Tupdateform window(Updates({}), services);
    QCOMPARE(window.UpdateList()->rowCount(), 0);
    QPushButton* update = nullptr;
    // The button is found by its caption; if several had it, the last one found would be kept.
    for (QPushButton* b : window.findChildren<QPushButton*>())
      if (b->text() == QLatin1String("Update")) update = b;
    QVERIFY(update != nullptr);
    QCOMPARE(update->toolTip(), QStringLiteral("Update your DataBase Base"));
    // The click must pass exactly one address to the services: the first entry of kNetworkSites
    // followed by /update.htm.
    update->click();
    QCOMPARE(services.addresses,
             QStringList{QLatin1String(kNetworkSites[0].address) + QStringLiteral("/update.htm")});
    QString info;
    // The hook receives each dialog the window shows modally; only a Tupinfo is checked and read,
    // and any other dialog is left alone.
    services.on_modal = [&info](QDialog& dialog) {
      if (auto* w = qobject_cast<Tupinfo*>(&dialog)) {
        QCOMPARE(w->windowTitle(), QStringLiteral("Update Info"));
        QVERIFY(w->TextView()->isReadOnly());
        info = w->TextView()->toPlainText();
      }
    };
    window.UpdateInfoClick();
    // info stays empty unless a Tupinfo was shown, so this comparison also proves that the info
    // window opened.
    QCOMPARE(info, Tupinfo::Text());
    QVERIFY(info.contains(QStringLiteral("January 2016")));
    QVERIFY(info.contains(QStringLiteral("February 2016")));
    QStringList texts;
    // Every plain text edit of the window must be read-only. Read in child order, they must hold
    // HowText and then FrequencyText.
    for (QPlainTextEdit* t : window.findChildren<QPlainTextEdit*>()) {
      QVERIFY(t->isReadOnly());
      texts << t->toPlainText();
    }
    QCOMPARE(texts, (QStringList{Tupdateform::HowText(), Tupdateform::FrequencyText()}));
  }

  void UpdateInfosOnTheMainWindowListsTheTable() {
    SmallProgram program(20);
    auto* item = program.form->findChild<QAction*>(QStringLiteral("UpdateInfosItem"));
    QVERIFY(item != nullptr);
    QVERIFY(item->isEnabled());
    QStringList shown, expected;
    // Both lists are filled inside the hook while the window is still open. expected is read
    // straight from the update table and requires strictly rising IDs, so the order compared is ID
    // order; column 1 carries the OK text as UserRole data.
    program.on_modal = [&](QDialog& dialog) {
      auto* window = qobject_cast<Tupdateform*>(&dialog);
      QVERIFY(window != nullptr);
      for (int r = 0; r < window->UpdateList()->rowCount(); ++r)
        shown << window->UpdateList()->item(r, 0)->text() + QLatin1Char('|') +
                     window->UpdateList()->item(r, 1)->data(Qt::UserRole).toString();
      // The table is open while the window is.
      auto update = program.Rows("update");
      int last_id = 0;
      for (int r = 0; r < update->RowCount(); ++r) {
        QVERIFY(update->Value(r, "ID").toInt() > last_id);
        last_id = update->Value(r, "ID").toInt();
        expected << update->Value(r, "Issue").toString() + QLatin1Char('|') +
                        update->Value(r, "OK").toString();
      }
    };
    // The update table is closed before the trigger and again afterwards, so it is open only while
    // the window is.
    QVERIFY(!program.Catalogue().Table("update")->Active());
    item->trigger();
    QCOMPARE(program.services.modal_windows, QStringList{QStringLiteral("Tupdateform")});
    // Guards against both lists being empty, which would let the comparison pass without checking
    // anything.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(shown, expected);
    QVERIFY(!program.Catalogue().Table("update")->Active());
  }

  // The site picks an entry of kNetworkSites and the catalogue picks the folder: cheat gives
  // /files, walk gives /wfiles, konsole gives /cfiles. The own catalogue gives no address, and
  // neither do site 3 or -1.
  void LookupAddressesPerSiteAndCatalogue() {
    struct Case {
      int site, tabelle;
      QString seite, path;  // path: "" when there is no address
    };
    // The encoding cases: a space becomes %20, # becomes %23, ? becomes %3F, ü becomes its UTF-8
    // bytes, and an existing %20 is kept. A % not followed by two hex digits becomes %25, as in
    // 100% and 50%2. Slash, - _ ~ stay as they are, and an empty seite yields the bare folder with
    // its slash.
    const Case cases[] = {
        {0, kTabelleCheat, QStringLiteral("abc.htm"), QStringLiteral("/files/abc.htm")},
        {0, kTabelleWalk, QStringLiteral("abc.htm"), QStringLiteral("/wfiles/abc.htm")},
        {0, kTabelleKonsole, QStringLiteral("abc.htm"), QStringLiteral("/cfiles/abc.htm")},
        {1, kTabelleCheat, QStringLiteral("abc.htm"), QStringLiteral("/files/abc.htm")},
        {2, kTabelleKonsole, QStringLiteral("abc.htm"), QStringLiteral("/cfiles/abc.htm")},
        {0, kTabelleOwn, QStringLiteral("abc.htm"), QString()},
        {3, kTabelleCheat, QStringLiteral("abc.htm"), QString()},
        {-1, kTabelleCheat, QStringLiteral("abc.htm"), QString()},
        // Characters a path cannot hold are encoded; allowed ones and encodings stay.
        {0, kTabelleCheat, QStringLiteral("half life.htm"),
         QStringLiteral("/files/half%20life.htm")},
        {0, kTabelleCheat, QStringLiteral("fifa#2.htm"), QStringLiteral("/files/fifa%232.htm")},
        {0, kTabelleCheat, QStringLiteral("what?.htm"), QStringLiteral("/files/what%3F.htm")},
        {0, kTabelleCheat, QStringLiteral("m\u00fcller.htm"),
         QStringLiteral("/files/m%C3%BCller.htm")},
        {0, kTabelleCheat, QStringLiteral("a%20b.htm"), QStringLiteral("/files/a%20b.htm")},
        {0, kTabelleCheat, QStringLiteral("100%.htm"), QStringLiteral("/files/100%25.htm")},
        {0, kTabelleCheat, QStringLiteral("50%2"), QStringLiteral("/files/50%252")},
        {0, kTabelleCheat, QStringLiteral("sub/a-b_c~d.htm"),
         QStringLiteral("/files/sub/a-b_c~d.htm")},
        {0, kTabelleCheat, QStringLiteral("q\"<>\\{}.htm"),
         QStringLiteral("/files/q%22%3C%3E%5C%7B%7D.htm")},
        {0, kTabelleCheat, QString(), QStringLiteral("/files/")},
    };
    for (const Case& c : cases) {
      // An empty path yields an empty expectation without indexing kNetworkSites, so cases such as
      // site -1 never read outside the array.
      const QString expected =
          c.path.isEmpty()
              ? QString()
              : QLatin1String(kNetworkSites[static_cast<size_t>(c.site)].address) + c.path;
      QCOMPARE(OnlinePageAddress(c.site, c.tabelle, c.seite), expected);
    }
  }

  // A flag of 1 or 2 opens the page on each site's Go button; 0, -1 and a null flag open nothing
  // on any site.
  void GoOnlineOpensOnlyEntriesWithAPage() {
    struct Case {
      QVariant flag;
      int opened;  // addresses per press
    };
    const Case cases[] = {{1, 1}, {2, 1}, {0, 0}, {-1, 0}, {QVariant(), 0}};
    for (const Case& c : cases) {
      RecordingServices services;
      // The seite holds a space, so the expected address shows the encoded form under /wfiles,
      // which follows from kTabelleWalk.
      auto entry = Entry(c.flag, QStringLiteral("half life.htm"));
      Tonline window(kTabelleWalk, entry, services);
      QCOMPARE(window.windowTitle(), QStringLiteral("Cheat Crawler"));
      QStringList expected;
      for (int site = 0; site < static_cast<int>(kNetworkSites.size()); ++site) {
        window.GoButton(site)->click();
        if (c.opened)
          expected << QLatin1String(kNetworkSites[static_cast<size_t>(site)].address) +
                          QStringLiteral("/wfiles/half%20life.htm");
      }
      QCOMPARE(services.addresses, expected);
      // Encoding applies only to the address built; the entry's seite field keeps its space.
      QCOMPARE(entry->FieldValue("seite").toString(), QStringLiteral("half life.htm"));
    }
  }

  // Editions are stored as INI sections named Base plus the year. A Zahl that is not a number
  // reads as absent while its edition still exists, a missing key reads as absent, and a year with
  // no section gives no edition.
  void SettingsRegistry() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("hintvault.ini"));
    {
      QSettings settings(file, QSettings::IniFormat);
      settings.setValue(QStringLiteral("Base2011/Zahl"), 1);
      settings.setValue(QStringLiteral("Base2011/Cheat"), QStringLiteral("C:\\HV2011\\"));
      settings.setValue(QStringLiteral("Base2013/Zahl"), QStringLiteral("many"));
      settings.setValue(QStringLiteral("Base2013/Pfad"), QStringLiteral("C:\\x.exe"));
    }
    TSettingsRegistry registry(file, QSettings::IniFormat);
    const auto v2011 = registry.ReadEdition(2011);
    QVERIFY(v2011.has_value());
    QCOMPARE(v2011->Zahl, std::optional<int32_t>(1));
    QCOMPARE(v2011->Cheat, std::optional<std::string>("C:\\HV2011\\"));
    QVERIFY(!v2011->Pfad.has_value());
    const auto v2013 = registry.ReadEdition(2013);
    QVERIFY(v2013.has_value());
    QVERIFY(!v2013->Zahl.has_value());
    QCOMPARE(v2013->Pfad, std::optional<std::string>("C:\\x.exe"));
    QVERIFY(!registry.ReadEdition(2012).has_value());
    // A Windows-style path comes back from LocalPath unchanged.
    QCOMPARE(registry.LocalPath("C:\\HV2011\\hintvault.edb"),
             std::string("C:\\HV2011\\hintvault.edb"));
  }
};

QTEST_MAIN(UpdateOnlineTest)
#include "update_online_qtest.moc"
