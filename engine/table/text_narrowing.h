// Text narrowed to Windows-1252: whether it keeps every character, and a count of the
// values that did not.
//
// String and Memo values hold Windows-1252 text; a character it has no form for is stored
// as '?'. A WideString value keeps every character (UTF-16). Code that wants to tell the
// user about characters lost so (hvdb sql warns) watches the values set while it runs:
//
//   TNarrowingLossWatch watch;
//   ExecSQL(store, "insert into t (s) values ('漢字')");   // s is a String field
//   if (watch.Count() > 0) ...                              // 1: stored as "??"
#pragma once

#include <cstdint>
#include <string_view>

namespace hv {

// Whether narrowing the UTF-8 text `utf8` to Windows-1252 keeps every character.
bool FitsWindows1252(std::string_view utf8);

// Counts the values of this thread whose narrowing (TETblValue::SetString, SetMemo) lost
// characters, from its construction on. Watches may nest; each sees every loss.
class TNarrowingLossWatch {
 public:
  TNarrowingLossWatch();
  // The number of values that lost characters since the watch was made.
  uint64_t Count() const;

  // Called by the narrowing setters for each value that lost characters.
  static void Record();

 private:
  uint64_t start_;
};

}  // namespace hv
