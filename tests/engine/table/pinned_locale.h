// Pins the engine's locale and format settings for the table tests.
#pragma once

#include "engine/container/locale_text.h"

namespace hv::testing {

// en_US collation and casing; day/month/year dates "d/m/yyyy", times "hh:nn:ss", "." as
// decimal separator.
inline TFormatSettings PinnedSettings() {
  TFormatSettings fs;
  fs.LocaleName = "en_US";
  fs.DecimalSeparator = '.';
  fs.ThousandSeparator = ',';
  fs.DateSeparator = '/';
  fs.TimeSeparator = ':';
  fs.ShortDateFormat = "d/m/yyyy";
  fs.LongTimeFormat = "hh:nn:ss";
  return fs;
}

inline void PinLocale(const TFormatSettings& fs = PinnedSettings()) {
  SetEngineLocale("en_US");
  SetFormatSettings(fs);
}

}  // namespace hv::testing
