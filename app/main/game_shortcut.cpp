/*
 * Steps through the Ctrl+L, Ctrl+X sequence one key press at a time, keeping only position_
 * between calls.
 */
#include "app/main/game_shortcut.h"

#include <Qt>

namespace hv {

bool TGameShortcut::KeyPress(int key, bool ctrl) {
  if (!ctrl) return false;
  if (key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_Meta ||
      key == Qt::Key_AltGr) {
    return false;
  }
  const int expected = position_ == 1 ? Qt::Key_L : Qt::Key_X;
  if (key != expected) {
    position_ = 1;
    return false;
  }
  if (position_ == 1) {
    position_ = 2;
    return false;
  }
  position_ = 1;
  return true;
}

}  // namespace hv
