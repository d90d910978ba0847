/*
 * Stores results in the order they are added and walks them with an index that stops at the number
 * of records, where no result is current. The getters and moves test that index before they touch
 * a record, so an empty list answers null or false. Adding a result leaves the position alone.
 */
#include "DSI/DSIResults.h"

#include "DSI/IResult.h"
#include "Support/Assertions.h"

namespace Kelvo::DSI
{
    DSIResults::Record::Record(std::unique_ptr<IResult> in_result, std::uint32_t in_paramSet) :
        m_result(std::move(in_result)),
        m_paramSet(in_paramSet)
    {
        KELVO_ASSERT_MSG(m_result, "%s", "!Result.IsNull()");
    }

    DSIResults::DSIResults() = default;

    DSIResults::DSIResults(std::size_t in_reserve)
    {
        m_records.reserve(in_reserve);
    }

    DSIResults::~DSIResults() = default;

    IResult* DSIResults::GetCurrentResult()
    {
        return (m_position < m_records.size()) ? m_records[m_position].m_result.get() : nullptr;
    }

    bool DSIResults::GetCurrentParamSet(std::uint32_t& out_paramSet)
    {
        if (m_position >= m_records.size())
        {
            return false;
        }
        // Written before the answer is decided: a record with parameter set 0 writes 0 and still
        // returns false.
        out_paramSet = m_records[m_position].m_paramSet;
        return 0 != out_paramSet;
    }

    std::uint64_t DSIResults::GetResultCount()
    {
        return m_records.size();
    }

    bool DSIResults::MoveToNextResult()
    {
        if (m_position >= m_records.size())
        {
            return false;
        }
        // With two records the position goes from 0 to 1 (true), then to 2 (false), and stays
        // there.
        ++m_position;
        return m_position < m_records.size();
    }

    bool DSIResults::Next()
    {
        return MoveToNextResult();
    }

    void DSIResults::Reset()
    {
        m_position = 0;
    }

    void DSIResults::AddResult(std::unique_ptr<IResult> in_result)
    {
        AddResult(std::move(in_result), 0);
    }

    void DSIResults::AddResult(std::unique_ptr<IResult> in_result, std::uint32_t in_paramSet)
    {
        m_records.emplace_back(std::move(in_result), in_paramSet);
    }
}
