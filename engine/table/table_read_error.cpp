/*
 * Builds the message for a table file that cannot be read at a byte offset, naming the table (the
 * file name without its extension) and the file, and throws it as ETableReadError.
 */
#include "engine/table/table_read_error.h"

#include "engine/container/plain_file_system.h"

namespace hv {

std::string TableReadErrorMessage(std::string_view file_name, int64_t offset) {
  return "TAbstractFile.ReadBuffer - Stream read error. Table \"" + StripFileExt(file_name) +
         "\": \"" + std::string(file_name) + "\" cannot be read at byte " + std::to_string(offset) +
         " (a damaged or missing page).";
}

void RaiseTableReadError(std::string_view file_name, int64_t offset) {
  throw ETableReadError(TableReadErrorMessage(file_name, offset));
}

}  // namespace hv
