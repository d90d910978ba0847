#include "Support/TypedDataWrapper/ConversionFunctors/SqlCharToCFunctor.h"

#include <algorithm>
#include <cstring>

#include <sqltypes.h>

#include "Support/Assertions.h"
#include "Support/EncodingInfo.h"
#include "Support/PlatformAbstraction/ICU/IWideStreamConverter.h"
#include "Support/PlatformAbstraction/ICU/WideStreamConverterFactory.h"
#include "Support/PlatformAbstraction/Platform.h"
#include "Support/TypedDataWrapper/ConversionFunctors/CharToIntervalConversion.h"
#include "Support/TypedDataWrapper/ConversionFunctors/NumericTypesConversion.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCFunctorSettings.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCFunctorSupport.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWGuid.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/IConversionListener.h"
#include "tools/siconv.h"

namespace Kelvo::Support
{
    using namespace SqlToCSupport;

    namespace
    {
        /// Stack area the direct way measures the rest of a cut text in.
        constexpr std::size_t DIRECT_MEASURE_BYTES = 32768;

        /// The direct transcoders' pairs (the variant 96 counts as 6).
        bool HasDirectPair(EncodingType in_source, EncodingType in_target) noexcept
        {
            const int source = siconv_encoding(in_source);
            const int target = siconv_encoding(in_target);
            if ((SICONV_NONE == source) || (SICONV_NONE == target) || (source == target))
            {
                return false;
            }
            // The thirty pairs: UTF-8 and Latin-1 to every other; UTF-16 and Windows-1252 to
            // UTF-8, Latin-1 and Windows-1252 (and Windows-1252 to UTF-16); UTF-32 has no
            // direct source.
            switch (source)
            {
                case SICONV_UTF8:
                case SICONV_LATIN1:
                    return true;
                case SICONV_UTF16LE:
                case SICONV_UTF16BE:
                    return (SICONV_UTF8 == target) || (SICONV_LATIN1 == target) || (SICONV_CP1252 == target);
                case SICONV_CP1252:
                    return (SICONV_UTF8 == target) || (SICONV_UTF16LE == target) || (SICONV_UTF16BE == target) ||
                           (SICONV_LATIN1 == target);
                default:
                    return false;
            }
        }

        /// The bytes the rest of a cut text takes in the target encoding, converted chunk by
        /// chunk only to be counted. Out of line, so that the converting path, run per row,
        /// does not set up the measuring area.
        [[gnu::noinline]] std::uint64_t MeasureDirectRest(int in_source, int in_target, const unsigned char* in_rest, std::size_t in_length)
        {
            unsigned char scratch[DIRECT_MEASURE_BYTES];
            std::uint64_t total = 0;
            std::size_t consumed = 0;
            while (consumed < in_length)
            {
                std::size_t used = 0;
                std::size_t produced = 0;
                const int status = siconv_convert(
                    in_source, in_target, in_rest + consumed, in_length - consumed, scratch, sizeof(scratch), SICONV_FINAL, used, produced);
                total += produced;
                consumed += used;
                if ((SICONV_FULL != status) || (0 == used))
                {
                    break;
                }
            }
            return total;
        }
    }

    namespace
    {
        /// Runs a parsing routine on a value of type T and stores it when the routine says
        /// it produced one: a target receives nothing else.
        template <typename T, typename TRead>
        void ReadInto(void* in_target, std::int32_t& io_targetLength, TRead in_read)
        {
            io_targetLength = static_cast<std::int32_t>(sizeof(T));
            T value{};
            if (in_read(value))
            {
                Store<T>(in_target, value);
            }
        }
    }

