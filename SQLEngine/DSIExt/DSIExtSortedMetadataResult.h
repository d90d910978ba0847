#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "SQLEngine/DSIExt/DSIExtSqlDataEngine.h"
#include "Support/SharedPtr.h"

namespace Kelvo::DSI
{
    class IResult;
    class IStatement;
}

namespace Kelvo::SQLEngine
{
    class DSIExtCustomBehaviorProvider;
    class DSIExtDataEngineContext;

    /// The catalog result in the order of the sort specifications, over the filtered result
    /// (taken over). The engine's sorted result set and its sorted temporary table are made
    /// here; until they are part of this driver the filtered result comes back in the order
    /// of its source, which the driver's catalog sources already deliver in the ODBC order.
    std::unique_ptr<DSI::IResult> CreateSortedMetadataResult(
        DSI::IStatement* in_statement,
        const Support::SharedPtr<DSIExtDataEngineContext>& in_context,
        std::unique_ptr<DSI::IResult> in_filteredResult,
        std::vector<DSIExtSortSpec> in_sortSpecs,
        DSIExtCustomBehaviorProvider* in_provider,
        std::uint32_t in_nullCollation,
        bool in_compress);
}
