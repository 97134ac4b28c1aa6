/*
 * Wraps OpenSSL for digests, text encodings, AES-256-GCM, RSA PKCS#1 v1.5 and random numbers.
 * Every OpenSSL object is held by a unique_ptr deleter, so early returns free it. Operations that
 * can fail on caller input clear the error queue first and return a CryptoResult whose text comes
 * from lastError. Digest and random-generator failures end in fatalError instead. RSA keys arrive
 * as DER and are parsed on every call, and GCM output is the cipher text followed by its tag.
 */
#include "platform/crypto/Crypto.hpp"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include <algorithm>
#include <limits>
#include <memory>

#include "platform/foundation/Fatal.hpp"

namespace platform::crypto {

namespace {

// GCM tags can be shorter, but every encrypt and decrypt here uses and expects the full 16 bytes.
constexpr std::size_t kGcmTagLength = 16;
constexpr std::size_t kAes256KeyLength = 32;

struct CipherContextDeleter {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
struct KeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct KeyContextDeleter {
  void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
struct MdContextDeleter {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using KeyContext = std::unique_ptr<EVP_PKEY_CTX, KeyContextDeleter>;
using MdContext = std::unique_ptr<EVP_MD_CTX, MdContextDeleter>;

// The most recent OpenSSL error as text, falling back to what we were doing.
// Drains the queue so the next operation starts clean.
std::string lastError(std::string_view fallback) {
  // The loop keeps the newest queued code and leaves the queue empty, so an old error cannot leak
  // into a later message.
  unsigned long code = ERR_get_error();
  unsigned long next;
  while ((next = ERR_get_error()) != 0) code = next;
  if (code == 0) return std::string(fallback);
  char buffer[256];
  ERR_error_string_n(code, buffer, sizeof buffer);
  return std::string(fallback) + ": " + buffer;
}

template <typename T>
CryptoResult<T> failure(std::string message) {
  return CryptoResult<T>{std::nullopt, CryptoError{std::move(message)}};
}
template <typename T>
CryptoResult<T> success(T value) {
  return CryptoResult<T>{std::move(value), CryptoError{}};
}

Bytes digest(const EVP_MD* md, const Bytes& data) {
  MdContext ctx(EVP_MD_CTX_new());
  // The buffer starts at the largest digest size and is trimmed to the real one: 32 bytes for
  // SHA-256, 16 for MD5.
  Bytes out(EVP_MAX_MD_SIZE);
  unsigned int length = 0;
  if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), data.data(), data.size()) != 1 ||
      EVP_DigestFinal_ex(ctx.get(), out.data(), &length) != 1) {
    // Only allocation failure or a missing provider gets here; neither is recoverable.
    fatalError(lastError("digest failed"));
  }
  out.resize(length);
  return out;
}

// Sets up an AES-256-GCM context; returns an error text or an empty string.
std::string startGcm(EVP_CIPHER_CTX* ctx, bool encrypt, const Bytes& key, const Bytes& iv) {
  // The key length is checked by hand because OpenSSL would read 32 bytes from a shorter buffer.
  // An empty IV is rejected before any OpenSSL call.
  if (key.size() != kAes256KeyLength) return "AES-256 needs a 32-byte key";
  if (iv.empty()) return "AES-GCM needs a non-empty IV";
  // Init runs in two steps: first the cipher, then the IV length, then key and IV. The IV length
  // must be known before the IV is supplied.
  if (EVP_CipherInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr, encrypt ? 1 : 0) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(iv.size()), nullptr) != 1 ||
      EVP_CipherInit_ex(ctx, nullptr, nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1) {
    return lastError("AES-GCM setup failed");
  }
  return {};
}

// Only RSA keys in PKCS#1 RSAPrivateKey DER are accepted. A null result leaves the reason in the
// error queue for lastError.
Key privateKeyFromDer(const Bytes& der) {
  const unsigned char* cursor = der.data();
  return Key(d2i_PrivateKey(EVP_PKEY_RSA, nullptr, &cursor, static_cast<long>(der.size())));
}

Key publicKeyFromDer(const Bytes& der) {
  const unsigned char* cursor = der.data();
  // SubjectPublicKeyInfo is tried first. d2i advances the cursor, so it is reset, and the failed
  // attempt's error is cleared before the PKCS#1 RSAPublicKey form is tried.
  Key key(d2i_PUBKEY(nullptr, &cursor, static_cast<long>(der.size())));
  if (key) return key;
  ERR_clear_error();
  cursor = der.data();
  return Key(d2i_PublicKey(EVP_PKEY_RSA, nullptr, &cursor, static_cast<long>(der.size())));
}

}  // namespace

