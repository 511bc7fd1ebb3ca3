// The 172-byte password record of a protected container or file.
//
// A password never encrypts data directly: the object gets a random 32-byte key K, and the
// record keeps K encrypted under the password (key string = the password's characters) with
// a CRC-16 of the plain K that recognises a right password. The object's key string is K
// followed by one zero byte (33 bytes); every encrypted page of the object uses it.
//
// Layout: [0,32) K encrypted with the password; [32,64) with question and answer: the
// zero-padded password encrypted with the answer; [64,68) CRC-16(K) zero-extended;
// [68,72) with question and answer: CRC-16 of the plain padded password field;
// [72,172) with question and answer: the zero-padded question encrypted with a fixed key.
//
// Texts (password, question, answer) are passed in UTF-8 and used as Windows-1252 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace hv {

inline constexpr size_t kPasswordRecordSize = 172;
inline constexpr size_t kMaxPasswordLength = 32;   // characters
inline constexpr size_t kMaxQuestionLength = 100;  // characters
inline constexpr size_t kObjectKeySize = 32;       // K
inline constexpr size_t kKeyStringSize = 33;       // K + one zero byte

using TPasswordRecord = std::array<uint8_t, kPasswordRecordSize>;

// Fills `record` for `password` with a fresh random key. Raises std::runtime_error
// "Password length should be shorter then 32" / "Question length should be shorter then 100"
// before anything is written when a limit is exceeded (the question is checked even without
// an answer). Question and password are stored only when both question and answer are given.
// An empty password is the caller's "no password" case; this function still builds a record.
void BuildPasswordRecord(std::span<uint8_t, kPasswordRecordSize> record, std::string_view password,
                         std::string_view question = {}, std::string_view answer = {});

// Decrypts K with `password`. Returns the object's 33-byte key string when the CRC-16 of the
// decrypted key matches, std::nullopt for a wrong or empty password.
std::optional<std::string> OpenPasswordRecord(std::span<const uint8_t, kPasswordRecordSize> record,
                                              std::string_view password);

// 32 bytes from the operating system's cryptographically strong source.
std::array<uint8_t, kObjectKeySize> RandomObjectKey();

}  // namespace hv
