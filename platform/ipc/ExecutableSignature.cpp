/*
 * Checks a detached CMS signature over some content with OpenSSL and returns the signer's
 * certificate chain in DER. After the signature verifies, it rebuilds the chain from the
 * certificates the signature carries, keeping only issuers whose signature over each link
 * verifies. No trust store is consulted.
 */
#include "platform/ipc/ExecutableSignature.hpp"

#include <memory>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/x509.h>

namespace platform::ipc {

namespace {

// Only the oldest queued error is reported; the whole queue is then cleared, so the next OpenSSL
// call starts clean.
std::string openSslError(const char* fallback) {
  unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return fallback;
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return std::string(fallback) + " (" + text + ")";
}

Certificate toCertificate(X509* x509) {
  Certificate certificate;
  // The first call with a null output only measures the DER length, and the second writes it. On
  // failure the certificate comes back with empty DER.
  int length = i2d_X509(x509, nullptr);
  if (length <= 0) return certificate;
  certificate.der.resize(static_cast<std::size_t>(length));
  unsigned char* out = certificate.der.data();
  i2d_X509(x509, &out);
  return certificate;
}

// Compares names and key identifiers only; the certificate's own signature is not checked here.
bool isSelfIssued(X509* certificate) { return X509_check_issued(certificate, certificate) == X509_V_OK; }

}  // namespace

SignatureVerification verifyDetachedSignature(std::string_view content,
                                              std::string_view signatureDer) {
  SignatureVerification out;
  ERR_clear_error();
  std::unique_ptr<BIO, decltype(&BIO_free)> signatureBio(
      BIO_new_mem_buf(signatureDer.data(), static_cast<int>(signatureDer.size())), BIO_free);
  std::unique_ptr<CMS_ContentInfo, decltype(&CMS_ContentInfo_free)> cms(
      signatureBio ? d2i_CMS_bio(signatureBio.get(), nullptr) : nullptr, CMS_ContentInfo_free);
  if (!cms) {
    out.error = openSslError("the signature is not a CMS structure");
    return out;
  }
  std::unique_ptr<BIO, decltype(&BIO_free)> contentBio(
      BIO_new_mem_buf(content.data(), static_cast<int>(content.size())), BIO_free);
  // The chain is judged by the caller (equality with its own), so no trust
  // store is used here; the signature itself must verify.
  if (CMS_verify(cms.get(), nullptr, nullptr, contentBio.get(), nullptr,
                 CMS_DETACHED | CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY) != 1) {
    out.error = openSslError("the signature does not match the executable");
    return out;
  }
  // Exactly one signer is required; the stack is freed but its certificates belong to the CMS
  // structure.
  STACK_OF(X509)* signers = CMS_get0_signers(cms.get());
  if (!signers || sk_X509_num(signers) != 1) {
    if (signers) sk_X509_free(signers);
    out.error = "the signature must have exactly one signer";
    return out;
  }
  X509* signer = sk_X509_value(signers, 0);
  // These are counted references, released together with the stack by sk_X509_pop_free.
  STACK_OF(X509)* carried = CMS_get1_certs(cms.get());

  CertificateChain chain;
  X509* current = signer;
  chain.push_back(toCertificate(current));
  // Walk up through the carried certificates; each link must really be
  // signed by its issuer, so a forged intermediate cannot lengthen a chain.
  for (int depth = 0; depth < 8 && !isSelfIssued(current); ++depth) {
    X509* issuer = nullptr;
    for (int i = 0; carried && i < sk_X509_num(carried); ++i) {
      X509* candidate = sk_X509_value(carried, i);
      if (candidate == current || X509_cmp(candidate, current) == 0) continue;
      if (X509_check_issued(candidate, current) != X509_V_OK) continue;
      EVP_PKEY* key = X509_get0_pubkey(candidate);
      if (key && X509_verify(current, key) == 1) {
        issuer = candidate;
        break;
      }
    }
    if (!issuer) break;
    chain.push_back(toCertificate(issuer));
    current = issuer;
  }
  sk_X509_free(signers);
  if (carried) sk_X509_pop_free(carried, X509_free);
  // Clears errors left in the queue by failed issuer and signature probes.
  ERR_clear_error();
  out.chain = std::move(chain);
  return out;
}

std::string signaturePathFor(const std::string& executablePath) { return executablePath + ".sig"; }

}  // namespace platform::ipc
