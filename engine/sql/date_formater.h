// TDateFormater: the date formats of the SQL functions TODATE and TOSTRING.
//
// A format is compiled once into tokens and literals. Tokens are matched ignoring case,
// the longest that fits first: YYYY YY YEAR Q MONTH MON MM M RM DDD DD DAY DY DW D HH12
// HH24 HH H12 H24 H NN N SS S ZZZ Z AMPM. Text in single or double quotes is a literal, and
// so is every character that starts no token.
//
//   TDateFormater("DD.MM.YYYY").TextToDateTime("05.03.2014")   // 5 March 2014
//   TDateFormater("HH:NN AMPM").DateTimeToText(15:07)          // "03:07 PM"
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/table/date_time.h"

namespace hv {

enum TDateFormatToken {
  dftLiteral,
  dftYYYY,
  dftYY,
  dftYEAR,
  dftQ,
  dftMONTH,
  dftMON,
  dftMM,
  dftM,
  dftRM,
  dftDDD,
  dftDD,
  dftDAY,
  dftDY,
  dftDW,
  dftD,
  dftHH12,
  dftHH24,
  dftHH,
  dftH12,
  dftH24,
  dftH,
  dftNN,
  dftN,
  dftSS,
  dftS,
  dftZZZ,
  dftZ,
  dftAMPM,
};

struct TDateFormatItem {
  TDateFormatToken Token = dftLiteral;
  std::string Text;  // the literal, or the token as written in the format (UTF-8)
};

class TDateFormater {
 public:
  explicit TDateFormater(std::string_view format);

  // TODATE: reads `text` token by token. Raises std::runtime_error for digits that do not
  // form a number or a date or time that does not exist, ETblException 2146 for an AM/PM
  // field that holds neither "AM" nor "PM".
  TDateTime TextToDateTime(std::string_view text) const;
  // TOSTRING.
  std::string DateTimeToText(TDateTime value) const;

  const std::vector<TDateFormatItem>& Items() const { return items_; }

 private:
  std::vector<TDateFormatItem> items_;
};

}  // namespace hv
