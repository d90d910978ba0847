#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "DSI/IResults.h"
#include "SQLEngine/Executor/ETResult.h"

namespace Kelvo::SQLEngine
{
    /// The row counts of a statement run over parameter sets, as one result per set or, when
    /// coalescing, as one result whose count is the sum. Filled (AddRowCount, EraseRowCount),
    /// then finalized, then read through IResults and IResult; it is its own current result.
    class ETRowCountResult : public ETResult, public DSI::IResults
    {
    public:
        enum class State : std::uint8_t
        {
            UNKNOWN = 0,
            ROW_COUNT = 1,
            NO_ROW_COUNT = 2
        };

        /// The executed-statement description (may be null) stays the caller's.
        ETRowCountResult(std::uint32_t in_numParamSets, bool in_coalesce, const DSI::DynamicFunction* in_executedSqlInfo);
        ~ETRowCountResult() override;

        /// The count of the set (0-based); in_hasRowCount false records a set without one.
        /// After Finalize: SEInvalidOperationException ("AddRowCount").
        void AddRowCount(std::uint32_t in_paramSet, std::uint64_t in_rowCount, bool in_hasRowCount);

        /// Drops the set's record (a set the caller reports as unused). After Finalize:
        /// SEInvalidOperationException ("EraseRowCount").
        void EraseRowCount(std::uint32_t in_paramSet);

        /// Ends filling; later calls have no effect. When coalescing the total is formed: a
        /// set without a count or a sum past 2^64 - 1 leaves the total without a count.
        void Finalize();

        // IResults; all but GetCurrentResult, GetCurrentParamSet and Reset need Finalize.
        DSI::IResult* GetCurrentResult() override;
        bool GetCurrentParamSet(std::uint32_t& out_paramSet) override;
        std::uint64_t GetResultCount() override;
        bool Next() override;
        void Reset() override;

        // IResult.
        void CloseCursor() override
        {
        }

        void SetDataNeeded(std::uint16_t /*in_column*/, bool /*in_dataNeeded*/) override
        {
        }

        bool GetDataNeeded(std::uint16_t /*in_column*/) override
        {
            return true;
        }

        using ETResult::RetrieveData;
        /// SEInvalidOperationException ("RetrieveData").
        bool RetrieveData(std::uint16_t in_column, Support::SqlData* io_data, std::int32_t in_offset, std::int32_t in_maxSize) override;
        /// SEInvalidOperationException ("MarkCell").
        void MarkCell(const void* in_cellMarker) override;

        DSI::ResultType GetResultType() override
        {
            return DSI::ROW_COUNT;
        }

        bool HasRowCount() override;
        bool GetRowCount(std::uint64_t& out_rowCount) override;
        using ETResult::GetRowCount;

        DSI::IColumns* GetSelectColumns() override
        {
            return nullptr;
        }

        /// SEInvalidOperationException ("SetCursorType").
        void SetCursorType(std::uint32_t in_cursorType) override;

        void SetFetchRowsetSize(std::uint64_t /*in_rowsetSize*/) override
        {
        }

        /// SEInvalidOperationException ("Move").
        bool Move(std::int32_t in_direction, std::int64_t in_offset) override;

        /// The executed-statement description given at construction (the empty record for
        /// none).
        const DSI::DynamicFunction& GetDynamicFunction() override;

        ETRowCountResult* GetAsRowCountResult() override
        {
            return this;
        }

    private:
        void RequireFinalized(const char* in_operation) const;
        void SkipErased();
        /// The current record's count: (has count, count).
        std::pair<bool, std::uint64_t> Current() const;

        const DSI::DynamicFunction* m_executedSqlInfo;
        const bool m_coalesce;
        std::vector<std::pair<State, std::uint64_t>> m_rowCounts;
        std::uint32_t m_currentResult = 0;
        std::uint64_t m_totalRowCount = 0;
        bool m_isTotalValid = true;
        std::int64_t m_numResults;
        bool m_isFinalized = false;
    };
}
