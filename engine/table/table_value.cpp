/*
 * Implements TETblValue, a typed field value whose bytes are kept in their record encoding: small
 * payloads in an inline array, larger ones in an owned vector, or borrowed from another buffer
 * without copying. Setters go through MutableBytes or SetRaw, which pick one storage and clear the
 * other two; readers check the type, then memcpy the little-endian bytes out. Text is kept as
 * Windows-1252 with a zero terminator and turned into or from UTF-8 at the edges, and wide text as
 * UTF-16 units, low byte first. Convert rewrites a value in place as another field type, and
 * Compare orders two values after converting copies of them to their common type, reporting NULLs
 * apart.
 */
#include "engine/table/table_value.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <utility>

#include "engine/container/locale_text.h"
#include "engine/table/table_exception.h"
#include "engine/table/text_narrowing.h"

static_assert(std::endian::native == std::endian::little,
              "values are kept in their little-endian record encoding");

namespace hv {
namespace {

// UTF-8 text as Windows-1252; a text that loses characters (each becomes '?') is recorded
// for the narrowing watches.
std::string Narrowed(std::string_view utf8) {
  std::string ansi = Utf8ToAnsi(utf8);
  // Only question marks the conversion added count as losses: a '?' already in the UTF-8 text
  // stays a '?', so the counts differ only when some character had no Windows-1252 form. A text
  // with one '?' and one such character gives 2 against 1 and records a loss.
  if (std::count(ansi.begin(), ansi.end(), '?') != std::count(utf8.begin(), utf8.end(), '?')) {
    TNarrowingLossWatch::Record();
  }
  return ansi;
}

// At 86,400,000 ms per day this is about 0.864 ms, so Compare treats date-times less than a
// millisecond apart as equal.
constexpr double kDateEpsilon = 1e-8;  // days

bool IsDateKind(int type) {
  return type == kFtDate || type == kFtTime || type == kFtDateTime;
}

bool IsTextType(int type) {
  return type == kFtString || type == kFtMemo || type == kFtFmtMemo;
}

// Folds only ASCII letters and needs exactly four characters: "TRUE" and "True" give true, "
// true", "1" or "yes" give false.
bool EqualsTrueIgnoringCase(std::string_view text) {
  static constexpr std::string_view kTrue = "true";
  if (text.size() != kTrue.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kTrue[i]) return false;
  }
  return true;
}

// Maps two values of one ordered type onto the kCmp codes; with doubles, a NaN on either side is
// neither equal nor greater, so it reports kCmpLess.
int Ordering(auto a, auto b) {
  if (a == b) return kCmpEqual;
  return a > b ? kCmpGreater : kCmpLess;
}

// Booleans compare by their first byte (false < true).
uint8_t FirstByte(const TETblValue& v) {
  // An empty payload counts as false, so it orders below any Boolean with a nonzero first byte.
  return v.Data().empty() ? 0 : v.Data()[0];
}

// Reads the Time part of a timestamp from the first four bytes; a shorter payload reads as 0.
int32_t TimeMSecs(const TETblValue& v) {
  int32_t msecs = 0;
  if (v.Data().size() >= 4) std::memcpy(&msecs, v.Data().data(), 4);
  return msecs;
}

}  // namespace

// A copy never shares a borrowed buffer: the bytes the other value exposes go inline when they
// fit, else into this value's own vector, so the copy stays valid after the lender's buffer is
// gone. Empty data ends up as an empty owned vector.
TETblValue::TETblValue(const TETblValue& other) : type_(other.type_), null_(other.null_) {
  const auto data = other.Data();
  if (!data.empty() && data.size() <= kInlineBytes) {
    KeepInline(data);
  } else {
    owned_.assign(data.begin(), data.end());
  }
}

void TETblValue::KeepInline(std::span<const uint8_t> data) {
  std::memmove(inline_, data.data(), data.size());  // data may lie in inline_ itself
  inline_size_ = static_cast<uint8_t>(data.size());
}

