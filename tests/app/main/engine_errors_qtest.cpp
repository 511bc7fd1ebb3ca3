// Engine errors at the window seam: a catalogue page damaged while the main window is open
// is met when the list paints rows it has not read yet. The program shows the engine's
// message once, paints the cells it cannot read empty and stays usable.
#include <QAbstractItemModel>
#include <QFile>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QtTest>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/engine_guard.h"
#include "app/main/row_source_model.h"
#include "tests/app/edit/small_catalogue.h"
#include "tests/support/full_disk.h"

using namespace hv;

namespace {

// Flips one byte in every 256 of the file after its first page header, so that every page's
// data (or header) no longer matches its checksum.
void DamageEveryPage(const QString& path) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::ReadWrite));
  QByteArray bytes = file.readAll();
  QVERIFY(bytes.size() > 4096);
  for (qsizetype at = 1024 + 100; at < bytes.size(); at += 256) bytes[at] = char(~bytes[at]);
  QVERIFY(file.seek(0));
  QCOMPARE(file.write(bytes), bytes.size());
  file.close();
}

// Paints what the list shows now, as the screen would.
void PaintList(QTableView& list) {
  list.viewport()->grab();
  list.verticalHeader()->viewport()->grab();
  QApplication::processEvents();  // a message box is shown after the painting
}

// Rows whose values from `damaged_from` on cannot be read, as rows on a damaged page.
class DamagedRows final : public RowSource {
 public:
  DamagedRows(int count, int damaged_from) : count_(count), damaged_from_(damaged_from) {}
  int RowCount() const override { return count_; }
  QVariant Value(int row, std::string_view) const override {
    ++reads_;
    if (row >= damaged_from_) throw std::runtime_error("page " + std::to_string(row / 10));
    return QStringLiteral("row %1").arg(row);
  }
  mutable int reads_ = 0;

 private:
  int count_;
  int damaged_from_;
};

}  // namespace

class EngineErrorsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { qputenv("HV_SPLASH_WAIT_MS", "0"); }

  // A list painting rows it cannot read: the cells are empty, each message is shown once and
  // only after the painting, and again only after the list is read anew.
  void unreadableCellsPaintEmpty() {
    RecordingServices services;
    QTableView list;
    TEngineErrorNotice notice(
        [&services, &list](const QString& message) { services.ShowError(&list, message, {}); });
    auto* model = new TRowSourceModel(
        {{QString(), "flag", TListColumn::Kind::FlagIcon}, {QStringLiteral("Title"), "titel"}},
        &list);
    model->SetErrorReport(notice.Reporter());
    auto rows = std::make_shared<DamagedRows>(40, 15);
    model->SetSource(rows);
    list.setModel(model);
    list.resize(400, 2000);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));

    QCOMPARE(model->data(model->index(3, 1)).toString(), QStringLiteral("row 3"));
    QVERIFY(!model->data(model->index(3, 0), Qt::DecorationRole).isNull());
    for (const int row : {15, 39}) {
      QCOMPARE(model->data(model->index(row, 1)).toString(), QString());
      QCOMPARE(model->data(model->index(row, 0), Qt::DecorationRole), QVariant());
    }
    QVERIFY(services.errors.isEmpty());  // not from inside a paint or a read
    // Rows 15..39 lie on pages 1 to 3: each message once, however often they are painted.
    PaintList(list);
    PaintList(list);
    QVERIFY(rows->reads_ > 40);
    QStringList shown = services.errors;
    shown.sort();
    QCOMPARE(shown, (QStringList{"page 1", "page 2", "page 3"}));

    notice.Rearm();
    model->Reset();
    PaintList(list);
    QCOMPARE(services.errors.size(), 6);
  }

  void damagedPageWhileMovingShowsTheMessageOnce() {
    SmallProgram program(3000);
    program.ShowPage(ViewCode::PcCheats);
    QTableView& list = *program.form->List(ViewCode::PcCheats);
    const int rows = program.ListCount(ViewCode::PcCheats);
    QVERIFY(rows > 1000);
    PaintList(list);
    QVERIFY(program.services.errors.isEmpty());

    DamageEveryPage(ExeDirOf(program.dir) + QString::fromLatin1(kDatabaseFileName));
    // The user goes to the end of the list: the rows there, and the text of the last one,
    // are read now.
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(program.CurrentRow(ViewCode::PcCheats), rows - 1);
    PaintList(list);
    QCOMPARE(program.services.errors.size(), 1);
    const QString message = program.services.errors.front();
    QVERIFY2(!message.isEmpty(), "the engine's message");
    // Painting again, moving over the damaged rows with the keyboard and clicking them
    // repeats nothing and ends nothing.
    PaintList(list);
    program.SelectRow(ViewCode::PcCheats, rows - 1);
    QTest::keyClick(&list, Qt::Key_Up);
    PaintList(list);
    QCOMPARE(program.services.errors.size(), 1);

    // The window still works: the top of the list was read before the damage.
    list.scrollToTop();
    program.SelectRow(ViewCode::PcCheats, 0);
    QVERIFY(!program.ListValue(ViewCode::PcCheats, 0, "titel").toString().isEmpty());
    program.ShowPage(ViewCode::Links);
    QVERIFY(program.form->isVisible());
  }

  // The disk fills while an edit waits for the flush timer: the engine's message is shown
  // once however often the timer retries, and once writing works again the edit reaches the
  // file.
  void failedFlushShowsTheMessageOnceAndLosesNothing() {
    QTemporaryDir dir;
    WriteSmallCatalogue(dir, 40);
    const QString path = ExeDirOf(dir) + QString::fromLatin1(kDatabaseFileName);
    RecordingServices services;
    auto form = std::make_unique<TForm1>(MakeDefaultCatalogueOpener(), ExeDirOf(dir));
    form->Services = &services;
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    auto& catalogue = static_cast<CatalogueDatasets&>(form->Catalogue());
    DatasetRowSource cheat(*catalogue.Table("cheat"));
    QVERIFY(cheat.MoveToRow(3));
    const int id = cheat.FieldValue("ID").toInt();
    const int times = cheat.FieldValue("wieoft").toInt() + 4711;
    {
      testing::TFullDisk full(path.toStdString());
      QVERIFY(full.Descriptors() > 0);
      cheat.Edit();
      cheat.SetFieldValue("wieoft", times);
      cheat.Post();
      QTRY_COMPARE_WITH_TIMEOUT(services.errors.size(), 1, 10000);
      QTest::qWait(2000);  // the timer tries again every half second
      QCOMPARE(services.errors.size(), 1);
      QVERIFY(!services.errors.front().isEmpty());
    }
    QTest::qWait(1500);  // writing works again: the timer stores the edit
    form->hide();
    form.reset();
    QCOMPARE(services.errors.size(), 1);

    CatalogueDatasets reopened;
    QVERIFY(RunOpenSequence(reopened, ExeDirOf(dir), [](const QString&) {}));
    DatasetRowSource stored(*reopened.Table("cheat"));
    QVERIFY(stored.Locate(id));
    QCOMPARE(stored.FieldValue("wieoft").toInt(), times);
  }
};

QTEST_MAIN(EngineErrorsTest)
#include "engine_errors_qtest.moc"
