// The error a table raises when its stored bytes cannot be read whole.
//
// A page of the container that fails its check, an I/O error, or the missing end of a file
// cut short makes a read return fewer bytes than the file holds. The readers of records, BLOB
// values and record checks raise this error then, naming the table and the file, and never
// carry on with zero-filled bytes:
//
//   if (file.Read(out) != want) RaiseTableReadError(file.FileName(), offset);
//   // TAbstractFile.ReadBuffer - Stream read error. Table "cheat": "cheat.dat" cannot be
//   // read at byte 4096 (a damaged or missing page).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace hv {

// What RaiseTableReadError throws: layers that turn failures into their own messages (an
// open that "cannot open table") let this one through as it is.
class ETableReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The message for `file_name` (a table's file, "<table>.<ext>") failing at byte `offset`.
std::string TableReadErrorMessage(std::string_view file_name, int64_t offset);
// Raises ETableReadError with that message.
[[noreturn]] void RaiseTableReadError(std::string_view file_name, int64_t offset);

}  // namespace hv
