// TLikePattern: a LIKE pattern over Windows-1252 text, compiled once and matched against the
// values of many rows.
//
// "%" stands for any run of characters (none too; a run of "%" acts as one), "_" for
// exactly one character, and every other character for a value character equal to it as a
// text of one character under the locale's case-sensitive comparison (AnsiCompareStr), where
// two different ASCII characters are never equal. There is no escape character.
//
// The pattern is cut at its "%" runs into pieces of fixed length: the first piece must
// match the start of the value, the last one its end, and the pieces between them are
// placed left to right, each at the first position where it fits. Pieces whose characters
// equal only themselves are compared as bytes.
//
//   TLikePattern like;
//   if (!like.IsCompiled(pattern)) like.Compile(pattern);
//   bool hit = like.Matches(value);
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/container/locale_text.h"

namespace hv {

class TLikePattern {
 public:
  // Compiles `pattern` for the current locale.
  void Compile(std::string_view pattern);
  // Whether the pattern compiled last is `pattern`, compiled for the current locale.
  bool IsCompiled(std::string_view pattern) const;
  bool Matches(std::string_view value) const;

 private:
  struct Piece {
    size_t begin = 0;  // into text_
    size_t length = 0;
    bool bytes = true;  // every character matches only itself
  };

  bool PieceAt(const Piece& piece, std::string_view value, size_t at) const;
  // The first position from `from` on where `piece` fits into value[..end); npos if none.
  size_t FindPiece(const Piece& piece, std::string_view value, size_t from, size_t end) const;
  bool CharMatches(unsigned char p, unsigned char v) const;

  bool compiled_ = false;
  std::string pattern_;
  const TAnsiCharClasses* classes_ = nullptr;
  std::string text_;           // the pattern without its "%"
  std::vector<Piece> pieces_;  // one more than the "%" runs
  bool any_percent_ = false;
  size_t fixed_length_ = 0;  // characters of the first and the last piece
};

}  // namespace hv