    void SqlCharToCFunctor::ToValue(
        TDWType in_cType,
        const char* in_text,
        std::int32_t in_length,
        const SqlToCFunctorSettings& in_settings,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        using C = CharToOtherTypesConversion;
        IConversionListener& l = in_listener;
        switch (in_cType)
        {
            case TDW_C_BIT:
                ReadInto<std::uint8_t>(in_target, io_targetLength, [&](std::uint8_t& v) { return C::ConvertToBit(in_text, in_length, v, l); });
                return;
            case TDW_C_STINYINT:
            case TDW_C_TINYINT:
                ReadInto<std::int8_t>(in_target, io_targetLength, [&](std::int8_t& v) { return C::ConvertToInt8(in_text, in_length, false, v, l); });
                return;
            case TDW_C_UTINYINT:
                ReadInto<std::uint8_t>(in_target, io_targetLength, [&](std::uint8_t& v) { return C::ConvertToUInt8(in_text, in_length, false, v, l); });
                return;
            case TDW_C_SSHORT:
            case TDW_C_SHORT:
                ReadInto<std::int16_t>(in_target, io_targetLength, [&](std::int16_t& v) { return C::ConvertToInt16(in_text, in_length, false, v, l); });
                return;
            case TDW_C_USHORT:
                ReadInto<std::uint16_t>(in_target, io_targetLength, [&](std::uint16_t& v) { return C::ConvertToUInt16(in_text, in_length, false, v, l); });
                return;
            case TDW_C_SLONG:
            case TDW_C_LONG:
                ReadInto<std::int32_t>(in_target, io_targetLength, [&](std::int32_t& v) { return C::ConvertToInt32(in_text, in_length, false, v, l); });
                return;
            case TDW_C_ULONG:
                ReadInto<std::uint32_t>(in_target, io_targetLength, [&](std::uint32_t& v) { return C::ConvertToUInt32(in_text, in_length, false, v, l); });
                return;
            case TDW_C_SBIGINT:
                ReadInto<std::int64_t>(in_target, io_targetLength, [&](std::int64_t& v) { return C::ConvertToInt64(in_text, in_length, false, v, l); });
                return;
            case TDW_C_UBIGINT:
                ReadInto<std::uint64_t>(in_target, io_targetLength, [&](std::uint64_t& v) { return C::ConvertToUInt64(in_text, in_length, false, v, l); });
                return;
            case TDW_C_FLOAT:
            case TDW_C_DOUBLE:
            {
                const bool isDouble = TDW_C_DOUBLE == in_cType;
                io_targetLength = isDouble ? 8 : 4;
                C::ConvertToApproxNumeric(in_text, in_length, in_target, l, isDouble);
                return;
            }
            case TDW_C_NUMERIC:
            {
                io_targetLength = NumericTypesConversion::SQL_NUMERIC_STRUCT_SIZE;
                TDWExactNumericType value;
                if (C::ConvertToExactNumeric(in_text, in_length, value, l))
                {
                    NumericTypesConversion::ConvertExactNumericToSqlNumeric(
                        value, in_target, in_settings.m_targetPrecision, in_settings.m_targetScale, l);
                }
                return;
            }
            case TDW_C_TYPE_DATE:
            {
                io_targetLength = static_cast<std::int32_t>(sizeof(SQL_DATE_STRUCT));
                SQL_DATE_STRUCT date{};
                if (C::ConvertToDate(in_text, in_length, false, date.year, date.month, date.day, l))
                {
                    Store(in_target, date);
                }
                return;
            }
            case TDW_C_TYPE_TIME:
            {
                io_targetLength = static_cast<std::int32_t>(sizeof(SQL_TIME_STRUCT));
                SQL_TIME_STRUCT time{};
                std::uint32_t fraction = 0;
                if (C::ConvertToTime(in_text, in_length, false, 0, time.hour, time.minute, time.second, fraction, l))
                {
                    Store(in_target, time);
                }
                return;
            }
            case TDW_C_TYPE_TIMESTAMP:
            {
                io_targetLength = static_cast<std::int32_t>(sizeof(SQL_TIMESTAMP_STRUCT));
                TDWTimestamp value;
                if (C::ConvertToTimestamp(in_text, in_length, false, in_settings.m_targetPrecision, value, l))
                {
                    Store(in_target, value);
                }
                return;
            }
            case TDW_C_GUID:
            {
                io_targetLength = static_cast<std::int32_t>(sizeof(SQLGUID));
                TDWGuid value;
                if (C::ConvertToGuid(in_text, in_length, value, l) && (nullptr != in_target))
                {
                    std::memcpy(in_target, &value, sizeof(SQLGUID));
                }
                return;
            }
            default:
                KELVO_ASSERT_MSG(false, "no text body for C type %d", static_cast<int>(in_cType));
        }
    }

