/*
 * Encrypts and decrypts whole blocks with OpenSSL's AES-256-CBC. The key is loaded once into two
 * contexts, one per direction, and each later call changes just the initialisation vector, so
 * blocks can be processed in any order. Both public operations run through Transform, which checks
 * the lengths, derives the vector and makes a single update. The contexts are mutable state shared
 * by the calls on one object, so those calls must not overlap.
 */
#include "Support/PlatformAbstraction/BCryptAes256BlockEncryption.h"

#include <climits>
#include <string>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/rand.h>

#include "Support/Exceptions/SupportException.h"
#include "Support/LocalizableString.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::Support
{
    namespace
    {
        constexpr std::uint64_t AES_BLOCK = 16;

        /// The text of the last OpenSSL error (the queue is emptied).
        std::string OpenSslErrorText()
        {
            // Takes the earliest queued error; clearing the rest keeps a later failure from
            // reporting a stale one.
            const unsigned long error = ERR_get_error();
            ERR_clear_error();
            if (0 == error)
            {
                return "unknown cipher error";
            }
            char text[256];
            ERR_error_string_n(error, text, sizeof(text));
            return text;
        }

        [[noreturn]] void ThrowOpenSslError(const char* in_operation)
        {
            // The local string keeps the text alive while the exception parameters are built from
            // its pointer.
            const std::string detail = OpenSslErrorText();
            ThrowSwapEncryptError(in_operation, detail.c_str());
        }
    }

    void ThrowSwapEncryptError(const char* in_operation, const char* in_detail)
    {
        KELVO_THROW(SupportException(SupportError(KV_ERR_SWAP_ENCRYPT),
                                     {LocalizableString(kelvo_wstring::CreateFromUTF8(in_operation)),
                                      LocalizableString(kelvo_wstring::CreateFromUTF8(in_detail))}));
    }

    Aes256Key::Aes256Key()
    {
        unsigned char key[KEY_SIZE];
        // Only 1 means success; OpenSSL signals failure with other values, so a test for non-zero
        // would not do.
        if (1 != RAND_priv_bytes(key, sizeof(key)))
        {
            OPENSSL_cleanse(key, sizeof(key));
            ThrowOpenSslError("Aes256Key::Aes256Key");
        }
        // The stack copy of the key has to be wiped on the failure path too. OPENSSL_cleanse is
        // used because a compiler may drop a memset on a buffer that is not read again.
        try
        {
            Initialise(key);
        }
        catch (...)
        {
            OPENSSL_cleanse(key, sizeof(key));
            KELVO_RETHROW();
        }
        OPENSSL_cleanse(key, sizeof(key));
    }

    Aes256Key::Aes256Key(const std::array<std::uint8_t, KEY_SIZE>& in_key)
    {
        Initialise(in_key.data());
    }

    void Aes256Key::Initialise(const std::uint8_t* in_key)
    {
        const EVP_CIPHER* cipher = EVP_aes_256_cbc();
        // The rounding, the length check and the vector size in this file all rest on 16-byte
        // blocks. The detail is a fixed text because a mismatch leaves nothing in the OpenSSL
        // error queue.
        if ((nullptr == cipher) || (AES_BLOCK != static_cast<std::uint64_t>(EVP_CIPHER_get_block_size(cipher))))
        {
            ThrowSwapEncryptError("Aes256Key::Aes256Key", "Invalid encryption algorithm block length");
        }
        m_encrypt.reset(EVP_CIPHER_CTX_new());
        m_decrypt.reset(EVP_CIPHER_CTX_new());
        // The null tests come first, so no init call receives a missing context. Cipher and key
        // are set here without a vector, which Transform supplies per block. With padding off, the
        // output is as long as the input.
        if (!m_encrypt || !m_decrypt || (1 != EVP_EncryptInit_ex(m_encrypt.get(), cipher, nullptr, in_key, nullptr)) ||
            (1 != EVP_DecryptInit_ex(m_decrypt.get(), cipher, nullptr, in_key, nullptr)) ||
            (1 != EVP_CIPHER_CTX_set_padding(m_encrypt.get(), 0)) || (1 != EVP_CIPHER_CTX_set_padding(m_decrypt.get(), 0)))
        {
            ThrowOpenSslError("Aes256Key::Aes256Key");
        }
    }

    BCryptAes256BlockEncryption::BCryptAes256BlockEncryption() = default;

    BCryptAes256BlockEncryption::BCryptAes256BlockEncryption(const std::array<std::uint8_t, Aes256Key::KEY_SIZE>& in_key) :
        m_key(in_key)
    {
    }

    std::uint64_t BCryptAes256BlockEncryption::ComputeEncryptedSize(std::uint64_t in_size)
    {
        // Integer division rounds up to whole blocks: 0 stays 0, 1 gives 16, 16 stays 16 and 17
        // gives 32.
        return (in_size + AES_BLOCK - 1) / AES_BLOCK * AES_BLOCK;
    }

    std::uint64_t BCryptAes256BlockEncryption::EncryptBlock(
        std::uint64_t in_ivSeed,
        const std::uint8_t* in_input,
        std::uint64_t in_inputLength,
        std::uint8_t* out_output,
        std::uint64_t in_outputCapacity)
    {
        return Transform(true, in_ivSeed, in_input, in_inputLength, out_output, in_outputCapacity);
    }

    std::uint64_t BCryptAes256BlockEncryption::DecryptBlock(
        std::uint64_t in_ivSeed,
        const std::uint8_t* in_input,
        std::uint64_t in_inputLength,
        std::uint8_t* out_output,
        std::uint64_t in_outputCapacity)
    {
        return Transform(false, in_ivSeed, in_input, in_inputLength, out_output, in_outputCapacity);
    }

    std::uint64_t BCryptAes256BlockEncryption::Transform(
        bool in_encrypt,
        std::uint64_t in_ivSeed,
        const std::uint8_t* in_input,
        std::uint64_t in_inputLength,
        std::uint8_t* out_output,
        std::uint64_t in_outputCapacity)
    {
        const char* const operation =
            in_encrypt ? "BCryptAes256BlockEncryption::EncryptBlock" : "BCryptAes256BlockEncryption::DecryptBlock";
        // A length of 100 is refused (100 % 16 is 4), 4096 passes. INT_MAX is the limit because
        // the EVP update functions take an int length. Null buffers are accepted for an empty
        // input only.
        if ((0 != in_inputLength % AES_BLOCK) || (in_outputCapacity < in_inputLength) || (in_inputLength > INT_MAX) ||
            ((0 != in_inputLength) && ((nullptr == in_input) || (nullptr == out_output))))
        {
            ThrowSwapEncryptError(operation, "Invalid encrypted length");
        }
        unsigned char iv[AES_BLOCK] = {};
        for (int i = 0; i < 8; ++i)
        {
            // Lowest byte first: seed 4096 (0x1000) sets iv[1] to 0x10 and leaves the others zero.
            // Encryption and decryption of a block must use the same seed, or its first 16 bytes
            // come out wrong.
            iv[i] = static_cast<unsigned char>(in_ivSeed >> (8 * i));
        }
        EVP_CIPHER_CTX* const context = in_encrypt ? m_key.GetEncryptContext() : m_key.GetDecryptContext();
        int produced = 0;
        const int finished = 0;
        const int length = static_cast<int>(in_inputLength);
        // Whole AES blocks without padding: the update produces every byte, so no final step
        // is needed before the next block sets its IV.
        const bool ok = in_encrypt
                            ? (1 == EVP_EncryptInit_ex(context, nullptr, nullptr, nullptr, iv)) &&
                                  (1 == EVP_EncryptUpdate(context, out_output, &produced, in_input, length))
                            : (1 == EVP_DecryptInit_ex(context, nullptr, nullptr, nullptr, iv)) &&
                                  (1 == EVP_DecryptUpdate(context, out_output, &produced, in_input, length));
        OPENSSL_cleanse(iv, sizeof(iv));
        if (!ok)
        {
            ThrowOpenSslError(operation);
        }
        const std::uint64_t total = static_cast<std::uint64_t>(produced) + static_cast<std::uint64_t>(finished);
        // With padding off, a shorter result would mean that the context held bytes back, so it is
        // treated as an error.
        if (total != in_inputLength)
        {
            ThrowSwapEncryptError(operation, "Invalid encrypted length");
        }
        return total;
    }
}