Bytes sha256(const Bytes& data) { return digest(EVP_sha256(), data); }

Bytes md5(const Bytes& data) { return digest(EVP_md5(), data); }

// For example, bytes fb ff encode as "+/8=" and come out as "-_8".
std::string base64UrlEncode(const Bytes& data) {
  std::string text = base64Encode(data);
  while (!text.empty() && text.back() == '=') text.pop_back();
  for (char& c : text) {
    if (c == '+') c = '-';
    else if (c == '/') c = '_';
  }
  return text;
}

std::string hexEncode(const Bytes& data) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(data.size() * 2);
  for (std::uint8_t byte : data) {
    // The high nibble comes first: byte 0x3c gives "3c".
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0f];
  }
  return text;
}

CryptoResult<Bytes> aesGcmEncrypt(const Bytes& key, const Bytes& iv, const Bytes& plaintext) {
  // Clearing first means lastError reports only errors raised by this call.
  ERR_clear_error();
  CipherContext ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return failure<Bytes>(lastError("out of memory"));
  if (auto error = startGcm(ctx.get(), true, key, iv); !error.empty()) return failure<Bytes>(error);

  // GCM output is as long as its input, so the buffer holds the cipher text and then, after it,
  // room for the tag.
  Bytes out(plaintext.size() + kGcmTagLength);
  int written = 0;
  int finalWritten = 0;
  if (EVP_EncryptUpdate(ctx.get(), out.data(), &written, plaintext.data(),
                        static_cast<int>(plaintext.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), out.data() + written, &finalWritten) != 1) {
    return failure<Bytes>(lastError("AES-GCM encryption failed"));
  }
  std::size_t length = static_cast<std::size_t>(written + finalWritten);
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kGcmTagLength, out.data() + length) != 1) {
    return failure<Bytes>(lastError("AES-GCM tag unavailable"));
  }
  // A 5-byte plaintext thus yields 21 bytes: 5 of cipher text followed by the 16-byte tag.
  out.resize(length + kGcmTagLength);
  return success(std::move(out));
}

CryptoResult<Bytes> aesGcmDecrypt(const Bytes& key, const Bytes& iv, const Bytes& cipherAndTag) {
  ERR_clear_error();
  // Anything shorter than 16 bytes cannot hold a tag; exactly 16 bytes decrypts to an empty
  // plaintext.
  if (cipherAndTag.size() < kGcmTagLength) return failure<Bytes>("AES-GCM input shorter than its tag");
  CipherContext ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return failure<Bytes>(lastError("out of memory"));
  if (auto error = startGcm(ctx.get(), false, key, iv); !error.empty()) return failure<Bytes>(error);

  const std::size_t cipherLength = cipherAndTag.size() - kGcmTagLength;
  // The last 16 bytes are the tag: a 21-byte input splits into 5 bytes of cipher text and the tag.
  Bytes tag(cipherAndTag.end() - kGcmTagLength, cipherAndTag.end());
  Bytes out(cipherLength + kGcmTagLength);
  int written = 0;
  if (EVP_DecryptUpdate(ctx.get(), out.data(), &written, cipherAndTag.data(),
                        static_cast<int>(cipherLength)) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kGcmTagLength, tag.data()) != 1) {
    return failure<Bytes>(lastError("AES-GCM decryption failed"));
  }
  int finalWritten = 0;
  if (EVP_DecryptFinal_ex(ctx.get(), out.data() + written, &finalWritten) != 1) {
    // The queued OpenSSL reason is dropped; callers see only the fixed authentication message.
    ERR_clear_error();
    // Nothing of an unauthenticated plaintext leaves this function.
    return failure<Bytes>("AES-GCM authentication failed");
  }
  out.resize(static_cast<std::size_t>(written + finalWritten));
  return success(std::move(out));
}

