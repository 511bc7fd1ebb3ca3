/*
 * Keeps a per-thread chain of enclosing query scopes so a subquery can resolve column names
 * against outer rows. Each TETblOuterRows links itself in on construction and restores the
 * previous head on destruction, so instances must be destroyed in reverse order of creation.
 */
#include "engine/sql/field_source.h"

namespace hv {

namespace {
thread_local TETblOuterRows* innermost_outer_rows = nullptr;
}  // namespace

TETblOuterRows::TETblOuterRows(const TETblFieldSource& outer)
    : outer_(outer), enclosing_(innermost_outer_rows) {
  innermost_outer_rows = this;
}

TETblOuterRows::~TETblOuterRows() {
  innermost_outer_rows = enclosing_;
}

const TETblFieldSource* TETblOuterRows::Find(std::string_view table, std::string_view name,
                                             int& index) {
  // Scopes are searched innermost first; the first with exactly one match wins and is marked used.
  for (TETblOuterRows* scope = innermost_outer_rows; scope != nullptr; scope = scope->enclosing_) {
    int count = 0;
    const int found = scope->outer_.FindField(table, name, count);
    if (count == 1 && found >= 0) {
      scope->used_ = true;
      index = found;
      return &scope->outer_;
    }
    // A name several columns of this query carry is ambiguous here, not further out.
    if (count > 1) return nullptr;
  }
  index = -1;
  return nullptr;
}

}  // namespace hv
