// The block feedback cipher of the storage engine.
//
// A key string S (any bytes) is turned into an AES-256 key by RIPEMD-256(S). The initial
// feedback V is E(16 x 0xFF). A buffer is processed in 16-byte blocks with a feedback F that
// starts as V:
//   encryption:  C = E(P ^ F);  F = C ^ F
//   decryption:  P = D(C) ^ F;  F = C ^ F
// A final partial block of n < 16 bytes is XORed with the first n bytes of E(F) in both
// directions. Buffers keep their length. Every call starts afresh from V, so equal plain
// buffers under the same key give equal cipher buffers.
//
// The container uses it for pages (encryption type 1) and password records; the table engine
// uses it, with the table password as key string, for records and BLOB values.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace hv {

// A key string prepared once (digest and key schedule); cheap to apply to many buffers.
// Copyable; the const operations may be used from several threads at once.
class TRijndaelCipher {
 public:
  // `key_string` is taken byte for byte (a password: its Windows-1252 characters without a
  // terminator; an object key: its 33 bytes, K followed by one zero byte).
  explicit TRijndaelCipher(std::string_view key_string);
  ~TRijndaelCipher();
  TRijndaelCipher(const TRijndaelCipher&);
  TRijndaelCipher& operator=(const TRijndaelCipher&);

  // In place; the length is kept.
  void EncryptBuffer(std::span<uint8_t> data) const;
  void DecryptBuffer(std::span<uint8_t> data) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// One-shot forms.
void EncryptBuffer(std::string_view key_string, std::span<uint8_t> data);
void DecryptBuffer(std::string_view key_string, std::span<uint8_t> data);

}  // namespace hv
