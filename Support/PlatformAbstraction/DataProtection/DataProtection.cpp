/*
 * Encrypts and decrypts stored secrets with AES-256-GCM under a key file chosen by scope. Protect
 * loads or creates the key, then fills one buffer with header, nonce, cipher text and tag;
 * Unprotect takes the scope from that header, loads the existing key and hands out plain text
 * after the tag has verified. Both go through LoadKey, which vets the folder before a key may be
 * made in it; ReadKey vets the file before using its bytes, and CreateKey finishes by calling
 * ReadKey. Failures detected here are thrown as DataProtectionError.
 */
#include "Support/PlatformAbstraction/DataProtection/DataProtection.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "Support/PlatformAbstraction/DataProtection/CipherContext.h"
#include "Support/KelvoStringUtils.h"
#include "Support/PlatformAbstraction/FileSystemUtils.h"
#include "Support/PlatformAbstraction/Registry/Registry.h"
#include "tools/PrintBuffer.h"

namespace Kelvo::Support
{
    namespace
    {
        // First byte of a blob. Unprotect refuses any other value, so a change to the layout needs
        // a new number here.
        constexpr std::uint8_t BLOB_VERSION = 1;
        // The key size of AES-256, and also the exact size ReadKey demands of the key file.
        constexpr std::size_t KEY_LENGTH = 32;
        // The default GCM nonce length in OpenSSL, which is why neither init call sets one;
        // another value would need an extra control call.
        constexpr std::size_t NONCE_LENGTH = 12;
        constexpr std::size_t TAG_LENGTH = 16;
        // One version byte and one scope byte, both passed to the cipher as associated data.
        constexpr std::size_t HEADER_LENGTH = 2;
        constexpr const char* KEY_FILE_NAME = "dataprotection.key";

        /// The key bytes, wiped when they go.
        class Key
        {
        public:
            Key() = default;
            ~Key()
            {
                // A plain memset on memory about to die may be optimised away; OPENSSL_cleanse is
                // not.
                OPENSSL_cleanse(m_bytes, sizeof(m_bytes));
            }
            // With no copies, the key bytes stay in the one object that wipes them; helpers fill
            // it by reference.
            Key(const Key&) = delete;
            Key& operator=(const Key&) = delete;

            std::uint8_t m_bytes[KEY_LENGTH] = {};
        };

        /// Closes a descriptor on every path.
        class Descriptor
        {
        public:
            explicit Descriptor(int in_fd) : m_fd(in_fd)
            {
            }
            ~Descriptor()
            {
                // A failed open or mkostemp leaves -1 here, and then there is nothing to close.
                if (m_fd >= 0)
                {
                    ::close(m_fd);
                }
            }
            // A copy would close the same number twice, and by then it could belong to another
            // open file.
            Descriptor(const Descriptor&) = delete;
            Descriptor& operator=(const Descriptor&) = delete;

            int Get() const
            {
                return m_fd;
            }

        private:
            int m_fd;
        };

        [[noreturn]] void Fail(const kelvo_string& in_what)
        {
            throw DataProtectionError(in_what);
        }

        // The error number is a parameter because errno may change between the failed call and the
        // building of the text.
        [[noreturn]] void FailSystem(const char* in_what, const kelvo_string& in_path, int in_error)
        {
            Fail(FormatString("%s \"%s\": %s", in_what, in_path.c_str(), kelvo_strerror(in_error).c_str()));
        }

        bool IsUserScope(DataProtectionScope in_scope)
        {
            return DataProtectionScope::CURRENT_USER == in_scope;
        }

        // The folder and the key path both come from this mapping, so they agree for a scope.
        RegistryHive HiveOf(DataProtectionScope in_scope)
        {
            return IsUserScope(in_scope) ? HIVE_CURRENT_USER : HIVE_LOCAL_MACHINE;
        }

        /// Whether the owner may hold a key of the scope: the user's key is the user's; the
        /// machine's may also be root's.
        bool IsAcceptedOwner(uid_t in_owner, DataProtectionScope in_scope)
        {
            // For a process running as user 1000, the user scope accepts owner 1000 alone, and the
            // machine scope accepts 1000 or 0.
            return (in_owner == ::geteuid()) || (!IsUserScope(in_scope) && (0 == in_owner));
        }

