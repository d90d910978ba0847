#pragma once

#include <cstdint>

namespace Kelvo::Tolva
{
    /// SQLGetInfo's function masks for statements the SQL engine translates: a function is
    /// advertised exactly when the engine writes it in the server's terms.
    struct TolvaEngineFunctionMasks
    {
        std::uint32_t m_string = 0;
        std::uint32_t m_numeric = 0;
        std::uint32_t m_timeDate = 0;
        std::uint32_t m_system = 0;
        std::uint32_t m_convert = 0;
    };

    /// The masks from the bit of every row of the engine's scalar-function table
    /// (AE_SCALAR_FN_ROWS) and of every function the server computes itself
    /// (TolvaServerScalarFunction::Rows).
    const TolvaEngineFunctionMasks& GetTolvaEngineFunctionMasks();
}
