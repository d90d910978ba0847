#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "DSI/IIndexMetadata.h"
#include "SQLEngine/DSIExt/DSIExtIndexColumn.h"

namespace Kelvo::Support
{
    class SqlData;
}

namespace Kelvo::SQLEngine
{
    class DSIExtSeekCondition;

    /// Orders the table bookmarks of an index, whose bookmarks all have one fixed size.
    class IBookmarkComparator
    {
    public:
        virtual ~IBookmarkComparator() = default;

        /// Negative, zero or positive as the left bookmark sorts before, with or after the
        /// right one. A length of 0 stands for the fixed size.
        virtual std::int32_t Compare(
            const void* in_left,
            std::uint32_t in_leftLength,
            const void* in_right,
            std::uint32_t in_rightLength) const = 0;

        virtual std::uint16_t GetBookmarkSize() const = 0;
    };

    /// The base of a data engine's indexes. An index describes itself to the catalog
    /// functions (columns, name, type, primary key, unique) and to the seek conditions (which
    /// column conditions it supports where, whether it seeks on a leading part of its key);
    /// while positioned it knows the bookmark of the table row it stands on. A table lists its
    /// indexes in its index list.
    class DSIExtIndex : public DSI::IIndexMetadata
    {
    public:
        ~DSIExtIndex() override;

        /// The key columns in key order.
        virtual const std::vector<DSIExtIndexColumn>& GetIndexColumns() const = 0;

        /// The index's type code (SQLStatistics TYPE: clustered, hashed or other).
        virtual std::int16_t GetType() const = 0;

        virtual bool IsPrimaryKey() const = 0;
        virtual bool IsUnique() const = 0;

        /// Whether a column condition of the kind may apply at the 0-based key position.
        virtual bool IsColumnConditionSupported(std::int32_t in_kind, std::uint16_t in_position) const = 0;

        /// Whether the index seeks on a leading part of its key.
        virtual bool CanSeekPartialKey() const = 0;

        /// The bookmark of the table row the index stands on; none raises
        /// SEInvalidOperationException ("GetTableBookmark").
        const void* GetTableBookmark() const;

        /// Where each table column the index carries stands among the index's columns
        /// (table column to index column); empty in the base.
        virtual std::map<std::uint16_t, std::uint16_t> GetTableColumnMap() const;

        /// Whether the index, while positioned, knows its table row's bookmark; false in
        /// the base.
        virtual bool SupportsTableBookmarks() const;

        /// Whether the description lets the rows of a seek come in table-bookmark order,
        /// and whether the open index delivers them so; both must hold. False in the base.
        virtual bool AllowsBookmarkOrder() const;
        virtual bool AreRowsInBookmarkOrder() const;

        /// The comparator of the table bookmarks (not owned); null in the base.
        virtual const IBookmarkComparator* GetBookmarkComparator() const;

        /// How far the index may serve a statement that changes the table, one mask per
        /// statement kind (UPDATE, DELETE, UPSERT); the data engine sets the meaning of the
        /// bits. Zero keeps the index away from that kind of statement; with the bit of value
        /// 2 set it may be combined with other indexes. All zero in the base.
        virtual std::uint32_t GetUpdateFlags() const
        {
            return 0;
        }

        virtual std::uint32_t GetDeleteFlags() const
        {
            return 0;
        }

        virtual std::uint32_t GetUpsertFlags() const
        {
            return 0;
        }

        /// Whether a row the statement changes shows up again in a seek that is still
        /// running; false in the base.
        virtual bool AreUpdatesVisible() const
        {
            return false;
        }

        // The access operations of an open index (one made by DSIExtResultSet::OpenIndex).
        // The base refuses each with SEInvalidOperationException naming it, so a data
        // engine that publishes indexes overrides what its storage serves.

        virtual void Open();
        virtual void Close();

        /// Positions before the first row of the whole index.
        virtual void Seek();

        /// Positions before the first row that matches the condition.
        virtual void Seek(const DSIExtSeekCondition& in_condition);

        /// Back before the first row of the current seek; true when the rows may differ
        /// from the last pass.
        virtual bool Rewind();

        /// The next row of the seek; false after the last.
        virtual bool MoveToNextRow();

        /// A value of the current row by index column, piece by piece as a result gives it.
        virtual bool RetrieveData(
            std::uint16_t in_indexColumn,
            Support::SqlData* io_data,
            std::int64_t in_offset,
            std::int64_t in_maxSize);

        virtual bool WriteData(
            std::uint16_t in_indexColumn,
            Support::SqlData* in_data,
            std::uint32_t in_offset,
            bool in_useDefault);

        virtual void DeleteRow();
        virtual void OnStartDMLBatch(std::int32_t in_kind, std::int64_t in_rowCount);
        virtual void OnFinishDMLBatch();
        virtual void OnStartRowUpdate();
        virtual void OnFinishRowUpdate();

    protected:
        void SetTableBookmark(const void* in_bookmark)
        {
            m_tableBookmark = in_bookmark;
        }

    private:
        const void* m_tableBookmark = nullptr;
    };
}
