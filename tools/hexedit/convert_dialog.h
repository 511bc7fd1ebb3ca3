// TForm2: the "Convert" dialog, choosing the source and the target character set of a
// code-page conversion. "OK" is enabled only when both lists have a selection and they differ.
#ifndef HV_TOOLS_HEXEDIT_CONVERT_DIALOG_H_
#define HV_TOOLS_HEXEDIT_CONVERT_DIALOG_H_

#include <QDialog>

#include "tools/hexedit/hex_translation.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace hv {

class TForm2 : public QDialog {
  Q_OBJECT

 public:
  // `heading` names what is converted ("Convert Selection" or "Convert File").
  explicit TForm2(const QString& heading, QWidget* parent = nullptr);

  QListWidget* FromList() const { return fromList_; }
  QListWidget* ToList() const { return toList_; }
  QPushButton* OkButton() const { return okButton_; }
  TCodePage FromCodePage() const;
  TCodePage ToCodePage() const;

 private:
  void UpdateOk();

  QListWidget* fromList_;
  QListWidget* toList_;
  QPushButton* okButton_;
};

}  // namespace hv

#endif  // HV_TOOLS_HEXEDIT_CONVERT_DIALOG_H_
