#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    /// The two roots of the registry.
    enum RegistryHive : std::int32_t
    {
        /// Settings of the user running the process.
        HIVE_CURRENT_USER = 0,
        /// Settings of the machine, shared by every user.
        HIVE_LOCAL_MACHINE = 1
    };

    /// The kinds of registry values. The numbers are fixed: they appear in the registry
    /// files ("hex(N):") and in trace lines.
    enum RegistryValueType : std::uint32_t
    {
        REGTYPE_NONE = 0,
        /// UTF-16LE text with a final U+0000.
        REGTYPE_SZ = 1,
        /// Text holding environment references; stored, never expanded.
        REGTYPE_EXPAND_SZ = 2,
        REGTYPE_BINARY = 3,
        /// Unsigned 32-bit number, little-endian.
        REGTYPE_DWORD = 4,
        REGTYPE_MULTI_SZ = 7,
        /// Unsigned 64-bit number, little-endian.
        REGTYPE_QWORD = 11
    };

    /// One named value of a key: its type and its bytes as the type lays them out. The
    /// empty name is the key's default value.
    struct RegistryValue
    {
        kelvo_wstring m_name;
        std::uint32_t m_type = REGTYPE_NONE;
        std::vector<std::uint8_t> m_data;

        /// A string value: the UTF-16LE code units and a final U+0000.
        static RegistryValue MakeString(const kelvo_wstring& in_name, const kelvo_wstring& in_text);
        static RegistryValue MakeDWord(const kelvo_wstring& in_name, std::uint32_t in_number);
        static RegistryValue MakeQWord(const kelvo_wstring& in_name, std::uint64_t in_number);

        /// The data read as UTF-16LE code units, as a string value stores them (its final
        /// U+0000 included); an odd last byte is not a unit and is left out.
        std::u16string GetUnits() const;
    };

    /// How a registry operation ended.
    enum class RegistryStatus : std::int32_t
    {
        SUCCESS = 0,
        /// The key (or the value, or the hive's file) does not exist.
        NOT_FOUND = 1,
        /// An enumeration went past the last value.
        NO_MORE_ITEMS = 2,
        /// Anything else: a file that cannot be read or written, a malformed file, a name
        /// that cannot be stored. The result's message says what.
        FAILED = 3,
        /// The hive's folder or file may not be written by this process (no permission, or a
        /// read-only file system).
        ACCESS_DENIED = 4
    };

    /// The status of a failed system call's error number: NOT_FOUND for ENOENT,
    /// ACCESS_DENIED for EACCES, EPERM and EROFS, FAILED for anything else.
    RegistryStatus GetRegistryStatusOfError(int in_error);

    /// The outcome of a registry operation with a UTF-8 text for traces and messages
    /// (empty on success).
    struct RegistryResult
    {
        RegistryStatus m_status = RegistryStatus::SUCCESS;
        kelvo_string m_message;

        bool IsSuccess() const
        {
            return RegistryStatus::SUCCESS == m_status;
        }

        static RegistryResult Success()
        {
            return RegistryResult();
        }

        static RegistryResult Make(RegistryStatus in_status, kelvo_string in_message)
        {
            RegistryResult result;
            result.m_status = in_status;
            result.m_message = std::move(in_message);
            return result;
        }
    };
}
