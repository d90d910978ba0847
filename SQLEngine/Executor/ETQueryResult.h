#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DSI/IResults.h"
#include "SQLEngine/Executor/ETResult.h"

namespace Kelvo::SQLEngine
{
    class ETResultSet;

    /// The result sets of one execution, one per executed parameter set. Coalesced, the list
    /// presents itself as one result that reads the sets one after the other, opening one at
    /// a time.
    class ETQueryResult : public DSI::IResults, public DSI::IResult
    {
    public:
        static constexpr std::size_t MAX_RESULTS = 65535;

        explicit ETQueryResult(bool in_coalesceResultsets);
        ~ETQueryResult() override;

        ETQueryResult(const ETQueryResult&) = delete;
        ETQueryResult& operator=(const ETQueryResult&) = delete;

        /// Takes the result set (deleted on any failure). Null: SEInvalidArgumentException;
        /// a full list: SEInvalidOperationException ("AddResult"); columns whose count or
        /// types differ from the first set's: SEInvalidArgumentException.
        void AddResult(ETResultSet* in_resultSet, std::uint32_t in_paramSet);

        // The list.
        DSI::IResult* GetCurrentResult() override;
        bool GetCurrentParamSet(std::uint32_t& out_paramSet) override
        {
            return GetSourceParameterSet(out_paramSet);
        }
        std::uint64_t GetResultCount() override
        {
            return GetResultsCount();
        }
        bool Next() override;
        void Reset() override
        {
            m_index = 0;
        }

        bool GetSourceParameterSet(std::uint32_t& out_paramSet);
        std::uint64_t GetResultsCount();

        // The coalesced result (assertion "m_coalesceResultsets" otherwise).
        std::uint64_t BulkFetch(const DSI::BulkFetchRequest& in_request) override;
        void CloseCursor() override;
        void SetDataNeeded(std::uint16_t in_column, bool in_dataNeeded) override;
        bool GetDataNeeded(std::uint16_t in_column) override;
        using DSI::IResult::RetrieveData;
        bool RetrieveData(std::uint16_t in_column, Support::SqlData* io_data, std::int32_t in_offset, std::int32_t in_maxSize) override;
        void MarkCell(const void* in_cellMarker) override;
        DSI::ResultType GetResultType() override;
        bool HasRowCount() override;
        bool GetRowCount(std::uint64_t& out_rowCount) override;
        using DSI::IResult::GetRowCount;
        DSI::IColumns* GetSelectColumns() override;
        bool IsBulkFetchSupported(const DSI::BulkFetchRequest& in_request) override;
        void SetCursorType(std::uint32_t in_cursorType) override;
        void SetFetchRowsetSize(std::uint64_t in_rowsetSize) override;
        bool Move(std::int32_t in_direction, std::int64_t in_offset) override;

    private:
        struct Record
        {
            std::unique_ptr<ETResultSet> m_resultSet;
            std::uint32_t m_paramSet;
        };

        void CheckCoalesced() const;

        std::vector<Record> m_results;
        std::size_t m_index = 0;
        const bool m_coalesceResultsets;
    };
}
