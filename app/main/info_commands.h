// The Info menu's "Cheat Stats" over the catalogue: counts through the catalogue's tables and
// a query dataset of the window's own on the catalogue's database.
//
//   InstallInfoCommands(form, catalogue);   // once the catalogue is bound
#pragma once

namespace hv {

class CatalogueDatasets;
class TForm1;

void InstallInfoCommands(TForm1& form, CatalogueDatasets& catalogue);
void ShowCheatStats(TForm1& form, CatalogueDatasets& catalogue);

}  // namespace hv
