// Large-file timings of the hex editor (not a test): generates a file, then opens it, scrolls the
// control to the end and paints, finds a pattern near the end, inserts a byte near the start
// and saves over the loaded file (with its backup).
//
//   hexedit_bench [size in MB, default 1024] [folder, default the temporary directory]
// Run under /usr/bin/time -v for the peak resident set size.
#include <QApplication>
#include <QImage>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tools/hexedit/hex_editor.h"

namespace {

// Elapsed wall time since `since`, in seconds, from the steady clock.
double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char* argv[]) {
  // Keeps a platform already chosen in the environment and otherwise uses offscreen, so the bench
  // runs without a display.
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  // atoll gives 0 for text that is not a number.
  const int64_t megabytes = argc > 1 ? std::atoll(argv[1]) : 1024;
  const std::filesystem::path folder =
      argc > 2 ? std::filesystem::path(argv[2]) : std::filesystem::temp_directory_path();
  // Qt sees only the program name, so the size and folder arguments are never parsed as Qt
  // options.
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  // Megabytes to bytes: 1024 << 20 = 1073741824.
  const int64_t size = megabytes << 20;
  const std::string name = (folder / "hexedit_bench.bin").string();
  const std::string pattern = "NeedleInTheHaystack!";

  auto t = std::chrono::steady_clock::now();
  {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    // One random 1 MB block written over and over; since size is a whole number of megabytes, the
    // loop writes exactly `size` bytes.
    std::vector<char> block(1 << 20);
    std::mt19937 rng(1);
    for (auto& c : block) c = static_cast<char>('a' + rng() % 26);  // no capitals: no early hit
    for (int64_t done = 0; done < size; done += static_cast<int64_t>(block.size())) {
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    // The pattern overwrites bytes 4096 before the end, so a full search has to read almost the
    // whole file.
    out.seekp(size - 4096);
    out.write(pattern.data(), static_cast<std::streamsize>(pattern.size()));
  }
  std::printf("generate %lld MB: %.2f s\n", static_cast<long long>(megabytes), Seconds(t));

  {
    hv::THexEditor editor;
    editor.resize(900, 700);
    hv::THexDocument& doc = editor.Document();

    t = std::chrono::steady_clock::now();
    if (!doc.LoadFromFile(name)) {
      std::fprintf(stderr, "cannot open %s\n", name.c_str());
      return 1;
    }
    std::printf("open (working copy): %.3f s\n", Seconds(t));

    QImage image(editor.size(), QImage::Format_RGB32);
    t = std::chrono::steady_clock::now();
    editor.render(&image);
    std::printf("paint at the start: %.4f s\n", Seconds(t));
    t = std::chrono::steady_clock::now();
    // Asking for the last line scrolls to the end; the cache load count shows how many reads that
    // paint needed.
    editor.SetTopLine(doc.LineCount());
    editor.render(&image);
    std::printf("scroll to the end and paint: %.4f s (cache loads %lld)\n", Seconds(t),
                static_cast<long long>(doc.CacheLoads()));

    // The "t" prefix makes ParseFindInput read the rest as case-sensitive text; "T" below ignores
    // case, which adds a lowering pass over every block.
    const auto needle = hv::THexDocument::ParseFindInput("t" + pattern, doc.Translation);
    t = std::chrono::steady_clock::now();
    const int64_t hit = doc.Find(*needle, 0);
    const double findTime = Seconds(t);
    std::printf("find near the end: %.3f s, hit at %lld (%.0f MB/s)\n", findTime,
                static_cast<long long>(hit), static_cast<double>(megabytes) / findTime);
    const auto ignoreCase = hv::THexDocument::ParseFindInput("T" + pattern, doc.Translation);
    t = std::chrono::steady_clock::now();
    doc.Find(*ignoreCase, 0);
    std::printf("find ignoring case: %.3f s (%.0f MB/s)\n", Seconds(t),
                static_cast<double>(megabytes) / Seconds(t));

    const uint8_t byte = 0x42;
    t = std::chrono::steady_clock::now();
    // Inserting near the start moves nearly the whole tail of the working file, so this times a
    // full-file shift.
    doc.InsertBuffer(std::span<const uint8_t>(&byte, 1), 10);
    std::printf("insert a byte near the start: %.3f s\n", Seconds(t));

    t = std::chrono::steady_clock::now();
    // Saving modified data over the loaded file also times the backup copy when backups are on.
    const bool saved = doc.SaveToFile(name);
    std::printf("save over the loaded file (with backup): %.3f s (%s)\n", Seconds(t),
                saved ? "ok" : "FAILED");
  }
  std::filesystem::remove(name);
  std::filesystem::path backup(name);
  // The backup is assumed to take the ".bak" extension.
  std::filesystem::remove(backup.replace_extension(".bak"));
  return 0;
}
