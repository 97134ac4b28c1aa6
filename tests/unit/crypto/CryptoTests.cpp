#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/crypto/Crypto.hpp"
#include "platform/foundation/Base64.hpp"

namespace {

using platform::Bytes;
using platform::bytesOf;
namespace crypto = platform::crypto;

Bytes fromHex(std::string_view hex) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return out;
}

TEST(Digests, StandardVectors) {
  struct Case {
    std::string input;
    std::string md5;
    std::string sha256;
  };
  const std::vector<Case> cases = {
      {"", "d41d8cd98f00b204e9800998ecf8427e", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "8215ef0796a20bcaaae116d3876c664a",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a", "f371bc4a311f2b009eef952dd83ca80e2b60026c8e935592d0f9c308453c813e"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(crypto::hexEncode(crypto::md5(bytesOf(c.input))), c.md5) << c.input;
    EXPECT_EQ(crypto::hexEncode(crypto::sha256(bytesOf(c.input))), c.sha256) << c.input;
  }
}

TEST(Encodings, HexAndBase64Url) {
  EXPECT_EQ(crypto::hexEncode({0x00, 0xff, 0x0a, 0xb1}), "00ff0ab1");
  EXPECT_EQ(crypto::hexEncode({}), "");
  // "+/8=" in standard base64: both substitutions and the padding removal show.
  EXPECT_EQ(crypto::base64UrlEncode({0xfb, 0xff}), "-_8");
  EXPECT_EQ(crypto::base64UrlEncode({0x66, 0x6f, 0x6f}), "Zm9v");
  EXPECT_EQ(crypto::base64UrlEncode({}), "");
}

class AesGcm : public ::testing::Test {
 protected:
  const Bytes key = fromHex("7e2a91c4d05b38f6a1e7c92d4b60f815e3a7d29c06b4f18a5d3c72e90b61a4f7");
  const Bytes iv = fromHex("9f4c1a7e20d6b83c5e91f04a7c2d6b18");
  const Bytes plain = bytesOf(R"({"access_token":"abc","expires_in":3600})");
  // Made once with an independent AES-GCM implementation (16-byte IV, no AAD).
  const Bytes expected = fromHex(
      "a908c23055617cdf93582bf502c162609948cd468433507e1a8603c199c40e4e7ba36324126438fd"
      "16cfe3c9f692dd336673d43474bbf62d");
};

TEST_F(AesGcm, MatchesKnownVectorBothWays) {
  auto sealed = crypto::aesGcmEncrypt(key, iv, plain);
  ASSERT_TRUE(sealed) << sealed.error.message;
  EXPECT_EQ(*sealed.value, expected);

  auto opened = crypto::aesGcmDecrypt(key, iv, expected);
  ASSERT_TRUE(opened) << opened.error.message;
  EXPECT_EQ(*opened.value, plain);
}

TEST_F(AesGcm, EmptyPlaintextIsJustATag) {
  auto sealed = crypto::aesGcmEncrypt(key, iv, {});
  ASSERT_TRUE(sealed);
  EXPECT_EQ(sealed.value->size(), 16u);
  auto opened = crypto::aesGcmDecrypt(key, iv, *sealed.value);
  ASSERT_TRUE(opened);
  EXPECT_TRUE(opened.value->empty());
}

TEST_F(AesGcm, RejectsTamperingAndBadInputWithoutOutput) {
  Bytes badTag = expected;
  badTag.back() ^= 0x01;
  Bytes badBody = expected;
  badBody.front() ^= 0x80;
  Bytes otherIv = iv;
  otherIv[0] ^= 0x01;
  Bytes shortKey(key.begin(), key.begin() + 16);

  struct Case {
    const char* name;
    Bytes key, iv, input;
  };
  const std::vector<Case> cases = {
      {"tampered tag", key, iv, badTag},
      {"tampered cipher text", key, iv, badBody},
      {"other IV", key, otherIv, expected},
      {"shorter than a tag", key, iv, Bytes(15, 0)},
      {"empty input", key, iv, {}},
      {"16-byte key", shortKey, iv, expected},
      {"empty IV", key, {}, expected},
  };
  for (const auto& c : cases) {
    auto result = crypto::aesGcmDecrypt(c.key, c.iv, c.input);
    EXPECT_FALSE(result) << c.name;
    EXPECT_FALSE(result.error.message.empty()) << c.name;
  }
  EXPECT_FALSE(crypto::aesGcmEncrypt(shortKey, iv, plain));
}

class Rsa : public ::testing::Test {
 protected:
  // A throwaway 1024-bit PKCS#1 key that belongs to no one.
  static constexpr std::string_view kKey =
      "MIICXAIBAAKBgQC0dKFlqaxiS7gpkrc73YevWZTHpTNK+E1oAxmTAL0LZFCENiMHWqYT6E00mPc+NNZx5GYWWAAEdIxz1+p0lMQjLyUT"
      "AaPGMGYVzLxrUIBR8pahMd4osNFPFgaHpYCCaXIecT3hXmGtK0i8jSMlTgcT49AXQHVQU+kvxt/5XKyARQIDAQABAoGAQscWIsTTIdzb"
      "XacJX4HvABiqUeb0QD36hw7+m8OeMWUB1qsh80q8QomoaFpixAZRhPv8OzB9cSigAQ5ZmKKkobFht3W0Toli0PDlgR+khEs5yExr4tqu"
      "A4hD4SdciLdiwArxAHs1yz6meTuxpM+NyZ/kEJVkCiDc4NREU0dPydECQQDc9KfMVG9Q5JvWNysCH1V+04lZhmqEy7a3vNhS9pkOeqjh"
      "VVz1t+mQTVlJDBUMx5AkU2Lwrg/WHp867cnu2hlrAkEA0ROSRVt0dCjo2C2ooL0+qTyzipuPqDEFBu8Z0VFKDC79KmRy4kjV7PYnPmbc"
      "OR0h5hqHtVxulveDvaxEq9DJDwJAFkS+CJTV5zQzFILY3czko/ST2ib2401Yq+nnb20U/eWU0aj1xnnzmyyAfCEwmeoe99pDlXgldnH9"
      "oEXI3T6z4wJAKBAGAUBLCk8kfvgQzew1a5x0EuVIG8R44CFE4zUeaUM/w7XHxdCLHYL1diGjpVYNvtfqlTgHAOqg1eGCryGsxQJBAK7+"
      "pcDmXd/EhSfHMNbsD6a1O1iFVfe8jfbJ/ZknjuZ0waKA1JfufQeb1dyApC4qcU3ikXO7mkJnnP/ANQMJzKs=";
  Bytes privateDer = *platform::base64Decode(kKey);
};

TEST_F(Rsa, RoundTripThroughPublicHalf) {
  auto publicKey = crypto::rsaPublicKeyFromPrivate(privateDer);
  ASSERT_TRUE(publicKey) << publicKey.error.message;
  auto cipher = crypto::rsaEncryptPkcs1(*publicKey.value, bytesOf("vpn password"));
  ASSERT_TRUE(cipher) << cipher.error.message;
  EXPECT_EQ(cipher.value->size(), 128u);
  auto plain = crypto::rsaDecryptPkcs1(privateDer, *cipher.value);
  ASSERT_TRUE(plain) << plain.error.message;
  EXPECT_EQ(platform::stringOf(*plain.value), "vpn password");
}

TEST_F(Rsa, FailuresCarryAReason) {
  auto publicKey = *crypto::rsaPublicKeyFromPrivate(privateDer).value;
  Bytes cipher = *crypto::rsaEncryptPkcs1(publicKey, bytesOf("x")).value;
  Bytes garbageKey = bytesOf("not a key at all");

  struct Case {
    const char* name;
    crypto::CryptoResult<Bytes> result;
  };
  const std::vector<Case> cases = {
      // Fixed bytes, so the padding check fails the same way on every run.
      {"cipher made by no key", crypto::rsaDecryptPkcs1(privateDer, Bytes(128, 0x01))},
      {"cipher of wrong size", crypto::rsaDecryptPkcs1(privateDer, Bytes(20, 1))},
      {"garbage private key", crypto::rsaDecryptPkcs1(garbageKey, cipher)},
      {"public key as private", crypto::rsaDecryptPkcs1(publicKey, cipher)},
      {"garbage public key", crypto::rsaEncryptPkcs1(garbageKey, bytesOf("x"))},
      {"message too long", crypto::rsaEncryptPkcs1(publicKey, Bytes(200, 7))},
      {"public half of garbage", crypto::rsaPublicKeyFromPrivate(garbageKey)},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(c.result) << c.name;
    EXPECT_FALSE(c.result.error.message.empty()) << c.name;
  }
}

TEST(Random, BytesHaveRequestedLengthAndDiffer) {
  EXPECT_TRUE(crypto::randomBytes(0).empty());
  auto a = crypto::randomBytes(32);
  auto b = crypto::randomBytes(32);
  EXPECT_EQ(a.size(), 32u);
  EXPECT_NE(a, b);
}

TEST(Random, IndexStaysInRangeAndIsUniform) {
  EXPECT_EQ(crypto::randomIndex(1), 0u);
  // Just above 2^63 almost half of all draws are rejected and drawn again.
  const std::uint64_t huge = (std::uint64_t{1} << 63) + 1;
  for (int i = 0; i < 200; ++i) EXPECT_LT(crypto::randomIndex(huge), huge);

  // Chi-square over 6 cells with 60000 draws: 5 degrees of freedom, where
  // 35 lies far beyond the 1e-5 tail (about 28.5), so a fair sampler
  // practically never fails while a grossly skewed one always does.
  constexpr std::uint64_t kBound = 6;
  constexpr int kDraws = 60000;
  std::array<int, kBound> counts{};
  for (int i = 0; i < kDraws; ++i) {
    auto index = crypto::randomIndex(kBound);
    ASSERT_LT(index, kBound);
    ++counts[index];
  }
  const double expected = double(kDraws) / kBound;
  double chiSquare = 0;
  for (int count : counts) chiSquare += (count - expected) * (count - expected) / expected;
  EXPECT_LT(chiSquare, 35.0);
}

}  // namespace
