// Arbitrary command lines (words separated by NUL bytes) through hvdb's argument check
// against a fixed declaration. A line is accepted or refused with UsageError; an accepted
// one has exactly the declared positional arguments, its options read back as declared and
// its number option within bounds. Anything else (a crash, a sanitizer report, another
// exception, a broken promise) is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/command.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const hv::cli::CommandDef def = hv::cli::CommandDef::FromWords(
      {"FILE", "TABLE", "--password P", "--limit N", "--force", "--if-missing"});
  std::vector<std::string> words(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.emplace_back();
    } else {
      words.back().push_back(static_cast<char>(data[i]));
    }
  }
  try {
    const hv::cli::Args args(def, words);
    if (args.Positional().size() != 2) std::abort();
    (void)args.Option("password");
    (void)args.Flag("force");
    (void)args.Flag("if-missing");
    try {
      const int64_t limit = args.Number("limit", -1, 0, 1000);
      if (limit != -1 && (limit < 0 || limit > 1000)) std::abort();
    } catch (const hv::cli::UsageError&) {
    }
  } catch (const hv::cli::UsageError&) {
  }
  return 0;
}
