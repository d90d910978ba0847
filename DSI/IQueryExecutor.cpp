#include "DSI/IQueryExecutor.h"

#include "DSI/DSIResults.h"
#include "DSI/DSIResultsReader.h"
#include "DSI/IResult.h"
#include "Support/Exceptions/InvalidOperationException.h"
#include "Support/PlatformAbstraction/FileError.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::DSI
{
    namespace
    {
        /// An operation the executor does not offer: KV_ERR_INVALID_OPR naming it and where.
        [[noreturn]] void ThrowQueryExecutorInvalidOperation(const char16_t* in_operation, int in_line)
        {
            using namespace Support;
            KELVO_THROW(InvalidOperationException(
                SupportError(KV_ERR_INVALID_OPR),
                {LocalizableString(kelvo_wstring(in_operation)),
                 LocalizableString(kelvo_wstring::CreateFromUTF8(__FILE__)),
                 LocalizableString(FileError::Decimal(static_cast<std::int64_t>(in_line)))}));
        }
    }

    IQueryExecutor::~IQueryExecutor() = default;

    IColumns* IQueryExecutor::GetPrepareMetadata()
    {
        DSIResults* const results = GetResults();
        if (nullptr == results)
        {
            KELVO_TRACE(1, "%s", "GetResults() returned NULL!");
            return nullptr;
        }
        IResult* const current = results->GetCurrentResult();
        if (nullptr == current)
        {
            KELVO_TRACE(1, "%s", "GetResults()->GetCurrentResult() returned NULL!");
            return nullptr;
        }
        if (RESULT_SET != current->GetResultType())
        {
            return nullptr;
        }
        return current->GetSelectColumns();
    }

    void IQueryExecutor::PopulateParameters(IParameterManager* /* in_parameterManager */)
    {
    }

    void IQueryExecutor::UpdateParameters(IParameterManager* /* in_parameterManager */)
    {
    }

    void IQueryExecutor::PushParamData(std::uint32_t /* in_paramSet */, IParameterSource* /* in_source */)
    {
        ThrowQueryExecutorInvalidOperation(u"Kelvo::DSI::IQueryExecutor::PushParamData", __LINE__);
    }

    void IQueryExecutor::GetResults(std::unique_ptr<DSIResultsReader>& out_results, std::int32_t& out_kind)
    {
        out_results = std::make_unique<DSIResultsReader>(GetResults());
        out_kind = 0;
    }

    PushedParamMode IQueryExecutor::GetPushedParamMode()
    {
        return PUSH_PARAMS_BEFORE_EXECUTE;
    }

    bool IQueryExecutor::GetNextPushedParamRequested(std::uint32_t& /* out_paramSet */, std::uint16_t& /* out_param */)
    {
        ThrowQueryExecutorInvalidOperation(u"Kelvo::DSI::IQueryExecutor::GetNextPushedParamRequested", __LINE__);
    }

    void IQueryExecutor::OnClose()
    {
    }

    void IQueryExecutor::ReleaseResults()
    {
    }
}
