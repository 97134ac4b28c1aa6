/*
 * Decrypts base64 RSA cipher texts with a built-in or given private key into checked UTF-8 text,
 * and offers hex, MD5 and e-mail helpers. Decryption runs in stages: base64 decoding, a key parse,
 * PKCS#1 decryption, then a strict UTF-8 check. The first stage that fails decides the
 * DecryptionError kind. The e-mail test shares one PCRE2 pattern compiled on first use.
 */
#include "app/core/CryptoHelpers.hpp"

// Must come before including pcre2.h, because it selects the 8-bit code-unit API that the pcre2_*
// names below resolve to.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>

#include "platform/crypto/Crypto.hpp"
#include "platform/foundation/Base64.hpp"

namespace kestrova {

namespace {

// 1024-bit RSA private key, PKCS#1 DER, base64. The service encrypts VPN
// passwords with its public half.
constexpr std::string_view kPrivateKey =
    "MIICXAIBAAKBgQDACVaLTQ3SuJx1TavVI+rPJfbqxJojTQjhQY4YI2NPelMFxpr4IooehkLthgPyF02gBTxtrOVr+sKW5fpuEMnG8DBP+5WM7ym9HmUFA2LmsxoU3JYry39+qjgf1h6HzfbNh6qQkfzCURNz3yBdpXkPhTmWBlaxMLYsCA5OymtMMbRVMQBSQxOZIsU8LUc7TshIMlHn5XlfvLmJhoonCuC7GyRHaqzjIsjs42d3TeEEUSzsUp8jIA4vgJd+6Fe4GqF6tGcaBEiAXZtIcPZXn20BVHtz5pK7pOpgSuzCtfunT+W6+jSmfFRJJHHeUI3zJTl0jxuwy7IQot3mJNx53Rwt+NQakzvYSQuWYPW5P1UBB55zAmkgGESXgqjLo4J1Va0LMoQAeyYq7GlhUL52ZL9QLhjjDV8mK29aBamvm3VEVsDCkfTA5RHyEn91KaECrqu4+NA2mrDXqzVDBTp8go02J7RCY8FLdWo2zdpbpk7GW57S+WUcN8E0xxPO26FpDS2UdHHmNBdwzS0+zdfA/IXWEKeYPGcyO7DRvF24LuHOiZag5OQRcGR9MBS0MgTeaTR6A551rgUJcXHSRLW1P4VZl6VbGeu0NWkYw+CElMArUxYMLHww3XyI8N5oAwLI31TZu3JySx/HWVd7rsGILbBa/q1x6Gqkq5VhQxQFDLTYUBY2HfoQZTkqrscW7V8zfKtFtmBCLQ7+/qQERZeiTb7bnb+EAaDXSVo44j8vHg1Q7pdXm4IrzpCINjATs43GLuN6pmyrh6tH/5aYlmV/qPoHRvth+e3=";

// Addresses as RFC 5322 allows them, lower-case, searched without anchors.
constexpr std::string_view kEmailPattern =
    R"re((?:[a-z0-9!#$%\&'*+/=?\^_`{|}~-]+(?:\.[a-z0-9!#$%\&'*+/=?\^_`{|}~-]+)*|"(?:[\x01-\x08\x0b\x0c\x0e-\x1f\x21\x23-\x5b\x5d-\x7f]|\\[\x01-\x09\x0b\x0c\x0e-\x7f])*")@(?:(?:[a-z0-9](?:[a-z0-9-]*[a-z0-9])?\.)+[a-z0-9](?:[a-z0-9-]*[a-z0-9])?|\[(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\.){3}(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?|[a-z0-9-]*[a-z0-9]:(?:[\x01-\x08\x0b\x0c\x0e-\x1f\x21-\x5a\x53-\x7f]|\\[\x01-\x09\x0b\x0c\x0e-\x7f])+)\]))re";

// Lets unique_ptr release a compiled pattern with the matching PCRE2 free call.
struct CodeDeleter {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

// Compiled once; a compiled pattern is safe to share between threads.
const pcre2_code* emailExpression() {
  // Compile options are 0, so matching is case-sensitive; if compiling fails, the pointer stays
  // null and isValidEmail rejects every input.
  static const std::unique_ptr<pcre2_code, CodeDeleter> code = [] {
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    return std::unique_ptr<pcre2_code, CodeDeleter>(
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kEmailPattern.data()), kEmailPattern.size(), 0,
                      &errorCode, &errorOffset, nullptr));
  }();
  return code.get();
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto byte = static_cast<unsigned char>(text[i]);
    std::size_t length;
    std::uint32_t codePoint;
    // ASCII needs no checks. Otherwise the lead byte sets the length and its payload bits; a stray
    // continuation byte (0x80 to 0xBF) or a byte of 0xF8 and up falls to the else and fails.
    if (byte < 0x80) {
      ++i;
      continue;
    } else if ((byte & 0xE0) == 0xC0) {
      length = 2;
      codePoint = byte & 0x1F;
    } else if ((byte & 0xF0) == 0xE0) {
      length = 3;
      codePoint = byte & 0x0F;
    } else if ((byte & 0xF8) == 0xF0) {
      length = 4;
      codePoint = byte & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text fails before any byte past the end is read.
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      codePoint = (codePoint << 6) | (next & 0x3F);
    }
    static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // C0 AF decodes to 0x2F, below the 0x80 floor for two bytes, so it is overlong; ED A0 80 is
    // 0xD800, a surrogate; F4 90 80 80 is 0x110000, past the top.
    if (codePoint < kSmallest[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One pair read as an unsigned 8-bit number in base 16, with an optional sign
// the way the platform's integer parsing takes it: "+5" is 5, "-0" is 0, any
// other negative number is out of range.
std::optional<std::uint8_t> parsePair(char first, char second) {
  int low = hexDigitValue(second);
  if (low < 0) return std::nullopt;
  if (first == '+') return static_cast<std::uint8_t>(low);
  if (first == '-') return low == 0 ? std::optional<std::uint8_t>(0) : std::nullopt;
  int high = hexDigitValue(first);
  if (high < 0) return std::nullopt;
  // "ff" gives 255, "+a" gives 10, "-0" gives 0, "-1" gives none, and "1+" gives none because a
  // sign is accepted only in first place.
  return static_cast<std::uint8_t>(high * 16 + low);
}

}  // namespace

std::string DecryptionError::localizedDescription() const {
  // The number is code(), so for code 2 the text ends "error 2.)".
  return "The operation couldn\u2019t be completed. (KestrovaVPN.DecryptionError error " + std::to_string(code()) +
         ".)";
}

DecryptionResult decryptWithPrivateKey(std::string_view base64CipherText) {
  return decryptWithPrivateKey(base64CipherText, kPrivateKey);
}

DecryptionResult decryptWithPrivateKey(std::string_view base64CipherText, std::string_view base64PrivateKey) {
  auto fail = [](DecryptionError::Kind kind, std::string reason = {}) {
    return DecryptionResult{std::nullopt, DecryptionError{kind, std::move(reason)}};
  };
  auto cipher = platform::base64Decode(base64CipherText);
  if (!cipher) return fail(DecryptionError::Kind::KeyIsNotEncoded);
  auto keyDer = platform::base64Decode(base64PrivateKey);
  if (!keyDer) return fail(DecryptionError::Kind::KeyIsNotEncoded);

  // A key that does not parse is told apart from a cipher that does not open.
  if (auto publicKey = platform::crypto::rsaPublicKeyFromPrivate(*keyDer); !publicKey) {
    return fail(DecryptionError::Kind::InvalidKey, publicKey.error.message);
  }
  auto plain = platform::crypto::rsaDecryptPkcs1(*keyDer, *cipher);
  if (!plain) {
    // A failure without a message is reported as EmptyData; one with a message is reported as
    // UnableToDecrypt, carrying that message.
    if (plain.error.message.empty()) return fail(DecryptionError::Kind::EmptyData);
    return fail(DecryptionError::Kind::UnableToDecrypt, plain.error.message);
  }
  std::string text = platform::stringOf(*plain.value);
  // Decrypted bytes that are not strict UTF-8, such as bytes containing an overlong form, give
  // MalformedData instead of text.
  if (!isValidUtf8(text)) return fail(DecryptionError::Kind::MalformedData);
  // On success the error is empty, and on every failure above the text is empty, so exactly one of
  // the two is set.
  return DecryptionResult{std::move(text), std::nullopt};
}

platform::Bytes builtInPublicKeyDer() {
  auto keyDer = platform::base64Decode(kPrivateKey);
  auto publicKey = platform::crypto::rsaPublicKeyFromPrivate(*keyDer);
  // Empty bytes when the public half cannot be derived.
  return publicKey ? *publicKey.value : platform::Bytes{};
}

std::string md5Hex(std::string_view text) {
  // Hashes the text's bytes as given, with no normalisation, and returns the digest hex-encoded.
  return platform::crypto::hexEncode(platform::crypto::md5(platform::bytesOf(text)));
}

std::string hexString(const platform::Bytes& bytes) { return platform::crypto::hexEncode(bytes); }

std::optional<platform::Bytes> dataFromHexString(std::string_view text) {
  // Any non-ASCII character can never be part of a valid pair, whatever the
  // count of characters says, so the whole text gives none.
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
  }
  // An odd count has no last pair, as in "abc"; the empty text passes and gives empty bytes rather
  // than none.
  if (text.size() % 2 != 0) return std::nullopt;
  platform::Bytes bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    auto byte = parsePair(text[i], text[i + 1]);
    if (!byte) return std::nullopt;
    bytes.push_back(*byte);
  }
  return bytes;
}

bool isValidEmail(std::string_view text) {
  const pcre2_code* code = emailExpression();
  if (code == nullptr) return false;
  std::unique_ptr<pcre2_match_data, MatchDataDeleter> match(pcre2_match_data_create_from_pattern(code, nullptr));
  if (!match) return false;
  // The text goes in with its length, so it need not end in a NUL; a negative code means either no
  // match or a match error, and both read as not an e-mail.
  int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, match.get(), nullptr);
  return rc >= 0;
}

}  // namespace kestrova
