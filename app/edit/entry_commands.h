// The main window's commands that add and delete entries and open the favourites window:
// "Add new ..." and "Delete ..." on the tool bar and in the lists' pop-up menu, and
// "My Favorites" on both.
//
//   add      the page's add dialog (add_title_dialog.h); afterwards the page's list is read
//            again with the new entry selected and the status panels cleared;
//   delete   entry_deletion.h;
//   My Favorites  the favourites window (favourites_window.h) on the page's catalogue; its
//            entries open in the editors through the main window's open-entry hook.
// The links and search engine pages have neither add dialog nor deletion here.
#pragma once

#include <string_view>

#include "app/view_code.h"

namespace hv {

class CatalogueDatasets;
class TForm1;

// Connects the commands to `catalogue` (which must outlive the window's use of them).
void InstallEntryCommands(TForm1& form, CatalogueDatasets& catalogue);

// The title list of a catalogue page ("Cheatsql", "walk1", "konsole1", "ownsql"); "" for
// the other pages.
std::string_view TitleListOfView(ViewCode view);

// The commands themselves, as the buttons run them.
void AddEntry(TForm1& form, CatalogueDatasets& catalogue, ViewCode view);
void ShowFavourites(TForm1& form, CatalogueDatasets& catalogue);

}  // namespace hv
