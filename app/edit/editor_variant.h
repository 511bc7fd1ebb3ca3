// The four entry editors as data: one layout and one behaviour (entry_editor.h), and this
// table of how the PC cheats, walkthrough, console and own editors differ.
//
//   const TEditorVariant& v = EditorVariant(kTabelleKonsole);   // "TEditkon"
//   v.EntryTable == "konsole", v.FavouriteCopiesSystem == true
#pragma once

#include <QString>
#include <span>
#include <string_view>

#include "app/view_code.h"

namespace hv {

struct TEditorVariant {
  std::string_view ClassName;  // "Teditpc", "TEditwalk", "TEditkon", "TEditown"
  int Tabelle;                 // gamelink `tabelle` code; also the picture window's catalogue
  ViewCode View;               // the main window page of the catalogue
  std::string_view EntryTable;
  std::string_view NoteTable;  // note and picture
  std::string_view FileTable;
  std::string_view FavouriteTable;
  const char* CaptionPrefix;
  const char* BodyTab;
  const char* LinksTab;
  const char* DateHeading;     // first heading of the info grid
  bool HasArtAndSystem;        // "Game Art" and "Game System" boxes
  bool FavouriteCopiesSystem;  // favourite rows also hold `System`
  bool PictureBeforeFiles;     // info grid headings 5 and 6 are "Pic", "Files"
  bool NeverUpdated;           // "Last Update" always shows "NoUpdate"
  bool HasOnlineLookup;        // the "Cheat Crawler" box
  bool HasCopyToOwn;           // the "Copy" button
  const char* StemSuffix;      // suffix of the proposed file name; "" means "-" + `System`
  bool SubjectWithSystem;      // Submit subject names the system
  const char* SubjectPrefix;
  bool CancelDiscards;          // Cancel drops the entry row's pending changes
  bool EditOnOpen;              // opening puts the entry row and the file table into edit state
  bool NoteIsRtf;               // notes stored as rich text (descriptions always are)
  const char* FileFilter;       // the "File to Base" dialog's filter (Qt form)
  const char* FileSuffix;       // its default suffix
  const char* PictureSuffix;    // default suffix of the picture dialog ("" none)
  const char* SaveFilesFilter;  // the "File to Disk" dialog's filter ("" none)
};

// The editor of a gamelink `tabelle` code (1 to 4); the PC cheats editor for any other.
const TEditorVariant& EditorVariant(int tabelle);
// The editor of a main window page; nullptr for the search engine and links pages.
const TEditorVariant* EditorVariantOfView(ViewCode view);

// The `year` list: "2016" down to "1979", then "2017" to "2021".
std::span<const QString> YearChoices();

}  // namespace hv
