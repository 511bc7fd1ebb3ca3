/*
 * Builds the fixed help windows that the entry editor's "?" buttons show, one per page: notes,
 * files, favourites, rating and web links. A switch on the kind returns a new TTextWindow with
 * that page's caption and text, owned by the caller, who shows it modally. The texts only describe
 * the pages; nothing here checks or stores anything.
 */
#include "app/edit/editor_info_windows.h"

namespace hv {

// There is no default case, so compilers that warn about an unhandled enumerator in a switch flag
// a new TEditorInfo value that has no window yet.
std::unique_ptr<TTextWindow> MakeEditorInfoWindow(TEditorInfo kind, QWidget* parent) {
  switch (kind) {
    case TEditorInfo::Notes:
      return std::make_unique<TTextWindow>(
          QStringLiteral("Notes Info"),
          QStringLiteral(
              "Notes are your own remarks to an entry: where you got stuck, which code "
              "worked, what you still want to try.\n\n"
              "Every entry can hold one note. It is kept apart from the entry's text, so an "
              "update of the catalogue leaves your notes alone.\n\n"
              "Type the note on the \"Notes\" page; it is stored when you close the editor "
              "with \"OK\"."),
          parent);
    // The extension list here is only text shown to the user; this window does not check any file.
    case TEditorInfo::Files:
      return std::make_unique<TTextWindow>(
          QStringLiteral("File Info"),
          QStringLiteral("Files belonging to a game (save games, trainers, maps, documents) can be "
                         "stored with its entry inside the database.\n\n"
                         "Allowed are files with the extensions zip, rar, txt and doc.\n\n"
                         "  File to Base   stores a file from your disk with the entry\n"
                         "  File to Disk   writes the selected stored file back to your disk\n"
                         "  Delete Files   removes the selected file from the entry"),
          parent);
    case TEditorInfo::Favorites:
      return std::make_unique<TTextWindow>(
          QStringLiteral("Favorites Info"),
          QStringLiteral("Favorites are the entries you need most; the favorites list of the main "
                         "window shows them all, so you reach them with one click.\n\n"
                         "  Add to Favorites   puts this entry on the list\n"
                         "  Remove             takes it off again\n\n"
                         "The change is stored when you close the editor with \"OK\"."),
          parent);
    // The five star levels are listed from best to worst; "No Rating" is the sixth choice named in
    // the same text.
    case TEditorInfo::Rate:
      return std::make_unique<TTextWindow>(
          QStringLiteral("Rate Info"),
          QStringLiteral(
              "Rate the game of this entry with one to five stars:\n\n"
              "  5 Stars   Top Game\n"
              "  4 Stars   Very Good\n"
              "  3 Stars   Good\n"
              "  2 Stars   Average\n"
              "  1 Star    Bad\n\n"
              "\"No Rating\" takes the rating away; an entry nobody rated shows no stars."),
          parent);
    case TEditorInfo::Links:
      return std::make_unique<TTextWindow>(
          QStringLiteral("Links Info"),
          QStringLiteral(
              "Keep web addresses that belong to a game with its entry: the developer's "
              "page, fan sites, patches, forums.\n\n"
              "Type the address into the box and press \"Add a Link\". Double-click a link "
              "in the list to open it in your web browser; \"Delete\" removes the selected "
              "link."),
          parent);
  }
  // Reached only for a value outside the five enumerators, such as an integer cast to TEditorInfo,
  // since each case returns.
  return nullptr;
}

}  // namespace hv
