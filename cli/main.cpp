// hvdb: command-line access to HintVault databases and containers. Sub-commands register
// themselves (cli/command.h); a command line that does not match the command's declaration
// prints the usage line and exits with 2, errors while running print the engine's message and
// exit non-zero.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/command.h"

namespace {

void PrintUsage(std::FILE* out) {
  auto cmds = hv::cli::Commands();
  std::sort(cmds.begin(), cmds.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  std::fputs("usage: hvdb COMMAND [ARGS...]\ncommands:\n  help\n", out);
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
    try {
      hv::cli::Args args(c.def, std::vector<std::string>(argv + 2, argv + argc));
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
