// The add dialogs and the favourites window in the scripted walk through the main window
// (window_tour.h).
#pragma once

#include <QString>

namespace hv {

class TForm1;
struct TEditorTourSteps;

// Saves DIR/add-Taddnewtitl.png (the PC cheats dialog with a title and text typed in),
// add-Taddkonsole.png (the console dialog on its " Options " page), add-Taddown.png and
// favourites.png (the favourites window on the PC cheats tab). Every window is closed with
// Cancel or Close, so nothing is written.
void TakeAddAndFavouritesPictures(TForm1& form, const TEditorTourSteps& steps, const QString& dir);

}  // namespace hv
