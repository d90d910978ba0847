/*
 * Turns text into stored hexadecimal values and back, and converts bytes to and from Base64. The
 * settings choose between data protection and AES-256-GCM, and markers around the hexadecimal text
 * guide the way back. The AES path derives its key from a pass phrase and an optional salt and
 * keeps nonce, cipher text and tag in one buffer, so both directions depend on the same lengths
 * and derivation. Encryption and decryption report failures by throwing through ThrowDSError.
 */
#include "shared-driversupport/Source/GeneralUtils/DSCryptoUtils.h"

#include <cstring>
#include <memory>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "Support/PlatformAbstraction/DataProtection/CipherContext.h"
#include "DSI/DSITypeUtilities.h"
#include "Support/KelvoStringUtils.h"
#include "Support/PlatformAbstraction/DataProtection/DataProtection.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"
#include "shared-driversupport/Source/Core/IDSKerberosTokenFactory.h"

namespace Kelvo::DriverSupport
{
    namespace
    {
        constexpr std::size_t AES_KEY_LENGTH = 32;
        // The nonce and tag lengths fix the layout of stored values, so changing either makes
        // existing values unreadable. Twelve bytes is also the default nonce length of GCM in
        // OpenSSL, which is why no call sets it.
        constexpr std::size_t AES_NONCE_LENGTH = 12;
        constexpr std::size_t AES_TAG_LENGTH = 16;
        // Another count derives another key, and values encrypted before the change would no
        // longer decrypt.
        constexpr int KEY_DERIVATION_ROUNDS = 5;

        /// The derived key, wiped when it goes.
        struct DerivedKey
        {
            DerivedKey() = default;
            ~DerivedKey()
            {
                // OPENSSL_cleanse is used because a compiler may drop a plain memset on an object
                // about to die. Copying is deleted so that no second copy of the key is made.
                OPENSSL_cleanse(m_key, sizeof(m_key));
                OPENSSL_cleanse(m_iv, sizeof(m_iv));
            }
            DerivedKey(const DerivedKey&) = delete;
            DerivedKey& operator=(const DerivedKey&) = delete;

            unsigned char m_key[AES_KEY_LENGTH] = {};
            // EVP_BytesToKey writes the 16-byte IV of the CTR cipher here, so the array must not
            // shrink. The GCM calls take their nonce from the value's own buffer instead.
            unsigned char m_iv[16] = {};
        };

        kelvo_string OpenSslErrorText()
        {
            char text[256] = {};
            // Takes the oldest error off OpenSSL's queue; with nothing queued the text stays
            // empty.
            const unsigned long error = ERR_get_error();
            if (0 != error)
            {
                ERR_error_string_n(error, text, sizeof(text));
            }
            return text;
        }

        [[noreturn]] void ThrowOpenSslError(const char* in_call)
        {
            const kelvo_string detail = OpenSslErrorText();
            ThrowDSError(kelvo_wstring(u"DSOpenSSLError"),
                         {kelvo_wstring::CreateFromUTF8(in_call), kelvo_wstring::CreateFromUTF8(detail)});
        }

        [[noreturn]] void ThrowDecryptError(const kelvo_string& in_reason)
        {
            ThrowDSError(kelvo_wstring(u"DSDecryptError"), {kelvo_wstring::CreateFromUTF8(in_reason)});
        }

        /// Checks key and salt and derives the AES key. An empty pass phrase gives no key.
        void DeriveKey(
            const std::uint8_t* in_key,
            const std::uint8_t* in_salt,
            std::uint16_t in_keyLength,
            bool in_saltRequired,
            bool in_encrypt,
            DerivedKey& out_key)
        {
            if ((nullptr == in_key) || (0 == in_keyLength))
            {
                ThrowDSError(kelvo_wstring(in_encrypt ? u"DSOpenSSLEncryptKeyMissingErr" : u"DSOpenSSLDecryptKeyMissingErr"));
            }
            // A null salt is accepted when it is not required, and the key then comes from the
            // pass phrase alone. A salt that is given must have at least 8 bytes, because
            // EVP_BytesToKey reads exactly that many.
            if ((nullptr == in_salt) && in_saltRequired)
            {
                ThrowDSError(kelvo_wstring(in_encrypt ? u"DSOpenSSLEncryptSaltMissingErr" : u"DSOpenSSLDecryptSaltMissingErr"));
            }
            // OpenSSL's error queue belongs to the thread and outlives calls. Without clearing it
            // first, a failure here could be reported with the text of an older, unrelated error;
            // the later calls are preceded by the same step.
            ERR_clear_error();
            // The CTR cipher serves only to tell EVP_BytesToKey the key and IV sizes; no data is
            // encrypted with it. Cipher sizes, digest, salt and count must be the same for
            // encryption and decryption, which is why both come through here.
            if (0 == EVP_BytesToKey(EVP_aes_256_ctr(), EVP_sha256(), in_salt, in_key, in_keyLength, KEY_DERIVATION_ROUNDS,
                                    out_key.m_key, out_key.m_iv))
            {
                ThrowOpenSslError("EVP_BytesToKey(EVP_aes_256_ctr(), EVP_sha256(), salt, key, keyLength, 5, key, iv)");
            }
        }

