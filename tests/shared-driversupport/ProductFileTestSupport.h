#pragma once

// Product files as the tool that writes them encrypts them; used by unit tests and by
// end-to-end tests that place a product file beside a copy of the driver.

#include <string>

#include <openssl/evp.h>

#include "shared-driversupport/ProductFileKey.h"

namespace KelvoTest
{
    /// AES-256-CBC of the text under the pass phrase and salt (EVP_BytesToKey, SHA-1, 5
    /// rounds), as the tool that writes product files does.
    inline std::string EncryptProductText(const std::string& in_text, const std::string& in_passphrase,
                                          const std::string& in_saltHex)
    {
        unsigned char salt[8];
        for (int i = 0; i < 8; ++i)
        {
            salt[i] = static_cast<unsigned char>(std::stoi(in_saltHex.substr(2 * i, 2), nullptr, 16));
        }
        unsigned char key[32];
        unsigned char iv[16];
        EVP_BytesToKey(EVP_aes_256_cbc(), EVP_sha1(), salt, reinterpret_cast<const unsigned char*>(in_passphrase.data()),
                       static_cast<int>(in_passphrase.size()), 5, key, iv);
        EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
        std::string out(in_text.size() + 32, '\0');
        int length = 0;
        int finalLength = 0;
        EVP_EncryptInit_ex(context, EVP_aes_256_cbc(), nullptr, key, iv);
        EVP_EncryptUpdate(context, reinterpret_cast<unsigned char*>(&out[0]), &length,
                          reinterpret_cast<const unsigned char*>(in_text.data()), static_cast<int>(in_text.size()));
        EVP_EncryptFinal_ex(context, reinterpret_cast<unsigned char*>(&out[0]) + length, &finalLength);
        EVP_CIPHER_CTX_free(context);
        out.resize(static_cast<std::size_t>(length + finalLength));
        return out;
    }

    /// The product text encrypted with the build's pass phrase and salt.
    inline std::string EncryptProductText(const std::string& in_text)
    {
        return EncryptProductText(in_text, Kelvo::DriverSupport::ProductFileKey::PASSPHRASE,
                                  Kelvo::DriverSupport::ProductFileKey::SALT_HEX);
    }
}
