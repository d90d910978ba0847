#pragma once

#include <cstddef>

#include <cstdint>
#include <memory>
#include <vector>

#include "SQLEngine/Executor/ETResult.h"
#include "Support/PlatformAbstraction/Threading/StackRoom.h"
#include "Support/SharedPtr.h"

namespace Kelvo::DSI
{
    class DSIResultSetColumns;
    class IColumns;
}

namespace Kelvo::Support
{
    class IDataSource;
    class IWarningListener;
    class SqlConverterFactory;
    class SqlDataFactory;
    class SqlTypeMetadata;
}

namespace Kelvo::SQLEngine
{
    class AEQuery;
    class AEQueryOperation;
    class DSIExtDataEngineFrame;
    class ETQuery;
    class ETRelationalExpr;

    /// The rows of one execution of a query (one parameter set), read forward only. The
    /// operator tree is opened by SetCursorType and closed by CloseCursor; memory is held
    /// in between only.
    class ETResultSet : public ETResult
    {
    public:
        /// A null AE query ("in_aeQuery") or query ("!m_etQuery.IsNull()") is an assertion
        /// failure. When construction fails an owned AE query is deleted.
        ETResultSet(AEQuery* in_aeQuery, bool in_ownsAEQuery, Support::SharedPtr<ETQuery> in_etQuery);

        ~ETResultSet() override;

        ETResultSet(const ETResultSet&) = delete;
        ETResultSet& operator=(const ETResultSet&) = delete;

        void CloseCursor() override;

        void SetDataNeeded(std::uint16_t /*in_column*/, bool /*in_dataNeeded*/) override
        {
        }

        bool GetDataNeeded(std::uint16_t /*in_column*/) override
        {
            return true;
        }

        using ETResult::RetrieveData;
        bool RetrieveData(std::uint16_t in_column, Support::SqlData* io_data, std::int32_t in_offset, std::int32_t in_maxSize) override;

        /// The marker points at the column number (uint16).
        void MarkCell(const void* in_cellMarker) override;

        DSI::ResultType GetResultType() override
        {
            return DSI::RESULT_SET;
        }

        bool HasRowCount() override;
        bool GetRowCount(std::uint64_t& out_rowCount) override;
        using ETResult::GetRowCount;

        DSI::IColumns* GetSelectColumns() override;

        /// Opens the tree with the cursor type and no row limit (after allocating memory).
        void SetCursorType(std::uint32_t in_cursorType) override;

        void SetFetchRowsetSize(std::uint64_t /*in_rowsetSize*/) override
        {
        }

        /// Only DSI_DIR_NEXT; other directions raise "ResultSetTraverseDirNotSupported".
        bool Move(std::int32_t in_direction, std::int64_t in_offset) override;

        ETResultSet* GetAsResultSet() override
        {
            return this;
        }

        bool IsOpen() const
        {
            return m_isOpen;
        }

        /// The stack a walk of the trees needs (the parse measured it for the statement): the
        /// reads and the release find that room on whatever thread calls them.
        void SetWalkStackBytes(std::size_t in_bytes)
        {
            m_walkStackBytes = in_bytes;
        }

        /// The statement's query time-out in milliseconds (0: none): it bounds each row move
        /// and cell read, where the engine's operators do their work.
        void SetQueryTimeoutMs(std::uint32_t in_timeoutMs)
        {
            m_queryTimeoutMs = in_timeoutMs;
        }

        /// The columns as the data engine describes them (DescribeResultColumns); a column
        /// described with another character or integer type than the engine's own is read
        /// through a conversion into it, which posts to in_warnings. The factories and the
        /// listener are borrowed and outlive the result set.
        void DescribeColumns(const DSIExtDataEngineFrame& in_engine,
                             Support::SqlConverterFactory* in_converters,
                             Support::SqlDataFactory* in_dataFactory,
                             Support::IWarningListener* in_warnings);

        /// The columns in_own with each type the data engine describes otherwise in its place
        /// (names and the other attributes kept, the nullability as the data engine describes
        /// it); null when it describes every one as it is. Where it describes text otherwise,
        /// a column that passes a table's text column through as it is takes the table's
        /// declared type (CHAR(n), VARCHAR(n)), and so does a UNION's column whose branches
        /// all pass through columns of that same type and length (in_body, the statement's
        /// body whose columns in_own holds, or null). A description of another kind of value
        /// than the engine's is not taken.
        static std::unique_ptr<DSI::DSIResultSetColumns> DescribeResultColumns(
            const DSI::IColumns& in_own, const DSIExtDataEngineFrame& in_engine, const AEQueryOperation* in_body);

    private:
        /// A column read in the engine's own type and converted into the described one.
        struct ColumnConversion;
        bool MoveWithRoom(std::int32_t in_direction, std::int64_t in_offset);
        void CloseCursorWithRoom();
        void SetCursorTypeWithRoom(std::uint32_t in_cursorType);
        void ReleaseWithRoom() noexcept;

        AEQuery* m_aeQuery;
        bool m_ownsAEQuery;
        Support::SharedPtr<ETQuery> m_etQuery;
        ETRelationalExpr* m_etRelExpr = nullptr;
        std::unique_ptr<DSI::DSIResultSetColumns> m_columns;
        // The engine's own columns while m_columns describes some otherwise.
        std::unique_ptr<DSI::DSIResultSetColumns> m_ownColumns;
        // By column: null where the described type is the engine's own.
        std::vector<std::unique_ptr<ColumnConversion>> m_conversions;
        std::size_t m_walkStackBytes = 0;
        std::uint32_t m_queryTimeoutMs = 0;
        // The stack the opens, row moves and cell reads of a deep statement run on when the
        // calling thread's is short: one for the result set's life, not one per read.
        Support::KeptStack m_walkStack;
        bool m_isOpen = false;
    };
}
