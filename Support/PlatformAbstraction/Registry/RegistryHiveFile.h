#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

#include "Support/PlatformAbstraction/Registry/RegistryTypes.h"

namespace Kelvo::Support
{
    /// The contents of one hive: its keys with their values, as kept in one UTF-8 text file.
    ///
    /// File format:
    ///
    ///     ; comment (a whole line starting with ';' or '#')
    ///     [SOFTWARE\Vendor\Driver]
    ///     LogLevel=6
    ///     LogPath="/var/log/odbc ; kept"
    ///     LogFileCount=dword:50
    ///     Limit=qword:0x100000000
    ///     Raw=hex(2):25,00,00,00
    ///     @=the key's default value
    ///
    /// - A header names a key by its path, components separated by '\'; empty components
    ///   are ignored. A header that repeats an earlier key (in any letter case) adds to it.
    /// - A value line is name=data. The name is the text before the first '=', trimmed, or
    ///   a quoted text; "@" is the empty name. A later line of the same name replaces the
    ///   earlier one.
    /// - Data: a quoted text or a bare text (trimmed) is a string; "dword:" and "qword:"
    ///   take a decimal or 0x-hexadecimal number; "hex:" (binary) and "hex(T):" (type T,
    ///   hexadecimal) take comma-separated bytes.
    /// - Quoted texts understand \\, \", \n, \r, \t and \xHH.
    ///
    /// Key paths and value names compare without regard to letter case (case folding,
    /// the same in every locale).
    class RegistryHiveFile
    {
    public:
        struct Key
        {
            kelvo_wstring m_path;
            std::vector<RegistryValue> m_values;
        };

        /// Reads and parses the file. NOT_FOUND when it does not exist; FAILED with the
        /// system's text when it cannot be read, or with "<file>:<line>: <reason>" for a
        /// malformed line (the contents are then left empty).
        RegistryResult Load(const kelvo_string& in_filePath);

        /// Parses UTF-8 text; in_sourceName prefixes the messages.
        RegistryResult Parse(const std::string& in_text, const kelvo_string& in_sourceName);

        /// The text of the file.
        std::string Serialize() const;

        /// Replaces the file at once (a new file renamed over the old one) with permission
        /// bits in_mode. FAILED with the system's text.
        RegistryResult Save(const kelvo_string& in_filePath, mode_t in_mode) const;

        /// The key of that path; null when absent.
        const Key* FindKey(const kelvo_wstring& in_path) const;

        /// True when the key exists, by itself or as the parent of another key.
        bool HasKey(const kelvo_wstring& in_path) const;

        /// Creates the key when it is missing. FAILED for a path that cannot be stored.
        RegistryResult CreateKey(const kelvo_wstring& in_path);

        /// Creates the key when it is missing and sets the value, replacing one of the same
        /// name. FAILED for a path or name that cannot be stored.
        RegistryResult SetValue(const kelvo_wstring& in_path, const RegistryValue& in_value);

        /// False when the key or the value does not exist.
        bool DeleteValue(const kelvo_wstring& in_path, const kelvo_wstring& in_name);

        /// Removes the key and every key below it; false when none existed.
        bool DeleteKey(const kelvo_wstring& in_path);

        const std::vector<Key>& GetKeys() const
        {
            return m_keys;
        }

        /// The path with single '\' between non-empty components.
        static kelvo_wstring NormalizePath(const kelvo_wstring& in_path);

    private:
        Key* FindKeyMutable(const kelvo_wstring& in_path);
        Key& FindOrAddKey(const kelvo_wstring& in_normalizedPath);
        static void PutValue(Key& io_key, const RegistryValue& in_value);

        std::vector<Key> m_keys;
    };
}
