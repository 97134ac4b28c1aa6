/*
 * Holds the PKCE verifier and challenge and the bundled RSA key behind one lazily built instance.
 * shared() builds the instance and loads the key once. Callers store a verifier from
 * makeCodeVerifier and pass it to generateCodeChallenge, which fills only codeChallenge, so the
 * two texts are set separately.
 */
#include "app/account/CryptoManager.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/crypto/Crypto.hpp"
#include "platform/foundation/Base64.hpp"
#include "platform/foundation/Log.hpp"

namespace kestrova {

namespace {
constexpr std::string_view kVerifierAlphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~";
}  // namespace

CryptoManager& CryptoManager::shared() {
  // The lambda runs once under the language's thread-safe static initialisation, so the key file
  // is read only on the first call.
  static CryptoManager& instance = [] () -> CryptoManager& {
    static CryptoManager manager;
    manager.privateKey = loadPrivateKey();
    return manager;
  }();
  return instance;
}

void CryptoManager::generateCodeChallenge(std::string_view verifier) {
  codeChallenge = platform::crypto::base64UrlEncode(platform::crypto::sha256(platform::bytesOf(verifier)));
}

std::string CryptoManager::makeCodeVerifier(std::size_t length) {
  // Out-of-range lengths are pulled into range: 10 gives 43 characters and 200 gives 128.
  length = std::clamp<std::size_t>(length, 43, 128);
  std::string verifier;
  verifier.reserve(length);
  for (std::size_t i = 0; i < length; ++i) {
    verifier += kVerifierAlphabet[platform::crypto::randomIndex(kVerifierAlphabet.size())];
  }
  return verifier;
}

std::optional<platform::Bytes> CryptoManager::loadPrivateKey(const platform::Bundle& bundle) {
  auto path = bundle.resourcePath("private_key", "pem");
  if (!path) return std::nullopt;

  std::ifstream file(*path, std::ios::binary);
  std::ostringstream content;
  if (file.is_open()) content << file.rdbuf();
  // A file that opened but then failed during the read counts as unreadable too.
  if (!file.is_open() || file.bad()) {
    platform::Log::line("Error loading private key: cannot read " + path->string());
    return std::nullopt;
  }

  // PEM layout or one line of base64: drop the armour lines, join the rest.
  std::string body;
  std::istringstream lines(content.str());
  for (std::string line; std::getline(lines, line);) {
    // Trailing carriage returns are dropped so that files with CRLF line ends decode the same way.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.find("-----") != std::string::npos) continue;
    body += line;
  }
  auto der = platform::base64Decode(body);
  if (!der) return std::nullopt;
  // Deriving the public key only proves that the bytes are an RSA private key; the derived key is
  // discarded and the DER is returned.
  if (auto check = platform::crypto::rsaPublicKeyFromPrivate(*der); !check) {
    platform::Log::line("Failed to create private key: " + check.error.message);
    return std::nullopt;
  }
  return der;
}

}  // namespace kestrova