    void SqlCharToCFunctor::WideToValue(
        TDWType in_cType,
        const void* in_text,
        std::int32_t in_byteLength,
        const SqlToCFunctorSettings& in_settings,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener,
        IntervalParserHolder* io_holder)
    {
        const ConversionUtilities::EncodedBuffer narrow =
            ConversionUtilities::AllocateEncodedBuffer(in_text, in_byteLength, in_settings.m_sourceEncoding);
        if (nullptr == narrow.m_buffer)
        {
            in_listener.PostWarning(ConversionResult::MAKE_INVALID_CHAR_VAL_FOR_CAST());
            return;
        }
        const std::int32_t length = static_cast<std::int32_t>(narrow.m_size - 1);
        if ((TDW_C_INTERVAL_DAY <= in_cType) && (in_cType <= TDW_C_INTERVAL_YEAR_TO_MONTH))
        {
            ToInterval(in_cType, narrow.m_buffer.get(), length, in_settings, in_target, io_targetLength, in_listener, io_holder);
            return;
        }
        ToValue(in_cType, narrow.m_buffer.get(), length, in_settings, in_target, io_targetLength, in_listener);
    }

    void SqlCharToCFunctor::ToInterval(
        TDWType in_cType,
        const char* in_text,
        std::int32_t in_length,
        const SqlToCFunctorSettings& in_settings,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener,
        IntervalParserHolder* io_holder)
    {
        CharToIntervalConversion::FitIntervalText(
            in_cType, in_text, in_length, in_target, io_targetLength, in_settings.m_leadingPrecision,
            in_settings.m_secondsPrecision, in_listener, io_holder);
    }

    SqlCharToCFunctor::Kind SqlCharToCFunctor::ChooseKind(EncodingType in_source, EncodingType in_target) noexcept
    {
        if (EncodingInfo::IsCopyCompatible(in_source, in_target))
        {
            return KIND_COPY;
        }
        return HasDirectPair(in_source, in_target) ? KIND_DIRECT : KIND_GENERAL;
    }

    SqlCharToCFunctor::SqlCharToCFunctor(EncodingType in_source, EncodingType in_target, std::int32_t in_bufferLength) :
        m_source(in_source),
        m_target(in_target),
        m_bufferLength(in_bufferLength),
        m_kind(ChooseKind(in_source, in_target))
    {
    }

    SqlCharToCFunctor::~SqlCharToCFunctor() = default;

    SqlCharToCFunctor::SqlCharToCFunctor(SqlCharToCFunctor&&) noexcept = default;

    void SqlCharToCFunctor::operator()(
        const void* in_source,
        std::int32_t in_sourceLength,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener) const
    {
        const auto* source = static_cast<const unsigned char*>(in_source);
        const std::int32_t length = ConversionUtilities::NormalizeTargetLength(in_sourceLength);
        switch (m_kind)
        {
            case KIND_COPY:
                Copy(source, length, in_target, io_targetLength, in_listener);
                return;
            case KIND_DIRECT:
                Direct(source, length, in_target, io_targetLength, in_listener);
                return;
            default:
            {
                std::int32_t written = 0;
                std::int64_t total = 0;
                const std::int32_t capacity = Capacity(m_bufferLength, io_targetLength);
                CharToOtherTypesConversion::ConvertEncoding(
                    source, length, m_source, in_target, capacity, m_target, written, total, true, false, m_streamConverter, in_listener);
                io_targetLength = ReportedLength(total);
                return;
            }
        }
    }

