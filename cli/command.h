// Sub-command registry of hvdb. Each cli/*_commands.cpp registers its sub-commands with a
// static HvdbCommand object, so adding commands never touches main.cpp:
//
//   static hv::cli::HvdbCommand ls_cmd{"ls", "ls FILE [--password P]  list a container",
//                                      [](hv::cli::Args& a) { ...; return 0; }};
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hv::cli {

// The arguments after the sub-command name, with option lookup ("--name value" and
// "--flag"). Positional arguments are those not consumed as options.
class Args {
 public:
  explicit Args(std::vector<std::string> words) : words_(std::move(words)) {}
  // Value of "--name VALUE"; removes both words. Missing value -> throws std::runtime_error.
  std::optional<std::string> Option(std::string_view name);
  // True when "--name" is present; removes it.
  bool Flag(std::string_view name);
  // The remaining words after options were taken. Call after all Option/Flag calls.
  const std::vector<std::string>& Positional() const { return words_; }
  // Positional word i, or throws std::runtime_error("missing argument: <what>").
  const std::string& At(size_t i, std::string_view what) const;

 private:
  std::vector<std::string> words_;
};

using CommandFn = std::function<int(Args&)>;

// Registers a sub-command for the lifetime of the program.
struct HvdbCommand {
  HvdbCommand(std::string name, std::string usage, CommandFn run);
};

struct RegisteredCommand {
  std::string name;
  std::string usage;
  CommandFn run;
};
std::vector<RegisteredCommand>& Commands();

}  // namespace hv::cli
