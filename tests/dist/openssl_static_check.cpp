// Links OpenSSL's static archives for the build's architecture, as the
// release programs will for units that speak TLS, and makes a client
// context with them: the link and the run need nothing but glibc.
#include <openssl/crypto.h>
#include <openssl/ssl.h>

#include <cstdio>

int main() {
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  if (context == nullptr) return 1;
  SSL_CTX_free(context);
  std::printf("%s\n", OpenSSL_version(OPENSSL_VERSION));
  return 0;
}
