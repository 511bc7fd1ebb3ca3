// Sub-command registry of hvdb. Each cli/*_commands.cpp registers its sub-commands with a
// static HvdbCommand object, so adding commands never touches main.cpp:
//
//   static hv::cli::HvdbCommand ls_cmd{"ls", "ls FILE [--password P]  list a container",
//                                      {"FILE", "--password P"},
//                                      [](hv::cli::Args& a) { ...; return 0; }};
//
// The third argument declares the command's words, written as in its usage line: "FILE" a
// required positional argument, "--password P" an option with a value, "--force" a flag.
// main.cpp checks the words against the declaration before the command runs: an unknown
// option, an option without its value, a repeated option or a wrong number of positional
// arguments prints the usage line on stderr and exits with 2, so an option the command
// cannot honour is never silently dropped. A new option is one more word in the list.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace hv::cli {

// A command line that does not match the command's declaration (exit status 2 with the
// usage line), as opposed to a failure while running (exit status 1).
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The declared words of a command (see the file comment).
struct CommandDef {
  std::vector<std::string> positional;               // names, in order
  std::map<std::string, bool, std::less<>> options;  // name without "--" -> takes a value

  // Parses words such as "FILE", "--password P", "--force". Throws std::logic_error on a
  // malformed word (a programming error of the declaring command).
  static CommandDef FromWords(const std::vector<std::string>& words);
};

// The arguments after the sub-command name, checked against the command's declaration.
// "--name VALUE", "--name=VALUE" and "--flag" are options; "--" ends the options, so a
// positional argument may itself start with "--". A value that starts with "--" counts as
// missing (an option name follows instead).
class Args {
 public:
  // Throws UsageError when `words` do not match `def`.
  Args(const CommandDef& def, const std::vector<std::string>& words);

  // Value of the declared value option `name`, if given. Asking for an undeclared option or
  // a flag throws std::logic_error.
  std::optional<std::string> Option(std::string_view name) const;
  // True when the declared flag `name` is given.
  bool Flag(std::string_view name) const;
  // The value option `name` as a whole number in [min, max], `fallback` when not given;
  // anything else throws UsageError.
  int64_t Number(std::string_view name, int64_t fallback, int64_t min, int64_t max) const;
  // The positional arguments, as many as declared.
  const std::vector<std::string>& Positional() const { return positional_; }
  // Positional word i (declared as `what`).
  const std::string& At(size_t i, std::string_view what) const;

 private:
  const CommandDef* def_;
  std::vector<std::string> positional_;
  std::map<std::string, std::string, std::less<>> values_;  // given options; flags map to ""
};

using CommandFn = std::function<int(Args&)>;

// Registers a sub-command for the lifetime of the program.
struct HvdbCommand {
  HvdbCommand(std::string name, std::string usage, std::vector<std::string> words, CommandFn run);
};

struct RegisteredCommand {
  std::string name;
  std::string usage;
  CommandDef def;
  CommandFn run;
};
std::vector<RegisteredCommand>& Commands();

}  // namespace hv::cli
