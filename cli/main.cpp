// hvdb: command-line access to HintVault databases and containers. Sub-commands register
// themselves (cli/command.h); errors print the engine's message and exit non-zero.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/command.h"
#include "engine/container/esfs_file.h"

namespace {

void PrintUsage(std::FILE* out) {
  auto cmds = hv::cli::Commands();
  std::sort(cmds.begin(), cmds.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  std::fputs(
      "usage: hvdb COMMAND [ARGS...] [--timeout SECONDS]\n"
      "  --timeout: how long to wait while another program holds the file locked (5)\n"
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
    hv::cli::Args args(std::vector<std::string>(argv + 2, argv + argc));
    // --timeout SECONDS: how long to wait for another program's lock (every command).
    try {
      if (const std::optional<std::string> timeout = args.Option("timeout")) {
        size_t used = 0;
        const double seconds = std::stod(*timeout, &used);
        if (used != timeout->size() || !(seconds >= 0) || seconds > 86400)
          throw std::invalid_argument(*timeout);
        hv::SetLockWaitMs(static_cast<int>(seconds * 1000));
      }
    } catch (const std::exception&) {
      std::fprintf(stderr, "hvdb %s: --timeout: not a number of seconds\n", name.c_str());
      return 2;
    }
    try {
      return c.run(args);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "hvdb %s: %s\n", name.c_str(), e.what());
      return 1;
    }
  }
  std::fprintf(stderr, "hvdb: unknown command '%s'\n", name.c_str());
  PrintUsage(stderr);
  return 2;
}
