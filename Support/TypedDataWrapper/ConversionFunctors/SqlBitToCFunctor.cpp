#include "Support/TypedDataWrapper/ConversionFunctors/SqlBitToCFunctor.h"

#include <cstring>

#include "Support/TypedDataWrapper/ConversionFunctors/NumericTypesConversion.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SingleFieldIntervalStruct.h"

namespace Kelvo::Support
{
    using namespace SqlToCSupport;

    void SqlBitToCFunctor::ToBinary(
        const void* in_source,
        std::int32_t in_bufferLength,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        const std::int32_t capacity = Capacity(in_bufferLength, io_targetLength);
        io_targetLength = 1;
        if (capacity < 1)
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_BUFFER));
            return;
        }
        Store<std::uint8_t>(in_target, Read(in_source));
    }

    void SqlBitToCFunctor::ToChar(
        const void* in_source,
        std::int32_t in_bufferLength,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        const std::int32_t capacity = Capacity(in_bufferLength, io_targetLength);
        io_targetLength = 1;
        if (capacity < 2)
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_BUFFER));
            return;
        }
        if (nullptr != in_target)
        {
            const char text[2] = {static_cast<char>('0' + Read(in_source)), '\0'};
            std::memcpy(in_target, text, sizeof(text));
        }
    }

    void SqlBitToCFunctor::ToWChar(
        const void* in_source,
        std::int32_t in_bufferLength,
        EncodingType in_encoding,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        io_targetLength = Capacity(in_bufferLength, io_targetLength);
        const char text = static_cast<char>('0' + Read(in_source));
        if (ConversionUtilities::ConvertIntegerTextToWChar(&text, 1, in_target, io_targetLength, in_encoding, true))
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_BUFFER));
        }
    }

    void SqlBitToCFunctor::ToNumeric(
        const void* in_source,
        std::int32_t in_bufferLength,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        io_targetLength = NumericTypesConversion::SQL_NUMERIC_STRUCT_SIZE;
        if (ConversionUtilities::NormalizeTargetLength(in_bufferLength) < NumericTypesConversion::SQL_NUMERIC_STRUCT_SIZE)
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_BUFFER));
            return;
        }
        if (nullptr != in_target)
        {
            // Precision 1, scale 0, positive, the value in the lowest magnitude byte.
            unsigned char numeric[NumericTypesConversion::SQL_NUMERIC_STRUCT_SIZE] = {1, 0, 1, Read(in_source)};
            std::memcpy(in_target, numeric, sizeof(numeric));
        }
    }

    void SqlBitToCFunctor::ToInterval(
        const void* in_source,
        std::int32_t in_code,
        std::int32_t in_leadingPrecision,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        io_targetLength = SingleFieldIntervalStruct::SIZE;
        if (in_leadingPrecision < 1)
        {
            SingleFieldIntervalStruct::Write(in_target, in_code, false, 0, 0);
            in_listener.PostWarning(ConversionResult::MAKE_INTERVAL_FIELD_OVERFLOW(KIND_ABOVE));
            return;
        }
        SingleFieldIntervalStruct::Write(in_target, in_code, false, Read(in_source), 0);
    }
}
