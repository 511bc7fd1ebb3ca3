// The game titles the generated catalogue is filled with: real games with the year of
// their release on the named system, their developer and the developer's web address.
#pragma once

#include <span>
#include <string_view>

namespace hv {

struct TDeveloper {
  std::string_view Name;
  std::string_view Url;
};

struct TGameTitle {
  std::string_view Title;
  int Year = 0;
  std::string_view Developer;  // a TDeveloper name
  std::string_view System;     // "PC" or one of the console systems
};

// Every developer named by a title.
std::span<const TDeveloper> Developers();
// The developer of that name; nullptr when none.
const TDeveloper* FindDeveloper(std::string_view name);

// PC games (System "PC") and console games (System one of ConsoleSystems()).
std::span<const TGameTitle> PcGameTitles();
std::span<const TGameTitle> ConsoleGameTitles();
// Atari games (System "Atari", a system of the own catalogue only).
std::span<const TGameTitle> AtariGameTitles();

}  // namespace hv
