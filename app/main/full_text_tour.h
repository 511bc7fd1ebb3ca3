// The search engine page in the scripted walk through the main window (window_tour.h).
#pragma once

#include <QString>

namespace hv {

class TForm1;
struct TEditorTourSteps;

// Saves DIR/search-engine.png: the search engine page after a search by content for a word
// of the first PC title, the second hit selected and previewed, and DIR/search-info.png,
// the "Search Info" window.
void TakeFullTextPictures(TForm1& form, const TEditorTourSteps& steps, const QString& dir);

// Reports the median of 5 searches by content for one plain term, whole word, all four
// catalogues, from the click on "Search" to the count in the status bar, and the longest
// time the window's event loop waited meanwhile (the worst gap between two runs of a 1 ms
// timer). The term is HV_TOUR_SEARCH_TERM, or a word of the first PC title; title mode is
// timed the same way.
void TimeFullTextSearch(TForm1& form, const TEditorTourSteps& steps);

}  // namespace hv
