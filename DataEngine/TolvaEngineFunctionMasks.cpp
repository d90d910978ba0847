/*
 * Builds the function masks from two tables. Each row of the engine's table becomes, at compile
 * time, a pointer to one mask member and the bits to set there; MakeMasks ORs these together, then
 * adds the string bits of the server's own functions. The accessor runs this once and hands out
 * the same object afterwards.
 */
#include "DataEngine/TolvaEngineFunctionMasks.h"

#include <sqlext.h>

#include <iterator>

#include "DataEngine/TolvaServerScalarFunction.h"
#include "SQLEngine/Common/AEScalarFnTable.h"

namespace Kelvo::Tolva
{
    namespace
    {
        /// One row's bits: its mask and the bits it sets there.
        struct RowBits
        {
            std::uint32_t TolvaEngineFunctionMasks::*m_mask;
            std::uint32_t m_bits;
        };

        constexpr std::uint32_t TolvaEngineFunctionMasks::*MASK_STR = &TolvaEngineFunctionMasks::m_string;
        constexpr std::uint32_t TolvaEngineFunctionMasks::*MASK_NUM = &TolvaEngineFunctionMasks::m_numeric;
        constexpr std::uint32_t TolvaEngineFunctionMasks::*MASK_TD = &TolvaEngineFunctionMasks::m_timeDate;
        constexpr std::uint32_t TolvaEngineFunctionMasks::*MASK_SYS = &TolvaEngineFunctionMasks::m_system;
        constexpr std::uint32_t TolvaEngineFunctionMasks::*MASK_CVT = &TolvaEngineFunctionMasks::m_convert;

// The kind is pasted into both names: STR gives MASK_STR and an SQL_FN_STR_ constant, so the MASK_
// names must keep the spelling of the ODBC prefixes.
#define GI(in_kind, in_bit) RowBits{MASK_##in_kind, SQL_FN_##in_kind##_##in_bit}
#define GI2(in_kind, in_bit, in_other) RowBits{MASK_##in_kind, SQL_FN_##in_kind##_##in_bit | SQL_FN_##in_kind##_##in_other}
#define GI0 RowBits{nullptr, 0}
#define TOLVA_ROW_BITS(in_id, in_enum, in_name, in_suffix, in_min, in_max, in_result, in_classes, in_literal, in_domain, in_labelUse, in_maker, in_getInfo) in_getInfo,
        constexpr RowBits ROW_BITS[] = {AE_SCALAR_FN_ROWS(TOLVA_ROW_BITS)};
#undef TOLVA_ROW_BITS
#undef GI0
#undef GI2
#undef GI
        static_assert(std::size(ROW_BITS) == SQLEngine::AE_SCALAR_FN_COUNT);

        TolvaEngineFunctionMasks MakeMasks()
        {
            TolvaEngineFunctionMasks masks;
            for (const RowBits& row : ROW_BITS)
            {
                // A GI0 row has no member to point at, and applying a null member pointer would be
                // undefined.
                if (nullptr != row.m_mask)
                {
                    masks.*row.m_mask |= row.m_bits;
                }
            }
            for (const TolvaServerScalarFunction::Row& row : TolvaServerScalarFunction::Rows())
            {
                masks.m_string |= row.m_stringFunctionBit;
            }
            return masks;
        }
    }

    const TolvaEngineFunctionMasks& GetTolvaEngineFunctionMasks()
    {
        // Initialised on the first call, by one thread even when several arrive together.
        static const TolvaEngineFunctionMasks masks = MakeMasks();
        return masks;
    }
}
