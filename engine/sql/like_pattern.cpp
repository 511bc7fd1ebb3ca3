/*
 * Matches LIKE patterns byte by byte. Compile splits the pattern at each run of "%" into pieces
 * stored one after another in text_. A piece is compared with memcmp when every byte in it can
 * only equal itself; otherwise each byte goes through CharMatches, where "_" matches any byte and
 * non-ASCII bytes compare by their entry in AnsiCharClasses. Matches anchors the first piece at
 * the start and the last at the end, then finds each middle piece at its leftmost place after the
 * one before. IsCompiled lets a caller skip Compile when the pattern and class table are
 * unchanged.
 */
#include "engine/sql/like_pattern.h"

#include <cstdint>
#include <cstring>

namespace hv {

bool TLikePattern::CharMatches(unsigned char p, unsigned char v) const {
  if (p == '_' || p == v) return true;
  // Two different ASCII bytes never match; only when a non-ASCII byte is involved do the classes
  // decide.
  if (p < 0x80 && v < 0x80) return false;
  return (*classes_)[p] == (*classes_)[v];
}

void TLikePattern::Compile(std::string_view pattern) {
  classes_ = &AnsiCharClasses();
  pattern_.assign(pattern);
  text_.clear();
  pieces_.clear();
  any_percent_ = false;
  // A character that some other character equals is compared through its class: an ASCII
  // one when a non-ASCII character shares its class, any other when its class has more.
  uint16_t members[256] = {};
  uint16_t high_members[256] = {};
  for (int v = 0; v < 256; ++v) {
    ++members[(*classes_)[v]];
    if (v >= 0x80) ++high_members[(*classes_)[v]];
  }
  // A byte is alone when no other byte can equal it. For an ASCII byte that means no byte of 0x80
  // or above shares its class; for another byte, its class has only itself.
  auto alone = [&](unsigned char c) {
    return c < 0x80 ? high_members[(*classes_)[c]] == 0 : members[(*classes_)[c]] == 1;
  };
  Piece piece;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const auto c = static_cast<unsigned char>(pattern[i]);
    if (c == '%') {
      any_percent_ = true;
      while (i + 1 < pattern.size() && pattern[i + 1] == '%') ++i;
      pieces_.push_back(piece);
      piece = Piece{text_.size(), 0, true};
      continue;
    }
    text_.push_back(static_cast<char>(c));
    ++piece.length;
    if (c == '_' || !alone(c)) piece.bytes = false;
  }
  pieces_.push_back(piece);
  // This is the bytes that the anchored pieces need. For "ab%c" it is 3, so a two-byte value fails
  // at once, and the first and last pieces never overlap.
  fixed_length_ = pieces_.front().length + (any_percent_ ? pieces_.back().length : 0);
  compiled_ = true;
}

bool TLikePattern::IsCompiled(std::string_view pattern) const {
  // A cached compile holds only while the class table is the same object and the pattern text is
  // equal.
  return compiled_ && classes_ == &AnsiCharClasses() && pattern_ == pattern;
}

bool TLikePattern::PieceAt(const Piece& piece, std::string_view value, size_t at) const {
  if (piece.length == 0) return true;
  const char* p = text_.data() + piece.begin;
  const char* v = value.data() + at;
  if (piece.bytes) return std::memcmp(p, v, piece.length) == 0;
  for (size_t k = 0; k < piece.length; ++k) {
    if (!CharMatches(static_cast<unsigned char>(p[k]), static_cast<unsigned char>(v[k]))) {
      return false;
    }
  }
  return true;
}

size_t TLikePattern::FindPiece(const Piece& piece, std::string_view value, size_t from,
                               size_t end) const {
  // This returns the leftmost start in [from, end) where the whole piece fits, or npos.
  if (end < from || end - from < piece.length) return std::string_view::npos;
  if (piece.bytes) {
    // Values are short: a plain scan for the first byte beats a library search here.
    const char* p = text_.data() + piece.begin;
    const char* v = value.data();
    const char first = p[0];
    for (size_t at = from; at + piece.length <= end; ++at) {
      if (v[at] != first) continue;
      size_t k = 1;
      while (k < piece.length && v[at + k] == p[k]) ++k;
      if (k == piece.length) return at;
    }
    return std::string_view::npos;
  }
  for (size_t at = from; at + piece.length <= end; ++at) {
    if (PieceAt(piece, value, at)) return at;
  }
  return std::string_view::npos;
}

bool TLikePattern::Matches(std::string_view value) const {
  if (!any_percent_) {
    // With no "%" the value must have exactly the pattern's length: "a_c" matches "abc" but not
    // "abcd".
    return value.size() == pieces_.front().length && PieceAt(pieces_.front(), value, 0);
  }
  if (value.size() < fixed_length_) return false;
  const Piece& first = pieces_.front();
  const Piece& last = pieces_.back();
  if (!PieceAt(first, value, 0)) return false;
  const size_t end = value.size() - last.length;
  if (!PieceAt(last, value, end)) return false;
  // For "a%b%c" and "axbyc": "a" is found at 0, "c" at end 4, and "b" is searched in [1, 4) and
  // found at 2. Taking the leftmost place leaves the most room for the pieces after it.
  size_t from = first.length;
  for (size_t k = 1; k + 1 < pieces_.size(); ++k) {
    const size_t at = FindPiece(pieces_[k], value, from, end);
    if (at == std::string_view::npos) return false;
    from = at + pieces_[k].length;
  }
  return true;
}

}  // namespace hv