        /// Creates the key folder when missing and checks that nobody else can change it
        /// (nor, for the user's folder, read it).
        void CheckKeyFolder(const kelvo_string& in_folder, DataProtectionScope in_scope)
        {
            // The result is itself the error number, zero for success, so errno is not read here.
            const int error = FileSystemUtils::CreateDirectories(in_folder, IsUserScope(in_scope) ? 0700 : 0755);
            if (0 != error)
            {
                FailSystem("Cannot create the key folder", in_folder, error);
            }
            // lstat looks at a symbolic link itself, so a link in place of the folder fails the
            // S_ISDIR test below.
            struct stat info = {};
            if (0 != ::lstat(in_folder.c_str(), &info))
            {
                FailSystem("Cannot inspect the key folder", in_folder, errno);
            }
            // A folder of mode 0755 passes for the machine (0755 & 022 is 0) but not for a user
            // (0755 & 077 is 055).
            const mode_t forbidden = IsUserScope(in_scope) ? 077 : 022;
            if (!S_ISDIR(info.st_mode) || !IsAcceptedOwner(info.st_uid, in_scope) || (0 != (info.st_mode & forbidden)))
            {
                Fail("The key folder \"" + in_folder + "\" is not a folder of its owner alone");
            }
        }

        /// Reads the key file; false when it does not exist.
        bool ReadKey(const kelvo_string& in_path, DataProtectionScope in_scope, Key& out_key)
        {
            // O_NOFOLLOW makes the open fail when the last part of the path is a link; O_CLOEXEC
            // keeps the descriptor out of programs started with exec.
            Descriptor fd(::open(in_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
            if (fd.Get() < 0)
            {
                // A missing file is the one failure reported by return value, since LoadKey
                // decides whether it means "create" or "give up".
                if (ENOENT == errno)
                {
                    return false;
                }
                FailSystem("Cannot open the key file", in_path, errno);
            }
            // Asking the open descriptor, not the path, ties the checks to the very file that is
            // read below, even if the name is replaced meanwhile.
            struct stat info = {};
            if (0 != ::fstat(fd.Get(), &info))
            {
                FailSystem("Cannot inspect the key file", in_path, errno);
            }
            const mode_t forbidden = IsUserScope(in_scope) ? 077 : 022;
            if (!S_ISREG(info.st_mode) || !IsAcceptedOwner(info.st_uid, in_scope) || (0 != (info.st_mode & forbidden)) ||
                (static_cast<off_t>(KEY_LENGTH) != info.st_size))
            {
                Fail("The key file \"" + in_path + "\" has the wrong owner, mode or size");
            }
            std::size_t done = 0;
            // read may deliver less than asked, for example 20 bytes and then 12, so the loop
            // continues from where it stopped.
            while (done < KEY_LENGTH)
            {
                const ssize_t count = ::read(fd.Get(), out_key.m_bytes + done, KEY_LENGTH - done);
                if (count < 0)
                {
                    if (EINTR == errno)
                    {
                        continue;
                    }
                    FailSystem("Cannot read the key file", in_path, errno);
                }
                // End of file before 32 bytes, possible if the file shrinks after the size check;
                // without this test the loop would not end.
                if (0 == count)
                {
                    Fail("The key file \"" + in_path + "\" is short");
                }
                done += static_cast<std::size_t>(count);
            }
            return true;
        }

        /// Writes a new random key under a temporary name and links it into place. When
        /// another process was first, its key is the one used.
        void CreateKey(const kelvo_string& in_path, DataProtectionScope in_scope, Key& out_key)
        {
            // Only a candidate: out_key is filled from the file at the end, so processes that race
            // end up with the same key.
            Key fresh;
            if (1 != RAND_bytes(fresh.m_bytes, static_cast<int>(KEY_LENGTH)))
            {
                Fail("No random bytes for a new key");
            }
            // mkostemp overwrites the six X characters in place, so it needs a writable string.
            // The name stays in the key's folder because link cannot cross file systems.
            kelvo_string temporary = in_path + ".XXXXXX";
            Descriptor fd(::mkostemp(&temporary[0], O_CLOEXEC));
            if (fd.Get() < 0)
            {
                FailSystem("Cannot create the key file", in_path, errno);
            }
            // fchmod sets the exact mode whatever the umask; the machine's key must be readable by
            // other users.
            const mode_t mode = IsUserScope(in_scope) ? 0600 : 0644;
            bool written = (0 == ::fchmod(fd.Get(), mode));
            std::size_t done = 0;
            while (written && (done < KEY_LENGTH))
            {
                const ssize_t count = ::write(fd.Get(), fresh.m_bytes + done, KEY_LENGTH - done);
                if ((count < 0) && (EINTR == errno))
                {
                    continue;
                }
                // An error or a write of nothing ends the loop, and the false value then skips
                // both fsync and link.
                written = (count > 0);
                done += written ? static_cast<std::size_t>(count) : 0;
            }
            // The bytes are flushed before the final name appears, so a crash should not leave
            // that name on an incomplete key.
            written = written && (0 == ::fsync(fd.Get()));
            // Saved now because link and unlink below may overwrite errno.
            const int writeError = errno;
            // link fails with EEXIST when the name is taken, where rename would replace the other
            // process's key and orphan data protected with it.
            const int linked = written ? ::link(temporary.c_str(), in_path.c_str()) : -1;
            const int linkError = errno;
            ::unlink(temporary.c_str());
            if (!written)
            {
                FailSystem("Cannot write the key file", in_path, writeError);
            }
            // EEXIST means another process won the race, which counts as success.
            if ((0 != linked) && (EEXIST != linkError))
            {
                FailSystem("Cannot create the key file", in_path, linkError);
            }
            if (!ReadKey(in_path, in_scope, out_key))
            {
                Fail("The key file \"" + in_path + "\" vanished");
            }
        }

        // Protect passes true for in_create and Unprotect false: a new random key could not open
        // an existing blob, so making one there would only hide the loss.
        void LoadKey(DataProtectionScope in_scope, bool in_create, Key& out_key)
        {
            const kelvo_string folder = Registry::GetHiveDirectory(HiveOf(in_scope));
            const kelvo_string path = DataProtection::GetKeyFilePath(in_scope);
            if (!in_create)
            {
                if (!ReadKey(path, in_scope, out_key))
                {
                    Fail("No key to unprotect the data: \"" + path + "\" does not exist");
                }
                return;
            }
            // Comes before CreateKey, which needs the folder to exist for its temporary file.
            CheckKeyFolder(folder, in_scope);
            if (!ReadKey(path, in_scope, out_key))
            {
                CreateKey(path, in_scope, out_key);
            }
        }
    }

    kelvo_string DataProtection::GetKeyFilePath(DataProtectionScope in_scope)
    {
        return Registry::GetHiveDirectory(HiveOf(in_scope)) + "/" + KEY_FILE_NAME;
    }

    std::vector<std::uint8_t> DataProtection::Protect(
        const std::uint8_t* in_data,
        std::size_t in_length,
        DataProtectionScope in_scope)
    {
        // OpenSSL takes lengths as int. The margin of 64 covers the 30 bytes added around the
        // data, so the whole blob fits an int too.
        if (in_length > static_cast<std::size_t>(INT32_MAX - 64))
        {
            Fail("The data is too long to protect");
        }
        Key key;
        LoadKey(in_scope, true, key);

        // Five bytes of data give 2 + 12 + 5 + 16 = 35. The pointers below point into this buffer,
        // so it must not be resized after this.
        std::vector<std::uint8_t> blob(HEADER_LENGTH + NONCE_LENGTH + in_length + TAG_LENGTH);
        blob[0] = BLOB_VERSION;
        blob[1] = static_cast<std::uint8_t>(in_scope);
        std::uint8_t* const nonce = blob.data() + HEADER_LENGTH;
        std::uint8_t* const cipherText = nonce + NONCE_LENGTH;
        // GCM breaks down when a nonce repeats under one key, so each call draws a new one.
        if (1 != RAND_bytes(nonce, static_cast<int>(NONCE_LENGTH)))
        {
            Fail("No random bytes for a nonce");
        }
        CipherContextPtr context(EVP_CIPHER_CTX_new());
        int length = 0;
        int finalLength = 0;
        // The order is fixed: init, header with a null output (associated data), data, final, and
        // the tag only after final. The second update overwrites length, so the header's count
        // does not shift the cipher text.
        if (!context ||
            (1 != EVP_EncryptInit_ex2(context.get(), EVP_aes_256_gcm(), key.m_bytes, nonce, nullptr)) ||
            (1 != EVP_EncryptUpdate(context.get(), nullptr, &length, blob.data(), static_cast<int>(HEADER_LENGTH))) ||
            (1 != EVP_EncryptUpdate(context.get(), cipherText, &length, in_data, static_cast<int>(in_length))) ||
            (1 != EVP_EncryptFinal_ex(context.get(), cipherText + length, &finalLength)) ||
            (1 != EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(TAG_LENGTH),
                                      cipherText + in_length)))
        {
            Fail("The cipher failed to protect the data");
        }
        return blob;
    }

