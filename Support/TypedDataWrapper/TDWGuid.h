#pragma once

#include <cstddef>
#include <cstdint>

#include "Support/kelvo_wstring.h"
#include "Support/TypedDataWrapper/TDWSortKeyBytes.h"

struct tagSQLGUID;

namespace Kelvo::Support
{
    /// An SQL GUID. Unlike the other values it carries a validity flag: set by a successful
    /// Set, by the ODBC structure and by a sort key.
    ///
    /// Text: optional spaces around either "{" GUID "}" or the bare GUID, 8-4-4-4-12
    /// hexadecimal digits in either case; printed in upper case without braces.
    class TDWGuid
    {
    public:
        static constexpr std::size_t SORTKEY_LENGTH = 16;

        /// Characters of the printed form, without the NUL.
        static constexpr std::size_t TEXT_LENGTH = 36;

        /// Zero and invalid.
        TDWGuid() = default;
        TDWGuid(const TDWGuid& in_other) = default;
        TDWGuid& operator=(const TDWGuid& in_other) = default;

        /// Copies the four groups; the value is valid whatever they hold.
        explicit TDWGuid(const tagSQLGUID& in_guid);

        /// Parses the text (converted to narrow UTF-8 first).
        TDWGuid(const kelvo_wstring& in_value, bool in_throwOnError);

        /// Parses a NUL-terminated text; a null pointer is an empty text.
        TDWGuid(const char* in_value, bool in_throwOnError);

        /// Decodes a sort key of exactly SORTKEY_LENGTH bytes; the value is valid.
        TDWGuid(TDWSortKeyBytes in_sortkeyBuffer, std::size_t in_length);

        /// Parses the text and sets the validity flag. A bad text raises
        /// KV_ERR_INVALID_GUID_VALUE, or only clears the flag when not raising.
        void Set(const char* in_value, std::size_t in_length, bool in_throwOnError);

        bool IsValid() const
        {
            return m_isValid;
        }

        /// Byte offset of the validity flag, for layout descriptions of value buffers (type
        /// descriptors). The flag is private, so the class is not standard-layout and
        /// offsetof does not apply: the offset is measured on an object.
        static std::size_t GetValidityFlagOffset() noexcept
        {
            const TDWGuid probe;
            return static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(&probe.m_isValid) -
                                            reinterpret_cast<const unsigned char*>(&probe));
        }

        /// Writes the 36 characters (and a NUL when asked) into io_buffer, which must hold
        /// TEXT_LENGTH (+1) bytes. No validity check.
        void ToString(char* io_buffer, bool in_writeNul) const;

        /// The 36 characters as a narrow string.
        kelvo_string ToString() const
        {
            char text[TEXT_LENGTH];
            ToString(text, false);
            return kelvo_string(text, TEXT_LENGTH);
        }

        std::size_t GetSortKey(unsigned char* io_buffer, std::size_t in_length) const;

        /// Equal groups and equal validity flags.
        bool operator==(const TDWGuid& in_other) const;
        bool operator!=(const TDWGuid& in_other) const;

        /// Order of the groups as unsigned numbers, then Data4 byte by byte; the validity
        /// flag takes no part.
        bool operator<(const TDWGuid& in_other) const;
        bool operator<=(const TDWGuid& in_other) const;
        bool operator>(const TDWGuid& in_other) const;
        bool operator>=(const TDWGuid& in_other) const;

        /// Writes the text form of the GUID (in_source) into in_target.
        static void ToBinaryHex(const TDWGuid* in_source, char* in_target, bool in_writeNul);

        /// Reads pairs of hexadecimal digits into bytes, the last pair first when
        /// in_reversed (so that text lands in a little-endian field). False at the first pair
        /// that is not hexadecimal; bytes already written stay written.
        static bool FromBinaryHex(
            const char* in_source,
            std::size_t in_sourceLength,
            unsigned char* in_target,
            bool in_reversed);

        std::uint32_t Data1 = 0;
        std::uint16_t Data2 = 0;
        std::uint16_t Data3 = 0;
        unsigned char Data4[8] = {};

    private:
        bool m_isValid = false;
    };
}