    void SqlCharToCFunctor::Copy(
        const unsigned char* in_source,
        std::int32_t in_length,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener) const
    {
        const std::int32_t capacity = Capacity(m_bufferLength, io_targetLength);
        const std::int32_t unit = EncodingInfo::GetNumBytesInCodeUnit(m_target);
        io_targetLength = in_length;
        if (nullptr == in_target)
        {
            return;
        }
        auto* target = static_cast<unsigned char*>(in_target);
        if (static_cast<std::int64_t>(capacity) >= static_cast<std::int64_t>(in_length) + unit)
        {
            if (in_length > 0)
            {
                std::memcpy(target, in_source, static_cast<std::size_t>(in_length));
            }
            std::memset(target + in_length, 0, static_cast<std::size_t>(unit));
            return;
        }
        in_listener.PostWarning(ConversionResult::MAKE_STRING_RIGHT_TRUNCATION());
        if (capacity < unit)
        {
            return;
        }
        const std::int32_t kept = ((capacity - unit) / unit) * unit;
        if (kept > 0)
        {
            std::memcpy(target, in_source, static_cast<std::size_t>(kept));
        }
        std::memset(target + kept, 0, static_cast<std::size_t>(unit));
    }

    void SqlCharToCFunctor::Direct(
        const unsigned char* in_source,
        std::int32_t in_length,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener) const
    {
        const int source = siconv_encoding(m_source);
        const int target = siconv_encoding(m_target);
        if ((SICONV_UTF8 == source) && (SICONV_UTF16LE == target))
        {
            ConvertUtf8ToUtf16Le(in_source, in_length, in_target, io_targetLength, in_listener);
            return;
        }
        ConvertDirect(
            source, target, EncodingInfo::GetNumBytesInCodeUnit(m_target), in_source, in_length, in_target,
            io_targetLength, in_listener);
    }

    void SqlCharToCFunctor::ConvertDirect(
        int in_sourceCode,
        int in_targetCode,
        std::int32_t in_unit,
        const unsigned char* in_source,
        std::int32_t in_length,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        const int source = in_sourceCode;
        const int target = in_targetCode;
        const std::int32_t capacity = ConversionUtilities::NormalizeTargetLength(io_targetLength);
        const std::int32_t unit = in_unit;
        std::size_t consumed = 0;
        std::uint64_t total = 0;
        if ((nullptr != in_target) && (capacity >= unit))
        {
            std::size_t produced = 0;
            const int status = siconv_convert(
                source, target, in_source, static_cast<std::size_t>(in_length), in_target,
                static_cast<std::size_t>(capacity - unit), SICONV_FINAL, consumed, produced);
            KELVO_ASSERT((SICONV_DONE == status) || (SICONV_FULL == status) || (SICONV_PARTIAL == status));
            // The terminator: one code unit of 1, 2 or 4 bytes (stored inline, no call per row).
            static constexpr unsigned char TERMINATOR[4] = {0, 0, 0, 0};
            unsigned char* end = static_cast<unsigned char*>(in_target) + produced;
            if (4 == unit)
            {
                std::memcpy(end, TERMINATOR, 4);
            }
            else if (2 == unit)
            {
                std::memcpy(end, TERMINATOR, 2);
            }
            else
            {
                *end = 0;
            }
            total = produced;
            if (SICONV_FULL != status)
            {
                io_targetLength = static_cast<std::int32_t>(produced);
                return;
            }
        }
        if ((nullptr != in_target) && (consumed < static_cast<std::size_t>(in_length)))
        {
            in_listener.PostWarning(ConversionResult::MAKE_STRING_RIGHT_TRUNCATION());
        }

        total += MeasureDirectRest(source, target, in_source + consumed, static_cast<std::size_t>(in_length) - consumed);
        io_targetLength = ReportedLength(static_cast<std::int64_t>(std::min<std::uint64_t>(total, INT64_MAX)));
    }
}
