// Deleting an entry: the main window's "Delete Cheat" / "Delete Walkthrough" / "Delete Own
// Cheat" (tool bar and pop-up menu) on the PC cheats, walkthrough, console and own pages.
//
// After the question "Delete selected Cheat?" (walkthroughs: "Delete selected Walkthrough?")
// with the title in single quotes below it, the entry goes together with everything that
// hangs on it: its note-and-picture row, every file row, its favourites row and its web links
// (`gamelink` rows of its catalogue). The list then shows the row that moved up into the
// deleted one's place (the new last row when the last one went). There is no undo.
#pragma once

#include "app/view_code.h"

namespace hv {

class CatalogueDatasets;
class TForm1;
struct TEntryTables;

// Deletes entry `id` and its rows from complete `tables` of the catalogue with gamelink
// `tabelle`. The entry table's cursor ends wherever the deletion leaves it. False (nothing
// deleted) when the entry does not exist. Engine failures arrive as exceptions; rows already
// deleted stay deleted.
bool DeleteEntryRows(const TEntryTables& tables, int tabelle, int id);

// The delete command of `view` on the list's current row: asks, deletes, refreshes the list
// and clears the status panels. Does nothing on the other pages or without a current row.
void DeleteSelectedEntry(TForm1& form, CatalogueDatasets& catalogue, ViewCode view);

}  // namespace hv
