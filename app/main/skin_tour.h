// Skins in the scripted walk through the main window (window_tour.h).
#pragma once

#include <QString>

namespace hv {

class TForm1;
struct TEditorTourSteps;

// Chooses skins in the "Skins" menu and saves the PC cheats page (third row selected) in
// each: DIR/skin-dark.png, skin-office2007.png, skin-green.png, skin-future3.png ("Skin
// Future 3" of "More Skins") and, after "Default" switches skinning off, skin-none.png. The
// choices are stored as the menu stores them (run it on a copy of the catalogue); the walk
// ends without a skin.
void TakeSkinPictures(TForm1& form, const TEditorTourSteps& steps, const QString& dir);

// Reports the median and worst of 20 skin switches on the main window (skinning on, a skin
// loaded, until the PC list is painted again), alternating "Skin Dark" and "Skin Office
// 2007", and switching skinning off and on. The skin engine is driven directly, so the
// stored choice stays as it was; the skin state at the start is restored afterwards.
void TimeSkins(TForm1& form, const TEditorTourSteps& steps);

}  // namespace hv
