/*
 * Serves a file store whose files all live inside one TESingleFileSystem container, created here
 * and owned for the store's whole life. The constructor picks the container's open mode and page
 * layout. OpenFile hands out TESFSFile objects bound to that container by reference, so every file
 * operation goes through the container's handles. The change calls, the whole-file calls and the
 * name listing pass straight to the container. DeleteFile, RenameFile and FileExists turn any
 * exception into false, so a caller cannot tell a failure from an absent file.
 */
#include "engine/container/esfs_plain_file_system.h"

#include <algorithm>
#include <stdexcept>

#include "engine/container/directory.h"
#include "engine/container/esfs_table_file.h"
#include "engine/container/single_file_system.h"

namespace hv {

namespace {
constexpr uint32_t kDirectoryAttribute = 0x10;
constexpr uint32_t kShareDenyWrite = 0x20;  // read and write, writes denied to others
}  // namespace

TESFSPlainFileSystem::TESFSPlainFileSystem(const std::string& location, bool create, bool in_memory,
                                           bool read_only, int file_mode, uint8_t kind,
                                           std::string_view password)
    : TAbstractPlainFileSystem(location, kind), read_only_(read_only), in_memory_(in_memory) {
  // Create wins over read_only; a read-only store opens shared, any other store opens read-write
  // with writes denied to other openers.
  const uint32_t mode = create      ? kOpenModeCreate
                        : read_only ? kFileModeShared
                                    : (kFileModeReadWrite | kShareDenyWrite);
  // The free-space manager's directory threshold must be set to the layout's pages per extent
  // before the container is built from the same layout.
  const TPageLayout layout = PageLayoutForMode(file_mode);
  SetDirectoryUniformThreshold(layout.ExtentPageCount);
  container_ = std::make_unique<TESingleFileSystem>(location, mode, in_memory, password, "", "",
                                                    layout.PageSize, layout.ExtentPageCount, -1);
}

void TESFSPlainFileSystem::BeginChange() {
  container_->BeginChange();
}

bool TESFSPlainFileSystem::EndChange() {
  return container_->EndChange();
}

void TESFSPlainFileSystem::AbandonChange() {
  container_->AbandonChange();
}

bool TESFSPlainFileSystem::ChangeLockedOut() const {
  return container_->ChangeLockedOut();
}

TESFSPlainFileSystem::~TESFSPlainFileSystem() {
  // files_ belongs to the base class, which is destroyed after container_; clearing it here lets
  // each TESFSFile flush and close its handle while the container still exists.
  files_.clear();  // the files close their handles while the container still exists
}

TAbstractFile* TESFSPlainFileSystem::OpenFile(const std::string& name, bool create, bool read_only,
                                              bool exclusive) {
  // Names are checked before the container is touched, so a second open of the same name raises
  // without creating a handle.
  if (FindOpenFile(name) != nullptr) {
    throw std::runtime_error("TESFSPlainFileSystem.OpenFile - File \"" + name +
                             "\" is already open.");
  }
  auto file = std::make_unique<TESFSFile>(this, *container_, name, exclusive, read_only);
  // The file opens before it is registered; if Open raises, the unique_ptr frees it and the store
  // never lists it.
  file->Open(create);
  return AddFile(std::move(file));
}

void TESFSPlainFileSystem::CloseFile(TAbstractFile* file) {
  FreeFile(file);
}

bool TESFSPlainFileSystem::DeleteFile(const std::string& name) {
  try {
    return container_->DeleteFile(name);
  } catch (const std::exception&) {
    return false;
  }
}

bool TESFSPlainFileSystem::RenameFile(const std::string& old_name, const std::string& new_name) {
  try {
    return container_->RenameFile(old_name, new_name);
  } catch (const std::exception&) {
    return false;
  }
}

bool TESFSPlainFileSystem::FileExists(const std::string& name) {
  try {
    return container_->FileExists(name);
  } catch (const std::exception&) {
    return false;
  }
}

void TESFSPlainFileSystem::GetFileNames(std::string_view extension,
                                        std::vector<std::string>& list) {
  list.clear();
  TESFSSearchRec rec;
  // The pattern is rooted in the container root; for example, extension ".dat" gives "\*.dat".
  const std::string pattern = "\\*" + std::string(extension);
  for (int found = container_->FindFirst(pattern, 0, rec); found == 0;
       found = container_->FindNext(rec)) {
    // Entries with the directory bit set are folders and are skipped.
    if (rec.Attr & kDirectoryAttribute) continue;
    std::string name = StripFileExt(rec.Name);
    // Names are compared after the extension is stripped, with a linear search, so each base name
    // is listed once.
    if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(std::move(name));
  }
  // The search is closed once FindFirst or FindNext returns nonzero.
  container_->FindClose(rec);
}

}  // namespace hv
