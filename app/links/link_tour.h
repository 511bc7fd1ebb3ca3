// The link manager and the Info menu's windows in the scripted walk through the main window
// (window_tour.h).
#pragma once

#include <QString>

namespace hv {

class TForm1;
struct TEditorTourSteps;

// Saves DIR/links-Turladd.png (a link typed in), links-Turledi.png (a link with a logo),
// links-Turlsortby.png, links-Turlfavo.png (after "Load your favourites", one address
// clicked), info-Tcheatstats.png and info-Thistory.png (after "Sum"). Every window is closed
// with its Close button, so nothing is written.
void TakeLinkPictures(TForm1& form, const TEditorTourSteps& steps, const QString& dir);

}  // namespace hv
