#pragma once

#include <cstdint>
#include <vector>

#include "SQLEngine/DSIExt/DSIExtIndexMetadataList.h"
#include "SQLEngine/DSIExt/DSIExtResultSet.h"

namespace Kelvo::SQLEngine
{
    class DSIExtBookmarkSource;

    /// The forward-only result set the driver's result sets and tables are built on. It keeps
    /// the row counter, which columns the caller wants, the table's index descriptions and an
    /// optional bookmark source through which the rows are visited in the source's order. A
    /// derived class supplies the row walk (MoveToBeforeFirstRow, MoveToNextRow), the cursor
    /// end (DoCloseCursor) and the values.
    class DSIExtSimpleResultSet : public DSIExtResultSet
    {
    public:
        DSIExtSimpleResultSet();

        /// Refused ("BulkFetch").
        std::uint64_t BulkFetch(const DSI::BulkFetchRequest& in_request) override;

        /// The counter goes back to -1 and the bookmark source is detached, then DoCloseCursor.
        void CloseCursor() override;

        void SetDataNeeded(std::uint16_t in_column, bool in_dataNeeded) override;

        /// False for a column never set.
        bool GetDataNeeded(std::uint16_t in_column) override;

        using DSI::IResult::RetrieveData;

        void MarkCell(const void* in_cellMarker) override;
        DSI::ResultType GetResultType() override;
        bool IsBulkFetchSupported(const DSI::BulkFetchRequest& in_request) override;

        /// Forward only (0); another type raises "CursorTypeNotSupported".
        void SetCursorType(std::uint32_t in_cursorType) override;

        void SetFetchRowsetSize(std::uint64_t in_rowsetSize) override;

        /// DSI_DIR_NEXT only; another direction raises "ResultSetTraverseDirNotSupported" and
        /// leaves the counter alone. The counter counts move requests, found rows or not.
        bool Move(std::int32_t in_direction, std::int64_t in_offset) override;

        DSI::IIndexMetadataList* GetIndexMetadataList() override;

        /// Back before the first row, through the bookmark source when there is one.
        void Reset() override;

        /// Attaches a source (not owned; it must outlive the attachment) or detaches with
        /// null. A result without bookmarks refuses a source ("SetBookmarkSource") and keeps
        /// the previous one.
        void SetBookmarkSource(DSIExtBookmarkSource* in_bookmarkSource) override;

        /// Move requests since the start, -1 before the first. 64-bit: a long scan passes
        /// 2^31 moves.
        std::int64_t GetRowCounter() const
        {
            return m_rowCounter;
        }

    protected:
        ~DSIExtSimpleResultSet() override;

        /// A derived result that repositions itself keeps the counter in step.
        void SetRowCounter(std::int64_t in_rowCounter)
        {
            m_rowCounter = in_rowCounter;
        }

        DSIExtIndexMetadataList& GetIndexList()
        {
            return m_indexMetadataList;
        }

        virtual void DoCloseCursor() = 0;
        virtual void MoveToBeforeFirstRow() = 0;
        virtual bool MoveToNextRow() = 0;

    private:
        std::int64_t m_rowCounter = -1;
        std::vector<std::uint8_t> m_dataNeeded;
        DSIExtIndexMetadataList m_indexMetadataList;
        DSIExtBookmarkSource* m_bookmarkSource = nullptr;
    };
}
