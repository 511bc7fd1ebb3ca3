/*
 * Holds one constant TPageTools row per view and returns it by reference. The fields follow the
 * declaration order of TPageTools: the two search flags, the tool captions, the take-data, news
 * and filter flags, the pop-up captions, and then the three optional pop-up items.
 */
#include "app/main/page_tools.h"

namespace hv {

namespace {

// The tool bar captions leave print null; only the pop-up sets carry a print caption.
constexpr TCommandCaptions kCheatTools{"Add new Cheat", "Edit Cheat", "Delete Cheat"};
constexpr TCommandCaptions kTitleTools{"Add new Title", "Edit Title", "Delete Title"};
constexpr TCommandCaptions kUrlTools{"Add new Url", "Edit Url", "Delete Url"};

constexpr TCommandCaptions kCheatPopup{"Add Cheat", "Edit Cheat", "Delete Cheat", "Print Cheat"};
constexpr TCommandCaptions kWalkPopup{"Add Walkthrough", "Edit Walkthrough", "Delete Walkthrough",
                                      "Print Walkthrough"};
constexpr TCommandCaptions kOwnPopup{"Add Own Cheat", "Edit Own Cheat", "Delete Own Cheat",
                                     "Print Own Cheat"};

const TPageTools kPcCheats{true, false,       kCheatTools, false, true,
                           true, kCheatPopup, false,       true,  false};
const TPageTools kPcWalkthrough{true, false,      kTitleTools, false, true,
                                true, kWalkPopup, false,       true,  false};
const TPageTools kConsole{true, false,       kCheatTools, false, true,
                          true, kCheatPopup, false,       true,  false};
// The search-engine page hides add, edit and delete, and leaves every pop-up entry as the previous
// page set it.
const TPageTools kSearchEngine{false, true,         std::nullopt, false,        false,
                               false, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
// Only the own base shows the clone and own-info items, and it hides go-online.
const TPageTools kOwnBase{true,  false,     kTitleTools, true,  false,
                          false, kOwnPopup, true,        false, true};
const TPageTools kLinks{true, false,        kUrlTools,    false,        false,
                        true, std::nullopt, std::nullopt, std::nullopt, std::nullopt};

}  // namespace

const TPageTools& PageToolsFor(ViewCode view) {
  switch (view) {
    case ViewCode::PcCheats:
      return kPcCheats;
    case ViewCode::PcWalkthrough:
      return kPcWalkthrough;
    case ViewCode::Console:
      return kConsole;
    case ViewCode::SearchEngine:
      return kSearchEngine;
    case ViewCode::OwnBase:
      return kOwnBase;
    case ViewCode::Links:
      return kLinks;
  }
  // Reached only for a ViewCode value outside the enumerators; it falls back to the PC cheats row.
  return kPcCheats;
}

}  // namespace hv
