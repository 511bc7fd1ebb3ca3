#include "cli/command.h"

#include <stdexcept>

namespace hv::cli {

std::optional<std::string> Args::Option(std::string_view name) {
  const std::string key = "--" + std::string(name);
  for (size_t i = 0; i < words_.size(); ++i) {
    if (words_[i] != key) continue;
    if (i + 1 >= words_.size()) throw std::runtime_error("option " + key + " needs a value");
    std::string value = words_[i + 1];
    words_.erase(words_.begin() + static_cast<std::ptrdiff_t>(i),
                 words_.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    return value;
  }
  return std::nullopt;
}

bool Args::Flag(std::string_view name) {
  const std::string key = "--" + std::string(name);
  for (size_t i = 0; i < words_.size(); ++i) {
    if (words_[i] == key) {
      words_.erase(words_.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
  }
  return false;
}

const std::string& Args::At(size_t i, std::string_view what) const {
  if (i >= words_.size()) throw std::runtime_error("missing argument: " + std::string(what));
  return words_[i];
}

std::vector<RegisteredCommand>& Commands() {
  static std::vector<RegisteredCommand> commands;
  return commands;
}

HvdbCommand::HvdbCommand(std::string name, std::string usage, CommandFn run) {
  Commands().push_back({std::move(name), std::move(usage), std::move(run)});
}

}  // namespace hv::cli
