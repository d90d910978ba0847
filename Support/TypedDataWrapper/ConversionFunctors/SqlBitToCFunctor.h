#pragma once

#include <cstdint>

#include "Support/EncodingType.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCFunctorSupport.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/IConversionListener.h"

namespace Kelvo::Support
{
    /// The bodies of SQL_BIT. Any non-zero source byte is the value 1. Fixed-size targets are
    /// checked against the buffer length bound for them (their own size as a rule), text and
    /// binary targets against the smaller of that and the length a call brings in.
    class SqlBitToCFunctor
    {
    public:
        static std::uint8_t Read(const void* in_source) noexcept
        {
            return (0 != *static_cast<const std::uint8_t*>(in_source)) ? 1 : 0;
        }

        /// The value as T (an integer or floating type), or numeric value out of range kind 2
        /// when the bound length is below sizeof(T); the length out is sizeof(T).
        template <typename T>
        static void ToValue(
            const void* in_source,
            std::int32_t in_bufferLength,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener)
        {
            io_targetLength = static_cast<std::int32_t>(sizeof(T));
            if (ConversionUtilities::NormalizeTargetLength(in_bufferLength) < static_cast<std::int32_t>(sizeof(T)))
            {
                in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(SqlToCSupport::KIND_BUFFER));
                return;
            }
            SqlToCSupport::Store<T>(in_target, static_cast<T>(Read(in_source)));
        }

        static void ToBinary(const void* in_source, std::int32_t in_bufferLength, void* in_target, std::int32_t& io_targetLength, IConversionListener& in_listener);
        static void ToChar(const void* in_source, std::int32_t in_bufferLength, void* in_target, std::int32_t& io_targetLength, IConversionListener& in_listener);
        static void ToWChar(
            const void* in_source,
            std::int32_t in_bufferLength,
            EncodingType in_encoding,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);
        static void ToNumeric(const void* in_source, std::int32_t in_bufferLength, void* in_target, std::int32_t& io_targetLength, IConversionListener& in_listener);
        static void ToInterval(
            const void* in_source,
            std::int32_t in_code,
            std::int32_t in_leadingPrecision,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);
    };
}
