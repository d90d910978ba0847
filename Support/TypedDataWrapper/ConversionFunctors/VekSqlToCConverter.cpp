#include "Support/TypedDataWrapper/ConversionFunctors/VekSqlToCConverter.h"

#include <limits>
#include <utility>

#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/ConversionFunctors/ConversionResultHolder.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/SqlCData.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace Kelvo::Support
{
    std::unique_ptr<ConversionResult> VekSqlToCConverterBase::Convert(SqlData& in_source, SqlCData& in_target)
    {
        KELVO_ASSERT_MSG(
            !in_target.IsBufferValid() || in_target.GetBufferAtOffset(), "%s", "!in_target.IsBufferValid() || in_target.GetBufferAtOffset()");
        KELVO_ASSERT_MSG(nullptr != in_source.GetMetadata(), "%s", "in_source.GetMetadata()");
        const SqlCTypeMetadata* targetMeta = in_target.GetMetadata();
        KELVO_ASSERT_MSG(nullptr != targetMeta, "%s", "targetMeta");
        if (in_source.IsNull())
        {
            in_target.SetNull(true);
            return nullptr;
        }
        in_target.SetNull(false);

        std::int32_t length = ConversionUtilities::SaturateLength(targetMeta->GetOctetLength());
        void* target = in_target.IsBufferValid() ? in_target.GetBufferAtOffset() : nullptr;
        const std::uint32_t sourceLength = in_source.GetLength();
        ConversionResultHolder holder;
        Invoke(
            in_source.GetBuffer(),
            (sourceLength > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
                ? std::numeric_limits<std::int32_t>::max()
                : static_cast<std::int32_t>(sourceLength),
            target,
            length,
            holder);
        in_target.SetConvertedLength(length);
        return holder.TakeResult();
    }

    namespace
    {
        template <int S, int C>
        void FillOneSqlToCCell(SqlConverterFactory::SqlToCConverterMaker* io_firstCell)
        {
            constexpr TDWType source = static_cast<TDWType>(S);
            constexpr TDWType target = static_cast<TDWType>(C);
            if constexpr (SqlToCCells::IsSupported(source, target))
            {
                io_firstCell[S * TDW_TYPE_COUNT + C] = &CreateVekSqlToCConverter<source, target>;
            }
        }

        template <int S, int... Cs>
        void FillSqlToCRow(SqlConverterFactory::SqlToCConverterMaker* io_firstCell, std::integer_sequence<int, Cs...>)
        {
            (FillOneSqlToCCell<S, Cs>(io_firstCell), ...);
        }

        template <int... Ss>
        void FillSqlToCRows(SqlConverterFactory::SqlToCConverterMaker* io_firstCell, std::integer_sequence<int, Ss...>)
        {
            (FillSqlToCRow<TDW_SQL_CHAR + Ss>(io_firstCell, std::make_integer_sequence<int, TDW_C_GUID + 1>()), ...);
        }
    }

    void FillSqlToCFunctorCells(IConversionFlagsSource*, SqlConverterFactory::SqlToCConverterMaker* io_firstCell)
    {
        FillSqlToCRows(io_firstCell, std::make_integer_sequence<int, TDW_SQL_GUID - TDW_SQL_CHAR + 1>());
    }
}
