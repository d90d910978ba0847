/*
 * Walks a DSIResults list through the list's own position, adding only a flag that tells the first
 * Next from later ones. The parameter set reported is therefore that of the list's current record,
 * which is the result Next gave last. Without a list, the calls answer false or null.
 */
#include "DSI/DSIResultsReader.h"

#include "DSI/DSIResults.h"

namespace Kelvo::DSI
{
    DSIResultsReader::DSIResultsReader(DSIResults* in_results) : m_results(in_results)
    {
    }

    // m_ownedResults is declared before m_results and so initialised first; the raw pointer is
    // read from the member because the argument is empty after the move.
    DSIResultsReader::DSIResultsReader(std::unique_ptr<DSIResults> in_results) :
        m_ownedResults(std::move(in_results)),
        m_results(m_ownedResults.get())
    {
    }

    DSIResultsReader::~DSIResultsReader() = default;

    bool DSIResultsReader::GetResultCount(std::uint64_t& out_count)
    {
        if (nullptr == m_results)
        {
            return false;
        }
        out_count = m_results->GetResultCount();
        return true;
    }

    bool DSIResultsReader::GetCurrentParamSet(std::uint32_t& out_paramSet)
    {
        return (nullptr != m_results) && m_results->GetCurrentParamSet(out_paramSet);
    }

    IResult* DSIResultsReader::Next()
    {
        if (nullptr == m_results)
        {
            return nullptr;
        }
        if (!m_isStarted)
        {
            m_isStarted = true;
            return m_results->GetCurrentResult();
        }
        if (!m_results->MoveToNextResult())
        {
            return nullptr;
        }
        return m_results->GetCurrentResult();
    }

    IResult* DSIResultsReader::Next(
        Support::IWarningListener* /* in_warningListener */,
        IParameterSetIter* /* in_outputParamSetIter */,
        IParameterSetStatusSet* /* in_paramSetStatusSet */)
    {
        return Next();
    }
}
