#include "engine/container/cipher.h"

#include <cryptopp/aes.h>
#include <cryptopp/ripemd.h>

#include <algorithm>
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
  // Each block depends on the one before, so blocks go through one at a time; the XOR with
  // the feedback is done by the block cipher call itself.
  std::array<uint8_t, kBlock> feedback = impl_->initial_vector;
  std::array<uint8_t, kBlock> block;
  size_t offset = 0;
  for (; offset + kBlock <= data.size(); offset += kBlock) {
    uint8_t* p = data.data() + offset;
    impl_->encryption.AdvancedProcessBlocks(p, feedback.data(), p, kBlock,
                                            CryptoPP::BlockTransformation::BT_XorInput);
    XorBlock(feedback.data(), p, feedback.data());  // F = C ^ F
  }
  if (offset < data.size()) {
    impl_->encryption.ProcessBlock(feedback.data(), block.data());
    for (size_t i = 0; offset + i < data.size(); ++i) data[offset + i] ^= block[i];
  }
}

void TRijndaelCipher::DecryptBuffer(std::span<uint8_t> data) const {
  // The feedback of block i is V ^ C0 ^ ... ^ C(i-1): it depends on cipher text only, so the
  // feedbacks of a group of blocks are gathered first and the whole group is then decrypted
  // and XORed with them in one parallel call.
  constexpr size_t kGroup = 64 * kBlock;
  std::array<uint8_t, kBlock> feedback = impl_->initial_vector;
  std::array<uint8_t, kGroup> feedbacks;
  const size_t whole = data.size() - data.size() % kBlock;
  for (size_t offset = 0; offset < whole; offset += kGroup) {
    const size_t n = std::min(kGroup, whole - offset);
    uint8_t* c = data.data() + offset;
    for (size_t i = 0; i < n; i += kBlock) {
      std::memcpy(feedbacks.data() + i, feedback.data(), kBlock);
      XorBlock(feedback.data(), c + i, feedback.data());  // F = C ^ F
    }
    impl_->decryption.AdvancedProcessBlocks(  // P = D(C) ^ F
        c, feedbacks.data(), c, n, CryptoPP::BlockTransformation::BT_AllowParallel);
  }
  if (whole < data.size()) {
    std::array<uint8_t, kBlock> block;
    impl_->encryption.ProcessBlock(feedback.data(), block.data());
    for (size_t i = 0; whole + i < data.size(); ++i) data[whole + i] ^= block[i];
  }
}

void EncryptBuffer(std::string_view key_string, std::span<uint8_t> data) {
  TRijndaelCipher(key_string).EncryptBuffer(data);
}

void DecryptBuffer(std::string_view key_string, std::span<uint8_t> data) {
  TRijndaelCipher(key_string).DecryptBuffer(data);
}

}  // namespace hv
