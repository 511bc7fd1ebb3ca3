/*
 * Implements the file stores. The shared base keeps the files a store opened and finds them by
 * lower-cased name; the three concrete stores differ in what opening, closing, deleting, renaming
 * and listing mean. The disk store first maps each name to a directory entry through ResolveName,
 * so a name in any case reaches an existing file. The temporary store builds on it but keeps its
 * files open until they are deleted or renamed or the store is freed. The memory store has no disk
 * at all, so its file list is its whole content. TStoreChange::Commit turns a failed EndChange
 * into an exception.
 */
#include "engine/container/plain_file_system.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "engine/container/esfs_file.h"
#include "engine/container/locale_text.h"

namespace hv {

// The search also stops at '/', so a dot in a directory part is not taken: "a/b.dat" gives ".dat",
// while "dir.v1/table" and "name" give an empty string.
std::string ExtractFileExt(std::string_view name) {
  const auto dot = name.find_last_of("./");
  if (dot == std::string_view::npos || name[dot] != '.') return {};
  return std::string(name.substr(dot));
}

// Cuts exactly the characters ExtractFileExt found, e.g. "x.tar.dat" becomes "x.tar".
std::string StripFileExt(std::string_view name) {
  return std::string(name.substr(0, name.size() - ExtractFileExt(name).size()));
}

// ---------------------------------------------------------------- TAbstractPlainFileSystem

void TStoreChange::Commit() {
  // store_ is cleared before EndChange runs, so the destructor never ends the same change again,
  // even when this throws.
  TAbstractPlainFileSystem* store = std::exchange(store_, nullptr);
  if (store != nullptr && !store->EndChange()) {
    // The locked-out case is asked only after a failure, to choose between the two messages.
    if (store->ChangeLockedOut()) throw std::runtime_error(kLockedMessage);
    throw std::runtime_error("Cannot save the changes in \"" + store->Location() + "\"");
  }
}

TAbstractPlainFileSystem::TAbstractPlainFileSystem(std::string location, uint8_t kind)
    : location_(std::move(location)), kind_(kind) {}

TAbstractPlainFileSystem::~TAbstractPlainFileSystem() {
  // Newest first, as files may depend on nothing but their store.
  while (!files_.empty()) files_.pop_back();
}

TAbstractFile* TAbstractPlainFileSystem::FindOpenFile(const std::string& name) const {
  // Both sides are lowered with the same rule and the scan runs in opening order, so the first
  // match is the file opened earliest.
  const std::string wanted = AnsiLowerCase(name);
  for (const auto& file : files_) {
    if (AnsiLowerCase(file->FileName()) == wanted) return file.get();
  }
  return nullptr;
}

TAbstractFile* TAbstractPlainFileSystem::AddFile(std::unique_ptr<TAbstractFile> file) {
  files_.push_back(std::move(file));
  return files_.back().get();
}

// The file is moved out and erased from the list before it is destroyed, so the store no longer
// lists it while its destructor runs.
bool TAbstractPlainFileSystem::FreeFile(TAbstractFile* file) {
  auto it = std::find_if(files_.begin(), files_.end(),
                         [file](const auto& listed) { return listed.get() == file; });
  if (it == files_.end()) return false;
  std::unique_ptr<TAbstractFile> doomed = std::move(*it);
  files_.erase(it);
  doomed.reset();
  return true;
}

// ---------------------------------------------------------------- TDiskPlainFileSystem

TDiskPlainFileSystem::TDiskPlainFileSystem(std::string directory, uint8_t kind)
    : TAbstractPlainFileSystem(std::move(directory), kind) {}

std::string TDiskPlainFileSystem::FullPath(const std::string& name) const {
  // An empty location means the current directory, and the name is used exactly as given.
  if (location_.empty()) return name;
  // Avoids a doubled slash when the location already ends in one.
  if (location_.back() == '/') return location_ + name;
  return location_ + "/" + name;
}

std::string TDiskPlainFileSystem::ResolveName(const std::string& name) const {
  // Names that are empty or contain a path are never resolved, only plain names inside the
  // location.
  if (name.empty() || name.find('/') != std::string::npos) return name;
  struct stat info {};
  // lstat lets an entry of exactly this name win even when it is a link that leads nowhere.
  if (::lstat(FullPath(name).c_str(), &info) == 0) return name;
  DIR* dir = ::opendir(location_.empty() ? "." : location_.c_str());
  if (dir == nullptr) return name;
  const std::string wanted = AnsiLowerCase(name);
  std::string found;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string entry_name = entry->d_name;
    if (AnsiLowerCase(entry_name) != wanted) continue;
    // Keeps the smallest matching entry in byte order, e.g. "data.dat" and "DATA.dat" for
    // "Data.Dat" give "DATA.dat", since 'D' sorts before 'd'.
    if (found.empty() || entry_name < found) found = entry_name;
  }
  ::closedir(dir);
  // Without a match the given name stands, so a new file is created under exactly that spelling.
  return found.empty() ? name : found;
}

