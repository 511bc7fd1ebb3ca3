// Plain message boxes of the program ("Tables not open..."): the text, an OK button and the
// application title as caption. Every message goes through one replaceable hook, so tests
// and scripted runs see the text instead of a window that waits for a click.
#pragma once

#include <QString>
#include <functional>

namespace hv {

// The application title; also the caption of plain message boxes.
inline constexpr char kApplicationTitle[] = "HintVault-DataBase 2016";

using MessageHook = std::function<void(const QString& text)>;

// Shows text in a plain modal message box, or hands it to the installed hook.
void ShowMessage(const QString& text);

// Installs a hook that receives every message instead of the box (an empty hook restores the
// box). Returns the hook that was installed before.
MessageHook SetMessageHook(MessageHook hook);

// Installs a hook for the lifetime of this object and restores the previous one afterwards.
class ScopedMessageHook {
 public:
  explicit ScopedMessageHook(MessageHook hook) : previous_(SetMessageHook(std::move(hook))) {}
  ~ScopedMessageHook() { SetMessageHook(std::move(previous_)); }
  ScopedMessageHook(const ScopedMessageHook&) = delete;
  ScopedMessageHook& operator=(const ScopedMessageHook&) = delete;

 private:
  MessageHook previous_;
};

}  // namespace hv
