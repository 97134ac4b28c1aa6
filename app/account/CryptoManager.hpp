#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/Json.hpp"

namespace kestrova {

// Keeps the PKCE values of the sign-in for the life of the process, and the
// RSA private key shipped as the resource "private_key.pem". Used on the
// main thread only.
class CryptoManager {
 public:
  // The first access loads the key; both texts start empty.
  static CryptoManager& shared();

  // PKCS#1 DER of the loaded key; none when the resource is absent or unusable.
  std::optional<platform::Bytes> privateKey;
  std::string codeVerifier;
  std::string codeChallenge;

  // Stores in codeChallenge the S256 challenge of the verifier (RFC 7636):
  // base64url without padding of SHA-256 of its UTF-8 bytes.
  void generateCodeChallenge(std::string_view verifier);

  // A fresh verifier of the unreserved characters of RFC 7636, each drawn
  // uniformly. The length is held to the 43...128 that RFC 7636 allows.
  static std::string makeCodeVerifier(std::size_t length = 43);

  // The bundle's "private_key.pem": the base64 lines between (and without)
  // the lines holding "-----", joined, decoded and checked to be an RSA
  // private key. A missing resource gives none silently; a resource that
  // cannot be read or is no key gives none with a log line.
  static std::optional<platform::Bytes> loadPrivateKey(const platform::Bundle& bundle = platform::Bundle::main());

  CryptoManager(const CryptoManager&) = delete;
  CryptoManager& operator=(const CryptoManager&) = delete;

 private:
  CryptoManager() = default;
};

}  // namespace kestrova
