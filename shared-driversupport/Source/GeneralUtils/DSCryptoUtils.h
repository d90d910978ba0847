#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Support/kelvo_wstring.h"
#include "shared-driversupport/Source/GeneralUtils/DSEncryptionSettings.h"

namespace Kelvo::DriverSupport
{
    class IDSKerberosTokenFactory;

    using Support::kelvo_string;

    /// Secret values turned into text that can be stored (registry, DSN, cache files) and
    /// back, and standard Base64.
    ///
    /// Stored forms: data protection: m_dpapiPrefix + HEX(blob) [+ m_machineScopeSuffix for
    /// the machine]; AES: [m_aesPrefix when m_useAesPrefix, mode 0 only] + HEX(AES value).
    /// HEX is upper-case hexadecimal.
    ///
    /// An AES value is a random 12-byte nonce, the cipher text (AES-256 in Galois counter
    /// mode, as long as the plain text) and a 16-byte authentication tag; the key comes from
    /// EVP_BytesToKey (SHA-256, 5 rounds) over the pass phrase and the optional 8-byte salt.
    /// So two values of one text differ, and a wrong key or a changed value fails instead of
    /// yielding garbage.
    ///
    /// Errors are ErrorExceptions of the driver-support component (HY000); neither the value
    /// nor the key ever appears in a message or a log line.
    class DSCryptoUtils
    {
    public:
        /// The Base64 text of the factory's next Kerberos token.
        static void GetBase64KerberosToken(IDSKerberosTokenFactory& in_factory, kelvo_string& out_token);

        static void EncryptValue(
            const kelvo_string& in_plainText,
            kelvo_string& out_storedText,
            const DSEncryptionSettings& in_settings,
            bool in_machineScope);

        /// True when the value carried the machine-scope suffix. A text that cannot be the
        /// hexadecimal of a value (odd length, other characters) or does not decrypt raises
        /// "DSDecryptError".
        static bool DecryptValue(
            const kelvo_string& in_storedText,
            kelvo_string& out_plainText,
            const DSEncryptionSettings& in_settings);

        /// Standard Base64 (RFC 4648, "=" padding), no line breaks.
        static void Base64Encode(const std::uint8_t* in_bytes, std::size_t in_length, kelvo_string& out_text);

        /// Missing padding is added; a length of 1 modulo 4 raises
        /// "DSInvalidBase64EncodedStringLenError" with the length, a character outside the
        /// alphabet (or padding before the end) "DSInvalidBase64EncodedStringError" with its
        /// position. The output holds the decoded bytes followed by one zero byte.
        static void Base64Decode(const kelvo_string& in_text, std::vector<std::uint8_t>& out_bytes);

        static void EncryptAes256Ctr(
            const kelvo_string& in_plainText,
            kelvo_string& out_encryptedText,
            const std::uint8_t* in_key,
            const std::uint8_t* in_salt,
            std::uint16_t in_keyLength,
            bool in_saltRequired);

        static void DecryptAes256Ctr(
            const kelvo_string& in_encryptedText,
            kelvo_string& out_plainText,
            const std::uint8_t* in_key,
            const std::uint8_t* in_salt,
            std::uint16_t in_keyLength,
            bool in_saltRequired);
    };
}
