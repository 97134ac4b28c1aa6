#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/account/CryptoManager.hpp"
#include "app/core/CryptoHelpers.hpp"
#include "app/core/ServiceKeys.hpp"
#include "platform/crypto/Crypto.hpp"
#include "platform/foundation/Base64.hpp"
#include "platform/foundation/Log.hpp"
#include "tests/support/TestEnvironment.hpp"

namespace {

using kestrova::DecryptionError;
using platform::Bytes;

std::string encryptForApp(const Bytes& plain) {
  auto cipher = platform::crypto::rsaEncryptPkcs1(kestrova::builtInPublicKeyDer(), plain);
  EXPECT_TRUE(cipher) << cipher.error.message;
  return cipher ? platform::base64Encode(*cipher.value) : std::string();
}

TEST(DecryptWithPrivateKey, ReadsWhatTheServiceEncrypted) {
  // Made once with the openssl command line and the public half of the built-in key.
  const std::string fromOpenssl =
      "cVu1Na1yF8siTsQMRxFnYaG2YaoLC+3hTf+HpxRhgs1BZeGIEewqbf1Pp5/inL7Bpo0vWdRHRRKt03FbgcJNO5v3Jg0MT+/VGKfzeAOwLTMi"
      "il7jkuLh8YTj/B9eOfi35Rx422SOTciAwVSyu0z7s3sMZWQMFgQ67x8uHPTZVuw=";
  auto result = kestrova::decryptWithPrivateKey(fromOpenssl);
  ASSERT_TRUE(result);
  EXPECT_EQ(*result.text, "secret");
  EXPECT_FALSE(result.error);

  auto utf8 = kestrova::decryptWithPrivateKey(encryptForApp(platform::bytesOf("has\u0142o \u00fc")));
  ASSERT_TRUE(utf8);
  EXPECT_EQ(*utf8.text, "has\u0142o \u00fc");
}

TEST(DecryptWithPrivateKey, ReportsEachFailure) {
  // Encrypted with a different key pair: the padding check fails.
  const std::string otherKeyCipher =
      "GRxz0X6/QeOJmTrGAT5F6/sZbw+4OGw+6HBiyUVHUZ6ln3zUispuct6KI3xlO9csqe8u9bDx36SCSSv/m8Vodq1CX3kU9DmanW+N/9U+EXf2"
      "qr7GaL4C4LuAzfZa41Er9BsR7vZmIwcJ2Wgkz4M5LdGHds2Mv/kITLdGRm0rQcM=";
  const std::string someCipher = encryptForApp(platform::bytesOf("x"));
  const std::string garbageKey = platform::base64Encode(platform::bytesOf("not a key"));

  struct Case {
    const char* name;
    kestrova::DecryptionResult result;
    DecryptionError::Kind kind;
    bool hasReason;
  };
  const std::vector<Case> cases = {
      {"other key", kestrova::decryptWithPrivateKey(otherKeyCipher), DecryptionError::Kind::UnableToDecrypt, true},
      {"character outside base64", kestrova::decryptWithPrivateKey("abc*"), DecryptionError::Kind::KeyIsNotEncoded,
       false},
      {"line break", kestrova::decryptWithPrivateKey(someCipher.substr(0, 64) + "\n" + someCipher.substr(64)),
       DecryptionError::Kind::KeyIsNotEncoded, false},
      {"key not base64", kestrova::decryptWithPrivateKey(someCipher, "%%%%"), DecryptionError::Kind::KeyIsNotEncoded,
       false},
      {"key not a key", kestrova::decryptWithPrivateKey(someCipher, garbageKey), DecryptionError::Kind::InvalidKey,
       true},
      {"not UTF-8", kestrova::decryptWithPrivateKey(encryptForApp({0x61, 0xff, 0xfe})),
       DecryptionError::Kind::MalformedData, false},
      {"overlong UTF-8", kestrova::decryptWithPrivateKey(encryptForApp({0xc0, 0xaf})),
       DecryptionError::Kind::MalformedData, false},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(c.result.text) << c.name;
    ASSERT_TRUE(c.result.error) << c.name;
    EXPECT_EQ(c.result.error->kind, c.kind) << c.name;
    EXPECT_EQ(!c.result.error->reason.empty(), c.hasReason) << c.name;
  }
}

TEST(TextHelpers, Md5HexAndHexString) {
  EXPECT_EQ(kestrova::md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(kestrova::md5Hex("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
  EXPECT_EQ(kestrova::md5Hex("za\u017c\u00f3\u0142\u0107"), "884c73f2b5319ab2bbda84aacb14ec68");
  EXPECT_EQ(kestrova::hexString({0x00, 0xff}), "00ff");
  EXPECT_EQ(kestrova::hexString({}), "");
}

TEST(TextHelpers, DataFromHexString) {
  struct Case {
    std::string text;
    std::optional<Bytes> bytes;
  };
  const std::vector<Case> cases = {
      {"", Bytes{}},
      {"0aFF", Bytes{0x0a, 0xff}},
      {"00ff7F", Bytes{0x00, 0xff, 0x7f}},
      {"abc", std::nullopt},
      {"zz", std::nullopt},
      {"0g", std::nullopt},
      {"+5", Bytes{0x05}},
      {"+f0a", Bytes{0x0f, 0x0a}},
      {"-0", Bytes{0x00}},
      {"-5", std::nullopt},
      {"++", std::nullopt},
      {"5+", std::nullopt},
      {" 1", std::nullopt},
      {"0x", std::nullopt},
      {"ab\xc3\xa9", std::nullopt},  // "abé": three characters
      {"\xc3\xa9\xc3\xa9", std::nullopt},
      {"aabbccdd-1", std::nullopt},  // one bad pair spoils the whole text
  };
  for (const auto& c : cases) EXPECT_EQ(kestrova::dataFromHexString(c.text), c.bytes) << '"' << c.text << '"';
}

TEST(TextHelpers, IsValidEmail) {
  struct Case {
    std::string text;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"user@example.com", true},
      {"first.last+tag@mail.example.co.uk", true},
      {"write to user@example.com today", true},
      {"a@b.c", true},
      {"\"john@home\"@example.com", true},
      {"\"john doe\"@example.com", false},  // a blank needs a backslash even in quotes
      {"\"john\\ doe\"@example.com", true},
      {"user@[192.168.0.1]", true},
      {"John.doe@example.com", true},       // "ohn.doe@example.com" matches
      {"user@mail.example.COM", true},      // "user@mail.example" matches
      {"User@Example.com", false},          // the domain must start lower-case
      {"nobody", false},
      {"", false},
      {"@example.com", false},
      {"user@", false},
      {"user@example", false},
      {"user@-example.com", false},
      {"user name@@example.com", false},
  };
  for (const auto& c : cases) EXPECT_EQ(kestrova::isValidEmail(c.text), c.valid) << c.text;
}

TEST(ServiceKeys, OpenTheServiceTokenRecord) {
  const Bytes key = kestrova::tokenKey();
  const Bytes iv = kestrova::tokenIv();
  EXPECT_EQ(key.size(), 32u);
  EXPECT_EQ(iv.size(), 16u);
  // Sealed once with an independent AES-GCM implementation.
  auto sealed = platform::base64Decode("qQjCMFVhfN+TWCv1AsFiYJlIzUaEM1B+GoYDwZnEDk57o2MkEmQ4/RbP48n2kt0zZnPUNHS79i0=");
  ASSERT_TRUE(sealed);
  auto opened = platform::crypto::aesGcmDecrypt(key, iv, *sealed);
  ASSERT_TRUE(opened) << opened.error.message;
  EXPECT_EQ(platform::stringOf(*opened.value), R"({"access_token":"abc","expires_in":3600})");
}

TEST(CryptoManager, ChallengeIsS256OfTheVerifier) {
  // RFC 7636, appendix B.
  auto& manager = kestrova::CryptoManager::shared();
  manager.generateCodeChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
  EXPECT_EQ(manager.codeChallenge, "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  EXPECT_EQ(&manager, &kestrova::CryptoManager::shared());
}

TEST(CryptoManager, VerifiersAreFreshAndUnreserved) {
  const std::string unreserved = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~";
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    std::string verifier = kestrova::CryptoManager::makeCodeVerifier();
    ASSERT_EQ(verifier.size(), 43u);
    EXPECT_EQ(verifier.find_first_not_of(unreserved), std::string::npos) << verifier;
    seen.insert(verifier);
  }
  EXPECT_EQ(seen.size(), 50u);
  EXPECT_EQ(kestrova::CryptoManager::makeCodeVerifier(10).size(), 43u);
  EXPECT_EQ(kestrova::CryptoManager::makeCodeVerifier(500).size(), 128u);
}

// A 1024-bit RSA key made for this test only (PKCS#1 DER, base64).
constexpr const char* kBundledTestKey =
    "MIICXQIBAAKBgQDDZhG7guZcEJVJv6MtUqqQ1c6EkNxg3zyb45uM4e6L8jv89B77Evp0M1440ZWfLfejBF8R+nCI0ad996+f44gd6I/baBeQVtGpx3pIhOZ/LpsUsS4gRBfqFyV9XQX6ZO6dsrcHX1FgrEBn4ta+9hJa0JXN4zaSQSJg9WoAAM0R+wIDAQABAoGAEtJ9OMvWNt4eE1mTdWU2Kvd9ikWOBQLcCsQ1ErAc03xFDQvTBCqC17ivBdgiio/Z/+kG42t1daiEctzuHP/E97lw0JiZs8g6Xx6tQkoHn11mzYa+Oy0AB+6yLPrBCZnfAoc/m7iIYllz3K1HmYdVyH4RQ0epen9D80vKRfqMfDECQQDqpFR0LY4cGJda6dwlV8GcakINy7DCfNNyeHcx4ApVucpUEezgOh6Ld5ARGcI1wWci5fSwlkvp/m+4j3w2HY4ZAkEA1S9Ja3JyuKs62gmCvvAMKIxEzvJGLNhnmDjmA6aNR8Akvt4USVDOKHsPfYrqD0wiHZ5GkUhQCuLLVTOn47o7MwJAF6mEvsaNSzYLpWZqBfYIl0575MpCxAo0hJmzY3s1b5mx1rKMEbyqsePXynGvjR442WMZPumZNDqtZ45It2hZmQJBAMmiOg0YaI1l1voW+MTjgnxvfz1FRT5xSDpfxp45T3NHtvmYTxOxC+yZyGLzmsHxPmtJInGTNbG2JJ9nhioMIKUCQQC7MrDPR3fEWIKGoVxICUYiAIC6h2dHrwm0WFL//Ym56Uf3Gf8OmT8iSHb6r76PbLTVV+dnbzp2jJZGqsPZLeut";

TEST(CryptoManager, LoadsTheBundledKeyInPemLayoutOrOnOneLine) {
  kestrova::test::TemporaryDirectory folder;
  platform::Bundle bundle(folder.path(), platform::Json::object());
  auto writeKey = [&](const std::string& text) {
    std::ofstream(folder.path() / "private_key.pem", std::ios::binary | std::ios::trunc) << text;
  };
  const std::string body = kBundledTestKey;
  auto expected = platform::base64Decode(body);
  ASSERT_TRUE(expected);

  {
    platform::LogCapture log;
    EXPECT_FALSE(kestrova::CryptoManager::loadPrivateKey(bundle));
    EXPECT_TRUE(log.lines().empty());
  }

  std::string pem = "-----BEGIN RSA PRIVATE KEY-----\n";
  for (std::size_t i = 0; i < body.size(); i += 64) pem += body.substr(i, 64) + "\n";
  pem += "\n-----END RSA PRIVATE KEY-----\n";
  for (const std::string& text : {body, pem}) {
    writeKey(text);
    EXPECT_EQ(kestrova::CryptoManager::loadPrivateKey(bundle), expected) << text;
  }

  // Base64 that is no key is refused with a line that shows no key material.
  writeKey("-----BEGIN RSA PRIVATE KEY-----\nAAAAAAAA\n-----END RSA PRIVATE KEY-----\n");
  platform::LogCapture log;
  EXPECT_FALSE(kestrova::CryptoManager::loadPrivateKey(bundle));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].rfind("Failed to create private key: ", 0), 0u);
  EXPECT_EQ(log.lines()[0].find("AAAAAAAA"), std::string::npos);

  writeKey("not base64 at all");
  EXPECT_FALSE(kestrova::CryptoManager::loadPrivateKey(bundle));
}

}  // namespace
