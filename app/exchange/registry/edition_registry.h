// The registry entries that the installers of the earlier yearly editions (2004 to 2015) left
// under HKEY_LOCAL_MACHINE\SOFTWARE\hintvault\BaseNNNN, and the database file each names.
//
//   TPrefixRegistry registry(TPrefixRegistry::DefaultPrefix());
//   if (auto values = registry.ReadEdition(2011); values && values->Zahl) {
//     const std::string file = registry.LocalPath(EditionDatabasePath(2011, *values));
//   }
//
// Values: "Zahl" (a number; present when the edition is installed), "Cheat" (2004 to 2012:
// the installation folder, the file name is appended without a separator) and "Pfad" (2013 to
// 2015: the program file, whose name is removed ignoring case). The paths are Windows paths;
// LocalPath turns them into paths of this computer.
//
// Two registries: TPrefixRegistry reads the registry file of a Windows-compatible prefix (the
// earlier editions run that way on Linux); the native registry is read through QSettings
// (settings_registry.h, Qt).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/exchange/registry/reg_file.h"

namespace hv {

inline constexpr int kFirstEdition = 2004;
inline constexpr int kLastEdition = 2015;
inline constexpr int kEditionCount = kLastEdition - kFirstEdition + 1;
// The name of an edition's database file.
inline constexpr char kEditionDatabaseName[] = "hintvault.edb";

// The order in which the import window reads the editions: 2011 to 2015, then 2004 to 2010.
std::array<int, kEditionCount> EditionReadOrder();
// "SOFTWARE\hintvault\Base" + year.
std::string EditionKey(int year);

struct TEditionValues {
  std::optional<int32_t> Zahl;       // nullopt: missing or not a number
  std::optional<std::string> Cheat;  // nullopt: missing or not a string
  std::optional<std::string> Pfad;
};

// The earlier database file of edition `year` as a Windows path: "Cheat" + "hintvault.edb"
// (2004 to 2012), or "Pfad" without "Hintvault-DatabaseYYYY.exe" (any letter case, every
// occurrence) + "hintvault.edb" (2013 to 2015). Empty when that value is missing or empty.
std::string EditionDatabasePath(int year, const TEditionValues& values);
// Removes every occurrence of `what` from `text`, ASCII letters compared without regard to case.
std::string RemoveIgnoringCase(std::string_view text, std::string_view what);

class TEditionRegistry {
 public:
  virtual ~TEditionRegistry() = default;

  // The values of the edition's key; nullopt when there is no key. Raises std::runtime_error
  // with a readable message when the registry itself cannot be read.
  virtual std::optional<TEditionValues> ReadEdition(int year) = 0;
  // A Windows path of a value as a path of this computer; empty when it names no place here.
  virtual std::string LocalPath(std::string_view windows_path) const = 0;
};

// The registry of a Windows-compatible prefix: `prefix`/system.reg holds HKEY_LOCAL_MACHINE
// (keys relative to it; the keys of 32-bit programs in a 64-bit prefix under
// Software\Wow6432Node, which is read when the plain key is missing), and the drive letters
// are the links `prefix`/dosdevices/c: and so on. A missing system.reg is an empty registry.
// The file is read once, at the first ReadEdition.
class TPrefixRegistry final : public TEditionRegistry {
 public:
  explicit TPrefixRegistry(std::filesystem::path prefix);

  // WINEPREFIX when set and not empty, else $HOME/.wine (empty when neither is known).
  static std::filesystem::path DefaultPrefix();

  std::optional<TEditionValues> ReadEdition(int year) override;
  // "C:\Games\x.edb" -> prefix/dosdevices/c:/Games/x.edb; every folder and the file name that
  // does not exist in the letter case given is looked for ignoring case, as the Windows
  // programs of the prefix see it. Paths without a drive letter name no place here.
  std::string LocalPath(std::string_view windows_path) const override;

  const std::filesystem::path& Prefix() const { return prefix_; }

 private:
  std::filesystem::path prefix_;
  std::optional<TRegFile> file_;
};

// The edition values of a key of a registry file (nullptr: no key).
std::optional<TEditionValues> EditionValuesOf(const TRegKey* key);

}  // namespace hv
