#pragma once

#include <array>
#include <cstdint>

#include "Support/PlatformAbstraction/DataProtection/CipherContext.h"

namespace Kelvo::Support
{
    /// A block cipher for encrypted swap files: each call encrypts or decrypts one whole
    /// block on its own, chained from an initialisation vector derived from a 64-bit seed
    /// (the block's byte offset).
    class IBlockEncryption
    {
    public:
        virtual ~IBlockEncryption() = default;

        /// The ciphertext size of a plaintext size.
        virtual std::uint64_t ComputeEncryptedSize(std::uint64_t in_size) = 0;

        /// Bytes produced, equal to the input length.
        virtual std::uint64_t EncryptBlock(
            std::uint64_t in_ivSeed,
            const std::uint8_t* in_input,
            std::uint64_t in_inputLength,
            std::uint8_t* out_output,
            std::uint64_t in_outputCapacity) = 0;

        virtual std::uint64_t DecryptBlock(
            std::uint64_t in_ivSeed,
            const std::uint8_t* in_input,
            std::uint64_t in_inputLength,
            std::uint8_t* out_output,
            std::uint64_t in_outputCapacity) = 0;
    };

    /// The key of one cipher object: 32 bytes drawn from the private random generator once,
    /// set into one context per direction and wiped at once; it exists nowhere else and is
    /// never written or logged.
    class Aes256Key
    {
    public:
        static constexpr std::size_t KEY_SIZE = 32;

        /// A fresh random key. Failures throw "SwapFileEncryptErr" ("Aes256Key::Aes256Key").
        Aes256Key();

        /// A given key (known-answer tests); the caller wipes its copy.
        explicit Aes256Key(const std::array<std::uint8_t, KEY_SIZE>& in_key);

        Aes256Key(const Aes256Key&) = delete;
        Aes256Key& operator=(const Aes256Key&) = delete;

        EVP_CIPHER_CTX* GetEncryptContext() const
        {
            return m_encrypt.get();
        }

        EVP_CIPHER_CTX* GetDecryptContext() const
        {
            return m_decrypt.get();
        }

    private:
        void Initialise(const std::uint8_t* in_key);

        CipherContextPtr m_encrypt;
        CipherContextPtr m_decrypt;
    };

    /// AES-256 in CBC mode without padding. The initialisation vector of a block is its seed
    /// as 8 little-endian bytes followed by 8 zero bytes; only the vector is set per block.
    class BCryptAes256BlockEncryption : public IBlockEncryption
    {
    public:
        /// Under a fresh random key.
        BCryptAes256BlockEncryption();

        /// Under a given key (known-answer tests).
        explicit BCryptAes256BlockEncryption(const std::array<std::uint8_t, Aes256Key::KEY_SIZE>& in_key);

        /// Rounded up to a multiple of 16.
        std::uint64_t ComputeEncryptedSize(std::uint64_t in_size) override;

        /// The input must be a multiple of 16 bytes and the output at least as large, else
        /// "SwapFileEncryptErr" ("Invalid encrypted length").
        std::uint64_t EncryptBlock(
            std::uint64_t in_ivSeed,
            const std::uint8_t* in_input,
            std::uint64_t in_inputLength,
            std::uint8_t* out_output,
            std::uint64_t in_outputCapacity) override;

        std::uint64_t DecryptBlock(
            std::uint64_t in_ivSeed,
            const std::uint8_t* in_input,
            std::uint64_t in_inputLength,
            std::uint8_t* out_output,
            std::uint64_t in_outputCapacity) override;

    private:
        std::uint64_t Transform(
            bool in_encrypt,
            std::uint64_t in_ivSeed,
            const std::uint8_t* in_input,
            std::uint64_t in_inputLength,
            std::uint8_t* out_output,
            std::uint64_t in_outputCapacity);

        Aes256Key m_key;
    };

    /// Throws SupportException KV_ERR_SWAP_ENCRYPT ("SwapFileEncryptErr") with the operation
    /// and the detail as parameters.
    [[noreturn]] void ThrowSwapEncryptError(const char* in_operation, const char* in_detail);
}
