#include "api/adapter_tls.hpp"

#include <openssl/ssl.h>

#include <boost/asio/ssl/context.hpp>

#include <exception>
#include <memory>
#include <optional>

namespace daikin::http {
namespace {

namespace ssl = boost::asio::ssl;

struct Made {
  std::unique_ptr<ssl::context> context;
  Error err;
};

Made make() {
  try {
    auto context = std::make_unique<ssl::context>(ssl::context::tls_client);
    SSL_CTX* native = context->native_handle();
    if (SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION) != 1) {
      return {nullptr, Error::New("TLS settings: cannot require TLS 1.2")};
    }
    SSL_CTX_set_options(native, SSL_OP_LEGACY_SERVER_CONNECT);
    // Level 0 lets the SHA-1 handshake signature and small keys through.
    if (SSL_CTX_set_cipher_list(native, "DEFAULT:@SECLEVEL=0") != 1) {
      return {nullptr, Error::New("TLS settings: cannot set the cipher list")};
    }
    context->set_verify_mode(ssl::verify_none);
    return {std::move(context), {}};
  } catch (const std::exception& e) {
    return {nullptr, Error::New(std::string("TLS settings: ") + e.what())};
  }
}

}  // namespace

std::pair<ssl::context*, Error> AdapterContext() {
  // Made once, on the first unit that needs it, and kept for the process.
  static Made made = make();
  return {made.context.get(), made.err};
}

}  // namespace daikin::http
