#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Base64.hpp"
#include "platform/foundation/Json.hpp"

// Thin wrappers over OpenSSL 3. Nothing here logs its inputs or outputs.
namespace platform::crypto {

// Digests.
Bytes sha256(const Bytes& data);
Bytes md5(const Bytes& data);

// base64url without padding ("+"→"-", "/"→"_", "=" removed).
std::string base64UrlEncode(const Bytes& data);

// Lower-case hexadecimal, two digits per byte.
std::string hexEncode(const Bytes& data);

// AES-256-GCM with a 16-byte IV and no associated data. The cipher text is
// followed by the 16-byte tag ("combined" form).
struct CryptoError {
  std::string message;
};
template <typename T>
struct CryptoResult {
  std::optional<T> value;
  CryptoError error;
  explicit operator bool() const { return value.has_value(); }
};
CryptoResult<Bytes> aesGcmEncrypt(const Bytes& key, const Bytes& iv, const Bytes& plaintext);
CryptoResult<Bytes> aesGcmDecrypt(const Bytes& key, const Bytes& iv, const Bytes& cipherAndTag);

// RSA with PKCS#1 v1.5 padding. Keys are DER (PKCS#1 RSAPrivateKey /
// SubjectPublicKeyInfo or PKCS#1 RSAPublicKey).
CryptoResult<Bytes> rsaDecryptPkcs1(const Bytes& privateKeyDer, const Bytes& cipher);
CryptoResult<Bytes> rsaEncryptPkcs1(const Bytes& publicKeyDer, const Bytes& plain);
// The public half of a private key, as SubjectPublicKeyInfo DER.
CryptoResult<Bytes> rsaPublicKeyFromPrivate(const Bytes& privateKeyDer);

// Cryptographically secure random bytes.
Bytes randomBytes(std::size_t count);
// A uniformly drawn index in [0, bound) without modulo bias; bound > 0.
std::uint64_t randomIndex(std::uint64_t bound);

}  // namespace platform::crypto
