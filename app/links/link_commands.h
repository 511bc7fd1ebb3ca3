// Where the link manager meets the main window: the links page's pop-up menu ("Add Url",
// "Edit Url", "Delete Url", "IE Favorites", "Filter Url"), the tool bar's add, edit, delete
// and filter buttons on that page, and the opening of a link row (double-click, Enter).
//
//   InstallLinkCommands(form, catalogue);   // once the catalogue is bound
//
// Each command works on table `urlman` and the page's list "linksql"; after a change the
// table is re-read, the list's query runs again (its content filter stays) and the list
// returns to the same row number.
#pragma once

#include <QString>

namespace hv {

class CatalogueDatasets;
class TForm1;

void InstallLinkCommands(TForm1& form, CatalogueDatasets& catalogue);

// The commands themselves, on the links page's current row where they need one.
void AddLink(TForm1& form, CatalogueDatasets& catalogue, const QString& preset_url = {});
// Opens the editor on the link `id` (the table row located and put into edit state first).
void EditLink(TForm1& form, CatalogueDatasets& catalogue, int id);
void DeleteLink(TForm1& form, CatalogueDatasets& catalogue);
void FilterLinks(TForm1& form, CatalogueDatasets& catalogue);
void ShowBrowserFavourites(TForm1& form, CatalogueDatasets& catalogue);
// `urlman` re-read, the list's query run again and the list repainted at the same row number.
void RefreshLinks(TForm1& form, CatalogueDatasets& catalogue);

}  // namespace hv
