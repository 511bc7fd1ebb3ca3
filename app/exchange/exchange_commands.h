// Where the data exchange windows are opened: the main window's "Take Data" (the own-base
// import, take_own_base.h) and "Update infos" (the update window, update_window.h), and the
// entry editors' "Copy" (copy_own_base.h) and "Cheat Crawler" (online_lookup.h).
//
//   InstallExchangeCommands(form, catalogue);       // once the catalogue is bound
//   AddExchangeHooks(hooks, form, catalogue);       // where an editor is opened
#pragma once

#include <functional>
#include <memory>

namespace hv {

class CatalogueDatasets;
class TEditionRegistry;
class TForm1;
struct TEditorHooks;

// The registry of earlier editions "Take Data" reads; the system's own (DefaultEditionRegistry)
// unless replaced (tests). Returns the previous maker.
using EditionRegistryMaker = std::function<std::unique_ptr<TEditionRegistry>()>;
EditionRegistryMaker SetEditionRegistryMaker(EditionRegistryMaker maker);

// Enables and connects "Take Data" and "Update infos" (the catalogue must outlive the window's
// use of them).
void InstallExchangeCommands(TForm1& form, CatalogueDatasets& catalogue);
// Fills the editors' copy_to_own and online_lookup hooks.
void AddExchangeHooks(TEditorHooks& hooks, TForm1& form, CatalogueDatasets& catalogue);

// The commands themselves.
void ShowTakeOwnBase(TForm1& form, CatalogueDatasets& catalogue, TEditionRegistry& registry);
void ShowUpdates(TForm1& form, CatalogueDatasets& catalogue);
// The own list read again ("Select * from own order by titel") and repainted.
void RerunOwnList(TForm1& form, CatalogueDatasets& catalogue);

}  // namespace hv
