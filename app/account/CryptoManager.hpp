#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrova {

// Keeps the PKCE values of the sign-in for the life of the process. Used on
// the main thread only.
class CryptoManager {
 public:
  static CryptoManager& shared();

  std::string privateKey;
  std::string codeVerifier;
  std::string codeChallenge;

  // Stores in codeChallenge the S256 challenge of the verifier (RFC 7636):
  // base64url without padding of SHA-256 of its UTF-8 bytes.
  void generateCodeChallenge(std::string_view verifier);

  // A fresh verifier of the unreserved characters of RFC 7636, each drawn
  // uniformly. The length is held to the 43...128 that RFC 7636 allows.
  static std::string makeCodeVerifier(std::size_t length = 43);

  CryptoManager(const CryptoManager&) = delete;
  CryptoManager& operator=(const CryptoManager&) = delete;

 private:
  CryptoManager() = default;
};

}  // namespace kestrova
