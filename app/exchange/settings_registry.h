// The registry of earlier editions read through QSettings: on Windows the native registry
// (HKEY_LOCAL_MACHINE\SOFTWARE\hintvault, the 32-bit view the earlier editions wrote), elsewhere
// any settings file with one group per edition ("Base2011/Zahl"). DefaultEditionRegistry picks
// the registry of this system: the native one on Windows, on other systems the registry file
// of the Windows-compatible prefix (edition_registry.h).
#pragma once

#include <QSettings>
#include <QString>
#include <memory>

#include "app/exchange/registry/edition_registry.h"

namespace hv {

class TSettingsRegistry final : public TEditionRegistry {
 public:
  // `root`: the key holding the BaseNNNN keys, or a settings file for `format`.
  TSettingsRegistry(QString root, QSettings::Format format);

  // "Zahl" counts as a number when its value converts to a whole number; "Cheat" and "Pfad"
  // are read as text.
  std::optional<TEditionValues> ReadEdition(int year) override;
  // Windows paths are paths of this computer here.
  std::string LocalPath(std::string_view windows_path) const override;

 private:
  QString root_;
  QSettings::Format format_;
};

std::unique_ptr<TEditionRegistry> DefaultEditionRegistry();

}  // namespace hv
