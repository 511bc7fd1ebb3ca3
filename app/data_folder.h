// Where the program keeps the files it writes: the catalogue (hintvault.edb), the usage log
// (cheatlog.txt), the search history (suchlog.txt) and the toolbar settings (hintvault.ini).
//
// Beside the executable when its folder can be written (a build folder or a portable copy);
// otherwise, as for a program installed from the package, in the user's XDG data folder
// ($XDG_DATA_HOME/hintvault, by default ~/.local/share/hintvault). When the chosen folder has
// no catalogue yet, one is copied there first: the one beside the executable (kept there by
// an earlier installation), else the installed one (<prefix>/share/hintvault/hintvault.edb,
// found from the executable's <prefix>/bin). The installed files are never written.
#pragma once

#include <QString>

namespace hv {

// The installed catalogue relative to the executable's folder.
inline constexpr char kInstalledCatalogueDir[] = "../share/hintvault/";

struct DataFolder {
  // The folder, with a trailing separator.
  QString dir;
  // True when the catalogue was copied from the installed one during this call.
  bool catalogue_copied = false;
  // Why the folder could not be made or the catalogue not copied; empty when all went well.
  // The program still starts: the catalogue's open then reports the missing file.
  QString problem;
};

// The data folder for the executable folder `exe_dir` (with a trailing separator), made
// when missing. `xdg_data_home` is the user's XDG data folder (without "hintvault").
DataFolder ResolveDataFolder(const QString& exe_dir, const QString& xdg_data_home);

// ResolveDataFolder with the user's XDG data folder as QStandardPaths names it.
DataFolder ResolveDataFolder(const QString& exe_dir);

}  // namespace hv
