/*
 * Holds fixed lookup tables and the two functions that read them, CheckValueInRange and
 * GetServerVersionForHiveVersion. Each getter creates its map on the first call and hands out a
 * reference to that same map afterwards, so iterators from separate calls can be compared.
 * CheckValueInRange takes the limits from the range table and turns to the name table when it has
 * an error to raise.
 */
#include "Utils/TolvaStaticTables.h"

#include "Support/ErrorException.h"
#include "Support/LocalizableStringVecBuilder.h"

namespace Kelvo::Tolva
{
    const std::map<std::int32_t, kelvo_string>& TolvaStaticTables::GetValueTypeNames()
    {
        // The map sits behind a pointer that is not deleted, so code running during process
        // shutdown can still use the reference. The function-local static is set up once even when
        // several threads call first.
        static const std::map<std::int32_t, kelvo_string>* const s_names = new std::map<std::int32_t, kelvo_string>{
            {TOLVA_VALUE_BOOL, "bool"},       {TOLVA_VALUE_BIT, "bit"},
            {TOLVA_VALUE_INT8, "int8"},       {TOLVA_VALUE_UINT8, "uint8"},
            {TOLVA_VALUE_INT16, "int16"},     {TOLVA_VALUE_UINT16, "uint16"},
            {TOLVA_VALUE_INT32, "int32"},     {TOLVA_VALUE_UINT32, "uint32"},
            {TOLVA_VALUE_INT64, "int64"},     {TOLVA_VALUE_UINT64, "uint64"},
            {TOLVA_VALUE_DOUBLE32, "double32"}, {TOLVA_VALUE_DOUBLE64, "double64"},
            {TOLVA_VALUE_STRING, "string"},   {TOLVA_VALUE_STRING_CELL_INFO, "string cell info"},
            {TOLVA_VALUE_BINARY, "binary"},   {TOLVA_VALUE_DECIMAL128, "decimal128"}};
        return *s_names;
    }

    const std::map<std::int32_t, std::pair<std::int64_t, std::int64_t>>& TolvaStaticTables::GetValueTypeRanges()
    {
        using Range = std::pair<std::int64_t, std::int64_t>;
        // Bounds are held as 64-bit values so that uint32's 4294967295 fits beside the negative
        // minimums.
        static const std::map<std::int32_t, Range>* const s_ranges = new std::map<std::int32_t, Range>{
            {TOLVA_VALUE_BIT, {0, 1}},
            {TOLVA_VALUE_INT8, {-128, 127}},
            {TOLVA_VALUE_UINT8, {0, 255}},
            {TOLVA_VALUE_INT16, {-32768, 32767}},
            {TOLVA_VALUE_UINT16, {0, 65535}},
            {TOLVA_VALUE_INT32, {-2147483648LL, 2147483647LL}},
            {TOLVA_VALUE_UINT32, {0, 4294967295LL}}};
        return *s_ranges;
    }

    const std::map<std::uint16_t, kelvo_string>& TolvaStaticTables::GetHiveMinorToServerVersion()
    {
        static const std::map<std::uint16_t, kelvo_string>* const s_versions =
            new std::map<std::uint16_t, kelvo_string>{{9, "0.8"}, {11, "0.9"}, {12, "1.1"}};
        return *s_versions;
    }

    void TolvaStaticTables::CheckValueInRange(std::int64_t in_value, std::int32_t in_sourceType, std::int32_t in_targetType)
    {
        // Both bounds belong to the range: for TOLVA_VALUE_INT8, 127 passes and 300 is refused.
        const auto range = GetValueTypeRanges().find(in_targetType);
        if ((GetValueTypeRanges().end() == range) ||
            ((in_value >= range->second.first) && (in_value <= range->second.second)))
        {
            return;
        }
        const auto& names = GetValueTypeNames();
        // An id missing from the name table gives an empty name below, so the range error is still
        // raised.
        const auto source = names.find(in_sourceType);
        const auto target = names.find(in_targetType);
        const std::vector<Support::LocalizableString> parameters =
            Support::LocalizableStringVecBuilder(3)
                .AddParameter(in_value)
                .AddParameter((names.end() != source) ? source->second : kelvo_string())
                .AddParameter((names.end() != target) ? target->second : kelvo_string())
                .GetParameters();
        throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100, kelvo_wstring(u"DataConversionError"), parameters);
    }

    kelvo_string TolvaStaticTables::GetServerVersionForHiveVersion(
        std::uint16_t in_hiveMajor,
        std::uint16_t in_hiveMinor,
        const kelvo_string& in_serverVersion)
    {
        if (0 != in_hiveMajor)
        {
            return in_serverVersion;
        }
        // Hive 0.12 gives "1.1", while 0.10 is not in the table and keeps the given text.
        const auto found = GetHiveMinorToServerVersion().find(in_hiveMinor);
        return (GetHiveMinorToServerVersion().end() != found) ? found->second : in_serverVersion;
    }
}
