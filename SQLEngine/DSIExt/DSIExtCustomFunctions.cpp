#include "SQLEngine/DSIExt/DSIExtCustomFunctions.h"

#include "SQLEngine/DSIExt/SEInvalidOperationException.h"

#include "SQLEngine/DSIExt/DSIExtNativeResultSet.h"

namespace Kelvo::SQLEngine
{
    DSIExtCustomScalarFunction::~DSIExtCustomScalarFunction() = default;

    void DSIExtCustomScalarFunction::Execute(std::vector<DSIExtParameterValue>& /*io_arguments*/)
    {
        SETHROW_INVALID_OPR("Execute");
    }

    bool DSIExtCustomScalarFunction::RetrieveData(
        Support::SqlData* /*io_data*/,
        std::int64_t /*in_offset*/,
        std::int64_t /*in_maxSize*/)
    {
        SETHROW_INVALID_OPR("RetrieveData");
    }

    DSIExtCustomAggregateFunction::~DSIExtCustomAggregateFunction() = default;

    DSIExtNativeResultSet::~DSIExtNativeResultSet() = default;

    DSIExtNativeValue::~DSIExtNativeValue() = default;

    std::unique_ptr<DSIExtNativeValueEvaluator> DSIExtNativeValue::CreateEvaluator(
        std::vector<DSIExtNamedParameterValue>& /*io_parameters*/)
    {
        SETHROW_INVALID_OPR("CreateEvaluator");
    }

    bool DSIExtNativeValue::NegotiateMetadata(
        const Support::SqlTypeMetadata& /*in_expected*/,
        Support::SqlTypeMetadata& /*out_delivered*/)
    {
        return false;
    }
}
