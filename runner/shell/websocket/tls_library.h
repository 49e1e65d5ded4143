// The TLS and cipher libraries are opened at the first WebSocket connection, not when the runner
// starts: loading them is start-up time that a game which never opens a socket should not pay. The
// connections call them through this table.
#pragma once

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <openssl/ssl.h>

#include <string>

#include "platform/loader/lazy_library.h"

// File 0 is the TLS library, file 1 the cipher library it is built on.
#define ZV_TLS_LIBRARY_FUNCTIONS(X)           \
    X(0, TLS_client_method)                   \
    X(0, SSL_CTX_new)                         \
    X(0, SSL_CTX_free)                        \
    X(0, SSL_CTX_set_default_verify_paths)    \
    X(0, SSL_CTX_set_verify)                  \
    X(0, SSL_new)                             \
    X(0, SSL_free)                            \
    X(0, SSL_set_fd)                          \
    X(0, SSL_get0_param)                      \
    X(0, SSL_ctrl)                            \
    X(0, SSL_set1_host)                       \
    X(0, SSL_connect)                         \
    X(0, SSL_get_verify_result)               \
    X(0, SSL_pending)                         \
    X(0, SSL_read)                            \
    X(0, SSL_write)                           \
    X(0, SSL_get_error)                       \
    X(1, X509_VERIFY_PARAM_set1_ip_asc)       \
    X(1, X509_verify_cert_error_string)       \
    X(1, RAND_bytes)                          \
    X(1, EVP_EncodeBlock)                     \
    X(1, SHA1)

struct TlsLibrary {
    ZV_TLS_LIBRARY_FUNCTIONS(ZV_LAZY_LIBRARY_POINTER)
    ZV_LAZY_LIBRARY_FILL(TlsLibrary, ZV_TLS_LIBRARY_FUNCTIONS)
};

// Opens the libraries on the first call and answers the table from then on; null with the loader's
// reason when they cannot be opened, and a later call tries again. Safe to call from any thread.
const TlsLibrary* TlsLibrary_Open(std::string* error);
// The files opened (the TLS library, then the cipher library). Tests put other names in to see the
// error, and reset them after.
void TlsLibrary_SetFileNames(const std::string& tls, const std::string& cipher);
void TlsLibrary_ResetFileNames();