// Self-assignment is skipped; otherwise SetRaw copies the other value's bytes, reusing this
// value's buffer where it can.
TETblValue& TETblValue::operator=(const TETblValue& other) {
  if (this != &other) SetRaw(other.type_, other.Data(), other.null_);
  return *this;
}

// A Date with a day number of 0 or below, or a DateTime whose timestamp has day 0, counts as NULL
// even with the flag clear, and so does a payload too short to hold it. Every other type is NULL
// only through the flag.
bool TETblValue::IsNull() const {
  if (null_) return true;
  const auto data = Data();
  if (type_ == kFtDate) {
    int32_t day = 0;
    if (data.size() < 4) return true;
    std::memcpy(&day, data.data(), 4);
    return day <= 0;
  }
  if (type_ == kFtDateTime) {
    double msecs = 0;
    if (data.size() < 8) return true;
    std::memcpy(&msecs, data.data(), 8);
    return MSecsToTimeStamp(msecs).Date == 0;
  }
  return false;
}

// Makes this value a non-NULL `type` with `size` zeroed bytes and returns where they are to be
// written: 1 to kInlineBytes bytes go inline, anything else, 0 included, into owned_. The pointer
// is only good until the next call that changes storage.
uint8_t* TETblValue::MutableBytes(TFieldType type, size_t size) {
  type_ = type;
  null_ = false;
  borrowed_ = nullptr;
  borrowed_size_ = 0;
  if (size > 0 && size <= kInlineBytes) {
    std::memset(inline_, 0, size);
    inline_size_ = static_cast<uint8_t>(size);
    owned_.clear();
    return inline_;
  }
  inline_size_ = 0;
  owned_.assign(size, 0);
  return owned_.data();
}

template <typename T>
void TETblValue::SetScalar(TFieldType type, T value) {
  // Copies the scalar's bytes in machine order, which the static_assert above ties to the record's
  // little-endian order.
  std::memcpy(MutableBytes(type, sizeof(T)), &value, sizeof(T));
}

template <typename T>
T TETblValue::ReadScalar(int error_code) const {
  const auto data = Data();
  // A NULL value, or one shorter than T, raises the caller's error code instead of reading past
  // the payload.
  if (IsNull() || data.size() < sizeof(T)) throw ETblException(error_code);
  T value{};
  std::memcpy(&value, data.data(), sizeof(T));
  return value;
}

// The type is kept, so a NULL still carries its field type; owned_ is cleared but keeps its
// capacity for reuse.
void TETblValue::SetNull(TFieldType type) {
  type_ = type;
  null_ = true;
  inline_size_ = 0;
  owned_.clear();
  borrowed_ = nullptr;
  borrowed_size_ = 0;
}

// Leaves an untyped NULL; the owned buffer's room is kept for the next value unless it is over 64
// KiB, in which case it is freed.
void TETblValue::Recycle() {
  constexpr size_t kKeptRoom = 64 * 1024;
  SetNull(kFtUnknown);
  if (owned_.capacity() > kKeptRoom) owned_ = {};
}

// Hands out the owned buffer's memory, emptied but keeping its capacity, and leaves this value an
// untyped NULL; inline or borrowed bytes are not part of what is returned.
std::vector<uint8_t> TETblValue::TakeBuffer() {
  std::vector<uint8_t> buffer = std::exchange(owned_, {});
  Recycle();
  buffer.clear();
  return buffer;
}

void TETblValue::SetString(std::string_view utf8) {
  SetAnsiString(Narrowed(utf8));
}

void TETblValue::SetAnsiString(std::string_view ansi) {
  // The text ends at its first zero byte, as it would in a record.
  ansi = ansi.substr(0, ansi.find('\0'));
  // An empty text, or one that starts with a zero byte, becomes a NULL String rather than an empty
  // one.
  if (ansi.empty()) {
    SetNull(kFtString);
    return;
  }
  // The extra byte keeps the zero that MutableBytes wrote as the terminator records hold: "abc"
  // takes 4 bytes.
  uint8_t* bytes = MutableBytes(kFtString, ansi.size() + 1);
  std::memcpy(bytes, ansi.data(), ansi.size());
}

