// TEasyAOUnion: UNION, INTERSECT and EXCEPT of two query results.
//
// Both inputs are opened when the operator is created. Columns are paired: by position;
// with CORRESPONDING by equal names (ignoring case); with CORRESPONDING BY by the listed
// names, a name missing on either side skipped. Names are the inputs' result names (aliases
// where given). A pair is kept when the two types have a common type; the column takes the
// left name and type and the larger size. A pair of a type that cannot be indexed (BLOB
// kinds, Bytes) is left out for INTERSECT, EXCEPT and UNION ALL.
//
// UNION gives the left rows, then the right rows; INTERSECT the left rows that have an equal
// right row, EXCEPT those that have none (rows compared pair by pair, NULL before any value,
// two NULLs equal). Without ALL (`distinct`) duplicates are removed.
//
//   TEasyAOUnion u(std::move(a), nullptr, true, false, kSetUnion, std::move(b));
//   u.Open(true);
//
// Errors: 36 no pair (37 with a CORRESPONDING BY list), 38/39 values that cannot be
// compared, 40 an unknown operation.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/sql/easy_ao.h"

namespace hv {

inline constexpr int kSetUnion = 0;
inline constexpr int kSetIntersect = 1;
inline constexpr int kSetExcept = 2;

class TEasyAOUnion : public TEasyAO {
 public:
  // `corresponding_by`: the CORRESPONDING BY column list, or nullptr when none was given.
  TEasyAOUnion(std::unique_ptr<TEasyAO> left, const TETblFields* corresponding_by, bool distinct,
               bool corresponding, int operation, std::unique_ptr<TEasyAO> right);

  void DoFirst() override;
  void DoNext() override;
  bool DoEof() override;
  int DoRecordCount() override;

 protected:
  // The inputs were opened when the operator was created.
  void OpenInputs() override {}

 private:
  struct TPair {
    int left;
    int right;
  };
  void ReadRight();
  void BuildMatches();
  void SkipToWanted();

  int operation_;
  std::vector<TPair> pairs_;
  bool reading_right_ = false;
  // INTERSECT/EXCEPT: for each left row (in the left order) whether it is given.
  std::vector<uint8_t> wanted_;
  int left_row_ = 0;
};

}  // namespace hv
