// ETblException: the engine's coded error.
//
// An exception carries a native error code; its message comes from the engine's message
// catalogue (code -> template), formatted printf-like with the exception's arguments (%s,
// %d), prefixed with "<component>: " when a named component raised it, and followed by
// " - Native error: " and the code as five characters with leading zeros:
//
//   throw ETblException(1085, {}, "lager");
//   // "lager: Dataset not in edit or insert mode - Native error: 01085"
//
// Engine failures that have no code raise a plain std::runtime_error with a literal message.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace hv {

// One argument of a message template: a number (for %d) or a text (for %s, UTF-8).
class TTblArg {
 public:
  TTblArg(int value) : value_(static_cast<int64_t>(value)) {}
  TTblArg(int64_t value) : value_(value) {}
  TTblArg(const char* text) : value_(std::string(text)) {}
  TTblArg(std::string_view text) : value_(std::string(text)) {}
  TTblArg(const std::string& text) : value_(text) {}

  const std::variant<int64_t, std::string>& value() const { return value_; }

 private:
  std::variant<int64_t, std::string> value_;
};

// Message number of a native code: its entry in the catalogue, 0 for an unknown code.
int TblMessageNumber(int native_error);
// Template of a native code ("Unknown error" for an unknown code).
std::string_view TblMessageTemplate(int native_error);
// Number of codes the catalogue knows (each code of every entry counted once).
int TblCatalogueCodeCount();

// Formats a template printf-like: %s takes a text, %d a number (a text given for %d or a
// number for %s is written as it stands), %% is a percent sign. A directive without an
// argument left stays in the text unchanged.
std::string FormatTblMessage(std::string_view pattern, std::initializer_list<TTblArg> args);
std::string FormatTblMessage(std::string_view pattern, const std::vector<TTblArg>& args);

// The full message as the exception carries it.
std::string BuildTblExceptionMessage(int native_error, const std::vector<TTblArg>& args,
                                     std::string_view component);

class ETblException : public std::runtime_error {
 public:
  explicit ETblException(int native_error);
  ETblException(int native_error, std::initializer_list<TTblArg> args,
                std::string_view component = {});
  ETblException(int native_error, std::vector<TTblArg> args, std::string_view component = {});

  int NativeError() const { return native_error_; }
  int MessageNumber() const { return message_number_; }

 private:
  int native_error_;
  int message_number_;
};

}  // namespace hv
