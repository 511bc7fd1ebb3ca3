// TETblValue: the engine's typed value.
//
// A value has a field type code, a null flag and its bytes in the record encoding of the
// type, with these differences: String values keep their terminating zero (size = length
// + 1), WideString values their 16-bit terminator (size = 2 * (characters + 1)), Memo and
// FmtMemo values hold their text without terminator, Boolean values take 1 byte. String
// and Memo bytes are Windows-1252; the text API speaks UTF-8 (a character with no
// Windows-1252 form is kept as "?"). A value either owns its bytes or borrows them (for
// example from a cached record) and must then not outlive them. Short owned values (up to
// 16 bytes: numbers, dates, short strings) are kept inside the value, without allocating.
//
// Comparisons and SQL operations bring both operands to CommonType(left, right) with
// Convert and compare with Compare.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/table/date_time.h"
#include "engine/table/field_types.h"

namespace hv {

// A date-time held in a variant (kept apart from a plain double).
struct TVariantDateTime {
  TDateTime value = 0;
  bool operator==(const TVariantDateTime&) const = default;
};

// The variant form of a value: null (monostate), String/Memo text (UTF-8), SmallInt,
// Integer/AutoInc, Word, Boolean, Float/Currency, date kinds, WideString, LargeInt, raw
// bytes (BCD, Bytes, BLOB, Graphic).
using TTblVariant =
    std::variant<std::monostate, std::string, int16_t, int32_t, uint16_t, bool, double,
                 TVariantDateTime, std::u16string, int64_t, std::vector<uint8_t>>;

// Results of Compare.
inline constexpr int kCmpEqual = 0;
inline constexpr int kCmpGreater = 1;
inline constexpr int kCmpLess = 2;
inline constexpr int kCmpLeftNull = 3;
inline constexpr int kCmpRightNull = 4;
inline constexpr int kCmpBothNull = 5;

class TETblValue {
 public:
  // A new value is null with type 0.
  TETblValue() = default;
  TETblValue(const TETblValue& other);
  TETblValue& operator=(const TETblValue& other);
  TETblValue(TETblValue&& other) noexcept = default;
  TETblValue& operator=(TETblValue&& other) noexcept = default;

  TFieldType Type() const { return type_; }
  int32_t Size() const { return static_cast<int32_t>(Data().size()); }
  // Null when the flag is set, and for Date (day number <= 0) and DateTime (day part 0)
  // by their day rule.
  bool IsNull() const;
  std::span<const uint8_t> Data() const {
    if (borrowed_) return {borrowed_, borrowed_size_};
    if (inline_size_ > 0) return {inline_, inline_size_};
    return owned_;
  }
  bool IsBorrowed() const { return borrowed_ != nullptr; }

  // Setters. An empty String or WideString gives a null value of that type.
  void SetNull(TFieldType type);
  void SetString(std::string_view utf8);
  void SetAnsiString(std::string_view ansi);  // Windows-1252 bytes as they are
  void SetSmallInt(int16_t value);
  void SetInteger(int32_t value);
  void SetAutoInc(int32_t value);
  void SetWord(uint16_t value);
  void SetBoolean(bool value);
  void SetFloat(double value);
  void SetCurrency(double value);
  void SetDate(TDateTime value);  // the date part of a date-time number
  void SetTime(TDateTime value);  // the time of day of a date-time number
  void SetDateTime(TDateTime value);
  void SetWideString(std::u16string_view text);
  void SetWideStringUtf8(std::string_view utf8);
  void SetLargeInt(int64_t value);
  void SetMemo(std::string_view utf8, TFieldType type = kFtMemo);  // Memo or FmtMemo
  // Bytes in the value encoding of `type`, copied.
  void SetRaw(TFieldType type, std::span<const uint8_t> data, bool null = false);
  // The same with bytes the value takes over (a BLOB just read), not copied.
  void SetRaw(TFieldType type, std::vector<uint8_t>&& data, bool null = false);
  // Null with type 0, as a new value, keeping a buffer of up to 64 KB for the next value set.
  void Recycle();
  // Hands the value's buffer (for SetRaw with a vector to refill) and leaves it as Recycle.
  std::vector<uint8_t> TakeBuffer();
  // Bytes in the value encoding of `type`, borrowed: `data` must outlive the value (or the
  // next setter call). Copying a borrowing value gives an owning copy.
  void Borrow(TFieldType type, std::span<const uint8_t> data, bool null = false);

  // Getters; a null value or one of another type raises ETblException:
  // 2107 Integer/AutoInc, 60 Float/Currency, 61 SmallInt, 62 LargeInt, 63 Word, 2113
  // Boolean, 2140 date-time (Date, Time, DateTime; a Time is taken on 1899-12-30).
  int32_t AsInteger() const;
  double AsFloat() const;
  double AsCurrency() const;
  int16_t AsSmallInt() const;
  int64_t AsLargeInt() const;
  uint16_t AsWord() const;
  bool AsBoolean() const;
  TDateTime AsDateTime() const;
  // The Windows-1252 text of a String, Memo or FmtMemo value (no terminator); "" otherwise.
  std::string AnsiText() const;
  // The UTF-16 text of a WideString value; u"" otherwise.
  std::u16string WideText() const;

  // String, Memo, FmtMemo as text (UTF-8); Integer and AutoInc in decimal; Float by
  // FloatToStr; "" for every other type and for null.
  std::string ToString() const;
  TTblVariant ToVariant() const;

  // Converts in place to `type`; a null value only takes the new type. Raises
  // ETblException -1 for Boolean -> Currency/date kinds and Currency -> date kinds, 25 for
  // a conversion that has no rule, and std::runtime_error for text that does not parse.
  void Convert(TFieldType type);

 private:
  uint8_t* MutableBytes(TFieldType type, size_t size);
  template <typename T>
  void SetScalar(TFieldType type, T value);
  template <typename T>
  T ReadScalar(int error_code) const;
  // The date-time number of a Date, Time or DateTime value.
  TDateTime DateTimeNumber() const;
  void SetDateKind(TFieldType type, TDateTime value);

  // Owned bytes: up to kInlineBytes of them in inline_ (inline_size_ > 0), more in owned_.
  // A value's bytes therefore move with it; a span of Data() lasts only as long as the
  // value stays where it is.
  static constexpr size_t kInlineBytes = 16;
  void KeepInline(std::span<const uint8_t> data);

  TFieldType type_ = kFtUnknown;
  bool null_ = true;
  uint8_t inline_size_ = 0;
  uint8_t inline_[kInlineBytes];
  std::vector<uint8_t> owned_;
  const uint8_t* borrowed_ = nullptr;
  size_t borrowed_size_ = 0;
};

// 0 equal, 1 left greater, 2 left less, 3 left null and right not, 4 right null and left
// not, 5 both null. Operands are converted to CommonType(left, right) (0 raises
// ETblException 25). With `partial`, only as many characters as the right operand has are
// compared (String, WideString); `ignore_case` compares text without regard to case.
// Dates and date-times are equal when they differ by less than 1e-8 days. A common type
// that cannot be compared raises ETblException 28.
int Compare(const TETblValue& left, const TETblValue& right, bool partial = false,
            bool ignore_case = false);

}  // namespace hv
