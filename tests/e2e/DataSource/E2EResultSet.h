#pragma once

#include <cstdint>
#include <memory>

#include "DSI/DSIResultSetColumns.h"
#include "DSI/IResult.h"
#include "E2EScript.h"

namespace Kelvo::Support
{
    class SqlTypeMetadataFactory;
}

namespace KelvoE2E
{
    /// A scripted result set: the script's columns and rows, read forward only, each value
    /// handed out in pieces as the holder asks (character values converted from the
    /// script's UTF-8 into the holder's encoding). One statement reads it at a time.
    class E2EResultSet : public Kelvo::DSI::IResult
    {
    public:
        /// The statement script (kept alive by the result) holds the result script. Column
        /// types come from the connection's factory, which outlives the result.
        E2EResultSet(
            std::shared_ptr<const E2EStatementScript> in_statement,
            const E2EResultScript& in_result,
            Kelvo::Support::SqlTypeMetadataFactory& in_factory);

        ~E2EResultSet() override;

        /// Refused (HYC00): rows are read one at a time.
        std::uint64_t BulkFetch(const Kelvo::DSI::BulkFetchRequest& in_request) override;

        /// Past the last row.
        void CloseCursor() override;

        void SetDataNeeded(std::uint16_t in_column, bool in_dataNeeded) override;
        bool GetDataNeeded(std::uint16_t in_column) override;

        /// The current row's value from the byte offset on: the byte count delivered, -4
        /// (SQL_NO_TOTAL) when a piece was cut, 0 for NULL. A column out of range raises
        /// BadColumnException "InvalidColumnNum"; no current row, 24000.
        std::int64_t RetrieveData(
            std::uint16_t in_column,
            Kelvo::Support::SqlData* io_data,
            std::uint64_t in_offset,
            std::int32_t in_maxSize) override;

        /// The same; true when more remains.
        bool RetrieveData(
            std::uint16_t in_column,
            Kelvo::Support::SqlData* io_data,
            std::int32_t in_offset,
            std::int32_t in_maxSize) override;

        /// Refused (HYC00).
        void MarkCell(const void* in_cellMarker) override;

        /// RESULT_SET.
        Kelvo::DSI::ResultType GetResultType() override;

        /// No count: a result set reports none.
        bool HasRowCount() override;

        Kelvo::DSI::IColumns* GetSelectColumns() override;

        /// False.
        bool IsBulkFetchSupported(const Kelvo::DSI::BulkFetchRequest& in_request) override;

        /// Forward only (0); any other type, HYC00.
        void SetCursorType(std::uint32_t in_cursorType) override;

        /// Ignored.
        void SetFetchRowsetSize(std::uint64_t in_rowsetSize) override;

        /// The next row (only DSI_DIR_NEXT; other directions, HYC00); false past the last. A
        /// move onto the script's failing row fails, and the cursor stays where it was.
        bool Move(std::int32_t in_direction, std::int64_t in_offset) override;

    private:
        /// The current row's cell of the column, checked.
        const std::optional<std::string>& Cell(std::uint16_t in_column) const;

        std::shared_ptr<const E2EStatementScript> m_statement;
        const E2EResultScript& m_result;
        Kelvo::DSI::DSIResultSetColumns m_columns;
        std::vector<bool> m_dataNeeded;
        /// The rows moved to so far: the current row is the one before it, none at 0.
        std::size_t m_moved = 0;
    };
}
