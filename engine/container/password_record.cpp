/*
 * Creates and opens the password record. BuildPasswordRecord draws a random object key, stores its
 * checksum and its password-encrypted form, and optionally adds a question block.
 * OpenPasswordRecord reverses the key step to recognise the password and hand back the object's
 * key string.
 */
#include "engine/container/password_record.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "engine/container/cipher.h"
#include "engine/container/crc16.h"
#include "engine/container/little_endian.h"
#include "engine/container/locale_text.h"

namespace hv {
namespace {

// Key string that encrypts the question of a record.
constexpr std::string_view kQuestionKey = "hJ7%Lr-9Wk*Eu!3yM";

}  // namespace

std::array<uint8_t, kObjectKeySize> RandomObjectKey() {
  std::array<uint8_t, kObjectKeySize> key{};
  size_t filled = 0;
  // getrandom may return fewer bytes than asked for or be interrupted by a signal, so the loop
  // keeps asking until all 32 bytes are filled.
  while (filled < key.size()) {
    ssize_t got = getrandom(key.data() + filled, key.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("Cannot obtain random bytes for a new key.");
    }
    filled += static_cast<size_t>(got);
  }
  return key;
}

void BuildPasswordRecord(std::span<uint8_t, kPasswordRecordSize> record, std::string_view password,
                         std::string_view question, std::string_view answer) {
  const std::string ansi_password = Utf8ToAnsi(password);
  const std::string ansi_question = Utf8ToAnsi(question);
  const std::string ansi_answer = Utf8ToAnsi(answer);
  if (ansi_password.size() > kMaxPasswordLength) {
    throw std::runtime_error("Password length should be shorter then " +
                             std::to_string(kMaxPasswordLength));
  }
  if (ansi_question.size() > kMaxQuestionLength) {
    throw std::runtime_error("Question length should be shorter then " +
                             std::to_string(kMaxQuestionLength));
  }
  std::array<uint8_t, kObjectKeySize> key = RandomObjectKey();
  // Zeroing first pads every field and leaves the optional question fields empty.
  std::fill(record.begin(), record.end(), 0);
  // The checksum is taken from K before it is encrypted, because opening compares it with the
  // decrypted key.
  WriteLE<uint32_t>(&record[64], Crc16Arc(key));
  std::copy(key.begin(), key.end(), record.begin());
  EncryptBuffer(ansi_password, record.subspan(0, 32));
  // The local copy of K is wiped once only its encrypted form remains in the record.
  std::fill(key.begin(), key.end(), 0);

  if (!ansi_question.empty() && !ansi_answer.empty()) {
    std::memcpy(&record[72], ansi_question.data(), ansi_question.size());
    std::memcpy(&record[32], ansi_password.data(), ansi_password.size());
    EncryptBuffer(kQuestionKey, record.subspan(72, 100));
    // As at offset 64, the checksum covers the plain field, so it is written before the answer
    // encrypts that field.
    WriteLE<uint32_t>(&record[68], Crc16Arc(record.subspan(32, 32)));
    EncryptBuffer(ansi_answer, record.subspan(32, 32));
  }
}

std::optional<std::string> OpenPasswordRecord(std::span<const uint8_t, kPasswordRecordSize> record,
                                              std::string_view password) {
  if (password.empty()) return std::nullopt;
  std::array<uint8_t, kObjectKeySize> key{};
  std::copy_n(record.begin(), kObjectKeySize, key.begin());
  // Only a copy is decrypted; the record itself stays unchanged.
  DecryptBuffer(Utf8ToAnsi(password), key);
  if (uint32_t{Crc16Arc(key)} != ReadLE<uint32_t>(&record[64])) return std::nullopt;
  std::string key_string(reinterpret_cast<const char*>(key.data()), key.size());
  key_string.push_back('\0');
  return key_string;
}

}  // namespace hv
