// The password prompts: TPassDialog for tables and the input box for container files.
#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "app/pass_dialog.h"

using namespace hv;

namespace {

// Runs action on the modal dialog as soon as it is up.
void WhenModalShown(std::function<void(QWidget*)> action) {
  // The call under test runs its dialog modally and does not return until the dialog closes. So a
  // timer owned by qApp polls every 10 ms from inside the modal loop. It stops and deletes itself
  // before running the action, so the action runs once, on the first modal widget found.
  auto* timer = new QTimer(qApp);
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, action] {
    if (QWidget* w = QApplication::activeModalWidget()) {
      timer->stop();
      timer->deleteLater();
      action(w);
    }
  });
  timer->start();
}

}  // namespace

class PassDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void layoutAndTexts() {
    std::string password = "unchanged";
    TPassDialog dialog("cheat", password);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Table authentication"));
    // The dialog has a fixed size of 216 by 118.
    QCOMPARE(dialog.size(), QSize(216, 118));
    QCOMPARE(dialog.lbName->text(), QStringLiteral("cheat"));
    QVERIFY(dialog.lbName->alignment().testFlag(Qt::AlignHCenter));
    QCOMPARE(dialog.Label1->text(), QStringLiteral("Password:"));
    QCOMPARE(dialog.Pass->echoMode(), QLineEdit::Password);
    QVERIFY(dialog.Pass->text().isEmpty());
    QCOMPARE(dialog.OKBtn->text(), QStringLiteral("OK"));
    QVERIFY(dialog.OKBtn->isDefault());
    QCOMPARE(dialog.CancelBtn->text(), QStringLiteral("Cancel"));
    // Every control lies inside the client area and none overlaps another.
    const QList<QWidget*> controls = {dialog.lbName, dialog.Label1, dialog.Pass, dialog.OKBtn,
                                      dialog.CancelBtn};
    // Each control must lie within the dialog's rect and must not intersect any other control.
    for (QWidget* c : controls) {
      QVERIFY2(dialog.rect().contains(c->geometry()), qPrintable(c->objectName()));
      for (QWidget* other : controls)
        if (other != c) QVERIFY(!c->geometry().intersects(other->geometry()));
    }
  }

  void okCopiesPasswordCutTo255Characters_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("short") << "bluetopaz"
                           << "bluetopaz";
    QTest::newRow("empty") << ""
                           << "";
    // The cut is at 255 characters: exactly 255 are kept, and 300 become 255.
    QTest::newRow("255 kept") << QString(255, 'a') << QString(255, 'a');
    QTest::newRow("300 cut") << QString(300, 'b') << QString(255, 'b');
    QTest::newRow("non-ASCII") << QString::fromUtf8("Grüße€") << QString::fromUtf8("Grüße€");
    // Counting is by characters, not UTF-8 bytes: 254 "c" plus "äöü" keeps 254 "c" plus "ä",
    // although "ä" takes two bytes.
    QTest::newRow("cut counts characters") << QString(254, 'c') + QString::fromUtf8("äöü")
                                           << QString(254, 'c') + QString::fromUtf8("ä");
  }

  void okCopiesPasswordCutTo255Characters() {
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    std::string password = "old";
    WhenModalShown([typed](QWidget* w) {
      auto* dialog = qobject_cast<TPassDialog*>(w);
      QVERIFY(dialog);
      // Lifting the line edit's own length limit lets the full typed text reach OK, so any cut
      // seen comes from copying the password, not from the widget.
      dialog->Pass->setMaxLength(32767);
      dialog->Pass->setText(typed);
      QTest::keyClick(dialog->Pass, Qt::Key_Return);  // OK is the default button
    });
    // OK makes AskTablePassword return true and overwrite the old value.
    QVERIFY(AskTablePassword("cheat", password));
    QCOMPARE(QString::fromStdString(password), stored);
  }

  void cancelKeepsPassword() {
    std::string password = "old";
    WhenModalShown([](QWidget* w) {
      auto* dialog = qobject_cast<TPassDialog*>(w);
      QVERIFY(dialog);
      dialog->Pass->setText("typed");
      dialog->CancelBtn->click();
    });
    // Cancel returns false and leaves the password untouched, even with text typed.
    QVERIFY(!AskTablePassword("lager", password));
    QCOMPARE(password, std::string("old"));
  }

  void containerFilePrompt() {
    std::string password;
    QString caption, prompt;
    WhenModalShown([&](QWidget* w) {
      auto* box = qobject_cast<QInputDialog*>(w);
      QVERIFY(box);
      caption = box->windowTitle();
      prompt = box->labelText();
      box->setTextValue("secret");
      box->accept();
    });
    QVERIFY(AskContainerFilePassword("cheat.dat", password));
    QCOMPARE(caption, QStringLiteral("Password for \"cheat.dat\""));
    QCOMPARE(prompt, QStringLiteral("Enter password: "));
    QCOMPARE(password, std::string("secret"));

    // Rejecting the container prompt returns false and keeps the previous password.
    WhenModalShown([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    password = "kept";
    QVERIFY(!AskContainerFilePassword("x", password));
    QCOMPARE(password, std::string("kept"));
  }
};

QTEST_MAIN(PassDialogTest)
#include "pass_dialog_qtest.moc"
