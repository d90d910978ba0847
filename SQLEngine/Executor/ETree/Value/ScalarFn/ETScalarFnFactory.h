#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

    /// The ids of the built-in scalar functions, as the function builder assigns them.
    enum SEScalarFnId : std::int32_t
    {
        SE_FN_ASCII = 0, SE_FN_CHAR, SE_FN_CONCAT, SE_FN_INSERT, SE_FN_LCASE, SE_FN_LEFT, SE_FN_LENGTH,
        SE_FN_LOCATE, SE_FN_LOCATE3, SE_FN_LTRIM, SE_FN_REPEAT, SE_FN_REPLACE, SE_FN_RIGHT, SE_FN_RTRIM,
        SE_FN_SOUNDEX, SE_FN_SPACE, SE_FN_SUBSTRING, SE_FN_SUBSTRING2, SE_FN_UCASE, SE_FN_CURDATE,
        SE_FN_CURTIME, SE_FN_CURRENT_DATE, SE_FN_CURRENT_TIME, SE_FN_CURRENT_TIME1, SE_FN_CURRENT_TIMESTAMP,
        SE_FN_CURRENT_TIMESTAMP1, SE_FN_DAYNAME, SE_FN_DAYOFMONTH, SE_FN_DAYOFWEEK, SE_FN_DAYOFYEAR,
        SE_FN_EXTRACT, SE_FN_HOUR, SE_FN_MINUTE, SE_FN_MONTH, SE_FN_MONTHNAME, SE_FN_NOW, SE_FN_QUARTER,
        SE_FN_SECOND, SE_FN_TIMESTAMPADD, SE_FN_TIMESTAMPDIFF, SE_FN_WEEK, SE_FN_WEEK_ISO, SE_FN_YEAR,
        SE_FN_ABS, SE_FN_ACOS, SE_FN_ASIN, SE_FN_ATAN, SE_FN_ATAN2, SE_FN_CEILING, SE_FN_COS, SE_FN_COT,
        SE_FN_DEGREES, SE_FN_EXP, SE_FN_FLOOR, SE_FN_LOG, SE_FN_LOG10, SE_FN_MOD, SE_FN_PI, SE_FN_POWER,
        SE_FN_RADIANS, SE_FN_RAND, SE_FN_RAND1, SE_FN_ROUND, SE_FN_SIGN, SE_FN_SIN, SE_FN_SQRT, SE_FN_TAN,
        SE_FN_TRUNCATE, SE_FN_DATABASE, SE_FN_IFNULL, SE_FN_NULL, SE_FN_USER, SE_FN_CONVERT, SE_FN_CAST,
        SE_FN_LOWER, SE_FN_UPPER
    };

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