    std::vector<std::uint8_t> DataProtection::Unprotect(
        const std::uint8_t* in_blob,
        std::size_t in_length,
        DataProtectionScope* out_scope)
    {
        // The shortest blob is 30 bytes, for empty data. The length is tested first, so an empty
        // blob's first byte is not read.
        if ((in_length < HEADER_LENGTH + NONCE_LENGTH + TAG_LENGTH) || (BLOB_VERSION != in_blob[0]))
        {
            Fail("The protected data is not in a known form");
        }
        // Read before anything is authenticated, because it selects the key; a changed value is
        // caught later, as the header is part of what the tag covers.
        const std::uint8_t scopeByte = in_blob[1];
        if ((static_cast<std::uint8_t>(DataProtectionScope::CURRENT_USER) != scopeByte) &&
            (static_cast<std::uint8_t>(DataProtectionScope::LOCAL_MACHINE) != scopeByte))
        {
            Fail("The protected data names no known scope");
        }
        const DataProtectionScope scope = static_cast<DataProtectionScope>(scopeByte);
        Key key;
        LoadKey(scope, false, key);

        const std::uint8_t* const nonce = in_blob + HEADER_LENGTH;
        const std::uint8_t* const cipherText = nonce + NONCE_LENGTH;
        // Cannot wrap below zero after the length check; a 35-byte blob gives 5.
        const std::size_t textLength = in_length - HEADER_LENGTH - NONCE_LENGTH - TAG_LENGTH;
        // The spare byte keeps data() non-null for empty text; OpenSSL would take a null output as
        // associated data.
        std::vector<std::uint8_t> plain(textLength + 1);
        std::uint8_t tag[TAG_LENGTH];
        // Copied because the control call takes a non-const pointer.
        std::memcpy(tag, cipherText + textLength, TAG_LENGTH);
        CipherContextPtr context(EVP_CIPHER_CTX_new());
        int length = 0;
        int finalLength = 0;
        // The tag must be set before the final call, which does the comparison. Until then the
        // decrypted bytes are unverified.
        if (!context ||
            (1 != EVP_DecryptInit_ex2(context.get(), EVP_aes_256_gcm(), key.m_bytes, nonce, nullptr)) ||
            (1 != EVP_DecryptUpdate(context.get(), nullptr, &length, in_blob, static_cast<int>(HEADER_LENGTH))) ||
            (1 != EVP_DecryptUpdate(context.get(), plain.data(), &length, cipherText, static_cast<int>(textLength))) ||
            (1 != EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(TAG_LENGTH), tag)) ||
            (1 != EVP_DecryptFinal_ex(context.get(), plain.data() + length, &finalLength)))
        {
            // Unverified text is wiped before the exception leaves.
            OPENSSL_cleanse(plain.data(), plain.size());
            Fail("The protected data does not authenticate: it was changed or protected with another key");
        }
        // Drops the spare byte, so the caller sees the exact length.
        plain.resize(textLength);
        // Set on success only; after an exception the caller's variable is unchanged.
        if (nullptr != out_scope)
        {
            *out_scope = scope;
        }
        return plain;
    }
}
