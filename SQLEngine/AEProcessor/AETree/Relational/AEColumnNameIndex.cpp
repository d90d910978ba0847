#include "SQLEngine/AEProcessor/AETree/Relational/AEColumnNameIndex.h"

#include <algorithm>
#include <array>

#include "DSI/IColumns.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEKeptColumnName.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;

    namespace
    {
        constexpr std::uint32_t FNV_OFFSET = 2166136261u;
        constexpr std::uint32_t FNV_PRIME = 16777619u;

        /// The unit lowered if it is an ASCII capital, as it is.
        char16_t LowerAscii(char16_t in_unit)
        {
            return (static_cast<char16_t>(in_unit - u'A') < 26) ? static_cast<char16_t>(in_unit + (u'a' - u'A')) : in_unit;
        }

        /// Lowers and hashes the units of in_name while they are ASCII, into out_folded (room
        /// for every unit of the name); returns how many were.
        std::size_t FoldAsciiUnits(std::u16string_view in_name, char16_t* out_folded, std::uint32_t& out_hash)
        {
            std::uint32_t hash = FNV_OFFSET;
            std::size_t index = 0;
            for (; (index < in_name.size()) && (in_name[index] < 0x80); ++index)
            {
                const char16_t lowered = LowerAscii(in_name[index]);
                out_folded[index] = lowered;
                hash = (hash ^ lowered) * FNV_PRIME;
            }
            out_hash = hash;
            return index;
        }

        /// The bits of each byte of a packed short name that an ASCII byte may have.
        constexpr std::uint32_t PACKED_ASCII_BITS = 0x7F7F7F7Fu;

        /// The packed ASCII bytes with every capital lowered, all four at once: a byte at or
        /// above 'A' gets its top bit from adding 0x3F, one above 'Z' from adding 0x25 (no
        /// byte carries into the next), and a capital is one with the first and not the second.
        std::uint32_t LowerPackedAscii(std::uint32_t in_packed)
        {
            const std::uint32_t fromA = in_packed + 0x3F3F3F3Fu;
            const std::uint32_t pastZ = in_packed + 0x25252525u;
            return in_packed | (((fromA & ~pastZ) & 0x80808080u) >> 2);
        }

        /// The short key of a folded name: its units as bytes packed in one word, the first
        /// lowest, when it has at most four units and all are ASCII; NOT_SHORT_KEY otherwise
        /// (a value no ASCII bytes pack to).
        constexpr std::uint32_t NOT_SHORT_KEY = 0xFFFFFFFFu;

        std::uint32_t ShortKeyOf(const char16_t* in_folded, std::size_t in_length)
        {
            if (in_length > AEColumnNameIndex::MOST_PACKED_UNITS)
            {
                return NOT_SHORT_KEY;
            }
            std::uint32_t packed = 0;
            for (std::size_t index = 0; index < in_length; ++index)
            {
                if (in_folded[index] >= 0x80)
                {
                    return NOT_SHORT_KEY;
                }
                packed |= std::uint32_t{in_folded[index]} << (8 * index);
            }
            return packed;
        }

        /// The hash of a short key: one multiplication, where a unit at a time cost one each,
        /// its high bits folded into the low ones the slots take (names that differ in their
        /// last bytes, as numbered columns do, otherwise crowd a few slots).
        std::uint32_t ShortKeyHash(std::uint32_t in_key)
        {
            const std::uint64_t product = std::uint64_t{in_key} * 0x9E3779B97F4A7C15ull;
            return static_cast<std::uint32_t>(product ^ (product >> 29));
        }

        /// A name folded for the index, with its hash. Names are nearly always short ASCII:
        /// those are lowered in place without an allocation.
        class FoldedName
        {
        public:
            explicit FoldedName(const kelvo_wstring& in_name)
                : FoldedName(std::u16string_view(in_name.GetConstBuffer(), static_cast<std::size_t>(in_name.GetLength())))
            {
            }

            explicit FoldedName(std::u16string_view in_name)
            {
                const char16_t* const units = in_name.data();
                const std::uint32_t length = static_cast<std::uint32_t>(in_name.size());
                char16_t* folded = m_inline.data();
                if (length > m_inline.size())
                {
                    m_heap.resize(length);
                    folded = m_heap.data();
                }
                // One pass lowers and hashes while the name is ASCII.
                std::uint32_t hash = 0;
                if (FoldAsciiUnits(in_name, folded, hash) < length)
                {
                    // The same folding as the case-insensitive comparison's, so a key
                    // matches exactly what that comparison matches.
                    const kelvo_wstring copy =
                        kelvo_wstring(units, static_cast<std::int32_t>(length)).GetCaseFoldedCopy(static_cast<std::int32_t>(length));
                    m_heap.assign(copy.GetConstBuffer(), static_cast<std::size_t>(copy.GetLength()));
                    folded = m_heap.data();
                    hash = FNV_OFFSET;
                    for (const char16_t unit : m_heap)
                    {
                        hash = (hash ^ unit) * FNV_PRIME;
                    }
                    m_length = static_cast<std::uint32_t>(m_heap.size());
                }
                else
                {
                    m_length = length;
                }
                m_data = folded;
                // A short key is hashed packed, as a short name is looked up.
                m_shortKey = ShortKeyOf(folded, m_length);
                m_hash = (NOT_SHORT_KEY != m_shortKey) ? ShortKeyHash(m_shortKey) : hash;
            }

            FoldedName(const FoldedName&) = delete;
            FoldedName& operator=(const FoldedName&) = delete;

            const char16_t* GetData() const
            {
                return m_data;
            }

            std::uint32_t GetLength() const
            {
                return m_length;
            }

            std::uint32_t GetHash() const
            {
                return m_hash;
            }

            std::uint32_t GetShortKey() const
            {
                return m_shortKey;
            }

        private:
            // Only the first m_length units are ever read: left uninitialised.
            std::array<char16_t, 32> m_inline;
            std::u16string m_heap;
            const char16_t* m_data = nullptr;
            std::uint32_t m_length = 0;
            std::uint32_t m_hash = 0;
            std::uint32_t m_shortKey = NOT_SHORT_KEY;
        };

        /// The unit a name's unit or byte stands for (a byte is compared once it is known to
        /// be ASCII, or with units that are).
        char16_t UnitOf(char16_t in_unit)
        {
            return in_unit;
        }

        char16_t UnitOf(char in_byte)
        {
            return static_cast<char16_t>(static_cast<unsigned char>(in_byte));
        }

        /// Whether the in_count units at both places are the same. Names are a few units
        /// long: compared in place, where a call to compare the bytes cost more than the
        /// comparison.
        template <typename TUnit>
        bool AreSameUnits(const TUnit* in_left, const char16_t* in_right, std::uint32_t in_count)
        {
            for (std::uint32_t index = 0; index < in_count; ++index)
            {
                if (UnitOf(in_left[index]) != in_right[index])
                {
                    return false;
                }
            }
            return true;
        }

        /// Whether the in_count ASCII units, lowered, are the folded units.
        template <typename TUnit>
        bool IsLoweredAscii(const TUnit* in_units, const char16_t* in_folded, std::uint32_t in_count)
        {
            for (std::uint32_t index = 0; index < in_count; ++index)
            {
                if (LowerAscii(UnitOf(in_units[index])) != in_folded[index])
                {
                    return false;
                }
            }
            return true;
        }

        /// The name of the column, read in place where the column keeps it.
        const kelvo_wstring& ColumnName(const DSI::IColumn* in_column, kelvo_wstring& io_copy)
        {
            if (const kelvo_wstring* const kept = AEKeptColumnName(in_column))
            {
                return *kept;
            }
            io_copy = in_column->GetName();
            return io_copy;
        }
    }

    std::optional<std::uint16_t> AEColumnNameIndex::FindFirstUnnamedColumn(const AEQueryOperation& in_relation)
    {
        kelvo_wstring copy;
        const std::uint16_t count = in_relation.GetColumnCount();
        for (std::uint16_t column = 0; column < count; ++column)
        {
            if (0 == ColumnName(in_relation.GetColumn(column), copy).GetLength())
            {
                return column;
            }
        }
        return std::nullopt;
    }

    AEColumnNameIndex::AEColumnNameIndex(const AEQueryOperation& in_relation) : m_columnCount(in_relation.GetColumnCount())
    {
        Read([&in_relation](std::uint16_t in_column) { return in_relation.GetColumn(in_column); });
    }

    AEColumnNameIndex::AEColumnNameIndex(const DSI::IColumns& in_columns) : m_columnCount(in_columns.GetColumnCount())
    {
        Read([&in_columns](std::uint16_t in_column) { return in_columns.GetColumn(in_column); });
    }

    template <typename TColumnOf>
    void AEColumnNameIndex::Read(const TColumnOf& in_column)
    {
        m_entries.reserve(m_columnCount);
        std::size_t slotCount = 8;
        while (slotCount < 2u * m_columnCount)
        {
            slotCount *= 2;
        }
        m_slots.assign(slotCount, 0);
        m_slotMask = slotCount - 1;
        // Room for short names folded and as written; longer ones grow the text.
        m_text.reserve(16u * m_columnCount);
        kelvo_wstring copy;
        for (std::uint16_t column = 0; column < m_columnCount; ++column)
        {
            const DSI::IColumn* const described = in_column(column);
            m_hasColumnSayingUnnamed = m_hasColumnSayingUnnamed || described->IsUnnamed();
            const kelvo_wstring& name = ColumnName(described, copy);
            if (0 == name.GetLength())
            {
                if (!m_firstUnnamed)
                {
                    m_firstUnnamed = column;
                }
                continue;
            }
            const FoldedName folded(name);
            Entry entry{};
            entry.m_shortKey = folded.GetShortKey();
            entry.m_hash = folded.GetHash();
            entry.m_foldedOffset = static_cast<std::uint32_t>(m_text.size());
            entry.m_foldedLength = folded.GetLength();
            m_text.append(folded.GetData(), folded.GetLength());
            entry.m_nameOffset = static_cast<std::uint32_t>(m_text.size());
            entry.m_nameLength = static_cast<std::uint32_t>(name.GetLength());
            m_text.append(name.GetConstBuffer(), static_cast<std::size_t>(name.GetLength()));
            entry.m_nextSameKey = NO_ENTRY;
            entry.m_column = column;
            const std::uint32_t position = static_cast<std::uint32_t>(m_entries.size());
            m_entries.push_back(entry);

            std::uint32_t first = FindKey(folded.GetData(), folded.GetLength(), folded.GetHash());
            if (NO_ENTRY != first)
            {
                // Another column folds alike: chained after it, in column order.
                while (NO_ENTRY != m_entries[first].m_nextSameKey)
                {
                    first = m_entries[first].m_nextSameKey;
                }
                m_entries[first].m_nextSameKey = position;
                continue;
            }
            const std::size_t mask = m_slotMask;
            std::size_t slot = entry.m_hash & mask;
            while (0 != m_slots[slot])
            {
                slot = (slot + 1) & mask;
            }
            m_slots[slot] = position + 1;
        }
        // Filled once every key's chain is known.
        m_shortSlots.assign(slotCount, ShortSlot{NOT_SHORT_KEY, 0, 0, false});
        for (std::size_t slot = 0; slot < slotCount; ++slot)
        {
            if (0 != m_slots[slot])
            {
                const Entry& entry = m_entries[m_slots[slot] - 1];
                m_shortSlots[slot] = ShortSlot{
                    entry.m_shortKey,
                    entry.m_column,
                    static_cast<std::uint8_t>(std::min<std::uint32_t>(entry.m_foldedLength, LONG_KEY_LENGTH)),
                    NO_ENTRY == entry.m_nextSameKey};
            }
        }
    }

    std::uint32_t AEColumnNameIndex::FindKey(const char16_t* in_folded, std::uint32_t in_length, std::uint32_t in_hash) const
    {
        const std::uint32_t* const slots = m_slots.data();
        const std::size_t mask = m_slotMask;
        for (std::size_t slot = in_hash & mask; 0 != slots[slot]; slot = (slot + 1) & mask)
        {
            const Entry& entry = m_entries[slots[slot] - 1];
            if ((entry.m_hash == in_hash) && (entry.m_foldedLength == in_length) &&
                AreSameUnits(in_folded, m_text.data() + entry.m_foldedOffset, in_length))
            {
                return slots[slot] - 1;
            }
        }
        return NO_ENTRY;
    }

    template <typename TUnit>
    bool AEColumnNameIndex::IsNamed(const Entry& in_entry, std::basic_string_view<TUnit> in_name) const
    {
        return (in_name.size() == in_entry.m_nameLength) &&
               AreSameUnits(in_name.data(), m_text.data() + in_entry.m_nameOffset, in_entry.m_nameLength);
    }

    template <typename TUnit>
    inline bool AEColumnNameIndex::FindShort(
        std::uint32_t in_lowered,
        std::basic_string_view<TUnit> in_name,
        std::uint16_t& out_column,
        bool in_caseSensitive) const
    {
        const ShortSlot* const slots = m_shortSlots.data();
        const std::size_t mask = m_slotMask;
        for (std::size_t slot = ShortKeyHash(in_lowered) & mask; 0 != slots[slot].m_length; slot = (slot + 1) & mask)
        {
            // The same short key and length are the same key.
            if ((slots[slot].m_shortKey == in_lowered) && (slots[slot].m_length == in_name.size()))
            {
                if (in_caseSensitive || !slots[slot].m_isOnly)
                {
                    return FindFrom(m_slots[slot] - 1, in_name, out_column, in_caseSensitive);
                }
                out_column = slots[slot].m_column;
                return true;
            }
        }
        return false;
    }

    template <typename TUnit>
    inline bool AEColumnNameIndex::FindWhileAscii(std::basic_string_view<TUnit> in_name, std::uint16_t& out_column, bool in_caseSensitive, bool& out_isAscii) const
    {
        // A statement looks up each reference it names, nearly always by a short ASCII name:
        // that is hashed as lowered in one pass over its units as they come and compared with
        // a key by lowering each unit again (a name of a few units packed in one word, compared
        // at once), with no lowered copy made.
        const TUnit* const units = in_name.data();
        const std::size_t length = in_name.size();
        std::uint32_t hash = FNV_OFFSET;
        const std::uint32_t* const slots = m_slots.data();
        const std::size_t mask = m_slotMask;
        if (length <= MOST_PACKED_UNITS)
        {
            std::uint32_t packed = 0;
            for (std::size_t index = 0; index < length; ++index)
            {
                const char16_t unit = UnitOf(units[index]);
                if (unit >= 0x80)
                {
                    out_isAscii = false;
                    return false;
                }
                packed |= std::uint32_t{unit} << (8 * index);
            }
            return FindShort(LowerPackedAscii(packed), in_name, out_column, in_caseSensitive);
        }
        std::size_t index = 0;
        for (; (index < length) && (UnitOf(units[index]) < 0x80); ++index)
        {
            hash = (hash ^ LowerAscii(UnitOf(units[index]))) * FNV_PRIME;
        }
        if (index < length)
        {
            out_isAscii = false;
            return false;
        }
        for (std::size_t slot = hash & mask; 0 != slots[slot]; slot = (slot + 1) & mask)
        {
            const Entry& entry = m_entries[slots[slot] - 1];
            if ((entry.m_hash == hash) && (entry.m_foldedLength == length) &&
                IsLoweredAscii(units, m_text.data() + entry.m_foldedOffset, entry.m_foldedLength))
            {
                return FindFromKey(slots[slot] - 1, in_name, out_column, in_caseSensitive);
            }
        }
        return false;
    }

    template <typename TUnit>
    inline bool AEColumnNameIndex::FindFromKey(
        std::uint32_t in_position,
        std::basic_string_view<TUnit> in_name,
        std::uint16_t& out_column,
        bool in_caseSensitive) const
    {
        const Entry& entry = m_entries[in_position];
        if (NO_ENTRY != entry.m_nextSameKey)
        {
            // Several columns fold alike: an exact match or an ambiguity is picked among them.
            return FindFrom(in_position, in_name, out_column, in_caseSensitive);
        }
        // The key's only column decides, as FindFrom would.
        if (in_caseSensitive && !IsNamed(entry, in_name))
        {
            return false;
        }
        out_column = entry.m_column;
        return true;
    }

    bool AEColumnNameIndex::Find(const kelvo_wstring& in_name, std::uint16_t& out_column, bool in_caseSensitive) const
    {
        return Find(
            std::u16string_view(in_name.GetConstBuffer(), static_cast<std::size_t>(in_name.GetLength())), out_column, in_caseSensitive);
    }

    bool AEColumnNameIndex::Find(std::u16string_view in_name, std::uint16_t& out_column, bool in_caseSensitive) const
    {
        KELVO_ASSERT(!in_name.empty());
        bool isAscii = true;
        const bool found = FindWhileAscii(in_name, out_column, in_caseSensitive, isAscii);
        return isAscii ? found : FindFolded(in_name, out_column, in_caseSensitive);
    }

    bool AEColumnNameIndex::FindAscii(std::string_view in_name, std::uint16_t& out_column, bool in_caseSensitive) const
    {
        // The bytes are the units while they are ASCII: looked up as they are, with no
        // units made of them. A statement names nearly every reference by a few bytes: those
        // are packed, checked and lowered at once, with no loop over them.
        const std::size_t length = in_name.size();
        if ((length - 1) >= MOST_PACKED_UNITS)
        {
            return FindLongAscii(in_name, out_column, in_caseSensitive);
        }
        const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(in_name.data());
        // The first two bytes and the last two (the same ones or overlapping for fewer than
        // four) give all of them.
        std::uint32_t packed = bytes[0];
        if (length > 1)
        {
            const std::uint32_t last = bytes[length - 2] | (std::uint32_t{bytes[length - 1]} << 8);
            packed = bytes[0] | (std::uint32_t{bytes[1]} << 8) | (last << (8 * (length - 2)));
        }
        if (0 != (packed & ~PACKED_ASCII_BITS))
        {
            return false;
        }
        return FindShort(LowerPackedAscii(packed), in_name, out_column, in_caseSensitive);
    }

    bool AEColumnNameIndex::FindLongAscii(std::string_view in_name, std::uint16_t& out_column, bool in_caseSensitive) const
    {
        // No column has an empty name: none is found for one.
        if (in_name.empty())
        {
            return false;
        }
        bool isAscii = true;
        const bool found = FindWhileAscii(in_name, out_column, in_caseSensitive, isAscii);
        return isAscii && found;
    }

    bool AEColumnNameIndex::FindFolded(std::u16string_view in_name, std::uint16_t& out_column, bool in_caseSensitive) const
    {
        const FoldedName folded(in_name);
        return FindFrom(FindKey(folded.GetData(), folded.GetLength(), folded.GetHash()), in_name, out_column, in_caseSensitive);
    }

    template <typename TUnit>
    bool AEColumnNameIndex::FindFrom(
        std::uint32_t in_first,
        std::basic_string_view<TUnit> in_name,
        std::uint16_t& out_column,
        bool in_caseSensitive) const
    {
        bool found = false;
        for (std::uint32_t position = in_first; NO_ENTRY != position; position = m_entries[position].m_nextSameKey)
        {
            const Entry& entry = m_entries[position];
            if (in_caseSensitive && !IsNamed(entry, in_name))
            {
                continue;
            }
            if (found)
            {
                SETHROW_SQL_ERROR(
                    SESqlError(SE_ERR_NON_UNIQUE_COL_REF),
                    AEMakeTextParams({kelvo_wstring(m_text.data() + entry.m_nameOffset, static_cast<std::int32_t>(entry.m_nameLength))}));
            }
            out_column = entry.m_column;
            found = true;
        }
        return found;
    }
}
