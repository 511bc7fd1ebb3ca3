/*
 * Turns declared argument words into a CommandDef and checks real command lines against it. Each
 * command names its positional arguments and options, where "--name VALUE" takes a value and
 * "--name" is a flag; the HvdbCommand constructor parses them and appends the command to the list
 * Commands() returns. Args splits a command line into positional words and option values. Option,
 * Flag, Number and At read them. Mistakes in a declaration or in how a command asks for an option
 * throw std::logic_error, while mistakes on the user's command line throw UsageError.
 */
#include "cli/command.h"

#include <charconv>

namespace hv::cli {

namespace {

// Needs more than two characters, so a bare "--" is not an option word.
bool IsOptionWord(std::string_view word) {
  return word.size() > 2 && word.starts_with("--");
}

}  // namespace

CommandDef CommandDef::FromWords(const std::vector<std::string>& words) {
  CommandDef def;
  for (const std::string& word : words) {
    if (IsOptionWord(word)) {
      const size_t space = word.find(' ');
      // "--entries N" has its space at 9, giving substr(2, 7) = "entries" and a mapped value of
      // true (takes a value); "--force" has no space, so npos keeps the rest and maps to false.
      const std::string name = word.substr(2, space == std::string::npos ? space : space - 2);
      if (name.empty() || !def.options.emplace(name, space != std::string::npos).second)
        throw std::logic_error("hvdb: bad or repeated option declaration '" + word + "'");
    } else if (!word.empty() && !word.starts_with("-") && word.find(' ') == std::string::npos) {
      def.positional.push_back(word);
    } else {
      throw std::logic_error("hvdb: bad argument declaration '" + word + "'");
    }
  }
  return def;
}

Args::Args(const CommandDef& def, const std::vector<std::string>& words) : def_(&def) {
  bool options_end = false;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // Words after "--", and words starting with a single "-" such as "-", are positional.
    if (options_end || !word.starts_with("--")) {
      positional_.push_back(word);
      continue;
    }
    if (word == "--") {
      options_end = true;
      continue;
    }
    const size_t equals = word.find('=');
    // "--seed=5" has '=' at 6, so the name is "seed" and the value below is "5".
    const std::string name = word.substr(2, equals == std::string::npos ? equals : equals - 2);
    const auto declared = def.options.find(name);
    if (declared == def.options.end()) throw UsageError("unknown option --" + name);
    if (values_.contains(name)) throw UsageError("option --" + name + " given twice");
    std::string value;
    if (declared->second) {
      if (equals != std::string::npos) {
        value = word.substr(equals + 1);
      } else if (i + 1 < words.size() && !words[i + 1].starts_with("--")) {
        value = words[++i];
      } else {
        throw UsageError("option --" + name + " needs a value");
      }
    } else if (equals != std::string::npos) {
      throw UsageError("option --" + name + " takes no value");
    }
    // Flags are stored with an empty value; Flag only checks that the name is present.
    values_.emplace(name, std::move(value));
  }
  // The counts must match exactly, and the first missing or surplus word is named in the error.
  if (positional_.size() < def.positional.size())
    throw UsageError("missing argument: " + def.positional[positional_.size()]);
  if (positional_.size() > def.positional.size())
    throw UsageError("unexpected argument '" + positional_[def.positional.size()] + "'");
}

// Asking for an undeclared name, or for a flag, is a programming error; an option that was
// declared but not given yields nullopt.
std::optional<std::string> Args::Option(std::string_view name) const {
  const auto declared = def_->options.find(name);
  if (declared == def_->options.end() || !declared->second)
    throw std::logic_error("hvdb: option --" + std::string(name) + " is not declared with a value");
  const auto given = values_.find(name);
  if (given == values_.end()) return std::nullopt;
  return given->second;
}

bool Args::Flag(std::string_view name) const {
  const auto declared = def_->options.find(name);
  if (declared == def_->options.end() || declared->second)
    throw std::logic_error("hvdb: flag --" + std::string(name) + " is not declared");
  return values_.contains(name);
}

// The whole text must parse as a base-10 integer within [min, max]: "12x" stops early and "+5" is
// not accepted by from_chars, so both throw, and an absent option returns fallback.
int64_t Args::Number(std::string_view name, int64_t fallback, int64_t min, int64_t max) const {
  const std::optional<std::string> text = Option(name);
  if (!text) return fallback;
  int64_t value = 0;
  const char* const end = text->data() + text->size();
  const auto [ptr, ec] = std::from_chars(text->data(), end, value);
  if (text->empty() || ec != std::errc() || ptr != end || value < min || value > max) {
    throw UsageError("--" + std::string(name) + ": not a number from " + std::to_string(min) +
                     " to " + std::to_string(max) + ": " + *text);
  }
  return value;
}

const std::string& Args::At(size_t i, std::string_view what) const {
  if (i >= positional_.size()) throw UsageError("missing argument: " + std::string(what));
  return positional_[i];
}

// A function-local static exists before first use, so HvdbCommand objects in other files can
// register during their own static initialization in any order.
std::vector<RegisteredCommand>& Commands() {
  static std::vector<RegisteredCommand> commands;
  return commands;
}

// Parses the declaration at registration, so a bad declaration throws during static initialization
// rather than when the command runs.
HvdbCommand::HvdbCommand(std::string name, std::string usage, std::vector<std::string> words,
                         CommandFn run) {
  Commands().push_back(
      {std::move(name), std::move(usage), CommandDef::FromWords(words), std::move(run)});
}

}  // namespace hv::cli