        Support::CipherContextPtr NewCipherContext()
        {
            Support::CipherContextPtr context(EVP_CIPHER_CTX_new());
            if (!context)
            {
                ThrowDSError(kelvo_wstring(u"DSOpenSSLOutofMemory"), {kelvo_wstring(u"EVP_CIPHER_CTX")});
            }
            return context;
        }

        bool IsHexDigit(char in_char)
        {
            return ((in_char >= '0') && (in_char <= '9')) || ((in_char >= 'a') && (in_char <= 'f')) ||
                   ((in_char >= 'A') && (in_char <= 'F'));
        }

        /// The bytes of a stored hexadecimal text; anything but pairs of hexadecimal digits is
        /// a value that cannot be decrypted.
        kelvo_string HexToBytes(const char* in_text, std::size_t in_length)
        {
            // The text is checked in full before conversion, so HexStringToBinary sees only whole
            // pairs of digits. Four digits such as "0aFF" give two bytes, and an empty text gives
            // no bytes.
            if (0 != (in_length % 2))
            {
                ThrowDecryptError("the stored value has an odd number of hexadecimal digits");
            }
            for (std::size_t i = 0; i < in_length; ++i)
            {
                if (!IsHexDigit(in_text[i]))
                {
                    ThrowDecryptError("the stored value holds a character that is not a hexadecimal digit");
                }
            }
            kelvo_string bytes(in_length / 2, '\0');
            if (in_length > 0)
            {
                DSI::DSITypeUtilities::HexStringToBinary(in_text, in_length, reinterpret_cast<std::uint8_t*>(&bytes[0]));
            }
            return bytes;
        }

        kelvo_string BytesToHex(const std::uint8_t* in_bytes, std::size_t in_length)
        {
            kelvo_string hex(in_length * 2, '\0');
            if (in_length > 0)
            {
                DSI::DSITypeUtilities::BinaryToHexString(in_bytes, static_cast<std::uint32_t>(in_length), &hex[0]);
            }
            return hex;
        }

        bool StartsWithIgnoringCase(const kelvo_string& in_text, const kelvo_string& in_prefix)
        {
            // An empty prefix matches every text, so a setting without a prefix strips nothing.
            return in_prefix.empty() || Support::StartsWithNoCase(in_text, in_prefix);
        }

        bool IsBase64Character(char in_char)
        {
            return ((in_char >= 'A') && (in_char <= 'Z')) || ((in_char >= 'a') && (in_char <= 'z')) ||
                   ((in_char >= '0') && (in_char <= '9')) || ('+' == in_char) || ('/' == in_char);
        }
    }

