// hvdb sql FILE "statement" [--password P]: runs SQL statements over a database.
//
// FILE is a container file or a directory of plain table files; --password P opens a
// password-protected container. Every statement of the text runs in order; the command
// prints the count of affected rows when a statement set it, else "OK". A query statement
// that cannot be run, or any engine error, prints the engine's message and exits with 1.
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "cli/command.h"
#include "cli/database_file.h"
#include "engine/container/page_file.h"
#include "engine/container/pfs_manager.h"
#include "engine/container/plain_file_system.h"
#include "engine/sql/sql_script_processor.h"
#include "engine/table/data_manager.h"

namespace {

using namespace hv;

const hv::cli::HvdbCommand sql_cmd{
    "sql", "sql FILE \"statement\" [--password P]  run SQL statements over a database",
    [](hv::cli::Args& a) {
      const std::string password = a.Option("password").value_or("");
      const std::string& file = a.At(0, "FILE");
      const std::string& sql = a.At(1, "statement");
      try {
        hv::cli::DatabaseFile db(file, password, hv::cli::DatabaseFile::Access::kWrite);
        const int rows = ExecSQL(db.Store(), sql);
        if (rows >= 0) {
          std::printf("%d row(s) affected\n", rows);
        } else {
          std::printf("OK\n");
        }
      } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
      }
      return 0;
    }};

}  // namespace
