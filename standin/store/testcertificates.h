#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>
#include <string>

// The test store's keys and certificates, made once per process: an authority of its own and two
// server certificates it signs, one for 127.0.0.1 and "localhost", one for another name only.
namespace testcertificates {

struct Pair
{
    X509 *certificate = nullptr;
    EVP_PKEY *key = nullptr;
};

struct Set
{
    Pair authority;
    Pair loopback;
    Pair wrongName;
    std::string authorityPem;
};

// Null when a step of OpenSSL failed. The objects live until the process ends.
const Set *shared();

} // namespace testcertificates