    void DSCryptoUtils::EncryptAes256Ctr(
        const kelvo_string& in_plainText,
        kelvo_string& out_encryptedText,
        const std::uint8_t* in_key,
        const std::uint8_t* in_salt,
        std::uint16_t in_keyLength,
        bool in_saltRequired)
    {
        // The output is cleared before the input is read, so the two must be different strings. It
        // stays empty if a later step throws. Empty text returns before the key is checked and
        // needs none.
        out_encryptedText.clear();
        if (in_plainText.empty())
        {
            return;
        }
        DerivedKey key;
        DeriveKey(in_key, in_salt, in_keyLength, in_saltRequired, true, key);
        auto context = NewCipherContext();

        // The layout is nonce, cipher text, tag. GCM adds no padding, so 5 bytes of text give 12 +
        // 5 + 16 = 33 bytes.
        kelvo_string result(AES_NONCE_LENGTH + in_plainText.size() + AES_TAG_LENGTH, '\0');
        unsigned char* const nonce = reinterpret_cast<unsigned char*>(&result[0]);
        unsigned char* const cipherText = nonce + AES_NONCE_LENGTH;
        ERR_clear_error();
        // A fresh random nonce for each call makes equal texts encrypt differently. GCM loses its
        // protection if a nonce repeats under the same key, so it must not become a constant.
        if (1 != RAND_bytes(nonce, static_cast<int>(AES_NONCE_LENGTH)))
        {
            ThrowOpenSslError("RAND_bytes(nonce, 12)");
        }
        ERR_clear_error();
        if (1 != EVP_EncryptInit_ex2(context.get(), EVP_aes_256_gcm(), key.m_key, nonce, nullptr))
        {
            ThrowOpenSslError("EVP_EncryptInit_ex2(out_eCtx, EVP_aes_256_gcm(), key, nonce, NULL)");
        }
        int length = 0;
        ERR_clear_error();
        if (1 != EVP_EncryptUpdate(context.get(), cipherText, &length,
                                   reinterpret_cast<const unsigned char*>(in_plainText.data()),
                                   static_cast<int>(in_plainText.size())))
        {
            ThrowOpenSslError("EVP_EncryptUpdate(en.Get(), &encryptedText[0], &len, plainText, plainTextLen)");
        }
        int finalLength = 0;
        ERR_clear_error();
        if (1 != EVP_EncryptFinal_ex(context.get(), cipherText + length, &finalLength))
        {
            ThrowOpenSslError("EVP_EncryptFinal_ex(en.Get(), &encryptedText[0] + len, &f_len)");
        }
        ERR_clear_error();
        // The tag exists only after the final call. It goes right behind the cipher text, where
        // decryption looks for it.
        if (1 != EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(AES_TAG_LENGTH),
                                     cipherText + in_plainText.size()))
        {
            ThrowOpenSslError("EVP_CIPHER_CTX_ctrl(en.Get(), EVP_CTRL_GCM_GET_TAG, 16, tag)");
        }
        out_encryptedText.swap(result);
    }

    void DSCryptoUtils::DecryptAes256Ctr(
        const kelvo_string& in_encryptedText,
        kelvo_string& out_plainText,
        const std::uint8_t* in_key,
        const std::uint8_t* in_salt,
        std::uint16_t in_keyLength,
        bool in_saltRequired)
    {
        // As in encryption, the input and output must be different strings, and an empty input
        // gives an empty output without a key.
        out_plainText.clear();
        if (in_encryptedText.empty())
        {
            return;
        }
        DerivedKey key;
        DeriveKey(in_key, in_salt, in_keyLength, in_saltRequired, false, key);
        // Exactly 28 bytes is refused too: it would hold a nonce and a tag but no text, and empty
        // text is never encrypted.
        if (in_encryptedText.size() <= AES_NONCE_LENGTH + AES_TAG_LENGTH)
        {
            ThrowDecryptError("the encrypted value is too short");
        }
        auto context = NewCipherContext();
        const unsigned char* const nonce = reinterpret_cast<const unsigned char*>(in_encryptedText.data());
        const unsigned char* const cipherText = nonce + AES_NONCE_LENGTH;
        // What remains between nonce and tag: 33 bytes leave 33 - 12 - 16 = 5.
        const std::size_t textLength = in_encryptedText.size() - AES_NONCE_LENGTH - AES_TAG_LENGTH;
        unsigned char tag[AES_TAG_LENGTH];
        std::memcpy(tag, cipherText + textLength, AES_TAG_LENGTH);

        kelvo_string plain(textLength, '\0');
        ERR_clear_error();
        if (1 != EVP_DecryptInit_ex2(context.get(), EVP_aes_256_gcm(), key.m_key, nonce, nullptr))
        {
            ThrowOpenSslError("EVP_DecryptInit_ex2(out_dCtx, EVP_aes_256_gcm(), key, nonce, NULL)");
        }
        int length = 0;
        ERR_clear_error();
        if (1 != EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(&plain[0]), &length, cipherText,
                                   static_cast<int>(textLength)))
        {
            ThrowOpenSslError("EVP_DecryptUpdate(de.Get(), &decryptedText[0], &len, encryptedText, encryptedTextLen)");
        }
        ERR_clear_error();
        // The expected tag must be set before the final call, which compares it with the tag
        // computed over the cipher text.
        if (1 != EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(AES_TAG_LENGTH), tag))
        {
            ThrowOpenSslError("EVP_CIPHER_CTX_ctrl(de.Get(), EVP_CTRL_GCM_SET_TAG, 16, tag)");
        }
        int finalLength = 0;
        ERR_clear_error();
        if (1 != EVP_DecryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(&plain[0]) + length, &finalLength))
        {
            // The buffer already holds decrypted bytes that have not been verified. They are wiped
            // and never reach the output, which gets the text only after the tag matches.
            OPENSSL_cleanse(&plain[0], plain.size());
            ThrowDecryptError("the value does not authenticate: wrong key or changed value");
        }
        out_plainText.swap(plain);
    }

    void DSCryptoUtils::EncryptValue(
        const kelvo_string& in_plainText,
        kelvo_string& out_storedText,
        const DSEncryptionSettings& in_settings,
        bool in_machineScope)
    {
        out_storedText.clear();
        if (in_plainText.empty())
        {
            return;
        }
        if (DSEncryptionSettings::MODE_DATA_PROTECTION == in_settings.m_encryptionMode)
        {
            std::vector<std::uint8_t> blob;
            try
            {
                // Machine scope lets other users of the same computer unprotect the value; user
                // scope ties it to the current user.
                blob = Support::DataProtection::Protect(
                    reinterpret_cast<const std::uint8_t*>(in_plainText.data()), in_plainText.size(),
                    in_machineScope ? Support::DataProtectionScope::LOCAL_MACHINE : Support::DataProtectionScope::CURRENT_USER);
            }
            catch (const Support::DataProtectionError& error)
            {
                ThrowDSError(kelvo_wstring(u"DSEncryptError"), {kelvo_wstring::CreateFromUTF8(error.what())});
            }
            out_storedText = in_settings.m_dpapiPrefix + BytesToHex(blob.data(), blob.size());
            if (in_machineScope)
            {
                // DecryptValue recognises machine scope by this suffix, so it is added after the
                // hexadecimal digits and only for that scope.
                out_storedText += in_settings.m_machineScopeSuffix;
            }
            return;
        }
        kelvo_string encrypted;
        EncryptAes256Ctr(in_plainText, encrypted, in_settings.m_key, in_settings.m_salt, in_settings.m_keyLength,
                         in_settings.m_saltRequired);
        const kelvo_string hex = BytesToHex(reinterpret_cast<const std::uint8_t*>(encrypted.data()), encrypted.size());
        const bool withPrefix = (DSEncryptionSettings::MODE_AES == in_settings.m_encryptionMode) && in_settings.m_useAesPrefix;
        out_storedText = withPrefix ? in_settings.m_aesPrefix + hex : hex;
    }

    bool DSCryptoUtils::DecryptValue(
        const kelvo_string& in_storedText,
        kelvo_string& out_plainText,
        const DSEncryptionSettings& in_settings)
    {
        out_plainText.clear();
        if (in_storedText.empty())
        {
            return false;
        }
        std::size_t start = 0;
        std::size_t end = in_storedText.size();
        bool machineScope = false;
        enum
        {
            PROTECTED,
            AES,
            PLAIN
        } kind = AES;
        // A value without the data protection prefix goes on to the AES rules even in data
        // protection mode. The result is true only for a protected value that carries the machine
        // scope suffix.
        if ((DSEncryptionSettings::MODE_DATA_PROTECTION == in_settings.m_encryptionMode) &&
            StartsWithIgnoringCase(in_storedText, in_settings.m_dpapiPrefix))
        {
            kind = PROTECTED;
            start = in_settings.m_dpapiPrefix.size();
            const kelvo_string& suffix = in_settings.m_machineScopeSuffix;
            // The length test keeps the suffix from overlapping the prefix. The suffix is matched
            // with case, unlike the prefix, and is cut off before the hexadecimal check. With a
            // prefix of 4 characters, 8 digits and a suffix of 2, start is 4 and end goes from 14
            // to 12.
            if (!suffix.empty() && (end - start >= suffix.size()) &&
                (0 == in_storedText.compare(end - suffix.size(), suffix.size(), suffix)))
            {
                end -= suffix.size();
                machineScope = true;
            }
        }
        else if (in_settings.m_useAesPrefix)
        {
            if (StartsWithIgnoringCase(in_storedText, in_settings.m_aesPrefix))
            {
                start = in_settings.m_aesPrefix.size();
            }
            else
            {
                // With the AES prefix in use, a value lacking it is taken as plain text in
                // hexadecimal: it is decoded below but not decrypted.
                kind = PLAIN;
            }
        }

        const kelvo_string bytes = HexToBytes(in_storedText.data() + start, end - start);
        if (PLAIN == kind)
        {
            out_plainText = bytes;
        }
        else if (AES == kind)
        {
            DecryptAes256Ctr(bytes, out_plainText, in_settings.m_key, in_settings.m_salt, in_settings.m_keyLength,
                             in_settings.m_saltRequired);
        }
        else
        {
            try
            {
                std::vector<std::uint8_t> plain = Support::DataProtection::Unprotect(
                    reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), nullptr);
                out_plainText.assign(reinterpret_cast<const char*>(plain.data()), plain.size());
                // Wipes the intermediate copy; the text in the output is left for the caller to
                // look after.
                OPENSSL_cleanse(plain.data(), plain.size());
            }
            catch (const Support::DataProtectionError& error)
            {
                ThrowDecryptError(error.what());
            }
        }
        return machineScope;
    }

    void DSCryptoUtils::Base64Encode(const std::uint8_t* in_bytes, std::size_t in_length, kelvo_string& out_text)
    {
        out_text.clear();
        if (0 == in_length)
        {
            return;
        }
        // Every started group of three bytes takes four characters, and EVP_EncodeBlock also
        // writes a terminating zero. Four bytes need 4 * 2 + 1 = 9, of which 8 are kept by the
        // resize below.
        kelvo_string text(4 * ((in_length + 2) / 3) + 1, '\0');
        const int written =
            EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&text[0]), in_bytes, static_cast<int>(in_length));
        text.resize((written > 0) ? static_cast<std::size_t>(written) : 0);
        out_text.swap(text);
    }

    void DSCryptoUtils::Base64Decode(const kelvo_string& in_text, std::vector<std::uint8_t>& out_bytes)
    {
        kelvo_string text = in_text;
        switch (text.size() % 4)
        {
            // A single character left over carries 6 bits, too few for a byte, so no padding can
            // complete it. Remainders 2 and 3 are accepted as text whose padding was left off.
            case 1:
                ThrowDSError(kelvo_wstring(u"DSInvalidBase64EncodedStringLenError"),
                             {Support::NumberConverter::ConvertUInt64ToWString(text.size())});
            case 2:
                text += "==";
                break;
            case 3:
                text += "=";
                break;
            default:
                break;
        }
        std::size_t padding = 0;
        // At most two '=' count as padding. Any further one fails the character check below, so
        // "A===" is refused at position 2.
        while ((padding < 2) && (padding < text.size()) && ('=' == text[text.size() - 1 - padding]))
        {
            ++padding;
        }
        for (std::size_t i = 0; i + padding < text.size(); ++i)
        {
            if (!IsBase64Character(text[i]))
            {
                ThrowDSError(kelvo_wstring(u"DSInvalidBase64EncodedStringError"),
                             {Support::NumberConverter::ConvertUInt64ToWString(i + 1)});
            }
        }
        // The output is one byte longer than the data and ends in a zero, so its size is not the
        // decoded length. "TWE" becomes "TWE=", which gives 3 - 1 = 2 bytes in a vector of 3;
        // empty text gives a single zero.
        const std::size_t decodedLength = (text.size() / 4) * 3 - padding;
        out_bytes.assign(decodedLength + 1, 0);
        if (text.empty())
        {
            return;
        }
        // EVP_DecodeBlock writes whole groups of three, padding included.
        std::vector<std::uint8_t> decoded((text.size() / 4) * 3 + 1, 0);
        const int written = EVP_DecodeBlock(decoded.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                            static_cast<int>(text.size()));
        if (written < 0)
        {
            // Position 0 marks a failure of the decoder itself, since the character check above
            // counts from 1.
            ThrowDSError(kelvo_wstring(u"DSInvalidBase64EncodedStringError"),
                         {Support::NumberConverter::ConvertUInt64ToWString(0)});
        }
        std::memcpy(out_bytes.data(), decoded.data(), decodedLength);
    }

    void DSCryptoUtils::GetBase64KerberosToken(IDSKerberosTokenFactory& in_factory, kelvo_string& out_token)
    {
        // The local keeps the token's bytes alive while they are encoded. A token of length 0
        // gives an empty text.
        const Support::TokenBuffer token = in_factory.GetToken();
        Base64Encode(token.GetBytes(), token.GetLength(), out_token);
    }
}
