/*
 * Supplies the default bodies for custom functions, native result sets and native values.
 * Operations that would have to produce data throw SEInvalidOperationException with their own
 * name, so a subclass overrides those it can run locally, while the negotiating queries give a
 * neutral false or 0 and leave their output arguments untouched.
 */
#include "SQLEngine/DSIExt/DSIExtCustomFunctions.h"

#include "SQLEngine/Common/SEInvalidOperationException.h"

#include "SQLEngine/DSIExt/DSIExtNativeResultSet.h"
#include "SQLEngine/DSIExt/DSIExtResultSet.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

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
        // The macro has to leave by throwing: no return value follows it in this bool method.
        SETHROW_INVALID_OPR("RetrieveData");
    }

    DSIExtCustomAggregateFunction::~DSIExtCustomAggregateFunction() = default;

    DSIExtNativeResultSet::~DSIExtNativeResultSet() = default;

    Support::SharedPtr<DSIExtResultSet> DSIExtNativeResultSet::Execute(
        std::vector<DSIExtNamedParameterValue>& /*io_parameters*/)
    {
        SETHROW_INVALID_OPR("Execute");
    }

    bool DSIExtNativeResultSet::NeedsConversion(
        const std::vector<const Support::SqlTypeMetadata*>& /*in_expected*/,
        std::vector<std::unique_ptr<Support::SqlTypeMetadata>>& /*io_targets*/)
    {
        // With false, io_targets stays as the caller passed it, so no target types are proposed.
        return false;
    }

    std::uint32_t DSIExtNativeResultSet::GetBookmarkSize()
    {
        return 0;
    }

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
        // Declines without writing out_delivered, so a false answer carries no metadata.
        return false;
    }
}
