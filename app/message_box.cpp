/*
 * Keeps one process-wide hook in a function-local static: ShowMessage hands the text to it when
 * one is set and otherwise shows a modal box, and SetMessageHook swaps it in and returns the old
 * one.
 */
#include "app/message_box.h"

#include <QMessageBox>
#include <utility>

namespace hv {

namespace {
MessageHook& InstalledHook() {
  static MessageHook hook;
  return hook;
}
}  // namespace

void ShowMessage(const QString& text) {
  if (const MessageHook& hook = InstalledHook()) {
    hook(text);
    return;
  }
  QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(kApplicationTitle), text,
                  QMessageBox::Ok);
  box.exec();
}

MessageHook SetMessageHook(MessageHook hook) {
  return std::exchange(InstalledHook(), std::move(hook));
}

}  // namespace hv
