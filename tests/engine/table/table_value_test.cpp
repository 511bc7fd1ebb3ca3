/*
 * Exercises TETblValue, the typed value of a table field: the bytes each setter writes, when a
 * value counts as null, which types each getter accepts, how Convert turns a value into another
 * field type, and how Compare orders two values. One small helper per setter builds a fresh value,
 * so most tests state their cases as tables of inputs and expected results. Each test pins the
 * locale first, because date text, number parsing and text ordering depend on it. Results are read
 * through Data, ToString and ToVariant, and failures through the native error code of
 * ETblException.
 */
#include "engine/table/table_value.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/table/table_exception.h"
#include "pinned_locale.h"

namespace hv {
namespace {

// Pinning the locale for each test makes date text such as "17/5/2016" and the locale-aware text
// ordering come out the same everywhere.
class TableValueTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::PinLocale(); }
};

// Each helper returns its value by copy, so every case that uses one also passes through
// TETblValue's copy or move.
TETblValue Str(std::string_view utf8) {
  TETblValue v;
  v.SetString(utf8);
  return v;
}
TETblValue Wide(std::u16string_view text) {
  TETblValue v;
  v.SetWideString(text);
  return v;
}
TETblValue Small(int16_t n) {
  TETblValue v;
  v.SetSmallInt(n);
  return v;
}
TETblValue Int(int32_t n) {
  TETblValue v;
  v.SetInteger(n);
  return v;
}
TETblValue Auto(int32_t n) {
  TETblValue v;
  v.SetAutoInc(n);
  return v;
}
TETblValue WordV(uint16_t n) {
  TETblValue v;
  v.SetWord(n);
  return v;
}
TETblValue Large(int64_t n) {
  TETblValue v;
  v.SetLargeInt(n);
  return v;
}
TETblValue Bool(bool b) {
  TETblValue v;
  v.SetBoolean(b);
  return v;
}
TETblValue Flt(double d) {
  TETblValue v;
  v.SetFloat(d);
  return v;
}
TETblValue Cur(double d) {
  TETblValue v;
  v.SetCurrency(d);
  return v;
}
TETblValue DateV(TDateTime d) {
  TETblValue v;
  v.SetDate(d);
  return v;
}
TETblValue TimeV(TDateTime d) {
  TETblValue v;
  v.SetTime(d);
  return v;
}
TETblValue DateTimeV(TDateTime d) {
  TETblValue v;
  v.SetDateTime(d);
  return v;
}
TETblValue Memo(std::string_view utf8) {
  TETblValue v;
  v.SetMemo(utf8);
  return v;
}
// A null that still carries a type, used where getters, Convert and Compare must see the type
// without any content.
TETblValue Null(TFieldType type) {
  TETblValue v;
  v.SetNull(type);
  return v;
}

// 2016-05-17 as a date-time number and 13:45:30 as a time of day.
constexpr TDateTime kDay = 42507.0;
// 13:45:30 is 49530 seconds, which is 49530 / 86400, about 0.5733 of a day.
constexpr TDateTime kTime = (13 * 3600 + 45 * 60 + 30) / 86400.0;

// Takes int literals so that hex values and characters can be mixed in one list.
std::vector<uint8_t> Bytes(std::initializer_list<int> bytes) {
  std::vector<uint8_t> out;
  for (int b : bytes) out.push_back(static_cast<uint8_t>(b));
  return out;
}

// Copies the bytes out so they can be compared with Bytes(...) by vector equality.
std::vector<uint8_t> DataOf(const TETblValue& v) {
  return std::vector<uint8_t>(v.Data().begin(), v.Data().end());
}

TEST_F(TableValueTest, NewValueIsNullOfTypeZero) {
  TETblValue v;
  EXPECT_TRUE(v.IsNull());
  EXPECT_EQ(v.Type(), 0);
  EXPECT_EQ(v.Size(), 0);
}

