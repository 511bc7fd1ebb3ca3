// What the tool bar and the catalogue lists' pop-up menu show on each page. Entering a page
// applies its row of this table; "unchanged" entries keep what the previous page left.
#pragma once

#include <array>
#include <optional>

#include "app/view_code.h"

namespace hv {

// Captions of the add, edit and delete commands (and print in the pop-up menu).
struct TCommandCaptions {
  const char* add;
  const char* edit;
  const char* del;
  const char* print = nullptr;  // pop-up menu only
};

struct TPageTools {
  bool title_search;  // title search box and title "Search"
  bool full_text;     // full-text box, full-text "Search", "Stop Search", "Search Info"
  std::optional<TCommandCaptions> tool_captions;  // nullopt: add, edit, delete hidden
  bool take_data;
  bool news;
  bool filter;
  // Pop-up menu of the catalogue lists; nullopt leaves the item as it is.
  std::optional<TCommandCaptions> popup_captions;
  std::optional<bool> clone_shown;  // shown as "Clone Own Cheat"
  std::optional<bool> go_online_shown;
  std::optional<bool> own_info_shown;
};

// The row of the table for `view`.
const TPageTools& PageToolsFor(ViewCode view);

}  // namespace hv
