// The "?" windows of the entry editor's pages: what notes, files, favourites, ratings and web
// links are and how the page's buttons work. Each is a TTextWindow with a fixed text.
//
//   services.ExecModal(*MakeEditorInfoWindow(TEditorInfo::Files, this));
#pragma once

#include <memory>

#include "app/main/text_windows.h"

namespace hv {

enum class TEditorInfo { Notes, Files, Favorites, Rate, Links };

// Builds the window of `kind` ("Notes Info", "File Info", "Favorites Info", "Rate Info",
// "Links Info"); the caller shows it modally.
std::unique_ptr<TTextWindow> MakeEditorInfoWindow(TEditorInfo kind, QWidget* parent);

}  // namespace hv
