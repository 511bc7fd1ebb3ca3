// hvdb search: the program's full-text search on the command line, with the same scan and
// match function (app/catalogue/catalogue_search.h), so searches can be scripted and timed.
//
//   hvdb search hintvault.edb "+doom -demo" --content
//
// One line per hit in the program's order: catalogue mark, ID, title and platform, separated
// by tabs; then "N hit(s)". Titles and platforms are printed as UTF-8.
#include <array>
#include <cstdio>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/catalogue/catalogue_database.h"
#include "app/catalogue/catalogue_search.h"
#include "cli/command.h"
#include "engine/table/easy_table.h"
#include "engine/table/table_value.h"

namespace {

using namespace hv;

std::array<bool, kSearchCatalogueCount> ParseInclude(const std::string& list) {
  std::array<bool, kSearchCatalogueCount> include{};
  std::stringstream stream(list);
  std::string word;
  while (std::getline(stream, word, ',')) {
    if (word == "pc") {
      include[0] = true;
    } else if (word == "walk") {
      include[1] = true;
    } else if (word == "console") {
      include[2] = true;
    } else if (word == "own") {
      include[3] = true;
    } else if (!word.empty()) {
      throw hv::cli::UsageError("--include: unknown catalogue '" + word +
                                "' (pc, walk, console, own)");
    }
  }
  if (include == std::array<bool, kSearchCatalogueCount>{})
    throw hv::cli::UsageError("--include: no catalogue named (pc, walk, console, own)");
  return include;
}

hv::cli::HvdbCommand search_cmd{
    "search",
    "search FILE QUERY [--content] [--no-whole-word] [--exact-case] "
    "[--include pc,walk,console,own] [--password P]  full-text search of the catalogues",
    {"FILE", "QUERY", "--content", "--no-whole-word", "--exact-case", "--include LIST",
     "--password P"},
    [](hv::cli::Args& a) {
      const std::string password = a.Option("password").value_or(std::string(kCataloguePassword));
      const std::optional<std::string> include = a.Option("include");
      TFullTextRequest request;
      request.Content = a.Flag("content");
      request.WholeWord = !a.Flag("no-whole-word");
      request.ExactCase = a.Flag("exact-case");
      if (include) request.Include = ParseInclude(*include);
      const std::string file = a.At(0, "FILE");
      // The query as the program holds it: Windows-1252 (a character without a form there
      // becomes "?", as the stored text has it).
      TETblValue query;
      query.SetString(a.At(1, "QUERY"));
      request.Query = query.AnsiText();

      auto db = TCatalogueDatabase::Open(file, password);
      TFullTextScan scan(request, [&db](TEasyTable& t) { t.SetDatabaseStore(&db->Store()); });
      std::vector<TFullTextHit> hits;
      long long count = 0;
      std::string out;
      while (!scan.Done()) {
        hits.clear();
        scan.Step(4096, hits);
        for (const TFullTextHit& hit : hits) {
          out.append(hit.Mark).append("\t").append(std::to_string(hit.Id)).append("\t");
          out.append(hit.Title).append("\t").append(hit.Platform).append("\n");
        }
        count += static_cast<long long>(hits.size());
        std::fwrite(out.data(), 1, out.size(), stdout);
        out.clear();
      }
      std::printf("%lld hit(s)\n", count);
      return std::fflush(stdout) == 0 ? 0 : 1;
    }};

}  // namespace
