// hvdb sql FILE "statement" [--password P]: runs SQL statements over a database.
//
// FILE is a container file or a directory of plain table files; --password P opens a
// password-protected container. The statements of the text run in order. When the last one
// is a query, its result is printed as a table read through a query dataset: a header line
// of the field names, one line per row, the columns separated by a tab, each value as text
// (NULL as the four letters NULL; BLOB values as "<BLOB n bytes>"; a backslash, tab, line
// feed and carriage return inside a value as \\, \t, \n and \r), then "<n> row(s)".
// Otherwise it prints "<n> row(s) affected" when a statement counted rows (UPDATE, DELETE)
// and "OK" when none did, once the statements' changes are written. Any engine error (also
// a change that cannot be written, at the statement or when its table closes) prints the
// engine's message and exits with 1.
// Values whose characters a String or Memo field could not hold (they have no Windows-1252
// form and are stored as '?') are counted, and a warning on stderr says how many; the exit
// status stays that of the statements.
#include <cstdio>
#include <string>
#include <string_view>

#include "cli/command.h"
#include "cli/database_file.h"
#include "engine/sql/easy_query.h"
#include "engine/sql/sql_script_processor.h"
#include "engine/table/data_manager.h"
#include "engine/table/field.h"
#include "engine/table/text_narrowing.h"

namespace {

using namespace hv;

// Whether the last statement of `sql` is a query statement (parsing raises the syntax
// errors before anything runs).
bool LastStatementIsQuery(std::string_view sql) {
  const TSQLScriptProcessor parsed(sql);
  return parsed.LastCommand().IsQuery();
}

std::string Escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string CellText(const TField& field) {
  if (field.IsNull()) return "NULL";
  const TFieldType type = field.DataType();
  if (type == kFtBlob || type == kFtGraphic || type == kFtBytes)
    return "<BLOB " + std::to_string(field.AsBytes().size()) + " bytes>";
  return Escaped(field.AsString());
}

void PrintQuery(TDatabaseStore& store, const std::string& sql) {
  TEasyQuery query;
  query.SetDatabaseStore(&store);
  query.SetParamCheck(false);
  query.SetSQLText(sql);
  query.Open();
  std::string line;
  for (int i = 0; i < query.FieldCount(); ++i) {
    if (i > 0) line += '\t';
    line += Escaped(query.Fields(i).FieldName());
  }
  std::printf("%s\n", line.c_str());
  long rows = 0;
  for (query.First(); !query.Eof(); query.Next()) {
    line.clear();
    for (int i = 0; i < query.FieldCount(); ++i) {
      if (i > 0) line += '\t';
      line += CellText(query.Fields(i));
    }
    std::printf("%s\n", line.c_str());
    ++rows;
  }
  query.Close();
  std::printf("%ld row(s)\n", rows);
}

// For its lifetime, the data managers' error handler prints what a closing table could not
// store and sets `flag`.
class TUnstoredChanges {
 public:
  explicit TUnstoredChanges(bool& flag) {
    SetDataManagerErrorHandler([&flag](const std::string& message) {
      std::fprintf(stderr, "%s\n", message.c_str());
      flag = true;
    });
  }
  ~TUnstoredChanges() { SetDataManagerErrorHandler(nullptr); }
  TUnstoredChanges(const TUnstoredChanges&) = delete;
  TUnstoredChanges& operator=(const TUnstoredChanges&) = delete;
};

const hv::cli::HvdbCommand sql_cmd{
    "sql",
    "sql FILE \"statement\" [--password P]  run SQL statements over a database; a query\n"
    "      prints a header of field names, one tab-separated line per row (NULL as NULL)\n"
    "      and \"<n> row(s)\"; other statements print \"<n> row(s) affected\" or \"OK\"",
    {"FILE", "statement", "--password P"}, [](hv::cli::Args& a) {
      const std::string password = a.Option("password").value_or("");
      const std::string& file = a.At(0, "FILE");
      const std::string& sql = a.At(1, "statement");
      const hv::TNarrowingLossWatch narrowing;
      const auto warn_narrowing = [&narrowing] {
        if (narrowing.Count() == 0) return;
        std::fflush(stdout);
        std::fprintf(stderr,
                     "warning: %llu value(s) lost characters outside Windows-1252 (stored as "
                     "'?'); WideString fields keep them\n",
                     static_cast<unsigned long long>(narrowing.Count()));
      };
      // A table that cannot store its changes when it closes fails the command as well.
      bool unstored = false;
      const TUnstoredChanges watch(unstored);
      try {
        // A query only reads: it opens the file read-only (other programs may write meanwhile;
        // it sees each of their changes whole or not at all).
        const bool query = LastStatementIsQuery(sql);
        hv::cli::DatabaseFile db(file, password,
                                 query ? hv::cli::DatabaseFile::Access::kRead
                                       : hv::cli::DatabaseFile::Access::kWrite);
        if (query) {
          PrintQuery(db.Store(), sql);
        } else {
          // The statements' writes are one change: after a crash all or none of them.
          hv::TStoreChange change(db.Files());
          const int rows = ExecSQL(db.Store(), sql);
          change.Commit();
          if (unstored) return 1;
          if (rows >= 0) {
            std::printf("%d row(s) affected\n", rows);
          } else {
            std::printf("OK\n");
          }
        }
      } catch (const std::exception& e) {
        warn_narrowing();
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
      }
      warn_narrowing();
      return unstored ? 1 : 0;
    }};

}  // namespace
