// The database an hvdb command works on: a container file or a directory of plain table
// files, held for the command's run and released at its end.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/container/plain_file_system.h"
#include "engine/table/data_manager.h"

namespace hv {
class TESingleFileSystem;
}

namespace hv::cli {

class DatabaseFile {
 public:
  enum class Access { kRead, kWrite };
  // Opens FILE (a directory or an existing container; `password` for a protected one).
  // Throws when the file is missing, the password is wrong or the container is damaged,
  // and for kWrite when the container can only be read.
  DatabaseFile(const std::string& file, const std::string& password, Access access);
  ~DatabaseFile();
  DatabaseFile(const DatabaseFile&) = delete;
  DatabaseFile& operator=(const DatabaseFile&) = delete;

  TSimpleDatabaseStore& Store() { return *db_; }
  // The file store the tables live in (for TStoreChange).
  TAbstractPlainFileSystem* Files() { return store_; }
  // The container, or nullptr for a directory of table files.
  TESingleFileSystem* Container();
  // Names of the tables in the database (their .dat files without the extension).
  std::vector<std::string> TableNames();

 private:
  std::string file_;
  std::unique_ptr<TDiskPlainFileSystem> disk_;
  TAbstractPlainFileSystem* store_ = nullptr;
  bool container_ = false;
  std::unique_ptr<TSimpleDatabaseStore> db_;
};

}  // namespace hv::cli
