#pragma once

#include "SQLEngine/DSIExt/DSIExtSupportedConversions.h"

namespace Kelvo::Tolva
{
    /// The CONVERT targets the server accepts: a timestamp converts to the character,
    /// exact and approximate numeric (not FLOAT), bit, binary (VARBINARY only), date and
    /// timestamp types; every other source as the engine's matrix says.
    class TolvaSupportedConversions : public SQLEngine::DSIExtSupportedConversions
    {
    public:
        TolvaSupportedConversions() = default;

        ~TolvaSupportedConversions() override;

        bool IsSupportedConversion(std::int16_t in_sourceSqlType, std::int16_t in_targetSqlType) override;

        /// The SQL_CVT bits a timestamp may be converted to.
        static constexpr std::uint32_t TIMESTAMP_TARGETS = 0xA2F9DF;
    };
}