TEST_F(TableValueTest, EncodingsAndSizes) {
  // A String stores one byte per character in Windows-1252 plus a trailing zero: seven characters
  // give eight bytes.
  EXPECT_EQ(DataOf(Str("Grüße €")), Bytes({0x47, 0x72, 0xFC, 0xDF, 0x65, 0x20, 0x80, 0}));
  EXPECT_EQ(DataOf(Str("Ω?")), Bytes({'?', '?', 0}));  // no Windows-1252 form
  // Two little-endian bytes per character, then a two-byte zero.
  EXPECT_EQ(DataOf(Wide(u"aé")), Bytes({'a', 0, 0xE9, 0, 0, 0}));
  EXPECT_EQ(DataOf(Bool(true)), Bytes({1}));
  // -2 in 16-bit two's complement, low byte first.
  EXPECT_EQ(DataOf(Small(-2)), Bytes({0xFE, 0xFF}));
  EXPECT_EQ(DataOf(WordV(0x1234)), Bytes({0x34, 0x12}));
  EXPECT_EQ(DataOf(Int(0x01020304)), Bytes({4, 3, 2, 1}));
  // The date keeps the day only. The time part of kDay + kTime leaves no trace, and the last four
  // bytes are zero.
  EXPECT_EQ(DataOf(DateV(kDay + kTime)), Bytes({0x65, 0x3B, 0x0B, 0, 0, 0, 0, 0}));  // 736101
  EXPECT_EQ(TimeV(kDay + kTime).Size(), 8);
  EXPECT_EQ(Large(-1).Size(), 8);
  // A Memo has no terminator: "abc" is 3 bytes, where a String would take 4.
  EXPECT_EQ(Memo("abc").Size(), 3);
  // The text goes back from Windows-1252 to UTF-8 unchanged.
  EXPECT_EQ(Str("Grüße €").ToString(), "Grüße €");
  EXPECT_EQ(Wide(u"aé").WideText(), u"aé");
}

TEST_F(TableValueTest, CopiesIntoAValueReuseItsBufferAndSurviveOverlap) {
  TETblValue a;
  a.SetMemo("first long memo text of the value");
  TETblValue b;
  b.SetInteger(7);
  b = a;  // into a value that has a buffer of its own
  EXPECT_EQ(b.ToString(), "first long memo text of the value");
  b.SetMemo("x");
  EXPECT_EQ(a.ToString(), "first long memo text of the value");  // a copy, not a share

  // The source lies in the destination's own bytes.
  TETblValue borrower;
  // Bytes 6 to 9 of "first long memo..." spell "long". The borrower only points at them inside a's
  // own storage.
  borrower.Borrow(kFtMemo, a.Data().subspan(6, 4));
  // The source of this copy lies inside a's own buffer, which is being overwritten, and the result
  // must still be "long".
  a = borrower;
  EXPECT_EQ(a.ToString(), "long");
  // Bytes 1 and 2 of "long" are "on", again taken from inside the destination.
  a.SetRaw(kFtMemo, a.Data().subspan(1, 2));
  EXPECT_EQ(a.ToString(), "on");
}

// Short values live inside the value, longer ones in a buffer; every way of setting,
// copying and moving keeps the bytes, also across that boundary and from the value itself.
TEST_F(TableValueTest, ShortAndLongBytesSurviveCopyMoveAndSelfReference) {
  // n bytes counting up from seed, wrapping past 255.
  auto bytes = [](size_t n, uint8_t seed) {
    std::vector<uint8_t> out(n);
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(seed + i);
    return out;
  };
  auto same = [](const TETblValue& v, const std::vector<uint8_t>& want) {
    return std::vector<uint8_t>(v.Data().begin(), v.Data().end()) == want;
  };
  // Sizes from 1 to 5000, with a cluster at 15 to 17, so that both storage forms get exercised.
  for (const size_t n : {1u, 4u, 15u, 16u, 17u, 40u, 5000u}) {
    SCOPED_TRACE(n);
    const std::vector<uint8_t> want = bytes(n, 3);
    TETblValue v;
    // Starting from n + 30 bytes means the next write always shrinks the value, so stale longer
    // content must not show through.
    v.SetRaw(kFtBytes, bytes(n + 30, 9));  // a value that held something else first
    v.SetRaw(kFtBytes, want);
    EXPECT_TRUE(same(v, want));
    TETblValue copy = v;
    TETblValue moved = std::move(copy);
    EXPECT_TRUE(same(moved, want));
    // Values in a vector that grows move to new storage and keep their bytes.
    std::vector<TETblValue> many;
    // Forty pushes force the vector to reallocate, so the stored values are moved at least once.
    for (int i = 0; i < 40; ++i) many.push_back(v);
    for (const TETblValue& m : many) EXPECT_TRUE(same(m, want));
    // From the value's own bytes: a part of them, short or long.
    v.SetRaw(kFtBytes, v.Data().subspan(1));
    EXPECT_TRUE(same(v, std::vector<uint8_t>(want.begin() + 1, want.end())));
    v.SetRaw(kFtBytes, want);
    // The min keeps the subspan in range when n is 1; for n of 3 or more, three bytes remain.
    v.SetRaw(kFtBytes, v.Data().subspan(0, std::min<size_t>(n, 3)));
    EXPECT_TRUE(same(v, std::vector<uint8_t>(want.begin(), want.begin() + std::min<size_t>(n, 3))));
    // Null and back.
    v.SetNull(kFtBytes);
    EXPECT_TRUE(v.Data().empty());
    v.SetInteger(-5);
    EXPECT_EQ(v.AsInteger(), -5);
  }
}

