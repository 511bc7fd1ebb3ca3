// The two-key shortcut to the game window: while Ctrl is held, L and then X.
//
// The shortcut keeps a position, 1 or 2. A key press with Ctrl that is the key expected at the
// position advances it from 1 to 2, or at 2 fires and goes back to 1; any other key press with
// Ctrl goes back to 1; key presses without Ctrl leave it alone. Pressing a modifier key on its
// own (Ctrl, Shift, Alt, Meta) is no key of the sequence and changes nothing, so Ctrl may be
// released and pressed again between L and X.
#pragma once

namespace hv {

class TGameShortcut {
 public:
  // Feeds one key press (a Qt::Key value); true when the sequence is complete.
  bool KeyPress(int key, bool ctrl);
  int Position() const { return position_; }

 private:
  int position_ = 1;
};

}  // namespace hv
