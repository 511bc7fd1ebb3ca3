// Opening the entry editors from the main window: double-click, Enter, "Edit Cheat" and the
// pop-up's edit command open the editor of the page's catalogue on the located entry,
// modally; afterwards the list is refreshed with its cursor back on the same entry.
#pragma once

namespace hv {

class CatalogueDatasets;
class TForm1;

// Fills the main window's open-entry hook with the editors of `catalogue` (which must outlive
// the window's use of the hook).
void InstallEntryEditors(TForm1& form, CatalogueDatasets& catalogue);

}  // namespace hv
