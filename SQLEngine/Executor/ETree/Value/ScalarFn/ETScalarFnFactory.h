#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "SQLEngine/Common/AEScalarFnTable.h"
#include "SQLEngine/Common/SEUtilities.h"
#include "SQLEngine/Executor/ETree/Value/ETValueExpr.h"
#include "SQLEngine/Executor/ETree/Value/ETValueList.h"

namespace Kelvo::Support
{
    class SqlTypeMetadata;
}

namespace Kelvo::SQLEngine
{
    class AEScalarFn;
    class DSIExtExecutorContext;
    class DSIExtRandomGenerator;

    /// The description of one call the factory builds from.
    struct ETScalarFnCall
    {
        std::int32_t m_id = 0;
        const Support::SqlTypeMetadata* m_result = nullptr;
        /// One expected type per argument, in argument order.
        std::vector<Support::SqlTypeMetadata*> m_expected;
        /// The first argument's own type (LENGTH chooses by it); null without arguments.
        const Support::SqlTypeMetadata* m_firstArgument = nullptr;
        /// The statement's generator of RAND values (from the executor context).
        DSIExtRandomGenerator* m_random = nullptr;
        /// The executor context whose execution clock the current date and time functions
        /// read; null without one (each node reads the clock itself).
        DSIExtExecutorContext* m_executorContext = nullptr;
        /// DATABASE's or USER's text read from the connection; none when it is NULL.
        std::optional<std::u16string> m_connectionText;
        /// EXTRACT's keyword as written.
        Support::kelvo_wstring m_extractKeyword;
    };

    class ETScalarFnFactory
    {
    public:
        /// The execution node of one call of a built-in scalar function over its materialized
        /// arguments (each already converted to the expected type; may be null without
        /// arguments). The caller takes over the node.
        static ETValueExpr* MakeNewScalarFn(
            const AEScalarFn& in_node,
            DSIExtExecutorContext* in_executorContext,
            ETValueListPtr in_arguments);

        static ETValueExpr* MakeNewScalarFn(const ETScalarFnCall& in_call, ETValueListPtr in_arguments);

        /// Whether EXTRACT can take in_part from a value of in_sqlType: one table serves the
        /// factory's check and the evaluation. False for a type EXTRACT does not read.
        static bool IsExtractPartAllowed(std::int16_t in_sqlType, SEDatePart in_part);

        /// Whether EXTRACT reads values of in_sqlType at all.
        static bool IsExtractType(std::int16_t in_sqlType);
    };
}