TEST_F(TableValueTest, EmptyTextIsNullOfItsType) {
  // An empty text becomes null but keeps its String or WideString type.
  for (TETblValue v : {Str(""), Wide(u"")}) {
    EXPECT_TRUE(v.IsNull());
    EXPECT_TRUE(IsStringType(v.Type()));
  }
}

// For Date the day number decides: day 0 and day -1 both count as null, while day 1 does not.
TEST_F(TableValueTest, DateKindsAreNullByTheirDayRule) {
  TETblValue v;
  v.SetRaw(kFtDate, Bytes({0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(v.IsNull());
  v.SetRaw(kFtDate, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));  // day -1
  EXPECT_TRUE(v.IsNull());
  v.SetRaw(kFtDate, Bytes({1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(v.IsNull());
  // One less than 86,400,000, the milliseconds in a day, so, as its name says, this DateTime lies
  // below one day and counts as null.
  const double below_one_day = 86399999.0;
  std::vector<uint8_t> raw(8);
  std::memcpy(raw.data(), &below_one_day, 8);
  v.SetRaw(kFtDateTime, raw);
  EXPECT_TRUE(v.IsNull());
  // Reading a null DateTime throws rather than returning a number.
  EXPECT_THROW(v.AsDateTime(), ETblException);
  v.SetRaw(kFtTime, Bytes({0, 0, 0, 0, 0, 0, 0, 0}));  // midnight is a value
  EXPECT_FALSE(v.IsNull());
}

TEST_F(TableValueTest, GettersReturnWhatWasSet) {
  EXPECT_EQ(Int(-7).AsInteger(), -7);
  EXPECT_EQ(Auto(9).AsInteger(), 9);
  EXPECT_EQ(Small(-300).AsSmallInt(), -300);
  EXPECT_EQ(WordV(65535).AsWord(), 65535);
  EXPECT_EQ(Large(INT64_MIN).AsLargeInt(), INT64_MIN);
  EXPECT_TRUE(Bool(true).AsBoolean());
  EXPECT_EQ(Flt(2.5).AsFloat(), 2.5);
  EXPECT_EQ(Cur(3.25).AsCurrency(), 3.25);
  // A Date reads back without its time part. A Time reads back as the time of day alone.
  EXPECT_DOUBLE_EQ(DateV(kDay + kTime).AsDateTime(), kDay);
  EXPECT_NEAR(TimeV(kDay + kTime).AsDateTime(), kTime, 1e-9);  // on 1899-12-30
  EXPECT_NEAR(DateTimeV(kDay + kTime).AsDateTime(), kDay + kTime, 1e-9);
}

// Each getter rejects both the String "1" and a null of its own type, with one code per getter;
// Float and Currency share 60.
TEST_F(TableValueTest, GetterErrorCodes) {
  using Getter = std::function<void(const TETblValue&)>;
  const struct {
    const char* name;
    Getter get;
    int code;
    TETblValue right_type_null;
  } cases[] = {
      {"Integer", [](const TETblValue& v) { v.AsInteger(); }, 2107, Null(kFtInteger)},
      {"Float", [](const TETblValue& v) { v.AsFloat(); }, 60, Null(kFtFloat)},
      {"Currency", [](const TETblValue& v) { v.AsCurrency(); }, 60, Null(kFtCurrency)},
      {"SmallInt", [](const TETblValue& v) { v.AsSmallInt(); }, 61, Null(kFtSmallInt)},
      {"LargeInt", [](const TETblValue& v) { v.AsLargeInt(); }, 62, Null(kFtLargeInt)},
      {"Word", [](const TETblValue& v) { v.AsWord(); }, 63, Null(kFtWord)},
      {"Boolean", [](const TETblValue& v) { v.AsBoolean(); }, 2113, Null(kFtBoolean)},
      {"DateTime", [](const TETblValue& v) { v.AsDateTime(); }, 2140, Null(kFtDate)},
  };
  for (const auto& c : cases) {
    for (const TETblValue& wrong : {Str("1"), c.right_type_null}) {
      try {
        c.get(wrong);
        ADD_FAILURE() << c.name << " getter accepted type " << int(wrong.Type());
      } catch (const ETblException& e) {
        EXPECT_EQ(e.NativeError(), c.code) << c.name;
      }
    }
  }
  // Close relatives are other types too.
  EXPECT_THROW(Small(1).AsInteger(), ETblException);
  EXPECT_THROW(Int(1).AsLargeInt(), ETblException);
  EXPECT_THROW(Int(1).AsDateTime(), ETblException);
}

TEST_F(TableValueTest, ToStringCoversTextIntegerAndFloat) {
  // Only String, Memo, Integer, AutoInc and Float have a text form here. Every other type, and any
  // null, yields an empty string.
  const std::pair<TETblValue, std::string> cases[] = {
      {Str("abc"), "abc"},   {Memo("x y"), "x y"}, {Int(-42), "-42"}, {Auto(7), "7"},
      {Flt(1.5), "1.5"},     {Small(3), ""},       {WordV(3), ""},    {Large(3), ""},
      {Bool(true), ""},      {Cur(1.5), ""},       {DateV(kDay), ""}, {Wide(u"w"), ""},
      {Null(kFtInteger), ""}};
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(value.ToString(), text) << int(value.Type());
  }
}

TEST_F(TableValueTest, ToVariant) {
  // A null maps to monostate and every other type to its own alternative: Currency becomes a plain
  // double, the date kinds TVariantDateTime, WideString a u16string.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(Null(kFtString).ToVariant()));
  EXPECT_EQ(Str("é").ToVariant(), TTblVariant(std::string("é")));
  EXPECT_EQ(Small(-3).ToVariant(), TTblVariant(int16_t{-3}));
  EXPECT_EQ(Auto(5).ToVariant(), TTblVariant(int32_t{5}));
  EXPECT_EQ(WordV(65535).ToVariant(), TTblVariant(uint16_t{65535}));
  EXPECT_EQ(Bool(true).ToVariant(), TTblVariant(true));
  EXPECT_EQ(Cur(2.5).ToVariant(), TTblVariant(2.5));
  EXPECT_EQ(DateV(kDay).ToVariant(), TTblVariant(TVariantDateTime{kDay}));
  EXPECT_EQ(Wide(u"ab").ToVariant(), TTblVariant(std::u16string(u"ab")));
  EXPECT_EQ(Large(1LL << 40).ToVariant(), TTblVariant(int64_t{1LL << 40}));
}

struct ConvertCase {
  const char* name;
  TETblValue from;
  TFieldType to;
  TTblVariant expected;
};

// Text is parsed with a leading space allowed and exponents accepted. "TRUE" gives true and "yes"
// false, and dates are read day first, then month, then year.
TEST_F(TableValueTest, ConvertRules) {
  // Worked numbers: 70000 cut to 16 bits is 70000 - 65536 = 4464, and -1 as a Word is 65535. Float
  // to integer rounds half to even, so 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. A DateTime of
  // kDay + 0.75 rounds up to 42508, a Time becomes 0 as any integer, and Float to Time keeps only
  // the fraction 0.5.
  const ConvertCase cases[] = {
      // From String.
      {"S->SmallInt cut", Str("70000"), kFtSmallInt, int16_t{4464}},
      {"S->Integer", Str(" 12"), kFtInteger, int32_t{12}},
      {"S->Word", Str("-1"), kFtWord, uint16_t{65535}},
      {"S->LargeInt 32-bit parse", Str("-5"), kFtLargeInt, int64_t{-5}},
      {"S->Float", Str("1.5"), kFtFloat, 1.5},
      {"S->Currency", Str("2e2"), kFtCurrency, 200.0},
      {"S->Boolean TRUE", Str("TRUE"), kFtBoolean, true},
      {"S->Boolean other", Str("yes"), kFtBoolean, false},
      {"S->Date", Str("17/5/2016"), kFtDate, TVariantDateTime{kDay}},
      {"S->DateTime", Str("17/5/2016 13:45:30"), kFtDateTime, TVariantDateTime{kDay + kTime}},
      {"S->Memo", Str("abc"), kFtMemo, std::string("abc")},
      {"S->WideString", Str("Grüße"), kFtWideString, std::u16string(u"Grüße")},
      // From integers.
      {"I->String", Int(-42), kFtString, std::string("-42")},
      {"I->SmallInt cut", Int(70000), kFtSmallInt, int16_t{4464}},
      {"I->Word cut", Int(-1), kFtWord, uint16_t{65535}},
      {"I->Boolean", Int(5), kFtBoolean, true},
      {"I->Boolean 0", Int(0), kFtBoolean, false},
      {"I->Float", Int(3), kFtFloat, 3.0},
      {"I->Date", Int(2), kFtDate, TVariantDateTime{2.0}},
      {"SmallInt->LargeInt sign", Small(-1), kFtLargeInt, int64_t{-1}},
      {"Word->LargeInt zero", WordV(65535), kFtLargeInt, int64_t{65535}},
      {"AutoInc->Integer", Auto(9), kFtInteger, int32_t{9}},
      {"LargeInt->Integer cut", Large((1LL << 32) + 5), kFtInteger, int32_t{5}},
      {"I->WideString", Int(12), kFtWideString, std::u16string(u"12")},
      // From Boolean.
      {"B->String", Bool(true), kFtString, std::string("true")},
      {"B->String false", Bool(false), kFtString, std::string("false")},
      {"B->Integer", Bool(true), kFtInteger, int32_t{1}},
      {"B->Float", Bool(false), kFtFloat, 0.0},
      {"B->WideString", Bool(true), kFtWideString, std::u16string(u"true")},
      // From Float and Currency.
      {"F->String", Flt(1.5), kFtString, std::string("1.5")},
      {"F->Integer half even", Flt(2.5), kFtInteger, int32_t{2}},
      {"F->Integer half even up", Flt(3.5), kFtInteger, int32_t{4}},
      {"F->SmallInt negative", Flt(-2.5), kFtSmallInt, int16_t{-2}},
      {"F->Boolean", Flt(0.0), kFtBoolean, false},
      {"F->Currency", Flt(1.25), kFtCurrency, 1.25},
      {"C->Float", Cur(1.25), kFtFloat, 1.25},
      {"F->DateTime", Flt(kDay + 0.5), kFtDateTime, TVariantDateTime{kDay + 0.5}},
      {"F->Time", Flt(kDay + 0.5), kFtTime, TVariantDateTime{0.5}},
      // From date kinds.
      {"Date->String", DateV(kDay), kFtString, std::string("17/5/2016")},
      {"DateTime->String", DateTimeV(kDay + kTime), kFtString, std::string("17/5/2016 13:45:30")},
      {"Date->Integer", DateV(kDay), kFtInteger, int32_t{42507}},
      {"DateTime->Integer rounds", DateTimeV(kDay + 0.75), kFtInteger, int32_t{42508}},
      {"Date->Float", DateV(kDay), kFtFloat, kDay},
      {"DateTime->Date", DateTimeV(kDay + kTime), kFtDate, TVariantDateTime{kDay}},
      {"Date->Boolean", DateV(kDay), kFtBoolean, true},
      {"Time->String", TimeV(kTime), kFtString, std::string("13:45:30")},
      {"Time->Integer is 0", TimeV(kTime), kFtInteger, int32_t{0}},
      {"Time->LargeInt is 0", TimeV(kTime), kFtLargeInt, int64_t{0}},
      {"Time->Float", TimeV(0.5), kFtFloat, 0.5},
      {"Time->Boolean midnight", TimeV(0.0), kFtBoolean, false},
      // Text BLOBs and WideString.
      {"Memo->String", Memo("abc"), kFtString, std::string("abc")},
      {"Memo->WideString", Memo("é"), kFtWideString, std::u16string(u"é")},
      {"W->Integer", Wide(u"123"), kFtInteger, int32_t{123}},
      {"W->String narrows", Wide(u"aΩ"), kFtString, std::string("a?")},
      // Null only changes the type.
      {"null Integer->String", Null(kFtInteger), kFtString, std::monostate{}},
  };
  // Each case converts a copy, and the type must then be the target type. Doubles are compared
  // within 1e-9, date-times within 1e-8, and all other results exactly.
  for (const auto& c : cases) {
    TETblValue v = c.from;
    v.Convert(c.to);
    EXPECT_EQ(v.Type(), c.to) << c.name;
    const TTblVariant got = v.ToVariant();
    // The tolerance applies only when both sides hold a double. Otherwise the exact comparison
    // fails and names the variant index that came back.
    if (const auto* d = std::get_if<double>(&c.expected);
        d && std::holds_alternative<double>(got)) {
      EXPECT_NEAR(std::get<double>(got), *d, 1e-9) << c.name;
    } else if (const auto* dt = std::get_if<TVariantDateTime>(&c.expected);
               dt && std::holds_alternative<TVariantDateTime>(got)) {
      EXPECT_NEAR(std::get<TVariantDateTime>(got).value, dt->value, 1e-8) << c.name;
    } else {
      EXPECT_TRUE(got == c.expected) << c.name << " gave variant index " << got.index();
    }
  }
}

// The 3 Memo bytes gain a terminator as a String, giving 4. Integer -5 becomes "-5" plus its zero,
// giving 3.
TEST_F(TableValueTest, StringKeepsTerminatorAfterConversion) {
  TETblValue v = Memo("abc");
  v.Convert(kFtString);
  EXPECT_EQ(DataOf(v), Bytes({'a', 'b', 'c', 0}));
  v = Int(-5);
  v.Convert(kFtString);
  EXPECT_EQ(v.Size(), 3);
}

// Boolean and Currency have no date-time form and fail with -1. Integer to Blob and String to
// Bytes fail with 25.
TEST_F(TableValueTest, ConvertErrors) {
  const struct {
    const char* name;
    TETblValue from;
    TFieldType to;
    int code;
  } coded[] = {
      {"B->Currency", Bool(true), kFtCurrency, -1},
      {"B->Date", Bool(true), kFtDate, -1},
      {"B->Time", Bool(false), kFtTime, -1},
      {"B->DateTime", Bool(true), kFtDateTime, -1},
      {"C->Date", Cur(1.0), kFtDate, -1},
      {"C->DateTime", Cur(1.0), kFtDateTime, -1},
      {"I->Blob", Int(1), kFtBlob, 25},
      {"S->Bytes", Str("x"), kFtBytes, 25},
  };
  for (const auto& c : coded) {
    TETblValue v = c.from;
    try {
      v.Convert(c.to);
      ADD_FAILURE() << c.name;
    } catch (const ETblException& e) {
      EXPECT_EQ(e.NativeError(), c.code) << c.name;
    }
  }
  TETblValue t = Bool(true);
  try {
    t.Convert(kFtCurrency);
  } catch (const ETblException& e) {
    // The native code is written with its sign and four digits.
    EXPECT_STREQ(e.what(), "Unknown error - Native error: -0001");
  }
  // Text that does not parse raises the parser's error.
  for (auto [text, to] : {std::pair{"abc", kFtInteger},
                          {"1x", kFtFloat},
                          {"31/2/2016", kFtDate},
                          {"99999999999", kFtLargeInt}}) {
    TETblValue v = Str(text);
    EXPECT_THROW(v.Convert(to), std::runtime_error) << text;
  }
}

TEST_F(TableValueTest, CompareNulls) {
  // Two nulls give BothNull whatever their types. With one null, the side that is null decides the
  // result.
  EXPECT_EQ(Compare(Null(kFtInteger), Null(kFtString)), kCmpBothNull);
  EXPECT_EQ(Compare(Null(kFtInteger), Int(1)), kCmpLeftNull);
  EXPECT_EQ(Compare(Int(1), Null(kFtInteger)), kCmpRightNull);
  // No type check happens for nulls.
  EXPECT_EQ(Compare(Null(kFtBlob), Bool(true)), kCmpLeftNull);
}

// Compare first brings both sides to a common type chosen by the ordered pair of types, so
// swapping the sides can change the result.
TEST_F(TableValueTest, CompareNumbersAndPromotion) {
  const struct {
    const char* name;
    TETblValue l, r;
    int expected;
  } cases[] = {
      {"int less", Int(1), Int(2), kCmpLess},
      {"int greater", Int(-1), Int(-2), kCmpGreater},
      {"autoinc vs int", Auto(5), Int(5), kCmpEqual},
      {"autoinc greater", Auto(3), Int(-7), kCmpGreater},
      {"int less than autoinc", Int(2), Auto(9), kCmpLess},
      {"autoincs", Auto(9), Auto(2), kCmpGreater},
      {"largeint", Large(1LL << 40), Int(7), kCmpGreater},
      {"float vs int", Flt(2.5), Int(2), kCmpGreater},
      {"currency", Cur(1.0), Flt(1.0), kCmpEqual},
      {"boolean", Bool(false), Bool(true), kCmpLess},
      // Word x Integer is SmallInt: 40000 becomes -25536 on the left ...
      {"word left cut", WordV(40000), Int(1), kCmpLess},
      // ... while Integer x Word is Integer.
      {"word right kept", Int(1), WordV(40000), kCmpLess},
      {"int as string", Str("10"), Int(9), kCmpLess},
      {"time", TimeV(0.25), TimeV(0.5), kCmpLess},
  };
  for (const auto& c : cases) EXPECT_EQ(Compare(c.l, c.r), c.expected) << c.name;
  // 40000 on the Word side reads as -25536 when it is on the left, so it is less than 1. Integer
  // 40000 on the left stays 40000 and is greater than Word 1.
  EXPECT_EQ(Compare(WordV(40000), Int(1)), kCmpLess);
  EXPECT_EQ(Compare(Int(40000), WordV(1)), kCmpGreater);
}

TEST_F(TableValueTest, CompareDatesWithTolerance) {
  // Date, DateTime and Float holding the same day number compare equal.
  EXPECT_EQ(Compare(DateV(kDay), DateTimeV(kDay)), kCmpEqual);
  EXPECT_EQ(Compare(DateV(kDay), Flt(kDay)), kCmpEqual);
  // 0.4e-8 of a day is about 0.35 ms and still equal, so the tolerance lies between that and about
  // 1.16e-8 days.
  EXPECT_EQ(Compare(DateTimeV(kDay + kTime), DateTimeV(kDay + kTime + 0.4e-8)), kCmpEqual);
  // One millisecond is about 1.16e-8 days: no longer equal.
  EXPECT_EQ(Compare(DateV(kDay), DateTimeV(kDay + 1.0 / 86400000)), kCmpLess);
  EXPECT_EQ(Compare(DateTimeV(kDay + 0.5), DateV(kDay)), kCmpGreater);
  // Date x Boolean is DateTime, but a Boolean has no date-time form.
  try {
    Compare(DateV(kDay), Bool(true));
    ADD_FAILURE();
  } catch (const ETblException& e) {
    // The same -1 code that Convert gives for Boolean to DateTime.
    EXPECT_EQ(e.NativeError(), -1);
  }
}

TEST_F(TableValueTest, CompareTextIsLocaleAware) {
  // Byte order would put "apple" after "Banana" and "Äpfel" after "Birne".
  EXPECT_EQ(Compare(Str("apple"), Str("Banana")), kCmpLess);
  EXPECT_EQ(Compare(Str("Äpfel"), Str("Birne")), kCmpLess);
  // Case counts by default. The fourth argument set to true ignores it.
  EXPECT_NE(Compare(Str("abc"), Str("ABC")), kCmpEqual);
  EXPECT_EQ(Compare(Str("abc"), Str("ABC"), false, true), kCmpEqual);
  // Even with case ignored, "ß" is not the same as "SS": straße sorts after STRASSE.
  EXPECT_EQ(Compare(Str("straße"), Str("STRASSE"), false, true), kCmpGreater);
  EXPECT_EQ(Compare(Wide(u"apple"), Wide(u"Banana")), kCmpLess);
  // A String and a WideString are compared as text.
  EXPECT_EQ(Compare(Wide(u"abc"), Str("ABC"), false, true), kCmpEqual);  // String x Wide
}

// With the third argument true, the left value equals the right when it starts with it. Case
// follows the fourth argument, and a left value shorter than the prefix is less.
TEST_F(TableValueTest, ComparePrefixMode) {
  const struct {
    TETblValue l, r;
    bool ignore_case;
    int expected;
  } cases[] = {
      {Str("Command & Conquer"), Str("Comm"), false, kCmpEqual},
      {Str("Command & Conquer"), Str("comm"), false, kCmpGreater},
      {Str("COMMAND"), Str("comm"), true, kCmpEqual},
      {Str("Co"), Str("Comm"), false, kCmpLess},  // the left value is shorter
      {Str("Dune"), Str("Comm"), false, kCmpGreater},
      {Wide(u"Command"), Wide(u"Com"), false, kCmpEqual},
      {Wide(u"command"), Wide(u"COM"), true, kCmpEqual},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Compare(c.l, c.r, true, c.ignore_case), c.expected)
        << c.l.ToString() << " / " << c.r.ToString();
  }
  // Without the partial flag the longer text is greater.
  EXPECT_EQ(Compare(Str("Command"), Str("Comm")), kCmpGreater);
}

TEST_F(TableValueTest, CompareIncompatibleTypes) {
  // BCD cannot be compared at all, not even with itself.
  TETblValue bcd;
  bcd.SetRaw(kFtBCD, Bytes({1, 2, 3, 4, 5, 6, 7, 8}));
  const std::pair<TETblValue, TETblValue> cases[] = {{Bool(true), Cur(1)},
                                                     {Bool(true), DateV(kDay)},
                                                     {bcd, bcd},
                                                     {Memo("a"), Int(1)},
                                                     {Cur(1), DateV(kDay)}};
  // Every pair fails with code 25 and the same message text.
  for (const auto& [l, r] : cases) {
    try {
      Compare(l, r);
      ADD_FAILURE() << int(l.Type()) << " x " << int(r.Type());
    } catch (const ETblException& e) {
      EXPECT_EQ(e.NativeError(), 25);
      EXPECT_STREQ(e.what(), "Invalid type cast. - Native error: 00025");
    }
  }
}

// Borrow points at the caller's buffer without copying it, so the buffer must outlive the value
// and a change to record shows through. Copying a borrowed value gives an owning value with its
// own bytes. ToString stops at the first zero, which is why "hi" comes back.
TEST_F(TableValueTest, BorrowedValuesAreCopiedOnCopy) {
  std::vector<uint8_t> record = {'h', 'i', 0, 0};
  TETblValue borrowed;
  borrowed.Borrow(kFtString, record);
  EXPECT_TRUE(borrowed.IsBorrowed());
  EXPECT_EQ(borrowed.ToString(), "hi");
  TETblValue copy = borrowed;
  record[0] = 'H';
  EXPECT_EQ(borrowed.ToString(), "Hi");
  EXPECT_EQ(copy.ToString(), "hi");
  EXPECT_FALSE(copy.IsBorrowed());
}

}  // namespace
}  // namespace hv
