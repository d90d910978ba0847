#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    /// Who can read what DataProtection protects.
    enum class DataProtectionScope : std::uint8_t
    {
        CURRENT_USER = 1,  ///< the current user alone
        LOCAL_MACHINE = 2  ///< every user of the machine
    };

    /// A failure to protect or unprotect; the text never holds the data or the key.
    class DataProtectionError : public std::runtime_error
    {
    public:
        using std::runtime_error::runtime_error;
    };

    /// Stored secrets bound to the current user or to the machine, in place of the data
    /// protection service of the original platform: AES-256-GCM under a random 32-byte key
    /// kept in a file of the registry layer's folder of the scope ("dataprotection.key" in
    /// Registry::GetHiveDirectory of the current user's or the machine's hive).
    ///
    /// Blob: version (1), scope, a random 12-byte nonce, the cipher text, the 16-byte tag;
    /// version and scope are authenticated too. A changed byte, another key or a blob of
    /// another version fails.
    ///
    /// Key files: the current user's is mode 0600 in a folder of mode 0700, both owned by
    /// the user; the machine's is mode 0644 (every user reads it), owned by the user or
    /// root and writable by its owner alone. A key file is made on the first Protect, under
    /// a temporary name linked into place (O_EXCL semantics, so two processes never write
    /// one name); an existing file is opened without following a link and its owner, mode
    /// and size are checked before use.
    class DataProtection
    {
    public:
        static std::vector<std::uint8_t> Protect(const std::uint8_t* in_data, std::size_t in_length, DataProtectionScope in_scope);

        /// The data, and in out_scope (when given) the scope it was protected for.
        static std::vector<std::uint8_t> Unprotect(
            const std::uint8_t* in_blob,
            std::size_t in_length,
            DataProtectionScope* out_scope);

        /// The key file of the scope (UTF-8 path).
        static kelvo_string GetKeyFilePath(DataProtectionScope in_scope);
    };
}
