// hvdb sub-commands of the catalogue database: create-catalogue (a new hintvault.edb with
// every table and generated content), export and import of a table as CSV.
//
// The database password defaults to the catalogue's own ("bluetopaz").
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>

#include "app/catalogue/catalogue_csv.h"
#include "app/catalogue/catalogue_database.h"
#include "app/catalogue/catalogue_writer.h"
#include "cli/command.h"
#include "engine/container/plain_file_system.h"

namespace {

using namespace hv;

// Prints the message to standard error and returns 1 as the command's exit status.
int Fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

// Registered during static initialization by the HvdbCommand constructor; the word list declares
// FILE as the only positional argument and --force and --if-missing as flags.
hv::cli::HvdbCommand create_catalogue_cmd{
    "create-catalogue",
    "create-catalogue FILE [--entries N] [--seed S] [--force] [--if-missing]  new catalogue "
    "database with generated content",
    {"FILE", "--entries N", "--seed S", "--force", "--if-missing"}, [](hv::cli::Args& a) {
      // Entry counts outside 4..2000000 and seeds outside 0..UINT32_MAX are rejected as usage
      // errors, so the narrowing casts below keep the value.
      const int64_t entries = a.Number("entries", kDefaultCatalogueEntries, 4, 2000000);
      const int64_t seed = a.Number("seed", 1, 0, UINT32_MAX);
      const bool force = a.Flag("force");
      const bool if_missing = a.Flag("if-missing");
      const std::string file = a.At(0, "FILE");
      // An existing file with --if-missing returns 0 untouched even if --force is also given;
      // without either it fails; with --force only, it goes on to CreateCatalogue.
      if (std::filesystem::exists(file)) {
        if (if_missing) return 0;
        if (!force) return Fail(file + " exists; use --force to replace it");
      }
      TCatalogueContentOptions options;
      options.Entries = static_cast<int32_t>(entries);
      options.Seed = static_cast<uint32_t>(seed);
      // Measures wall seconds around CreateCatalogue alone, not the printing after it.
      const auto start = std::chrono::steady_clock::now();
      const TCatalogueSummary summary = CreateCatalogue(file, options);
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      for (const auto& [table, rows] : summary.RowCounts)
        std::printf("%-10s %8d rows\n", table.c_str(), rows);
      std::printf("%s: %lld bytes in %.1f s\n", file.c_str(),
                  static_cast<long long>(std::filesystem::file_size(file)), seconds);
      return 0;
    }};

hv::cli::HvdbCommand export_cmd{
    "export",
    "export FILE TABLE --csv OUT [--password P] [--table-password P]  table rows as CSV "
    "(OUT - for standard output)",
    {"FILE", "TABLE", "--csv OUT", "--password P", "--table-password P"}, [](hv::cli::Args& a) {
      // Without --password the catalogue password constant is used; without --table-password an
      // empty one is passed.
      const std::string password = a.Option("password").value_or(std::string(kCataloguePassword));
      const std::string table_password = a.Option("table-password").value_or("");
      const std::optional<std::string> out = a.Option("csv");
      const std::string file = a.At(0, "FILE");
      const std::string table = a.At(1, "TABLE");
      // --csv is parsed like any other option, so its absence is only caught here, as a usage
      // error.
      if (!out) throw hv::cli::UsageError("missing option: --csv OUT");
      auto db = TCatalogueDatabase::Open(file, password);
      TCatalogueTableAccess access(*db, table, true, table_password);
      // "-" sends the CSV to standard output, and the row count is not printed then.
      if (*out == "-") {
        ExportTableCsv(access, std::cout);
        return std::cout.good() ? 0 : Fail("cannot write standard output");
      }
      std::ofstream stream(*out, std::ios::binary);
      if (!stream) return Fail("cannot create " + *out);
      const int32_t rows = ExportTableCsv(access, stream);
      // The stream is checked after close so errors when buffered data is written also fail the
      // command.
      stream.close();
      if (!stream) return Fail("cannot write " + *out);
      std::fprintf(stderr, "%d rows written to %s\n", rows, out->c_str());
      return 0;
    }};

hv::cli::HvdbCommand import_cmd{
    "import",
    "import FILE TABLE --csv IN [--password P] [--table-password P]  append CSV rows to a "
    "table",
    {"FILE", "TABLE", "--csv IN", "--password P", "--table-password P"}, [](hv::cli::Args& a) {
      const std::string password = a.Option("password").value_or(std::string(kCataloguePassword));
      const std::string table_password = a.Option("table-password").value_or("");
      const std::optional<std::string> in = a.Option("csv");
      const std::string file = a.At(0, "FILE");
      const std::string table = a.At(1, "TABLE");
      if (!in) throw hv::cli::UsageError("missing option: --csv IN");
      std::string text;
      // The whole input is read into memory before the database is opened, so an unreadable file
      // leaves the database untouched.
      if (*in == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
      } else {
        std::ifstream stream(*in, std::ios::binary);
        if (!stream) return Fail("cannot open " + *in);
        text.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
      }
      auto db = TCatalogueDatabase::Open(file, password);
      // All rows are one change of the container.
      hv::TStoreChange change(db->Store().GetFileStore(hv::kFileStoreDatabase));
      int32_t rows = 0;
      {
        TCatalogueTableAccess access(*db, table, false, table_password);
        try {
          rows = ImportTableCsv(access, text);
        } catch (const std::exception& e) {
          return Fail(*in + ": " + e.what());
        }
      }
      change.Commit();
      std::fprintf(stderr, "%d rows imported into %s\n", rows, table.c_str());
      return 0;
    }};

}  // namespace
