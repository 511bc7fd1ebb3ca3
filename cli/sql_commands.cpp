// hvdb sql FILE "statement" [--password P]: runs SQL statements over a database.
//
// FILE is a container file or a directory of plain table files; --password P opens a
// password-protected container. Every statement of the text runs in order; the command
// prints the count of affected rows when a statement set it, else "OK". A query statement
// that cannot be run, or any engine error, prints the engine's message and exits with 1.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "cli/command.h"
#include "engine/container/page_file.h"
#include "engine/container/pfs_manager.h"
#include "engine/container/plain_file_system.h"
#include "engine/sql/sql_script_processor.h"
#include "engine/table/data_manager.h"

namespace {

using namespace hv;

// The database at FILE, opened for writing and released at the end.
class WritableDatabase {
 public:
  WritableDatabase(const std::string& file, const std::string& password) : file_(file) {
    if (std::filesystem::is_directory(file)) {
      disk_ = std::make_unique<TDiskPlainFileSystem>(file);
      store_ = disk_.get();
    } else {
      if (!std::filesystem::exists(file)) throw std::runtime_error("no such file: " + file);
      bool read_only = false;
      store_ = TPFSManager::Instance().GetPFSHandle(file, password, dfmNormal, false, read_only,
                                                    kStoreKindContainer);
      if (store_ == nullptr)
        throw std::runtime_error(
            "TEasyDatabase.Open - Invalid password or corrupted database file.");
      container_ = true;
      if (read_only) throw std::runtime_error("the database file cannot be written: " + file);
    }
    db_ = std::make_unique<TSimpleDatabaseStore>(file, store_);
  }
  ~WritableDatabase() {
    db_.reset();
    if (container_) TPFSManager::Instance().ReleasePFSHandle(file_);
  }
  WritableDatabase(const WritableDatabase&) = delete;
  WritableDatabase& operator=(const WritableDatabase&) = delete;
  TSimpleDatabaseStore& Store() { return *db_; }

 private:
  std::string file_;
  std::unique_ptr<TDiskPlainFileSystem> disk_;
  TAbstractPlainFileSystem* store_ = nullptr;
  bool container_ = false;
  std::unique_ptr<TSimpleDatabaseStore> db_;
};

const hv::cli::HvdbCommand sql_cmd{
    "sql", "sql FILE \"statement\" [--password P]  run SQL statements over a database",
    [](hv::cli::Args& a) {
      const std::string password = a.Option("password").value_or("");
      const std::string& file = a.At(0, "FILE");
      const std::string& sql = a.At(1, "statement");
      try {
        WritableDatabase db(file, password);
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
