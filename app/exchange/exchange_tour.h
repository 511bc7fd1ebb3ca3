// The data exchange windows in the scripted walk through the main window (window_tour.h).
#pragma once

#include <QString>

namespace hv {

class TForm1;
struct TEditorTourSteps;

// Saves DIR/exchange-Ttakeownbase.png ("Take Data", after "Get old Data" of 2011 on the
// registry of this system), exchange-Tcopyownb.png (the copy window of the PC cheat on the
// third row, not copied), exchange-Tupdateform.png ("Update infos") and exchange-Tonline.png
// (the Cheat Crawler of that PC cheat). Nothing is written to the catalogue.
void TakeExchangePictures(TForm1& form, const TEditorTourSteps& steps, const QString& dir);

}  // namespace hv
