#pragma once

#include "Support/DiagState.h"
#include "Support/KelvoStringUtils.h"

namespace Kelvo::Support
{
    /// A five-character SQLSTATE held in 8 bytes: the characters, a NUL and two zero bytes.
    /// All eight bytes zero means "unset". Copied by value.
    class SQLState
    {
    public:
        /// Number of characters of an SQLSTATE.
        static constexpr std::size_t CHAR_SIZE = 5;

        /// Unset (all bytes zero).
        SQLState() = default;

        /// The SQLSTATE of a diagnostic state. A value outside the enumeration (DIAG_INVALID
        /// included) is a programming error and ends the process.
        explicit SQLState(DiagState in_state);

        /// Exactly five characters; anything else ends the process. Use FromTrimmedString for
        /// text that comes from outside.
        explicit SQLState(const char* in_sqlState);

        /// Exactly five characters; anything else ends the process.
        explicit SQLState(const kelvo_string& in_sqlState);

        /// The lenient form for SQLSTATEs supplied by a server or another outside source:
        /// surrounding white space is trimmed, the text is padded on the right with '0' or cut
        /// after five characters, and a NUL or any byte that is not printable ASCII becomes '0'
        /// so that outside text can never trip the strict constructor.
        static SQLState FromTrimmedString(const kelvo_string& in_sqlState);

        /// True when any byte is non-zero.
        bool IsSet() const;

        /// The five characters, NUL-terminated (empty when unset).
        const char* GetCString() const
        {
            return m_state;
        }

        bool operator==(const SQLState& in_other) const;
        bool operator!=(const SQLState& in_other) const
        {
            return !(*this == in_other);
        }

    private:
        char m_state[8] = {};
    };

    static_assert(sizeof(SQLState) == 8, "an SQLSTATE is held in 8 bytes");
}
