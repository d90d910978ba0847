#pragma once

#include <cstdint>
#include <memory>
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
    class TemporaryTableInfo;
}

namespace Kelvo::SQLEngine
{
    class ETCellComparator;
    class ETKeySet;
    class HashRowView;

    /// Orders two rows on the keys of a key set: a strict weak less-than for sorting and an
    /// equality test for duplicate detection. The rows come from row blocks (block mode:
    /// table row numbers), from two value vectors (value mode: rows 0 and 1) or from
    /// serialized row buffers. Nothing it points at is owned.
    class ETRowComparator
    {
    public:
        ETRowComparator();
        ~ETRowComparator();
        ETRowComparator(ETRowComparator&&) noexcept;
        ETRowComparator& operator=(ETRowComparator&&) noexcept;

        /// Value mode over the key set (assertion "m_keySet").
        explicit ETRowComparator(const ETKeySet* in_keySet);

        /// For row buffers laid out by the properties; the key set is installed afterwards.
        explicit ETRowComparator(const DSI::RowProperties* in_rowProperties);

        void SetCellComparators(const ETKeySet* in_keySet)
        {
            m_keySet = in_keySet;
        }

        /// Block mode over a table whose long columns keep only their first bytes in the row:
        /// keys over those columns are compared on their whole values, read piece by piece
        /// from the table's long-data cache. Not owned; null when the rows hold every value.
        void SetLongData(const DSI::TemporaryTableInfo* in_info);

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
            /// Where a block-mode cell lies, to find the rest of a long value.
            DSI::RowBlock* m_block = nullptr;
            std::uint64_t m_rowInBlock = 0;
        };

        struct LongPieces;

        /// The key's comparison of two non-NULL cells, on whole values for a long column.
        std::int32_t CompareCells(ETCellComparator& in_comparator, std::uint16_t in_column, const Cell& in_first, const Cell& in_second) const;

        /// Whole long values compared after the first bytes the rows keep, which are equal.
        std::int32_t CompareLongTails(ETCellComparator& in_comparator, std::uint16_t in_column, const Cell& in_first, const Cell& in_second) const;

        /// Both whole values read into memory, for a comparator whose order needs them.
        std::int32_t CompareWholeValues(ETCellComparator& in_comparator, std::uint16_t in_column, const Cell& in_first, const Cell& in_second) const;

        /// A piece of a long cell's whole value; true when more remains after it.
        bool ReadPiece(const Cell& in_cell, std::uint16_t in_column, std::uint32_t in_side, std::uint64_t in_offset, std::int32_t in_maxSize) const;

        bool IsCut(const Cell& in_cell, std::uint16_t in_column) const;

        /// The bytes of a value its row keeps (a cut cell's length).
        static std::uint32_t KeptBytes(const Cell& in_cell, std::uint16_t in_column);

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
        const DSI::TemporaryTableInfo* m_longData = nullptr;
        /// Holders of the pieces read from the long-data cache, made at first use.
        mutable std::unique_ptr<LongPieces> m_pieces;
    };
}
