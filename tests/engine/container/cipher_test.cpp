/*
 * Checks the container's stream cipher and the password record built on it. ReferenceEncrypt
 * rebuilds the cipher from raw Crypto++ AES and RIPEMD-256, so EncryptBuffer can be compared byte
 * for byte at lengths around the 16-byte block size. The CRC-16 is checked against fixed values
 * because the password record stores it to tell a right password from a wrong one. The record
 * tests trace where BuildPasswordRecord puts the encrypted random key, its CRC, the password
 * encrypted under the answer, and the question, and which inputs OpenPasswordRecord then accepts.
 */
#include "engine/container/cipher.h"

#include <cryptopp/aes.h>
#include <cryptopp/ripemd.h>
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "container_test_util.h"
#include "engine/container/crc16.h"
#include "engine/container/password_record.h"

namespace hv {
namespace {

using testing::ErrorOf;

std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + 3);
  return v;
}

TEST(Crc16Test, KnownValues) {
  const std::string check = "123456789";
  // "123456789" is the usual check input in CRC catalogues; 0xBB3D is the CRC-16/ARC value for it,
  // and empty input leaves the initial value 0.
  EXPECT_EQ(Crc16Arc({reinterpret_cast<const uint8_t*>(check.data()), check.size()}), 0xBB3D);
  EXPECT_EQ(Crc16Arc({}), 0);
  const uint8_t a = 'A';
  EXPECT_EQ(Crc16Arc({&a, 1}), 0x30C0);
}

// The construction computed step by step from the raw block cipher: key = RIPEMD-256(S),
// V = E(FF..FF), C = E(P ^ F), F = C ^ F, tail = P ^ E(F).
std::vector<uint8_t> ReferenceEncrypt(const std::string& key_string, std::vector<uint8_t> data) {
  uint8_t key[32];
  CryptoPP::RIPEMD256().CalculateDigest(key, reinterpret_cast<const uint8_t*>(key_string.data()),
                                        key_string.size());
  // The 32-byte RIPEMD-256 digest makes this a 256-bit AES key.
  CryptoPP::AES::Encryption aes(key, 32);
  uint8_t f[16], ones[16];
  std::fill(ones, ones + 16, 0xFF);
  aes.ProcessBlock(ones, f);
  size_t i = 0;
  // Each full block is C = E(P xor F), and then F absorbs C; with 17 bytes one block goes through
  // here and i ends at 16.
  for (; i + 16 <= data.size(); i += 16) {
    uint8_t x[16];
    for (int j = 0; j < 16; ++j) x[j] = data[i + j] ^ f[j];
    aes.ProcessBlock(x, &data[i]);
    for (int j = 0; j < 16; ++j) f[j] ^= data[i + j];
  }
  uint8_t ef[16];
  aes.ProcessBlock(f, ef);
  // A tail shorter than a block is only XORed with E(F), so no padding is needed and the output is
  // as long as the input; with n = 17 only byte 16 is XORed here.
  for (size_t j = 0; i + j < data.size(); ++j) data[i + j] ^= ef[j];
  return data;
}

TEST(CipherTest, MatchesConstructionAndRoundTripsForEveryLength) {
  const std::string key("secret\0key", 10);  // key strings are bytes, zeros included
  // The lengths straddle the 16-byte block: empty, tail only, exactly one block, one block plus a
  // tail, and larger sizes.
  for (size_t n : {0u, 1u, 4u, 15u, 16u, 17u, 31u, 32u, 100u, 4064u}) {
    SCOPED_TRACE(n);
    const std::vector<uint8_t> plain = Pattern(n);
    std::vector<uint8_t> buffer = plain;
    EncryptBuffer(key, buffer);
    EXPECT_EQ(buffer.size(), n);
    EXPECT_EQ(buffer, ReferenceEncrypt(key, plain));
    // A tail byte is plain XOR with a keystream byte, so for 1 to 3 bytes an unchanged buffer is
    // not ruled out; the inequality is only checked from 4 bytes.
    if (n >= 4) {
      EXPECT_NE(buffer, plain);
    }
    DecryptBuffer(key, buffer);
    EXPECT_EQ(buffer, plain);
  }
}

TEST(CipherTest, EveryCallStartsAfreshAndKeysMatter) {
  TRijndaelCipher cipher("k1");
  std::vector<uint8_t> a = Pattern(4064), b = Pattern(4064), c = Pattern(4064);
  cipher.EncryptBuffer(a);
  cipher.EncryptBuffer(b);
  // F starts from E(FF..FF) on every call, so with no per-call nonce equal inputs under one key
  // encrypt to equal outputs.
  EXPECT_EQ(a, b);  // no per-call variation
  EncryptBuffer("k2", c);
  EXPECT_NE(a, c);
  // The key string is used byte for byte: a trailing zero changes the key.
  std::vector<uint8_t> d = Pattern(32);
  std::vector<uint8_t> e = Pattern(32);
  EncryptBuffer(std::string("k1"), d);
  EncryptBuffer(std::string("k1\0", 3), e);
  EXPECT_NE(d, e);
  // Decrypting with another key does not give the plain text back.
  TRijndaelCipher copy = cipher;
  copy.DecryptBuffer(a);
  EXPECT_EQ(a, Pattern(4064));
  TRijndaelCipher("k3").DecryptBuffer(b);
  EXPECT_NE(b, Pattern(4064));
}

