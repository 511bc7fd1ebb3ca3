// hvdb: command-line access to HintVault databases and containers.
#include <cstdio>
#include <string_view>

int main(int argc, char** argv) {
  if (argc < 2 || std::string_view(argv[1]) == "help") {
    std::puts("usage: hvdb COMMAND [ARGS...]\ncommands: help");
    return argc < 2 ? 2 : 0;
  }
  std::fprintf(stderr, "hvdb: unknown command '%s'\n", argv[1]);
  return 2;
}
