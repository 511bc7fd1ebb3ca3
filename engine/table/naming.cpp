/*
 * Checks field and index names against a length limit and forbidden characters, raising
 * std::runtime_error with the engine's texts. It also draws an unused name for the hidden
 * record-ID field and compares names case-insensitively. Length is counted after conversion to the
 * single-byte stored encoding, so a multi-byte UTF-8 character counts once.
 */
#include "engine/table/naming.h"

#include <stdexcept>

#include "engine/container/locale_text.h"

namespace hv {
namespace {

constexpr std::string_view kInvalidNameHint =
    "Make sure that the name doen't contain a period (.),"
    "bracket ([]) leading or trailing space, or non-printable "
    "character such as a carriage return";

// Characters as stored (one Windows-1252 byte each).
size_t StoredLength(std::string_view name) {
  return Utf8ToAnsi(name).size();
}

bool HasInvalidCharacters(std::string_view name) {
  // A period or bracket anywhere fails the name, but a blank fails it only at either end: "a b"
  // passes and " ab" fails. The empty check keeps front() and back() off an empty view.
  if (name.find_first_of(".[]") != std::string_view::npos) return true;
  return !name.empty() && (name.front() == ' ' || name.back() == ' ');
}

void CheckName(std::string_view name, std::string_view kind) {
  // kind is "field" or "index"; the messages capitalise it at the start.
  const std::string capital = kind == "field" ? "Field" : "Index";
  // Example: a 254-character name raises, and exactly 253 passes.
  if (StoredLength(name) > static_cast<size_t>(kMaxNameLength)) {
    throw std::runtime_error(capital + " name must have <= " + std::to_string(kMaxNameLength) +
                             " chars. Please shorten " + std::string(kind) + " name \"" +
                             std::string(name) + "\"");
  }
  if (HasInvalidCharacters(name)) {
    throw std::runtime_error("Invalid " + std::string(kind) + " name \"" + std::string(name) +
                             "\". " + std::string(kInvalidNameHint));
  }
}

}  // namespace

void CheckFieldName(std::string_view name) {
  CheckName(name, "field");
  // An empty name passes CheckName, so the empty check must follow it to produce this message.
  if (name.empty()) throw std::runtime_error("TEasyDataManager.CreateTable - field name is empty.");
}

void CheckIndexName(std::string_view name) {
  CheckName(name, "index");
  if (name.empty()) {
    throw std::runtime_error("Index name cannot be not blank. Please set non-blank index name.");
  }
}

std::string MakeRecordIdName(const std::function<uint32_t()>& random,
                             const std::function<bool(std::string_view)>& name_taken) {
  for (;;) {
    // The mask clears the top bit, so a draw of 0xFFFFFFFF gives "id2147483647". A taken name is
    // simply drawn again.
    std::string name = "id" + std::to_string(random() & 0x7FFFFFFFu);
    if (!name_taken(name)) return name;
  }
}

bool SameName(std::string_view a, std::string_view b) {
  return AnsiSameText(a, b);
}

}  // namespace hv
