#include "Support/TypedDataWrapper/ConversionFunctors/VekCToSqlConverter.h"

#include <algorithm>
#include <limits>

#include "Support/Assertions.h"
#include "Support/NumericCast.h"
#include "Support/TypedDataWrapper/ConversionFunctors/CToSqlApproxFunctor.h"
#include "Support/TypedDataWrapper/ConversionFunctors/CToSqlApproxIntervalFunctor.h"
#include "Support/TypedDataWrapper/ConversionFunctors/CToSqlBinaryFunctor.h"
#include "Support/TypedDataWrapper/ConversionFunctors/CToSqlCharFunctor.h"
#include "Support/TypedDataWrapper/ConversionFunctors/CToSqlDateTimeFunctor.h"
#include "Support/TypedDataWrapper/ConversionFunctors/CToSqlGuidFunctor.h"
#include "Support/TypedDataWrapper/ConversionFunctors/CToSqlIntegerFunctor.h"
#include "Support/TypedDataWrapper/ConversionFunctors/CToSqlIntervalFunctor.h"
#include "Support/TypedDataWrapper/ConversionFunctors/CToSqlNumericFunctor.h"
#include "Support/TypedDataWrapper/ConversionFunctors/ConversionResultHolder.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/ConversionUtilities.h"
#include "Support/TypedDataWrapper/SqlCData.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace Kelvo::Support
{
    std::unique_ptr<ConversionResult> VekCToSqlConverterBase::Convert(SqlCData& in_source, SqlData& in_target)
    {
        KELVO_ASSERT_MSG(nullptr != in_source.GetMetadata(), "%s", "in_source.GetMetadata()");
        KELVO_ASSERT_MSG(nullptr != in_target.GetMetadata(), "%s", "in_target.GetMetadata()");
        KELVO_ASSERT_MSG(
            in_source.IsNull() || (nullptr != in_source.GetBufferAtOffset()), "%s", "in_source.IsNull() || in_source.GetBufferAtOffset()");

        if (in_source.IsNull())
        {
            // A NULL value has no bytes: a length left from an earlier value would be read
            // as this one's.
            in_target.SetNull(true);
            in_target.SetConvertedLength(0);
            return nullptr;
        }
        in_target.SetNull(false);

        // The application's length is 64-bit and the functors count in 32 bits: a length
        // outside 0 to INT32_MAX is refused, never wrapped.
        const std::int32_t sourceLength =
            KELVO_NUMERIC_CAST(std::int32_t, KELVO_NUMERIC_CAST(std::uint32_t, in_source.GetLength()));

        // The functors count the room they have in a signed 32-bit length.
        const std::uint32_t maxTargetSize = std::min<std::uint32_t>(
            PrepareMaxTargetSize(sourceLength), static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()));
        in_target.SetLength(maxTargetSize);
        // A growable target of no size yet has no buffer before it is sized; after sizing,
        // room without a buffer would be written through a null pointer.
        KELVO_ASSERT_MSG(
            (0 == maxTargetSize) || (nullptr != in_target.GetBuffer()), "%s", "(0 == maxTargetSize) || in_target.GetBuffer()");
        std::int32_t length = static_cast<std::int32_t>(
            std::min<std::uint32_t>(in_target.GetLength(), static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())));

        ConversionResultHolder holder;
        Invoke(in_source.GetBufferAtOffset(), sourceLength, in_target.GetBuffer(), length, holder);

        // No value is longer than the room it was given: a longer report would make readers
        // of the target run past its bytes.
        const std::uint32_t stored =
            std::min(static_cast<std::uint32_t>(ConversionUtilities::NormalizeTargetLength(length)), maxTargetSize);
        in_target.SetConvertedLength(stored);
        if (stored < maxTargetSize)
        {
            in_target.SetLength(stored);
        }
        return holder.TakeResult();
    }

    void FillCToSqlFunctorCells(IConversionFlagsSource*, SqlConverterFactory::CToSqlConverterMaker* io_firstCell)
    {
        FillCToSqlCharacterCells(io_firstCell);
        FillCToSqlIntegerCells(io_firstCell);
        FillCToSqlApproxCells(io_firstCell);
        FillCToSqlGuidCells(io_firstCell);
        FillCToSqlIntervalCells(io_firstCell);
        FillCToSqlApproxIntervalCells(io_firstCell);
        FillCToSqlNumericCells(io_firstCell);
        FillCToSqlDateTimeCells(io_firstCell);
        FillCToSqlBinaryCells(io_firstCell);
    }
}