CryptoResult<Bytes> rsaDecryptPkcs1(const Bytes& privateKeyDer, const Bytes& cipher) {
  ERR_clear_error();
  Key key = privateKeyFromDer(privateKeyDer);
  if (!key) return failure<Bytes>(lastError("not an RSA private key"));
  KeyContext ctx(EVP_PKEY_CTX_new(key.get(), nullptr));
  if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1) {
    return failure<Bytes>(lastError("RSA decryption setup failed"));
  }
  // Newer OpenSSL answers a bad padding with random bytes instead of an
  // error; callers here need to know that decryption failed. Older
  // versions do not know the setting, which is fine.
  if (EVP_PKEY_CTX_ctrl_str(ctx.get(), "rsa_pkcs1_implicit_rejection", "0") <= 0) ERR_clear_error();

  std::size_t length = 0;
  // The first call passes no buffer and only reports the largest possible output. The second call
  // decrypts and sets the real length, and the resize trims the buffer to it.
  if (EVP_PKEY_decrypt(ctx.get(), nullptr, &length, cipher.data(), cipher.size()) != 1) {
    return failure<Bytes>(lastError("RSA decryption failed"));
  }
  Bytes out(length);
  if (EVP_PKEY_decrypt(ctx.get(), out.data(), &length, cipher.data(), cipher.size()) != 1) {
    return failure<Bytes>(lastError("RSA decryption failed"));
  }
  out.resize(length);
  return success(std::move(out));
}

CryptoResult<Bytes> rsaEncryptPkcs1(const Bytes& publicKeyDer, const Bytes& plain) {
  ERR_clear_error();
  Key key = publicKeyFromDer(publicKeyDer);
  if (!key) return failure<Bytes>(lastError("not an RSA public key"));
  KeyContext ctx(EVP_PKEY_CTX_new(key.get(), nullptr));
  if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1) {
    return failure<Bytes>(lastError("RSA encryption setup failed"));
  }
  std::size_t length = 0;
  // The same two-call sizing as in decryption. For a 2048-bit key, length becomes 256 bytes
  // whatever the plaintext size.
  if (EVP_PKEY_encrypt(ctx.get(), nullptr, &length, plain.data(), plain.size()) != 1) {
    return failure<Bytes>(lastError("RSA encryption failed"));
  }
  Bytes out(length);
  if (EVP_PKEY_encrypt(ctx.get(), out.data(), &length, plain.data(), plain.size()) != 1) {
    return failure<Bytes>(lastError("RSA encryption failed"));
  }
  out.resize(length);
  return success(std::move(out));
}

CryptoResult<Bytes> rsaPublicKeyFromPrivate(const Bytes& privateKeyDer) {
  ERR_clear_error();
  Key key = privateKeyFromDer(privateKeyDer);
  if (!key) return failure<Bytes>(lastError("not an RSA private key"));
  unsigned char* der = nullptr;
  // With der null, i2d_PUBKEY allocates the output itself. It is copied into Bytes and released
  // with OPENSSL_free.
  int length = i2d_PUBKEY(key.get(), &der);
  if (length <= 0) return failure<Bytes>(lastError("public key export failed"));
  Bytes out(der, der + length);
  OPENSSL_free(der);
  return success(std::move(out));
}

Bytes randomBytes(std::size_t count) {
  Bytes out(count);
  // RAND_bytes takes an int count; fill larger requests piecewise.
  constexpr std::size_t kChunk = std::numeric_limits<int>::max();
  for (std::size_t offset = 0; offset < count; offset += kChunk) {
    // For example, a request of 2^31 bytes is filled in two pieces: 2^31−1 bytes, then 1 byte.
    const std::size_t length = std::min(kChunk, count - offset);
    if (RAND_bytes(out.data() + offset, static_cast<int>(length)) != 1) {
      // Handing out predictable bytes for keys and verifiers would be worse than stopping.
      fatalError(lastError("the system random generator failed"));
    }
  }
  return out;
}

std::uint64_t randomIndex(std::uint64_t bound) {
  // Bound 0 and bound 1 both return 0 without drawing any random bytes.
  if (bound <= 1) return 0;
  // Values below 2^64 mod bound would make the low indexes likelier; draw again.
  const std::uint64_t threshold = (0 - bound) % bound;
  for (;;) {
    Bytes raw = randomBytes(sizeof(std::uint64_t));
    std::uint64_t value = 0;
    // The eight bytes are read big-endian into one 64-bit value.
    for (std::uint8_t byte : raw) value = (value << 8) | byte;
    if (value >= threshold) return value % bound;
  }
}

}  // namespace platform::crypto
