#include "engine/container/cipher.h"

#include <cryptopp/aes.h>
#include <cryptopp/ripemd.h>

#include <cstring>

namespace hv {

struct TRijndaelCipher::Impl {
  CryptoPP::AES::Encryption encryption;
  CryptoPP::AES::Decryption decryption;
  std::array<uint8_t, 16> initial_vector{};
};

namespace {
constexpr size_t kBlock = 16;

inline void XorBlock(uint8_t* out, const uint8_t* a, const uint8_t* b) {
  for (size_t i = 0; i < kBlock; ++i) out[i] = a[i] ^ b[i];
}
}  // namespace

TRijndaelCipher::TRijndaelCipher(std::string_view key_string) : impl_(std::make_unique<Impl>()) {
  std::array<uint8_t, CryptoPP::RIPEMD256::DIGESTSIZE> digest{};
  CryptoPP::RIPEMD256 hash;
  hash.CalculateDigest(digest.data(), reinterpret_cast<const CryptoPP::byte*>(key_string.data()),
                       key_string.size());
  impl_->encryption.SetKey(digest.data(), digest.size());
  impl_->decryption.SetKey(digest.data(), digest.size());
  std::array<uint8_t, kBlock> ones;
  ones.fill(0xFF);
  impl_->encryption.ProcessBlock(ones.data(), impl_->initial_vector.data());
}

TRijndaelCipher::~TRijndaelCipher() = default;

TRijndaelCipher::TRijndaelCipher(const TRijndaelCipher& other)
    : impl_(std::make_unique<Impl>(*other.impl_)) {}

TRijndaelCipher& TRijndaelCipher::operator=(const TRijndaelCipher& other) {
  if (this != &other) impl_ = std::make_unique<Impl>(*other.impl_);
  return *this;
}

void TRijndaelCipher::EncryptBuffer(std::span<uint8_t> data) const {
  std::array<uint8_t, kBlock> feedback = impl_->initial_vector;
  std::array<uint8_t, kBlock> block;
  size_t offset = 0;
  for (; offset + kBlock <= data.size(); offset += kBlock) {
    uint8_t* p = data.data() + offset;
    XorBlock(block.data(), p, feedback.data());
    impl_->encryption.ProcessBlock(block.data(), p);  // C = E(P ^ F)
    XorBlock(feedback.data(), p, feedback.data());    // F = C ^ F
  }
  if (offset < data.size()) {
    impl_->encryption.ProcessBlock(feedback.data(), block.data());
    for (size_t i = 0; offset + i < data.size(); ++i) data[offset + i] ^= block[i];
  }
}

void TRijndaelCipher::DecryptBuffer(std::span<uint8_t> data) const {
  std::array<uint8_t, kBlock> feedback = impl_->initial_vector;
  std::array<uint8_t, kBlock> cipher_block;
  std::array<uint8_t, kBlock> block;
  size_t offset = 0;
  for (; offset + kBlock <= data.size(); offset += kBlock) {
    uint8_t* c = data.data() + offset;
    std::memcpy(cipher_block.data(), c, kBlock);
    impl_->decryption.ProcessBlock(cipher_block.data(), block.data());
    XorBlock(c, block.data(), feedback.data());                       // P = D(C) ^ F
    XorBlock(feedback.data(), cipher_block.data(), feedback.data());  // F = C ^ F
  }
  if (offset < data.size()) {
    impl_->encryption.ProcessBlock(feedback.data(), block.data());
    for (size_t i = 0; offset + i < data.size(); ++i) data[offset + i] ^= block[i];
  }
}

void EncryptBuffer(std::string_view key_string, std::span<uint8_t> data) {
  TRijndaelCipher(key_string).EncryptBuffer(data);
}

void DecryptBuffer(std::string_view key_string, std::span<uint8_t> data) {
  TRijndaelCipher(key_string).DecryptBuffer(data);
}

}  // namespace hv
