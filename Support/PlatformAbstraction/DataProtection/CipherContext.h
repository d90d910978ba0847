#pragma once

#include <memory>

#include <openssl/evp.h>

namespace Kelvo::Support
{
    /// Frees an OpenSSL cipher context.
    struct CipherContextDeleter
    {
        void operator()(EVP_CIPHER_CTX* in_context) const
        {
            EVP_CIPHER_CTX_free(in_context);
        }
    };

    /// An owned OpenSSL cipher context, freed on every path.
    using CipherContextPtr = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;
}
