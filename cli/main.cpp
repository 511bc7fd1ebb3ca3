// hvdb: command-line access to HintVault databases and containers. Sub-commands register
// themselves (cli/command.h); a command line that does not match the command's declaration
// prints the usage line and exits with 2, errors while running print the engine's message and
// exit non-zero.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "cli/command.h"
#include "engine/container/esfs_file.h"

namespace {

void PrintUsage(std::FILE* out) {
  auto cmds = hv::cli::Commands();
  std::sort(cmds.begin(), cmds.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  std::fputs(
      "usage: hvdb COMMAND [ARGS...] [--timeout SECONDS]\n"
      "    --timeout: how long to wait while another program holds the file locked (5)\n"
      "commands:\n  help\n",
      out);
  for (const auto& c : cmds) std::fprintf(out, "  %s\n", c.usage.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    PrintUsage(stderr);
    return 2;
  }
  const std::string name = argv[1];
  if (name == "help" || name == "--help" || name == "-h") {
    PrintUsage(stdout);
    return 0;
  }
  for (const auto& c : hv::cli::Commands()) {
    if (c.name != name) continue;
    // --timeout SECONDS (or --timeout=SECONDS) belongs to every command: how long to wait
    // for another program's lock. It is taken out before the command's own options are read.
    std::vector<std::string> words(argv + 2, argv + argc);
    for (size_t i = 0; i < words.size(); ++i) {
      std::optional<std::string> timeout;
      size_t taken = 0;
      if (words[i] == "--timeout") {
        taken = 2;
        if (i + 1 < words.size()) timeout = words[i + 1];
      } else if (words[i].rfind("--timeout=", 0) == 0) {
        taken = 1;
        timeout = words[i].substr(10);
      } else if (words[i] == "--") {
        break;
      } else {
        continue;
      }
      try {
        if (!timeout) throw std::invalid_argument("missing");
        size_t used = 0;
        const double seconds = std::stod(*timeout, &used);
        if (used != timeout->size() || !(seconds >= 0) || seconds > 86400)
          throw std::invalid_argument(*timeout);
        hv::SetLockWaitMs(static_cast<int>(seconds * 1000));
      } catch (const std::exception&) {
        std::fprintf(stderr, "hvdb %s: --timeout: not a number of seconds\n", name.c_str());
        return 2;
      }
      words.erase(words.begin() + static_cast<std::ptrdiff_t>(i),
                  words.begin() + static_cast<std::ptrdiff_t>(std::min(words.size(), i + taken)));
      break;
    }
    try {
      hv::cli::Args args(c.def, std::move(words));
      return c.run(args);
    } catch (const hv::cli::UsageError& e) {
      const std::string usage = c.usage.substr(0, c.usage.find('\n'));
      std::fprintf(stderr, "hvdb %s: %s\nusage: hvdb %s\n", name.c_str(), e.what(),
                   usage.c_str());
      return 2;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "hvdb %s: %s\n", name.c_str(), e.what());
      return 1;
    }
  }
  std::fprintf(stderr, "hvdb: unknown command '%s'\n", name.c_str());
  PrintUsage(stderr);
  return 2;
}
