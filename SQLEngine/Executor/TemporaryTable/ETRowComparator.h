#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace Kelvo::Support
{
    class SqlData;
}

namespace Kelvo::DSI
{
    class RowBlock;
    class RowProperties;
}

namespace Kelvo::SQLEngine
{
    class ETKeySet;
    class HashRowView;

    /// Orders two rows on the keys of a key set: a strict weak less-than for sorting and an
    /// equality test for duplicate detection. The rows come from row blocks (block mode:
    /// table row numbers), from two value vectors (value mode: rows 0 and 1) or from
    /// serialized row buffers. Nothing it points at is owned.
    class ETRowComparator
    {
    public:
        ETRowComparator() = default;

        /// Value mode over the key set (assertion "m_keySet").
        explicit ETRowComparator(const ETKeySet* in_keySet);

        /// For row buffers laid out by the properties; the key set is installed afterwards.
        explicit ETRowComparator(const DSI::RowProperties* in_rowProperties);

        void SetCellComparators(const ETKeySet* in_keySet)
        {
            m_keySet = in_keySet;
        }

        bool IsKeySetSet() const
        {
            return nullptr != m_keySet;
        }

        const ETKeySet* GetKeySet() const
        {
            return m_keySet;
        }

        /// Both rows from one block.
        void SetRowBlock(DSI::RowBlock* in_block);

        /// The first row from in_block0, the second from in_block1.
        void SetRowBlocks(DSI::RowBlock* in_block0, DSI::RowBlock* in_block1);

        /// Value mode: one value holder per column for each row.
        void SetRowData(const std::vector<Support::SqlData*>* in_row0, const std::vector<Support::SqlData*>* in_row1);

        /// True when the first row sorts strictly before the second.
        bool operator()(std::uint64_t in_row0, std::uint64_t in_row1);

        /// The same order over two serialized rows.
        bool operator()(const std::uint8_t* in_rowBuffer1, const std::uint8_t* in_rowBuffer2);

        /// Equal on every key, NULL equal to NULL.
        bool AreEqual(std::uint64_t in_row0, std::uint64_t in_row1);

        /// Equal on every key, the key columns being the views' column numbers. NULL equals
        /// NULL only when in_nullEqualsNull is set (a join on = never matches NULLs).
        bool AreEqual(HashRowView& in_view0, HashRowView& in_view1, bool in_nullEqualsNull) const;

        /// The same over cells the caller has read already: each row's key cells in key
        /// order (key column i at index i), a null pointer for NULL. A hash join reads the
        /// probe row's keys once for all its candidates this way, and a candidate's straight
        /// from its block.
        bool AreEqual(const std::pair<const void*, std::uint32_t>* in_row0, const std::pair<const void*, std::uint32_t>* in_row1,
                      bool in_nullEqualsNull) const;

    private:
        struct Cell
        {
            const void* m_data;
            std::uint32_t m_length;
        };

        Cell GetCell(std::uint32_t in_side, std::uint16_t in_column, std::uint64_t in_row) const;
        Cell GetBufferCell(std::uint16_t in_column, const std::uint8_t* in_row) const;

        /// The strict less-than over cells the reader supplies per key.
        template <typename TReader>
        bool Less(TReader&& in_reader) const;

        /// Equality over cells the reader supplies per key.
        template <typename TReader>
        bool Equal(TReader&& in_reader, bool in_nullEqualsNull) const;

        DSI::RowBlock* m_data0 = nullptr;
        DSI::RowBlock* m_data1 = nullptr;
        const std::vector<Support::SqlData*>* m_sqlData0 = nullptr;
        const std::vector<Support::SqlData*>* m_sqlData1 = nullptr;
        const ETKeySet* m_keySet = nullptr;
        const DSI::RowProperties* m_rowProperties = nullptr;
        bool m_isBlockMode = false;
    };
}