TAbstractFile* TDiskPlainFileSystem::OpenFile(const std::string& given_name, bool create,
                                              bool read_only, bool exclusive) {
  const std::string name = ResolveName(given_name);
  // The check uses the resolved name, but the message shows the path of the name the caller gave.
  if (FindOpenFile(name) != nullptr) {
    throw std::runtime_error("TDiskPlainFileSystem.OpenFile - File \"" + FullPath(given_name) +
                             "\" is already open.");
  }
  auto file = std::make_unique<TDiskFile>(this, location_, name, exclusive, read_only);
  // If Open throws, the unique_ptr frees the file and nothing is listed.
  file->Open(create);
  return AddFile(std::move(file));
}

void TDiskPlainFileSystem::CloseFile(TAbstractFile* file) {
  // A file this store did not open is ignored, since FreeFile then only returns false.
  FreeFile(file);
}

bool TDiskPlainFileSystem::DeleteFile(const std::string& name) {
  return ::unlink(FullPath(ResolveName(name)).c_str()) == 0;
}

bool TDiskPlainFileSystem::RenameFile(const std::string& old_name, const std::string& new_name) {
  const std::string from = ResolveName(old_name);
  // A new name that only changes the case of the old one is taken as written.
  std::string to = ResolveName(new_name);
  // E.g. renaming "a.dat" to "A.dat": the new name resolves back to "a.dat", equal to `from`, so
  // "A.dat" is used as written.
  if (to == from) to = new_name;
  return std::rename(FullPath(from).c_str(), FullPath(to).c_str()) == 0;
}

