/*
 * Supplies what stored procedures have in common: their names, access to the result list and the
 * closing of its results. Subclasses provide the parameters, the execution and, through
 * GetResultsImpl, their own results; GetResults puts a default list in place when there are none,
 * so that Close has a list to walk.
 */
#include "SQLEngine/DSIExt/DSIExtProcedure.h"

#include <sqlext.h>

#include "DSI/DSIResults.h"
#include "DSI/DSIRowCountResult.h"
#include "DSI/IResult.h"
#include "SQLEngine/Common/SELogicErrorException.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;

    DSIExtProcedure::DSIExtProcedure(
        const kelvo_wstring& in_catalogName,
        const kelvo_wstring& in_schemaName,
        const kelvo_wstring& in_procedureName) :
        m_catalogName(in_catalogName),
        m_schemaName(in_schemaName),
        m_procedureName(in_procedureName)
    {
        // Both a null and a zero-length name are refused; catalog and schema may be either.
        if (m_procedureName.IsNull() || (0 == m_procedureName.GetLength()))
        {
            SETHROW_LOGIC_ERROR();
        }
    }

    DSIExtProcedure::~DSIExtProcedure() = default;

    void DSIExtProcedure::Close()
    {
        DSI::DSIResults* results = GetResults();
        KELVO_ASSERT(results);
        // The caller may have stopped partway through the results, so the walk starts from the
        // beginning; otherwise the earlier ones would stay open.
        results->Reset();
        for (DSI::IResult* result = results->GetCurrentResult(); nullptr != result; result = results->GetCurrentResult())
        {
            // A row count has no cursor (its CloseCursor refuses); only result sets close.
            if (DSI::RESULT_SET == result->GetResultType())
            {
                result->CloseCursor();
            }
            if (!results->MoveToNextResult())
            {
                break;
            }
        }
        results->Reset();
    }

    void DSIExtProcedure::GetCatalogName(kelvo_wstring& out_catalogName) const
    {
        out_catalogName = m_catalogName;
    }

    void DSIExtProcedure::GetProcedureName(kelvo_wstring& out_procedureName) const
    {
        out_procedureName = m_procedureName;
    }

    void DSIExtProcedure::GetSchemaName(kelvo_wstring& out_schemaName) const
    {
        out_schemaName = m_schemaName;
    }

    DSI::DSIResults* DSIExtProcedure::GetResults()
    {
        // Once the default list exists it is returned without asking GetResultsImpl again, so a
        // subclass needs its results ready before the first call, including the one made by Close.
        if (m_defaultResults)
        {
            return m_defaultResults.get();
        }
        if (DSI::DSIResults* results = GetResultsImpl())
        {
            return results;
        }
        m_defaultResults = std::make_unique<DSI::DSIResults>();
        m_defaultResults->AddResult(std::make_unique<DSI::DSIRowCountResult>(-1));
        return m_defaultResults.get();
    }

    bool DSIExtProcedure::HasReturnValue()
    {
        // Only the first parameter is examined; a null or empty list means there is no return
        // value.
        const std::vector<DSIExtParameterMetadata>* parameters = GetParameters();
        return (nullptr != parameters) && !parameters->empty() &&
            (SQL_RETURN_VALUE == parameters->front().GetParameterType());
    }
}
