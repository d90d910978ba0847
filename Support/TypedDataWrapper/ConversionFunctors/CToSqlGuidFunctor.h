#pragma once

#include <cstdint>

#include "Support/EncodingType.h"
#include "Support/TypedDataWrapper/ConversionFunctors/CToSqlCells.h"
#include "Support/TypedDataWrapper/ConversionFunctors/VekCToSqlConverter.h"
#include "Support/TypedDataWrapper/SqlConverterFactory.h"
#include "Support/TypedDataWrapper/TDWType.h"

namespace Kelvo::Support
{
    class IConversionFlagsSource;
    class IConversionListener;
    class SqlCTypeMetadata;
    class SqlTypeMetadata;

    /// A SQL_C_GUID parameter into text (36 characters, upper case, no braces: whole or
    /// refused with 22003 kind 2) or into a GUID value.
    class CToSqlGuidFunctorBase
    {
    public:
        CToSqlGuidFunctorBase(TDWType in_target, const SqlCTypeMetadata& in_sourceMetadata, const SqlTypeMetadata& in_targetMetadata);

        /// The bound fixed when the converter was made, whatever the source length.
        std::uint32_t UpdateMaxTargetSize(std::int32_t in_sourceLength) noexcept;

        void operator()(
            const void* in_source,
            std::int32_t in_sourceLength,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);

    private:
        TDWType m_target;
        EncodingType m_targetEncoding;
        std::uint32_t m_maxTargetSize = 0;
    };

    template <TDWType S>
    class CToSqlFunctor<TDW_C_GUID, S, std::enable_if_t<CToSqlCells::IsFilled(TDW_C_GUID, S)>> final : public CToSqlGuidFunctorBase
    {
    public:
        CToSqlFunctor(const SqlCTypeMetadata& in_sourceMetadata, const SqlTypeMetadata& in_targetMetadata, IConversionFlagsSource*) :
            CToSqlGuidFunctorBase(S, in_sourceMetadata, in_targetMetadata)
        {
        }
    };

    /// Writes the makers of the SQL_C_GUID row.
    void FillCToSqlGuidCells(SqlConverterFactory::CToSqlConverterMaker* io_firstCell);
}