void TETblValue::SetSmallInt(int16_t value) {
  SetScalar(kFtSmallInt, value);
}
void TETblValue::SetInteger(int32_t value) {
  SetScalar(kFtInteger, value);
}
void TETblValue::SetAutoInc(int32_t value) {
  SetScalar(kFtAutoInc, value);
}
void TETblValue::SetWord(uint16_t value) {
  SetScalar(kFtWord, value);
}
void TETblValue::SetBoolean(bool value) {
  SetScalar<uint8_t>(kFtBoolean, value ? 1 : 0);
}
void TETblValue::SetFloat(double value) {
  SetScalar(kFtFloat, value);
}
void TETblValue::SetCurrency(double value) {
  SetScalar(kFtCurrency, value);
}
void TETblValue::SetLargeInt(int64_t value) {
  SetScalar(kFtLargeInt, value);
}

// All three kinds reserve 8 bytes: a Date keeps the timestamp's day number in the first 4, a Time
// its Time part in the first 4, and a DateTime the whole timestamp as a double of milliseconds;
// unused bytes stay zero.
void TETblValue::SetDateKind(TFieldType type, TDateTime value) {
  const TTimeStamp stamp = DateTimeToTimeStamp(value);
  uint8_t* bytes = MutableBytes(type, 8);
  if (type == kFtDate) {
    std::memcpy(bytes, &stamp.Date, 4);
  } else if (type == kFtTime) {
    std::memcpy(bytes, &stamp.Time, 4);
  } else {
    const double msecs = TimeStampToMSecs(stamp);
    std::memcpy(bytes, &msecs, 8);
  }
}

void TETblValue::SetDate(TDateTime value) {
  SetDateKind(kFtDate, value);
}
void TETblValue::SetTime(TDateTime value) {
  SetDateKind(kFtTime, value);
}
void TETblValue::SetDateTime(TDateTime value) {
  SetDateKind(kFtDateTime, value);
}

