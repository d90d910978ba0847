#include "SQLEngine/Executor/ETRowCountResult.h"

#include <limits>

#include "DSI/DynamicFunction.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    ETRowCountResult::ETRowCountResult(std::uint32_t in_numParamSets, bool in_coalesce, const DSI::DynamicFunction* in_executedSqlInfo) :
        m_executedSqlInfo(in_executedSqlInfo),
        m_coalesce(in_coalesce),
        m_rowCounts(in_numParamSets, {State::UNKNOWN, 0}),
        m_numResults(in_numParamSets)
    {
    }

    ETRowCountResult::~ETRowCountResult() = default;

    void ETRowCountResult::AddRowCount(std::uint32_t in_paramSet, std::uint64_t in_rowCount, bool in_hasRowCount)
    {
        if (m_isFinalized)
        {
            SETHROW_INVALID_OPR("AddRowCount");
        }
        KELVO_ASSERT_MSG(in_paramSet < m_rowCounts.size(), "in_parameterSet < m_rowCounts.size()");
        m_rowCounts[in_paramSet] = in_hasRowCount ? std::make_pair(State::ROW_COUNT, in_rowCount) : std::make_pair(State::NO_ROW_COUNT, std::uint64_t{0});
        m_numResults = -1;
    }

    void ETRowCountResult::EraseRowCount(std::uint32_t in_paramSet)
    {
        if (m_isFinalized)
        {
            SETHROW_INVALID_OPR("EraseRowCount");
        }
        KELVO_ASSERT_MSG(in_paramSet < m_rowCounts.size(), "in_parameterSet < m_rowCounts.size()");
        m_rowCounts[in_paramSet].first = State::UNKNOWN;
        m_numResults = -1;
    }

    void ETRowCountResult::Finalize()
    {
        if (m_isFinalized)
        {
            return;
        }
        if (m_coalesce)
        {
            m_totalRowCount = 0;
            m_isTotalValid = true;
            for (const auto& [state, count] : m_rowCounts)
            {
                if (State::UNKNOWN == state)
                {
                    continue;
                }
                if ((State::NO_ROW_COUNT == state) || (count > std::numeric_limits<std::uint64_t>::max() - m_totalRowCount))
                {
                    m_isTotalValid = false;
                    break;
                }
                m_totalRowCount += count;
            }
            m_rowCounts.clear();
            m_rowCounts.shrink_to_fit();
        }
        else
        {
            SkipErased();
        }
        m_isFinalized = true;
    }

    void ETRowCountResult::RequireFinalized(const char* in_operation) const
    {
        if (!m_isFinalized)
        {
            SETHROW_INVALID_OPR(in_operation);
        }
    }

    void ETRowCountResult::SkipErased()
    {
        while ((m_currentResult < m_rowCounts.size()) && (State::UNKNOWN == m_rowCounts[m_currentResult].first))
        {
            ++m_currentResult;
        }
    }

    DSI::IResult* ETRowCountResult::GetCurrentResult()
    {
        if (m_coalesce)
        {
            return (0 == m_currentResult) ? this : nullptr;
        }
        return (m_currentResult < m_rowCounts.size()) ? this : nullptr;
    }

    bool ETRowCountResult::GetCurrentParamSet(std::uint32_t& out_paramSet)
    {
        if (m_coalesce || (m_currentResult >= m_rowCounts.size()))
        {
            return false;
        }
        out_paramSet = m_currentResult + 1;
        return true;
    }

    std::uint64_t ETRowCountResult::GetResultCount()
    {
        RequireFinalized("GetResultsCount");
        if (m_coalesce)
        {
            return 1;
        }
        if (m_numResults < 0)
        {
            m_numResults = 0;
            for (const auto& record : m_rowCounts)
            {
                if (State::UNKNOWN != record.first)
                {
                    ++m_numResults;
                }
            }
        }
        KELVO_ASSERT_MSG(m_numResults >= 0, "m_numResults >= 0");
        return static_cast<std::uint64_t>(m_numResults);
    }

    bool ETRowCountResult::Next()
    {
        RequireFinalized("Next");
        if (m_coalesce)
        {
            m_currentResult = 1;
            return false;
        }
        if (m_currentResult + std::uint64_t{1} < m_rowCounts.size())
        {
            ++m_currentResult;
            SkipErased();
            return m_currentResult < m_rowCounts.size();
        }
        return false;
    }

    void ETRowCountResult::Reset()
    {
        m_currentResult = 0;
        if (!m_coalesce)
        {
            SkipErased();
        }
    }

    bool ETRowCountResult::RetrieveData(std::uint16_t, Support::SqlData*, std::int32_t, std::int32_t)
    {
        SETHROW_INVALID_OPR("RetrieveData");
    }

    void ETRowCountResult::MarkCell(const void*)
    {
        SETHROW_INVALID_OPR("MarkCell");
    }

    void ETRowCountResult::SetCursorType(std::uint32_t)
    {
        SETHROW_INVALID_OPR("SetCursorType");
    }

    bool ETRowCountResult::Move(std::int32_t, std::int64_t)
    {
        SETHROW_INVALID_OPR("Move");
    }

    std::pair<bool, std::uint64_t> ETRowCountResult::Current() const
    {
        if (m_coalesce)
        {
            KELVO_ASSERT_MSG(0 == m_currentResult, "0 == m_currentResult");
            return {m_isTotalValid, m_totalRowCount};
        }
        KELVO_ASSERT_MSG(m_currentResult < m_rowCounts.size(), "m_currentResult < m_rowCounts.size()");
        const auto& record = m_rowCounts[m_currentResult];
        KELVO_ASSERT_MSG(State::UNKNOWN != record.first, "State::UNKNOWN == record.first");
        return {State::ROW_COUNT == record.first, record.second};
    }

    bool ETRowCountResult::HasRowCount()
    {
        RequireFinalized("HasRowCount");
        return Current().first;
    }

    bool ETRowCountResult::GetRowCount(std::uint64_t& out_rowCount)
    {
        RequireFinalized("GetRowCount");
        const auto [hasCount, count] = Current();
        if (hasCount)
        {
            out_rowCount = count;
        }
        return hasCount;
    }

    const DSI::DynamicFunction& ETRowCountResult::GetDynamicFunction()
    {
        return (nullptr != m_executedSqlInfo) ? *m_executedSqlInfo : ETResult::GetDynamicFunction();
    }
}
