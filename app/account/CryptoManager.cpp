#include "app/account/CryptoManager.hpp"

#include <algorithm>

#include "platform/crypto/Crypto.hpp"
#include "platform/foundation/Base64.hpp"

namespace kestrova {

namespace {
constexpr std::string_view kVerifierAlphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~";
}  // namespace

CryptoManager& CryptoManager::shared() {
  static CryptoManager instance;
  return instance;
}

void CryptoManager::generateCodeChallenge(std::string_view verifier) {
  codeChallenge = platform::crypto::base64UrlEncode(platform::crypto::sha256(platform::bytesOf(verifier)));
}

std::string CryptoManager::makeCodeVerifier(std::size_t length) {
  length = std::clamp<std::size_t>(length, 43, 128);
  std::string verifier;
  verifier.reserve(length);
  for (std::size_t i = 0; i < length; ++i) {
    verifier += kVerifierAlphabet[platform::crypto::randomIndex(kVerifierAlphabet.size())];
  }
  return verifier;
}

}  // namespace kestrova