bool TDiskPlainFileSystem::FileExists(const std::string& name) {
  struct stat info {};
  // stat follows links, and a directory of that name does not count as a file.
  return ::stat(FullPath(ResolveName(name)).c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

void TDiskPlainFileSystem::GetFileNames(std::string_view extension,
                                        std::vector<std::string>& list) {
  list.clear();
  DIR* dir = ::opendir(location_.empty() ? "." : location_.c_str());
  if (dir == nullptr) return;
  const std::string wanted = AnsiLowerCase(extension);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    // Shorter names are skipped so that the tail taken below stays inside the name.
    if (name.size() < extension.size()) continue;
    if (AnsiLowerCase(name.substr(name.size() - extension.size())) != wanted) continue;
    struct stat info {};
    // Directories, including "." and "..", are left out, as are entries that cannot be examined.
    if (::stat(FullPath(name).c_str(), &info) != 0 || S_ISDIR(info.st_mode)) continue;
    list.push_back(StripFileExt(name));
  }
  ::closedir(dir);
  // readdir gives no defined order, so the list is sorted in byte order.
  std::sort(list.begin(), list.end());
}

// ---------------------------------------------------------------- TTemporaryPlainFileSystem

TTemporaryPlainFileSystem::TTemporaryPlainFileSystem(std::string directory)
    : TDiskPlainFileSystem(std::move(directory), kStoreKindTemporary) {}

TAbstractFile* TTemporaryPlainFileSystem::OpenFile(const std::string& name, bool create,
                                                   bool read_only, bool exclusive) {
  // A second open returns the same object; the read_only and exclusive of this call are not
  // applied to it.
  if (TAbstractFile* open = FindOpenFile(name)) {
    if (create) open->SetSize(0);
    open->Seek(0, 0);
    return open;
  }
  auto file = std::make_unique<TDiskFile>(this, location_, name, exclusive, read_only);
  // Marked temporary before Open, so that closing the file removes it from disk.
  file->SetTemporary(true);
  file->Open(create);
  return AddFile(std::move(file));
}

// Files stay open until DeleteFile, RenameFile or the store's destructor frees them.
void TTemporaryPlainFileSystem::CloseFile(TAbstractFile*) {}

bool TTemporaryPlainFileSystem::DeleteFile(const std::string& name) {
  if (TAbstractFile* open = FindOpenFile(name)) {
    FreeFile(open);  // closing a temporary file deletes it
    // Success is judged by the disk afterwards, through the disk store's FileExists.
    return !FileExists(name);
  }
  return TDiskPlainFileSystem::DeleteFile(name);
}

bool TTemporaryPlainFileSystem::RenameFile(const std::string& old_name,
                                           const std::string& new_name) {
  // Renaming works on the disk entry, so the open file is released first; afterwards the file is
  // no longer open, and the next OpenFile opens it anew.
  if (TAbstractFile* open = FindOpenFile(old_name)) {
    // Closed without the delete-on-close, so that the contents can still be renamed.
    static_cast<TDiskFile*>(open)->CloseKeepingFile();
    FreeFile(open);
  }
  return TDiskPlainFileSystem::RenameFile(old_name, new_name);
}

// ---------------------------------------------------------------- TMemoryPlainFileSystem

TMemoryPlainFileSystem::TMemoryPlainFileSystem(std::string location)
    : TAbstractPlainFileSystem(std::move(location), kStoreKindMemory) {}

TAbstractFile* TMemoryPlainFileSystem::OpenFile(const std::string& name, bool create,
                                                bool read_only, bool exclusive) {
  if (TAbstractFile* open = FindOpenFile(name)) {
    if (create) open->SetSize(0);
    open->Seek(0, 0);
    // Unlike the temporary store, a reopen takes the read-only setting of the new call.
    open->SetReadOnly(read_only);
    return open;
  }
  auto file = std::make_unique<TMemoryFile>(this, name, exclusive, read_only);
  file->Open(create);
  return AddFile(std::move(file));
}

// Closing keeps the contents; only DeleteFile or freeing the store drops them.
void TMemoryPlainFileSystem::CloseFile(TAbstractFile*) {}

bool TMemoryPlainFileSystem::DeleteFile(const std::string& name) {
  TAbstractFile* open = FindOpenFile(name);
  // False for a name that has no file; the file's contents go with it.
  return open != nullptr && FreeFile(open);
}

bool TMemoryPlainFileSystem::RenameFile(const std::string& old_name, const std::string& new_name) {
  TAbstractFile* open = FindOpenFile(old_name);
  if (open == nullptr) return false;
  TAbstractFile* target = FindOpenFile(new_name);
  // Renaming a file to a case variant of its own name is allowed, since the match found is the
  // file itself.
  if (target != nullptr && target != open) return false;  // would leave two files of one name
  open->SetFileName(new_name);
  return true;
}

bool TMemoryPlainFileSystem::FileExists(const std::string& name) {
  return FindOpenFile(name) != nullptr;
}

void TMemoryPlainFileSystem::GetFileNames(std::string_view extension,
                                          std::vector<std::string>& list) {
  list.clear();
  const std::string wanted = AnsiLowerCase(extension);
  for (const auto& file : files_) {
    // Matches on the part after the last '.', keeps the full names and lists them in opening
    // order, unsorted.
    if (AnsiLowerCase(ExtractFileExt(file->FileName())) == wanted) list.push_back(file->FileName());
  }
}

}  // namespace hv
