#pragma once

#include <cstdint>

namespace Kelvo::SQLEngine
{
    /// Data-engine properties: engine tuning values by id, read by the parser, builder,
    /// optimizer, materializer and executor. "Y"/"N" values are wide strings; a reader takes
    /// exactly "Y" as on unless its consumer says otherwise. Ids 1 and 12 to 16 have no
    /// default and exist only when a driver sets them.
    enum DataEnginePropertyKey : std::int32_t
    {
        DEP_PREDICATE_MODE = 0,
        DEP_RELATIONAL_POST_PASS = 2, ///< "Y": the relations joins read again are marked for caching
        DEP_OPTIMIZE_TREE = 3,        ///< "Y": De Morgan, reordering, filter push-down, simplification
        DEP_TREE_LOG_STAGES = 4, ///< unsigned 32-bit mask of the AE-tree dumps
        DEP_COALESCE_DUPLICATE_GROUP_BY = 5,
        DEP_SKIP_SQL_LIMIT_CHECKS = 6,
        DEP_LOG_PARSE_TREE = 7,
        DEP_LOG_EXECUTION_TREE = 8,
        DEP_ATTEMPT_TABLE_PUSH_DOWN = 9,
        DEP_PUSH_DOWN_MODE = 10,
        DEP_WIDEN_PARAMETER_LENGTHS = 11,
        DEP_POWER_DOUBLE_EXPONENT = 17,
        DEP_PUSH_PARAMS_DURING_EXECUTE = 18
    };

    /// Bits of DEP_TREE_LOG_STAGES.
    enum DataEngineTreeLogStage : std::uint32_t
    {
        DEP_TREE_LOG_PRE_OPTIMIZE = 0x01,
        DEP_TREE_LOG_POST_REORDER = 0x02,
        DEP_TREE_LOG_POST_OPTIMIZE = 0x04,
        DEP_TREE_LOG_POST_PASSDOWN = 0x08,
        DEP_TREE_LOG_POST_DEMORGAN = 0x10,
        DEP_TREE_LOG_GRAPHVIZ = 0x20,
        DEP_TREE_LOG_POST_SIMPLIFY = 0x40
    };
}