TEST(PasswordRecordTest, LimitsAreCheckedFirst) {
  TPasswordRecord record{};
  // Pre-filling with 0xAB shows whether a rejected call touched the record.
  record.fill(0xAB);
  EXPECT_EQ(ErrorOf([&] { BuildPasswordRecord(record, std::string(33, 'p')); }),
            "Password length should be shorter then 32");
  EXPECT_EQ(ErrorOf([&] { BuildPasswordRecord(record, "pw", std::string(101, 'q')); }),
            "Question length should be shorter then 100");
  EXPECT_EQ(record[0], 0xAB);  // nothing written
  // 32 password characters and a 100-character question are the largest accepted; one more is
  // rejected before any byte is written.
  EXPECT_EQ(ErrorOf([&] { BuildPasswordRecord(record, std::string(32, 'p')); }), "");
  EXPECT_EQ(ErrorOf([&] { BuildPasswordRecord(record, "pw", std::string(100, 'q'), "a"); }), "");
}

TEST(PasswordRecordTest, OpensOnlyWithTheRightPassword) {
  TPasswordRecord record{};
  BuildPasswordRecord(record, "Geheim");
  const auto key = OpenPasswordRecord(record, "Geheim");
  ASSERT_TRUE(key.has_value());
  ASSERT_EQ(key->size(), kKeyStringSize);
  EXPECT_EQ(key->back(), '\0');
  // CRC-16 of K sits at offset 64, zero-extended.
  const auto k = reinterpret_cast<const uint8_t*>(key->data());
  EXPECT_EQ(testing::U32At({record.begin(), record.end()}, 64), Crc16Arc({k, 32}));
  // An empty password and a change of letter case both fail, so the check is exact byte for byte.
  EXPECT_FALSE(OpenPasswordRecord(record, "").has_value());
  EXPECT_FALSE(OpenPasswordRecord(record, "geheim").has_value());
  // Without question and answer bytes 32..63 and 68..171 stay zero.
  EXPECT_TRUE(std::all_of(record.begin() + 32, record.begin() + 64, [](uint8_t b) { return !b; }));
  EXPECT_TRUE(std::all_of(record.begin() + 68, record.end(), [](uint8_t b) { return !b; }));
}

TEST(PasswordRecordTest, EachRecordGetsItsOwnRandomKey) {
  TPasswordRecord a{}, b{};
  BuildPasswordRecord(a, "same");
  BuildPasswordRecord(b, "same");
  // The key comes from a random source, not from the password, so two records for the same
  // password hold different keys.
  EXPECT_NE(*OpenPasswordRecord(a, "same"), *OpenPasswordRecord(b, "same"));
  EXPECT_NE(RandomObjectKey(), RandomObjectKey());
}

TEST(PasswordRecordTest, QuestionAndAnswerLayout) {
  TPasswordRecord record{};
  BuildPasswordRecord(record, "pw", "Name of the cat?", "Mimi");
  // Bytes 72..171 hold the 100-byte question, zero-padded and encrypted under a fixed key string,
  // so it decrypts without the password or the answer.
  std::vector<uint8_t> question(record.begin() + 72, record.end());
  DecryptBuffer("hJ7%Lr-9Wk*Eu!3yM", question);
  std::vector<uint8_t> expected_question(100, 0);
  const std::string q = "Name of the cat?";
  std::copy(q.begin(), q.end(), expected_question.begin());
  EXPECT_EQ(question, expected_question);

  // Bytes 32..63 hold the password zero-padded to 32 bytes and encrypted under the answer, with
  // the CRC-16 of that padded password at 68, so the answer alone recovers the password.
  std::vector<uint8_t> password(record.begin() + 32, record.begin() + 64);
  DecryptBuffer("Mimi", password);
  std::vector<uint8_t> expected_password(32, 0);
  expected_password[0] = 'p';
  expected_password[1] = 'w';
  EXPECT_EQ(password, expected_password);
  EXPECT_EQ(testing::U32At({record.begin(), record.end()}, 68), Crc16Arc(expected_password));
  EXPECT_TRUE(OpenPasswordRecord(record, "pw").has_value());

  // A question without an answer is not stored.
  TPasswordRecord no_answer{};
  // An empty answer makes the code drop the question too, leaving bytes 68..171 zero as in a
  // record without one.
  BuildPasswordRecord(no_answer, "pw", "Question?", "");
  EXPECT_TRUE(std::all_of(no_answer.begin() + 68, no_answer.end(), [](uint8_t b) { return !b; }));
}

TEST(PasswordRecordTest, PasswordsAreUsedAsWindows1252Bytes) {
  TPasswordRecord record{};
  BuildPasswordRecord(record, "Grüße");  // 5 single-byte characters, 7 UTF-8 bytes
  // Bytes 0..31 hold the random key encrypted under the password; decrypting them with the
  // Windows-1252 bytes of the password must give the key whose CRC sits at offset 64.
  std::vector<uint8_t> k(record.begin(), record.begin() + 32);
  // The literal is split because "\xDFe" would be read as one longer hex escape.
  DecryptBuffer(std::string("Gr\xFC\xDF"
                            "e"),
                k);
  EXPECT_EQ(testing::U32At({record.begin(), record.end()}, 64), Crc16Arc(k));
  // Sixteen 'x' and sixteen umlauts make 32 characters after conversion, so the 32-character limit
  // counts converted bytes, not UTF-8 bytes.
  EXPECT_EQ(
      ErrorOf([&] { BuildPasswordRecord(record, std::string(16, 'x') + "äöüäöüäöüäöüäöüä"); }),
      "");  // 32 characters although 48 UTF-8 bytes
}

}  // namespace
}  // namespace hv
