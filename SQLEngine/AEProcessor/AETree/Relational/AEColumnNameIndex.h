#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Support/kelvo_wstring.h"

namespace Kelvo::DSI
{
    class IColumns;
}

namespace Kelvo::SQLEngine
{
    class AEQueryOperation;

    /// The result columns of one relation by name, read once: a reference is then found by
    /// one probe instead of a comparison with every column, which made resolving the
    /// references of a wide select list grow with the product of references and columns.
    /// Names are keyed by the locale-independent folding of case-insensitive name matching
    /// (ASCII letters lowered, anything else fully case folded), so a key matches exactly
    /// the names that comparison matches; an exact match is then picked among them.
    class AEColumnNameIndex
    {
    public:
        /// Reads the name of every result column of the relation.
        explicit AEColumnNameIndex(const AEQueryOperation& in_relation);

        /// Reads the name of every column of the list: the index of any relation whose
        /// columns are named as these, in their order.
        explicit AEColumnNameIndex(const DSI::IColumns& in_columns);

        /// The number of columns the relation had when it was read.
        std::uint16_t GetColumnCount() const
        {
            return m_columnCount;
        }

        /// The first column of the relation an index of it would have as unnamed, read
        /// without making the index (a query that looks no name up needs none).
        static std::optional<std::uint16_t> FindFirstUnnamedColumn(const AEQueryOperation& in_relation);

        /// The first column whose name is empty or NULL; none when every column is named.
        std::optional<std::uint16_t> GetFirstUnnamedColumn() const
        {
            return m_firstUnnamed;
        }

        /// Whether a column, named or not, says of itself that it is unnamed (a select item
        /// of it is then given a made-up name): read with the names, so a list of plain
        /// columns of the relation is not asked again item by item.
        bool HasColumnSayingUnnamed() const
        {
            return m_hasColumnSayingUnnamed;
        }

        /// The position of the column of the name: exactly with in_caseSensitive, otherwise
        /// folding case alike under every locale. False (out_column untouched) when none
        /// has it; NonUniqueColRef (the second column's name) when two columns have it. The
        /// name is not empty (assertion).
        bool Find(const Support::kelvo_wstring& in_name, std::uint16_t& out_column, bool in_caseSensitive) const;

        /// As Find, for a name given as its units (a caller that has them without a string).
        bool Find(std::u16string_view in_name, std::uint16_t& out_column, bool in_caseSensitive) const;

        /// As Find, for a name given as bytes that are its units when they are all ASCII (a
        /// name as the lexer read it); false, as for a name no column has, when a byte is not
        /// ASCII (the caller then looks the name up by its units) or the name is empty.
        bool FindAscii(std::string_view in_name, std::uint16_t& out_column, bool in_caseSensitive) const;

        /// The folded names of at most this many ASCII units are kept packed in one word as
        /// well, compared at once.
        static constexpr std::size_t MOST_PACKED_UNITS = 4;

    private:
        /// Reads the names of m_columnCount columns, in_column giving each.
        template <typename TColumnOf>
        void Read(const TColumnOf& in_column);

        struct Entry
        {
            // A folded name of at most MOST_PACKED_UNITS ASCII units as bytes packed, the first
            // lowest; a value no ASCII bytes pack to for any other.
            std::uint32_t m_shortKey;
            std::uint32_t m_hash;
            std::uint32_t m_foldedOffset;
            std::uint32_t m_nameOffset;
            std::uint32_t m_foldedLength;
            std::uint32_t m_nameLength;
            std::uint32_t m_nextSameKey;
            std::uint16_t m_column;
        };

        /// The entry of the first column whose folded name is the key; NO_ENTRY when none.
        std::uint32_t FindKey(const char16_t* in_folded, std::uint32_t in_length, std::uint32_t in_hash) const;

        /// Whether the entry's name is the name, unit for unit (a name of bytes: ASCII ones).
        template <typename TUnit>
        bool IsNamed(const Entry& in_entry, std::basic_string_view<TUnit> in_name) const;

        /// Find's answer for a name while its units are ASCII, the name's units (or bytes)
        /// hashed as they come; out_isAscii false, and no answer, at the first unit that is not.
        template <typename TUnit>
        [[gnu::always_inline]] inline bool FindWhileAscii(std::basic_string_view<TUnit> in_name, std::uint16_t& out_column, bool in_caseSensitive, bool& out_isAscii) const;

        /// Find's answer for a name that is not all ASCII, folded in full. Out of line, so the
        /// room its folding needs is not taken on the ASCII road.
        [[gnu::noinline]] bool FindFolded(std::u16string_view in_name, std::uint16_t& out_column, bool in_caseSensitive) const;

        /// Find's answer from the entry of the name's key on, the key's only column answering
        /// at once.
        template <typename TUnit>
        [[gnu::always_inline]] inline bool FindFromKey(std::uint32_t in_position, std::basic_string_view<TUnit> in_name, std::uint16_t& out_column, bool in_caseSensitive) const;

        /// FindAscii's answer for a name of no bytes or of more than MOST_PACKED_UNITS.
        [[gnu::noinline]] bool FindLongAscii(std::string_view in_name, std::uint16_t& out_column, bool in_caseSensitive) const;

        /// Find's answer for a name of at most MOST_PACKED_UNITS ASCII units, given as bytes packed
        /// and lowered: the key's only column answers at once when case does not matter.
        template <typename TUnit>
        [[gnu::always_inline]] inline bool FindShort(std::uint32_t in_lowered, std::basic_string_view<TUnit> in_name, std::uint16_t& out_column, bool in_caseSensitive) const;

        /// Find's answer from the entry of the name's key (NO_ENTRY when none) on. Out of
        /// line: the short road calls it only for a key of several columns or an exact match.
        template <typename TUnit>
        [[gnu::noinline]] bool FindFrom(std::uint32_t in_first, std::basic_string_view<TUnit> in_name, std::uint16_t& out_column, bool in_caseSensitive) const;

        static constexpr std::uint32_t NO_ENTRY = 0xFFFFFFFF;

        // Folded names and names, one after the other, in column order.
        std::u16string m_text;
        std::vector<Entry> m_entries;
        // Open addressing over the first entry of each distinct key (entry + 1; 0 empty).
        std::vector<std::uint32_t> m_slots;

        /// What a look-up of a short name reads of the key in a slot, kept beside the slot's
        /// number: a statement looks up most of its names by a few units each, and reading
        /// them from the entries as well touched a line of those per name in an index
        /// that is read once per statement.
        struct ShortSlot
        {
            std::uint32_t m_shortKey;
            std::uint16_t m_column;
            // The folded length, at most LONG_KEY_LENGTH (any longer one); 0 for an empty slot.
            std::uint8_t m_length;
            // Whether no other column folds alike.
            bool m_isOnly;
        };

        static constexpr std::uint8_t LONG_KEY_LENGTH = MOST_PACKED_UNITS + 1;

        // The short look-up's view of m_slots, slot for slot.
        std::vector<ShortSlot> m_shortSlots;
        std::size_t m_slotMask = 0;
        std::uint16_t m_columnCount = 0;
        std::optional<std::uint16_t> m_firstUnnamed;
        bool m_hasColumnSayingUnnamed = false;
    };
}
