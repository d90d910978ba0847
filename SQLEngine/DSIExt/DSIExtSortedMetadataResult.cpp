/*
 * Passes ownership of the filtered result straight through to the caller, so rows come in whatever
 * order that result yields them; the other arguments have no effect.
 */
#include "SQLEngine/DSIExt/DSIExtSortedMetadataResult.h"

#include "DSI/IResult.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"

namespace Kelvo::SQLEngine
{
    std::unique_ptr<DSI::IResult> CreateSortedMetadataResult(
        DSI::IStatement*,
        const Support::SharedPtr<DSIExtDataEngineContext>&,
        std::unique_ptr<DSI::IResult> in_filteredResult,
        std::vector<DSIExtSortSpec>,
        DSIExtCustomBehaviorProvider*,
        std::uint32_t,
        bool)
    {
        return in_filteredResult;
    }
}
