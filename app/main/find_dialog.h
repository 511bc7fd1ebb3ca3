// The find dialog of the text windows: "Find what:" and "Find Next". Each "Find Next"
// searches the text case-sensitively and forwards only, from the end of the selection, so
// repeated finds move on; the options of a desktop find dialog (direction, case, whole word)
// are not offered.
#pragma once

#include <QString>
#include <functional>

class QDialog;
class QPlainTextEdit;
class QWidget;

namespace hv {

// Selects the next occurrence of `what` after the selection of `view` and focuses the view;
// false (selection unchanged) when there is none or `what` is empty.
bool FindForward(QPlainTextEdit& view, const QString& what);

// A modeless find dialog owned by `parent`; "Find Next" calls `find_next` with the text.
// Its line edit is named "FindText".
QDialog* MakeFindDialog(QWidget* parent, std::function<void(const QString&)> find_next);

// Shows (and raises) a find dialog made by MakeFindDialog.
void ShowFindDialog(QDialog& dialog);

}  // namespace hv
