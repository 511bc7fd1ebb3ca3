// The office window "Hintvault Office": four pages, in this order "Submit a Cheat",
// "Proposol ", "Newsletter" and "Forum ".
//
// "Proposol ": a subject box and "Send Message" start the mail program with a message to the
// contact address; "Submit a Cheat": a system box and "Send" address the second contact with
// the system as subject. An empty or blank subject or system shows "Which Subject?" or
// "Which System?" instead. "Forum " and "Newsletter" open pages of the product's web site.
#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace hv {

class Thvoffice : public QDialog {
  Q_OBJECT

 public:
  enum Page { SubmitCheat = 0, Proposal = 1, Newsletter = 2, Forum = 3 };

  explicit Thvoffice(Page page, QWidget* parent = nullptr);

  QTabWidget* PageControl() const { return pages_; }
  QLineEdit* SubjectBox() const { return subject_; }
  QComboBox* SystemBox() const { return system_; }

 public slots:
  void SendMessageClick();  // "Send Message" on "Proposol "
  void SendClick();         // "Send" on "Submit a Cheat"
  void ForumClick();
  void SubscribeClick();

 private:
  QTabWidget* pages_;
  QLineEdit* subject_;
  QComboBox* system_;
};

}  // namespace hv
