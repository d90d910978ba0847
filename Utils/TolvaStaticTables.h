#pragma once

#include <cstdint>
#include <map>
#include <utility>

#include "Support/kelvo_wstring.h"

namespace Kelvo::Tolva
{
    using Support::kelvo_string;

    /// The value types named in out-of-range errors of the column readers.
    enum TolvaValueTypeId : std::int32_t
    {
        TOLVA_VALUE_BOOL = 0,
        TOLVA_VALUE_BIT = 1,
        TOLVA_VALUE_INT8 = 2,
        TOLVA_VALUE_UINT8 = 3,
        TOLVA_VALUE_INT16 = 4,
        TOLVA_VALUE_UINT16 = 5,
        TOLVA_VALUE_INT32 = 6,
        TOLVA_VALUE_UINT32 = 7,
        TOLVA_VALUE_INT64 = 8,
        TOLVA_VALUE_UINT64 = 9,
        TOLVA_VALUE_DOUBLE32 = 10,
        TOLVA_VALUE_DOUBLE64 = 11,
        TOLVA_VALUE_STRING = 12,
        TOLVA_VALUE_STRING_CELL_INFO = 13,
        TOLVA_VALUE_BINARY = 14,
        TOLVA_VALUE_DECIMAL128 = 15
    };

    /// The process-wide constant tables of the driver core: made on first use, never
    /// destroyed, read without locks.
    class TolvaStaticTables
    {
    public:
        /// Type id to name ("bool", "bit", "int8" ... "decimal128").
        static const std::map<std::int32_t, kelvo_string>& GetValueTypeNames();

        /// Integer target type id to its inclusive range (bit to uint32).
        static const std::map<std::int32_t, std::pair<std::int64_t, std::int64_t>>& GetValueTypeRanges();

        /// Hive minor version (major 0) to the server version it implies.
        static const std::map<std::uint16_t, kelvo_string>& GetHiveMinorToServerVersion();

        /// Raises "DataConversionError" (value, source type name, target type name) when the
        /// value is outside the target type's range; a target without a range passes.
        static void CheckValueInRange(std::int64_t in_value, std::int32_t in_sourceType, std::int32_t in_targetType);

        /// The server version text a Hive version implies: the table's entry for major 0 and
        /// a listed minor version, otherwise the given text unchanged.
        static kelvo_string GetServerVersionForHiveVersion(
            std::uint16_t in_hiveMajor,
            std::uint16_t in_hiveMinor,
            const kelvo_string& in_serverVersion);
    };
}
