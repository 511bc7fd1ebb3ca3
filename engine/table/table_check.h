// The consistency check of one open table: records readable (each CRC checked) with unique
// IDs, the .dat long enough for its records, the stored index arrays permutations when
// written at the table's ChangeCounter, every index in key order and a permutation of the
// records, BLOB headers consistent with the records and every BLOB value readable.
#pragma once

#include <string>
#include <vector>

namespace hv {

class TEasyDataManager;

struct TTableCheck {
  std::vector<std::string> Violations;  // each a sentence without the table name
  std::vector<std::string> Notes;       // findings that are no fault (an index rebuilt)
};

// Reads the whole table; builds its indexes in memory where needed. Never raises for a
// damaged record or BLOB (each is a violation).
TTableCheck CheckTable(TEasyDataManager& m);

}  // namespace hv