void TETblValue::SetWideString(std::u16string_view text) {
  // As with SetAnsiString, the text stops at its first zero unit and an empty text becomes NULL.
  text = text.substr(0, text.find(u'\0'));
  if (text.empty()) {
    SetNull(kFtWideString);
    return;
  }
  // Each UTF-16 unit takes two bytes, low byte first, plus a zero unit at the end: u"ab" takes 6
  // bytes.
  uint8_t* bytes = MutableBytes(kFtWideString, 2 * (text.size() + 1));
  for (size_t i = 0; i < text.size(); ++i) {
    bytes[2 * i] = static_cast<uint8_t>(text[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
  }
}

void TETblValue::SetWideStringUtf8(std::string_view utf8) {
  SetWideString(Utf8ToUtf16(utf8));
}

// Memos keep no terminator and stay non-NULL when empty: an empty text gives a zero-length payload
// of `type`.
void TETblValue::SetMemo(std::string_view utf8, TFieldType type) {
  const std::string ansi = Narrowed(utf8);
  uint8_t* bytes = MutableBytes(type, ansi.size());
  if (!ansi.empty()) std::memcpy(bytes, ansi.data(), ansi.size());
}

// Up to kInlineBytes non-empty bytes go inline; longer or empty data goes into owned_. Either way
// the type and flag are set last and any borrowed pointer is dropped.
void TETblValue::SetRaw(TFieldType type, std::span<const uint8_t> data, bool null) {
  if (!data.empty() && data.size() <= kInlineBytes) {
    KeepInline(data);  // before owned_ goes: the bytes may lie in it
    // An owned buffer over 4096 bytes is freed once the value fits inline; smaller ones keep their
    // room for reuse.
    if (owned_.capacity() > 4096) {
      owned_ = {};
    } else {
      owned_.clear();
    }
    type_ = type;
    null_ = null;
    borrowed_ = nullptr;
    borrowed_size_ = 0;
    return;
  }
  inline_size_ = 0;
  // Bytes from elsewhere go into the buffer this value already has, unless they lie in it
  // (a value borrowing from this one) or the buffer is far larger than they need.
  const uint8_t* const begin = owned_.data();
  // std::less and std::less_equal give a defined order even for pointers into different
  // allocations, which plain < does not.
  const bool inside = !data.empty() && !owned_.empty() &&
                      std::less_equal<const uint8_t*>()(begin, data.data()) &&
                      std::less<const uint8_t*>()(data.data(), begin + owned_.size());
  // A 20000-byte capacity receiving a 1000-byte payload that does not fit inline is replaced by a
  // fresh vector (a quarter of the capacity is 5000); a 6000-byte payload reuses it.
  const bool oversized = owned_.capacity() > 4096 && owned_.capacity() / 4 > data.size();
  if (inside || oversized) {
    // The new vector is filled before owned_ is replaced, so `data` stays readable throughout;
    // assign would overwrite or free the very bytes it reads.
    std::vector<uint8_t> copy(data.begin(), data.end());
    owned_ = std::move(copy);
  } else {
    owned_.assign(data.begin(), data.end());
  }
  type_ = type;
  null_ = null;
  borrowed_ = nullptr;
  borrowed_size_ = 0;
}

// Takes the vector over without copying, whatever its size; unlike the span overload, a small
// payload is not moved inline.
void TETblValue::SetRaw(TFieldType type, std::vector<uint8_t>&& data, bool null) {
  inline_size_ = 0;
  owned_ = std::move(data);
  type_ = type;
  null_ = null;
  borrowed_ = nullptr;
  borrowed_size_ = 0;
}

// Keeps only a pointer to `data`: the caller's buffer must outlive every read of this value until
// a setter replaces it. Copies and assignments of a borrowing value take their own bytes.
void TETblValue::Borrow(TFieldType type, std::span<const uint8_t> data, bool null) {
  type_ = type;
  null_ = null;
  inline_size_ = 0;
  owned_.clear();
  borrowed_ = data.data();
  borrowed_size_ = data.size();
}

int32_t TETblValue::AsInteger() const {
  // AutoInc has Integer's four-byte layout, so both read here; any other type raises 2107 instead
  // of converting.
  if (type_ != kFtInteger && type_ != kFtAutoInc) throw ETblException(2107);
  return ReadScalar<int32_t>(2107);
}

double TETblValue::AsFloat() const {
  // Currency is stored as the same double as Float, which is why AsCurrency forwards here.
  if (type_ != kFtFloat && type_ != kFtCurrency) throw ETblException(60);
  return ReadScalar<double>(60);
}

double TETblValue::AsCurrency() const {
  return AsFloat();
}

int16_t TETblValue::AsSmallInt() const {
  if (type_ != kFtSmallInt) throw ETblException(61);
  return ReadScalar<int16_t>(61);
}

int64_t TETblValue::AsLargeInt() const {
  if (type_ != kFtLargeInt) throw ETblException(62);
  return ReadScalar<int64_t>(62);
}

uint16_t TETblValue::AsWord() const {
  if (type_ != kFtWord) throw ETblException(63);
  return ReadScalar<uint16_t>(63);
}

bool TETblValue::AsBoolean() const {
  if (type_ != kFtBoolean) throw ETblException(2113);
  return ReadScalar<uint8_t>(2113) != 0;
}

// Reads the date-time without AsDateTime's type and NULL checks; a short payload reads as zero. A
// Time is given the day kDateDelta, so only its time of day carries into the result.
TDateTime TETblValue::DateTimeNumber() const {
  const auto data = Data();
  if (type_ == kFtDate) {
    int32_t day = 0;
    if (data.size() >= 4) std::memcpy(&day, data.data(), 4);
    return TimeStampToDateTime({0, day});
  }
  if (type_ == kFtTime) {
    int32_t msecs = 0;
    if (data.size() >= 4) std::memcpy(&msecs, data.data(), 4);
    return TimeStampToDateTime({msecs, kDateDelta});
  }
  double msecs = 0;
  if (data.size() >= 8) std::memcpy(&msecs, data.data(), 8);
  return TimeStampToDateTime(MSecsToTimeStamp(msecs));
}

TDateTime TETblValue::AsDateTime() const {
  // Date kinds that IsNull treats as NULL, such as a Date with day 0, raise here rather than
  // convert.
  if (!IsDateKind(type_) || IsNull()) throw ETblException(2140);
  return DateTimeNumber();
}

std::string TETblValue::AnsiText() const {
  // Non-text types and flagged NULLs give an empty string; text stops at its first zero byte, so
  // the terminator and anything after it are dropped.
  if (!IsTextType(type_) || null_) return {};
  const auto data = Data();
  std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  return std::string(text.substr(0, text.find('\0')));
}

std::u16string TETblValue::WideText() const {
  if (type_ != kFtWideString || null_) return {};
  const auto data = Data();
  std::u16string text;
  text.reserve(data.size() / 2);
  // Units are rebuilt low byte first; an odd trailing byte is ignored and a zero unit ends the
  // text.
  for (size_t i = 0; i + 1 < data.size(); i += 2) {
    const char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

std::string TETblValue::ToString() const {
  // Only text, Integer, AutoInc and Float get a string form here; Currency, dates, Booleans and
  // every other type, like any NULL, give an empty string.
  if (IsNull()) return {};
  switch (type_) {
    case kFtString:
    case kFtMemo:
    case kFtFmtMemo:
      return AnsiToUtf8(AnsiText());
    case kFtInteger:
    case kFtAutoInc:
      return std::to_string(ReadScalar<int32_t>(2107));
    case kFtFloat:
      return FloatToStr(ReadScalar<double>(60));
    default:
      return {};
  }
}

TTblVariant TETblValue::ToVariant() const {
  // Dates come back as TVariantDateTime so they stay apart from plain doubles; types with no case
  // of their own, such as BLOBs, come back as their raw bytes.
  if (IsNull()) return std::monostate{};
  switch (type_) {
    case kFtString:
    case kFtMemo:
    case kFtFmtMemo:
      return AnsiToUtf8(AnsiText());
    case kFtSmallInt:
      return AsSmallInt();
    case kFtInteger:
    case kFtAutoInc:
      return AsInteger();
    case kFtWord:
      return AsWord();
    case kFtBoolean:
      return AsBoolean();
    case kFtFloat:
    case kFtCurrency:
      return AsFloat();
    case kFtDate:
    case kFtTime:
    case kFtDateTime:
      return TVariantDateTime{DateTimeNumber()};
    case kFtWideString:
      return WideText();
    case kFtLargeInt:
      return AsLargeInt();
    default: {
      const auto data = Data();
      return std::vector<uint8_t>(data.begin(), data.end());
    }
  }
}

// Rewrites this value in place as `to`, so its former bytes are lost; Compare therefore converts
// copies. A NULL only takes the new type.
void TETblValue::Convert(TFieldType to) {
  const TFieldType from = type_;
  if (from == to) return;
  if (IsNull()) {
    SetNull(to);
    return;
  }
  // WideString is narrowed to a String first, then converted as a String.
  if (from == kFtWideString) {
    SetString(Utf16ToUtf8(WideText()));
    if (to == kFtString) return;
    // The value is a String now, so this call goes down the text branch.
    Convert(to);
    return;
  }
  // Every type reaches WideString through its String form.
  if (to == kFtWideString && from != kFtString && from != kFtMemo && from != kFtFmtMemo) {
    // Integer 42, for one, becomes the String "42", then the text branch makes it the WideString
    // u"42".
    Convert(kFtString);
    Convert(kFtWideString);
    return;
  }

  if (IsTextType(from)) {
    // Both forms are taken before any setter runs, since setting the new type overwrites the bytes
    // they are read from.
    const std::string ansi = AnsiText();
    const std::string utf8 = AnsiToUtf8(ansi);
    switch (to) {
      case kFtString:
        SetAnsiString(ansi);
        return;
      case kFtMemo:
      case kFtFmtMemo: {
        uint8_t* bytes = MutableBytes(to, ansi.size());
        if (!ansi.empty()) std::memcpy(bytes, ansi.data(), ansi.size());
        return;
      }
      case kFtWideString:
        SetWideStringUtf8(utf8);
        return;
      case kFtSmallInt:
        // The cast keeps the low 16 bits of StrToInt's result: "70000" gives 4464.
        SetSmallInt(static_cast<int16_t>(StrToInt(utf8)));
        return;
      case kFtInteger:
        SetInteger(StrToInt(utf8));
        return;
      case kFtAutoInc:
        SetAutoInc(StrToInt(utf8));
        return;
      case kFtWord:
        SetWord(static_cast<uint16_t>(StrToInt(utf8)));
        return;
      case kFtLargeInt:
        SetLargeInt(StrToInt(utf8));
        return;
      case kFtFloat:
        SetFloat(StrToFloat(utf8));
        return;
      case kFtCurrency:
        SetCurrency(StrToFloat(utf8));
        return;
      case kFtBoolean:
        // Only "true" in any letter case gives true; every other text, "1" included, gives false.
        SetBoolean(EqualsTrueIgnoringCase(ansi));
        return;
      case kFtDate:
        SetDate(StrToDate(utf8));
        return;
      case kFtTime:
        SetTime(StrToTime(utf8));
        return;
      case kFtDateTime:
        SetDateTime(StrToDateTime(utf8));
        return;
      default:
        throw ETblException(25);
    }
  }

  if (IsIntegerType(from)) {
    // Every integer kind is first widened to 64 bits, so one switch serves all targets; the
    // narrowing casts below keep the low bits, so LargeInt 65537 to Word gives 1.
    int64_t n = 0;
    switch (from) {
      case kFtSmallInt:
        n = AsSmallInt();
        break;
      case kFtWord:
        n = AsWord();
        break;
      case kFtLargeInt:
        n = AsLargeInt();
        break;
      default:
        n = AsInteger();
        break;
    }
    switch (to) {
      case kFtString:
        SetString(std::to_string(n));
        return;
      case kFtSmallInt:
        SetSmallInt(static_cast<int16_t>(n));
        return;
      case kFtInteger:
        SetInteger(static_cast<int32_t>(n));
        return;
      case kFtAutoInc:
        SetAutoInc(static_cast<int32_t>(n));
        return;
      case kFtWord:
        SetWord(static_cast<uint16_t>(n));
        return;
      case kFtLargeInt:
        SetLargeInt(n);
        return;
      case kFtBoolean:
        SetBoolean(n != 0);
        return;
      case kFtFloat:
        SetFloat(static_cast<double>(n));
        return;
      case kFtCurrency:
        SetCurrency(static_cast<double>(n));
        return;
      case kFtDate:
      case kFtTime:
      case kFtDateTime:
        // The number is taken as a TDateTime of whole days, at midnight.
        SetDateKind(to, static_cast<double>(n));
        return;
      default:
        throw ETblException(25);
    }
  }

  if (from == kFtBoolean) {
    const bool b = AsBoolean();
    switch (to) {
      case kFtString:
        // Booleans print in lowercase, the form the text branch reads back as true.
        SetString(b ? "true" : "false");
        return;
      case kFtSmallInt:
        SetSmallInt(b ? 1 : 0);
        return;
      case kFtInteger:
        SetInteger(b ? 1 : 0);
        return;
      case kFtAutoInc:
        SetAutoInc(b ? 1 : 0);
        return;
      case kFtWord:
        SetWord(b ? 1 : 0);
        return;
      case kFtLargeInt:
        SetLargeInt(b ? 1 : 0);
        return;
      case kFtFloat:
        SetFloat(b ? 1 : 0);
        return;
      case kFtCurrency:
      case kFtDate:
      case kFtTime:
      case kFtDateTime:
        // A Boolean is not turned into Currency or any date kind; these raise their own error
        // code.
        throw ETblException(-1);
      default:
        throw ETblException(25);
    }
  }

  if (from == kFtFloat || from == kFtCurrency) {
    const double d = AsFloat();
    switch (to) {
      case kFtString:
        SetString(FloatToStr(d));
        return;
      case kFtSmallInt:
        SetSmallInt(static_cast<int16_t>(RoundHalfEven(d)));
        return;
      case kFtInteger:
        SetInteger(static_cast<int32_t>(RoundHalfEven(d)));
        return;
      case kFtAutoInc:
        SetAutoInc(static_cast<int32_t>(RoundHalfEven(d)));
        return;
      case kFtWord:
        SetWord(static_cast<uint16_t>(RoundHalfEven(d)));
        return;
      case kFtLargeInt:
        SetLargeInt(RoundHalfEven(d));
        return;
      case kFtBoolean:
        SetBoolean(d != 0);
        return;
      case kFtFloat:
        SetFloat(d);
        return;
      case kFtCurrency:
        SetCurrency(d);
        return;
      case kFtDate:
      case kFtTime:
      case kFtDateTime:
        // A Float becomes any date kind as a TDateTime number; a Currency is refused.
        if (from == kFtCurrency) throw ETblException(-1);
        SetDateKind(to, d);
        return;
      default:
        throw ETblException(25);
    }
  }

  if (IsDateKind(from)) {
    const TDateTime dt = DateTimeNumber();
    const bool is_time = from == kFtTime;
    switch (to) {
      case kFtString:
        // A Time prints as a time of day only; Date and DateTime use the full date-time text.
        SetString(is_time ? TimeToStr(dt) : DateTimeToStr(dt));
        return;
      case kFtSmallInt:
        // A Time has no whole-day part, so every integer target gets 0; Date and DateTime round
        // their TDateTime number.
        SetSmallInt(is_time ? 0 : static_cast<int16_t>(RoundHalfEven(dt)));
        return;
      case kFtInteger:
        SetInteger(is_time ? 0 : static_cast<int32_t>(RoundHalfEven(dt)));
        return;
      case kFtAutoInc:
        SetAutoInc(is_time ? 0 : static_cast<int32_t>(RoundHalfEven(dt)));
        return;
      case kFtWord:
        SetWord(is_time ? 0 : static_cast<uint16_t>(RoundHalfEven(dt)));
        return;
      case kFtLargeInt:
        SetLargeInt(is_time ? 0 : RoundHalfEven(dt));
        return;
      case kFtBoolean:
        // True for every date-time except TDateTime 0.
        SetBoolean(dt != 0);
        return;
      case kFtFloat:
        SetFloat(dt);
        return;
      case kFtCurrency:
        SetCurrency(dt);
        return;
      case kFtDate:
      case kFtTime:
      case kFtDateTime:
        // Between date kinds only the TDateTime number carries over: a DateTime made a Date keeps
        // its day, made a Time its time of day.
        SetDateKind(to, dt);
        return;
      default:
        throw ETblException(25);
    }
  }

  throw ETblException(25);
}

// Returns one of the kCmp codes: the three NULL cases first, else the order of the two values in
// their CommonType. With `partial` the left text is first cut to the right one's length, so
// "abcdef" matches "abc"; `ignore_case` picks AnsiCompareText over AnsiCompareStr.
int Compare(const TETblValue& left, const TETblValue& right, bool partial, bool ignore_case) {
  const bool left_null = left.IsNull();
  const bool right_null = right.IsNull();
  if (left_null && right_null) return kCmpBothNull;
  if (left_null) return kCmpLeftNull;
  if (right_null) return kCmpRightNull;

  const TFieldType t = CommonType(left.Type(), right.Type());
  // Types with no common type cannot be ordered and raise.
  if (t == kFtUnknown) throw ETblException(25);
  // An Integer and an AutoInc compare as they stand: converting either would only copy it.
  const auto whole = [](TFieldType x) { return x == kFtInteger || x == kFtAutoInc; };
  if (t == kFtInteger && whole(left.Type()) && whole(right.Type())) {
    return Ordering(left.AsInteger(), right.AsInteger());
  }

  // Convert copies only when needed; the originals stay untouched.
  TETblValue left_copy, right_copy;
  const TETblValue* l = &left;
  const TETblValue* r = &right;
  // Only the side whose type differs from the common one is copied and converted; a side already
  // of that type is compared where it lies.
  if (left.Type() != t) {
    left_copy = left;
    left_copy.Convert(t);
    l = &left_copy;
  }
  if (right.Type() != t) {
    right_copy = right;
    right_copy.Convert(t);
    r = &right_copy;
  }

  switch (t) {
    case kFtString: {
      std::string a = l->AnsiText();
      const std::string b = r->AnsiText();
      if (partial && a.size() > b.size()) a.resize(b.size());  // one byte per character
      const int c = ignore_case ? AnsiCompareText(AnsiToUtf8(a), AnsiToUtf8(b))
                                : AnsiCompareStr(AnsiToUtf8(a), AnsiToUtf8(b));
      return c == 0 ? kCmpEqual : (c > 0 ? kCmpGreater : kCmpLess);
    }
    case kFtWideString: {
      std::u16string a = l->WideText();
      const std::u16string b = r->WideText();
      // Wide text is cut by UTF-16 units, then both sides are compared as UTF-8 with the same
      // routines as Strings.
      if (partial && a.size() > b.size()) a.resize(b.size());
      const std::string ua = Utf16ToUtf8(a);
      const std::string ub = Utf16ToUtf8(b);
      const int c = ignore_case ? AnsiCompareText(ua, ub) : AnsiCompareStr(ua, ub);
      return c == 0 ? kCmpEqual : (c > 0 ? kCmpGreater : kCmpLess);
    }
    case kFtSmallInt:
      return Ordering(l->AsSmallInt(), r->AsSmallInt());
    case kFtInteger:
    case kFtAutoInc:
      return Ordering(l->AsInteger(), r->AsInteger());
    case kFtWord:
      return Ordering(l->AsWord(), r->AsWord());
    case kFtLargeInt:
      return Ordering(l->AsLargeInt(), r->AsLargeInt());
    case kFtBoolean:
      // FirstByte reads the raw byte rather than going through AsBoolean, so a stored byte of 2
      // orders above 1.
      return Ordering(FirstByte(*l), FirstByte(*r));
    case kFtFloat:
    case kFtCurrency:
      return Ordering(l->AsFloat(), r->AsFloat());
    case kFtDate:
    case kFtDateTime: {
      const TDateTime a = l->AsDateTime();
      const TDateTime b = r->AsDateTime();
      // Differences under kDateEpsilon count as equal, so rounding left by the millisecond-to-day
      // conversion does not split equal moments.
      if (std::fabs(a - b) < kDateEpsilon) return kCmpEqual;
      return a > b ? kCmpGreater : kCmpLess;
    }
    case kFtTime:
      // Times compare exactly, by their stored milliseconds.
      return Ordering(TimeMSecs(*l), TimeMSecs(*r));
    default:
      throw ETblException(28);
  }
}

}  // namespace hv
