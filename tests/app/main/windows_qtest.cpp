// The small windows of the main menu: the office window's mails and pages, the network window
// and the windows with a web link.
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include "app/main/network_window.h"
#include "app/main/office_window.h"
#include "app/main/shell_open.h"
#include "app/main/text_windows.h"
#include "app/message_box.h"

using namespace hv;

// Message boxes and shell opens are diverted through hooks into two lists, so each test checks
// what would have been shown or opened without any window or browser appearing.
class WindowsTest : public QObject {
  Q_OBJECT

 private slots:
  // Each test starts with empty records and fresh hooks.
  void init() {
    messages_.clear();
    opened_.clear();
    SetMessageHook([this](const QString& t) { messages_ << t; });
    SetShellOpenHook([this](const QString& a) { opened_ << a; });
  }
  void cleanup() {
    // Empty functions remove the hooks, whose lambdas capture this, before the next test's init
    // installs new ones.
    SetMessageHook({});
    SetShellOpenHook({});
  }

  void officePages() {
    // The Newsletter start page selects the third tab (index 2).
    Thvoffice office(Thvoffice::Newsletter);
    QCOMPARE(office.windowTitle(), QStringLiteral("Hintvault Office"));
    QStringList tabs;
    for (int i = 0; i < office.PageControl()->count(); ++i)
      tabs << office.PageControl()->tabText(i);
    // Tab captions are compared exactly, including the trailing spaces and the spelling "Proposol
    // ".
    QCOMPARE(tabs, QStringList({"Submit a Cheat", "Proposol ", "Newsletter", "Forum "}));
    QCOMPARE(office.PageControl()->currentIndex(), 2);
    office.ForumClick();
    office.SubscribeClick();
    // The order of opened_ follows the order of the two clicks.
    QCOMPARE(opened_, QStringList({"https://www.hintvault.example/cheatsforum.htm",
                                   "https://www.hintvault.example/newlet.htm"}));
  }

  void officeMails_data() {
    QTest::addColumn<bool>("proposal");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("address");
    QTest::newRow("empty subject") << true << ""
                                   << "Which Subject?"
                                   << "";
    // A subject of only spaces counts as empty: the message is shown and no mail address is
    // opened.
    QTest::newRow("blank subject") << true << "   "
                                   << "Which Subject?"
                                   << "";
    QTest::newRow("subject") << true << "More maps"
                             << ""
                             << "mailto:office@hintvault.example?subject=More maps";
    QTest::newRow("empty system") << false << ""
                                  << "Which System?"
                                  << "";
    QTest::newRow("blank system") << false << " "
                                  << "Which System?"
                                  << "";
    QTest::newRow("system") << false << "Wii U"
                            << ""
                            << "mailto:submit@hintvault.example?subject=Wii U";
  }

  void officeMails() {
    QFETCH(bool, proposal);
    QFETCH(QString, input);
    QFETCH(QString, message);
    QFETCH(QString, address);
    // The proposal page reads its subject line edit and sends with SendMessageClick. The cheat
    // page reads the system combo box's edit text and sends with SendClick.
    Thvoffice office(proposal ? Thvoffice::Proposal : Thvoffice::SubmitCheat);
    if (proposal) {
      office.SubjectBox()->setText(input);
      office.SendMessageClick();
    } else {
      office.SystemBox()->setEditText(input);
      office.SendClick();
    }
    QCOMPARE(messages_, message.isEmpty() ? QStringList{} : QStringList{message});
    QCOMPARE(opened_, address.isEmpty() ? QStringList{} : QStringList{address});
  }

  void networkWindowOpensItsSites() {
    // One window is built per site index. It opens on that site's page, and the page's only button
    // opens the site, so opened_ lists the sites in index order.
    for (int site = 0; site < static_cast<int>(kNetworkSites.size()); ++site) {
      TNetworkWindow window(site);
      QCOMPARE(window.windowTitle(), QStringLiteral("Network"));
      QCOMPARE(window.PageControl()->currentIndex(), site);
      const auto buttons = window.PageControl()->widget(site)->findChildren<QPushButton*>();
      QCOMPARE(buttons.size(), 1);
      buttons[0]->click();
    }
    QCOMPARE(opened_,
             QStringList({"https://www.hintvault.example", "https://www.cheatarchive.example",
                          "https://www.trainerzone.example"}));
  }

  void trainersWindow() {
    // The trainers text is read-only, and its "Trainer Section" button opens the trainers address.
    auto window = MakeTextWindow(TTextWindowKind::Trainers, nullptr);
    QVERIFY(window->TextView()->isReadOnly());
    QPushButton* section = nullptr;
    for (QPushButton* b : window->findChildren<QPushButton*>()) {
      if (b->text() == "Trainer Section") section = b;
    }
    QVERIFY(section);
    section->click();
    QCOMPARE(opened_, QStringList{"https://www.hintvault.example/trainers/"});
    // Each of the other text windows has non-empty text and a "Close" button.
    for (auto kind :
         {TTextWindowKind::Info, TTextWindowKind::SearchHelp, TTextWindowKind::OwnInfo}) {
      auto w = MakeTextWindow(kind, nullptr);
      QVERIFY(!w->TextView()->toPlainText().isEmpty());
      QCOMPARE(w->CloseButton()->text(), QStringLiteral("Close"));
    }
  }

 private:
  QStringList messages_;
  QStringList opened_;
};

QTEST_MAIN(WindowsTest)
#include "windows_qtest.moc"
