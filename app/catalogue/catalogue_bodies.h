// Texts of the generated catalogue: cheat, hint, tip and walkthrough bodies, notes and
// file descriptions, built from templates with the generator's random numbers. Lines end
// with CR LF as in the program's text views.
#pragma once

#include <string>
#include <string_view>

#include "app/catalogue/catalogue_random.h"

namespace hv {

// Cheat codes: console commands for "PC", button sequences for console systems.
std::string CheatBody(std::string_view title, std::string_view system, TCatalogueRandom& rng);
// A walkthrough in chapters.
std::string WalkthroughBody(std::string_view title, TCatalogueRandom& rng);
// A list of hints ("Hint") or short tips ("Tip").
std::string HintBody(std::string_view title, bool tips, TCatalogueRandom& rng);
// A user's note on an entry.
std::string NoteText(std::string_view title, TCatalogueRandom& rng);

}  // namespace hv
