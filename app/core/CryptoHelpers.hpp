#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Json.hpp"

namespace kestrova {

// Why decryptWithPrivateKey gave no text. The cases keep their order: the
// code of an error is its position, starting at 0.
struct DecryptionError {
  enum class Kind : int {
    InvalidKey,       // carries the key parser's reason
    UnableToDecrypt,  // carries the cipher's reason
    KeyIsNotEncoded,
    DataIsNotEncoded,  // kept for completeness; nothing reports it
    EmptyData,
    MalformedData,
  };

  Kind kind;
  // Only InvalidKey and UnableToDecrypt carry a reason.
  std::string reason;

  int code() const { return static_cast<int>(kind); }
  // The generic text that callers show; it never contains the reason.
  std::string localizedDescription() const;
  bool operator==(const DecryptionError&) const = default;
};

// The decrypted text, or why there is none.
struct DecryptionResult {
  std::optional<std::string> text;
  std::optional<DecryptionError> error;
  explicit operator bool() const { return text.has_value(); }
};

// Decrypts base64 text that the service encrypted with the application's RSA
// public key (PKCS#1 v1.5) using the built-in private key.
DecryptionResult decryptWithPrivateKey(std::string_view base64CipherText);
// The same with another private key given as base64 of PKCS#1 DER; lets the
// failure paths of a bad key be exercised.
DecryptionResult decryptWithPrivateKey(std::string_view base64CipherText, std::string_view base64PrivateKey);

// The public half of the built-in key (SubjectPublicKeyInfo DER), for the
// service stand-in to encrypt answers the application can read.
platform::Bytes builtInPublicKeyDer();

// MD5 of the text's UTF-8 bytes: 32 lower-case hex digits.
std::string md5Hex(std::string_view text);

// Two lower-case hex digits per byte.
std::string hexString(const platform::Bytes& bytes);

// Hex text to bytes, read pair by pair. Besides hex digits a pair may be a
// plus sign and one digit ("+5" is 5) or "-0" (zero). Odd length or any pair
// that does not read gives none; the empty text gives zero bytes.
std::optional<platform::Bytes> dataFromHexString(std::string_view text);

// True when an e-mail address occurs anywhere in the text (unanchored search).
bool isValidEmail(std::string_view text);

}  // namespace kestrova
