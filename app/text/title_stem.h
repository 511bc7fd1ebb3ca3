// The stem of an entry title: the title with every occurrence of the characters
//   . ' blank [ ] - & + ° ( ) ` ´ ! : / _ * , ; ? % ü ö ä ß # @ ~ | > < " § $ \ (backslash)
// removed; every other character (upper-case umlauts included) stays. Proposed file names of
// saved entries are built from it: TitleStem(u"Half-Life: Blue Shift (Gold)") is
// u"HalfLifeBlueShiftGold".
#pragma once

#include <string>
#include <string_view>

namespace hv {

std::u16string TitleStem(std::u16string_view title);

}  // namespace hv
