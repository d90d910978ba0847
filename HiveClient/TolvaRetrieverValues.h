#pragma once
// What the retriever families share: the native types of the target kinds, text parsing
// into a target kind, piecewise copying of bytes and decimals fitted to a column's scale.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "HiveClient/TolvaDataRetrieverFactory.h"
#include "HiveClient/TolvaNativeKindRanges.h"
#include "Support/IWarningListener.h"
#include "Support/LocalizableString.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"
#include "Support/TypedDataWrapper/TimestampTimeCount.h"
#include "shared-driversupport/Source/BulkFetch/DSBulkColumnBuffer.h"
#include "shared-driversupport/Source/DataConversion/DSConversionUtils.h"

namespace Kelvo::Tolva::RetrieverValues
{
    using Support::kelvo_wstring;

    template <std::int16_t T>
    struct Target;
    template <> struct Target<NATIVE_BIT> { using Type = std::uint8_t; };
    template <> struct Target<NATIVE_INT8> { using Type = std::int8_t; };
    template <> struct Target<NATIVE_UINT8> { using Type = std::uint8_t; };
    template <> struct Target<NATIVE_INT16> { using Type = std::int16_t; };
    template <> struct Target<NATIVE_UINT16> { using Type = std::uint16_t; };
    template <> struct Target<NATIVE_INT32> { using Type = std::int32_t; };
    template <> struct Target<NATIVE_UINT32> { using Type = std::uint32_t; };
    template <> struct Target<NATIVE_INT64> { using Type = std::int64_t; };
    template <> struct Target<NATIVE_UINT64> { using Type = std::uint64_t; };
    template <> struct Target<NATIVE_DOUBLE32> { using Type = float; };
    template <> struct Target<NATIVE_DOUBLE64> { using Type = double; };

    /// The text as a value of target kind T. Lenient (the default): an integer kind takes the
    /// number the text begins with. Strict: the whole text must be one number of the kind
    /// (no trailing text, no fraction for an integer kind, nothing outside its range), and
    /// a 32-bit float is parsed as one.
    template <std::int16_t T, bool Strict = false>
    typename Target<T>::Type ParseText(const char* in_text, std::size_t in_length)
    {
        using Support::NumberConverter;
        if constexpr (NATIVE_BIT == T)
        {
            const std::uint8_t value = NumberConverter::ConvertCharArrayToUInt8(in_text, in_length, true);
            if (value > 1)
            {
                ThrowTolvaDataConversionError(std::string(in_text, in_length), NATIVE_STRING, NATIVE_BIT);
            }
            return value;
        }
        else if constexpr (NATIVE_INT8 == T) { return NumberConverter::ConvertCharArrayToInt8(in_text, in_length, Strict); }
        else if constexpr (NATIVE_UINT8 == T) { return NumberConverter::ConvertCharArrayToUInt8(in_text, in_length, Strict); }
        else if constexpr (NATIVE_INT16 == T) { return NumberConverter::ConvertCharArrayToInt16(in_text, in_length, Strict); }
        else if constexpr (NATIVE_UINT16 == T) { return NumberConverter::ConvertCharArrayToUInt16(in_text, in_length, Strict); }
        else if constexpr (NATIVE_INT32 == T) { return NumberConverter::ConvertCharArrayToInt32(in_text, in_length, Strict); }
        else if constexpr (NATIVE_UINT32 == T) { return NumberConverter::ConvertCharArrayToUInt32(in_text, in_length, Strict); }
        else if constexpr (NATIVE_INT64 == T) { return NumberConverter::ConvertCharArrayToInt64(in_text, in_length, Strict); }
        else if constexpr (NATIVE_UINT64 == T) { return NumberConverter::ConvertCharArrayToUInt64(in_text, in_length, Strict); }
        else if constexpr (Strict && (NATIVE_DOUBLE32 == T))
        {
            // A double beyond the float range has no float value to convert to.
            return NumberConverter::Float_only_Impl<float>::ConvertStringToFloatingPoint(in_text, in_length, true);
        }
        else
        {
            const double value =
                NumberConverter::Float_only_Impl<double>::ConvertStringToFloatingPoint(in_text, in_length, true);
            return static_cast<typename Target<T>::Type>(value);
        }
    }

    /// Delivers the piece of the bytes from in_offset, at most in_maxSize bytes (-1: all);
    /// true when bytes remain after it. An offset past the value gives an empty piece.
    template <typename Data = Support::SqlData>
    bool CopyValuePiece(const char* in_bytes, std::size_t in_size, Data* io_data, std::int32_t in_offset, std::int32_t in_maxSize)
    {
        const std::size_t offset = (in_offset > 0) ? static_cast<std::size_t>(in_offset) : 0;
        std::size_t count = (offset < in_size) ? (in_size - offset) : 0;
        bool isMore = false;
        if ((in_maxSize >= 0) && (static_cast<std::size_t>(in_maxSize) < count))
        {
            count = static_cast<std::size_t>(in_maxSize);
            isMore = true;
        }
        io_data->SetLength(static_cast<std::uint32_t>(count));
        if (0 != count)
        {
            std::memcpy(io_data->GetBuffer(), in_bytes + offset, count);
        }
        return isMore;
    }

    /// Calls in_fill with the column buffer as its own class where it is one of the two
    /// known ones: their row steps are then direct calls a fill loop can inline.
    template <typename Fill>
    void FillBulkColumnBuffer(DriverSupport::DSBulkColumnBuffer* io_buffer, Fill&& in_fill)
    {
        if (auto* fixed = dynamic_cast<DriverSupport::DSFixedLengthBulkColumnBuffer*>(io_buffer))
        {
            in_fill(fixed);
        }
        else if (auto* variable = dynamic_cast<DriverSupport::DSVariableLengthBulkColumnBuffer*>(io_buffer))
        {
            in_fill(variable);
        }
        else
        {
            in_fill(io_buffer);
        }
    }

    /// Fits a decimal to the column's scale. The value is always cut to the scale; the
    /// warning goes to the listener when there is one.
    inline void FitDecimalToScale(Support::TDWExactNumericType& io_value,
                                  std::int64_t in_row,
                                  std::uint16_t in_column,
                                  const Support::SqlTypeMetadata* in_metadata,
                                  Support::IWarningListener* in_listener)
    {
        const std::int16_t scale = in_metadata->GetScale();
        if (io_value.GetScale() > scale)
        {
            if (nullptr != in_listener)
            {
                in_listener->PostWarning(
                    Support::DIAG_GENERAL_WARNING, 100, kelvo_wstring(u"TolvaDecimalRightTruncationWarning"),
                    {Support::LocalizableString(kelvo_wstring::CreateFromUTF8(io_value.ToString(true)))},
                    static_cast<std::int32_t>(in_row), static_cast<std::int32_t>(in_column));
            }
            io_value.SetScale(scale);
        }
    }

    /// Parses the text into the decimal and fits it to the column's scale.
    inline void SetDecimalFromText(const char* in_text,
                                   std::size_t in_length,
                                   Support::TDWExactNumericType& io_value,
                                   std::int64_t in_row,
                                   std::uint16_t in_column,
                                   const Support::SqlTypeMetadata* in_metadata,
                                   Support::IWarningListener* in_listener)
    {
        io_value.Set(in_text, in_length, true);
        FitDecimalToScale(io_value, in_row, in_column, in_metadata, in_listener);
    }

    /// The value type of a source kind as the retrievers see it: text and bytes as views of
    /// the server's data.
    template <std::int16_t S>
    struct SourceValue;
    template <> struct SourceValue<NATIVE_BOOL> { using Type = bool; };
    template <> struct SourceValue<NATIVE_INT8> { using Type = std::int8_t; };
    template <> struct SourceValue<NATIVE_INT16> { using Type = std::int16_t; };
    template <> struct SourceValue<NATIVE_INT32> { using Type = std::int32_t; };
    template <> struct SourceValue<NATIVE_INT64> { using Type = std::int64_t; };
    template <> struct SourceValue<NATIVE_DOUBLE32> { using Type = float; };
    template <> struct SourceValue<NATIVE_DOUBLE64> { using Type = double; };
    template <> struct SourceValue<NATIVE_STRING> { using Type = std::string_view; };
    template <> struct SourceValue<NATIVE_BINARY> { using Type = std::string_view; };

    template <std::int16_t S, std::int16_t T, typename Src>
    void CheckRange(const Src& in_value)
    {
        if (!IsInNativeKindRange<Src>(T, &in_value))
        {
            if constexpr (std::is_floating_point_v<Src>)
            {
                ThrowTolvaDataConversionError(NativeValueText(in_value), S, T);
            }
            else
            {
                ThrowTolvaDataConversionError(NativeValueText(static_cast<std::int64_t>(in_value)), S, T);
            }
        }
    }

    /// Whether converting source kind S into target kind T can fail (the checked cells of
    /// the conversion table); the others are plain copies, widenings or narrowings.
    template <std::int16_t S, std::int16_t T>
    constexpr bool CanConversionFail()
    {
        if constexpr ((NATIVE_BOOL == S) || (S == T))
        {
            return false;
        }
        else if constexpr ((NATIVE_INT8 == S) || (NATIVE_INT16 == S) || (NATIVE_INT32 == S))
        {
            return T <= NATIVE_UINT32;
        }
        else if constexpr (NATIVE_INT64 == S)
        {
            return T <= NATIVE_UINT64;
        }
        else if constexpr ((NATIVE_DOUBLE32 == S) || (NATIVE_DOUBLE64 == S))
        {
            return T <= NATIVE_UINT64;
        }
        else
        {
            return true;
        }
    }

    /// The source value as target kind T, written into in_out (the target's size); raises
    /// the data conversion error when it does not fit, before anything is written.
    template <std::int16_t S, std::int16_t T>
    void WriteFixed(const typename SourceValue<S>::Type& in_value, void* in_out)
    {
        using Dst = typename Target<T>::Type;
        Dst result{};
        if constexpr (NATIVE_BOOL == S)
        {
            result = static_cast<Dst>(in_value ? 1 : 0);
        }
        else if constexpr ((NATIVE_INT8 == S) || (NATIVE_INT16 == S) || (NATIVE_INT32 == S))
        {
            if constexpr ((T <= NATIVE_UINT32) && (T != S))
            {
                CheckRange<S, T>(in_value);
            }
            result = static_cast<Dst>(in_value);
        }
        else if constexpr (NATIVE_INT64 == S)
        {
            if constexpr (T <= NATIVE_UINT32)
            {
                CheckRange<S, T>(in_value);
            }
            else if constexpr (NATIVE_UINT64 == T)
            {
                if (in_value < 0)
                {
                    ThrowTolvaDataConversionError(NativeValueText(in_value), S, T);
                }
            }
            result = static_cast<Dst>(in_value);
        }
        else if constexpr ((NATIVE_DOUBLE32 == S) || (NATIVE_DOUBLE64 == S))
        {
            using Src = typename SourceValue<S>::Type;
            if constexpr (T <= NATIVE_UINT32)
            {
                CheckRange<S, T>(in_value);
            }
            else if constexpr (NATIVE_INT64 == T)
            {
                if (!((in_value >= static_cast<Src>(-0x1p63)) && (in_value < static_cast<Src>(0x1p63))))
                {
                    ThrowTolvaDataConversionError(NativeValueText(in_value), S, T);
                }
            }
            else if constexpr (NATIVE_UINT64 == T)
            {
                if (!((in_value >= static_cast<Src>(0.0)) && (in_value < static_cast<Src>(0x1p64))))
                {
                    ThrowTolvaDataConversionError(NativeValueText(in_value), S, T);
                }
            }
            result = static_cast<Dst>(in_value);
        }
        else if constexpr (NATIVE_STRING == S)
        {
            result = ParseText<T>(in_value.data(), in_value.size());
        }
        else
        {
            static_assert(NATIVE_BINARY == S);
            if constexpr (NATIVE_BIT == T)
            {
                result = BinaryToBitValue(in_value);
            }
            else
            {
                if (in_value.size() != sizeof(Dst))
                {
                    ThrowTolvaBinaryDataConversionError(std::string(in_value), T);
                }
                std::memcpy(&result, in_value.data(), sizeof(Dst));
            }
        }
        std::memcpy(in_out, &result, sizeof(Dst));
    }

    /// A number's text (character targets) or little-endian bytes (binary targets), into
    /// io_out.
    template <std::int16_t S, bool IS_BINARY>
    void ConvertToBytes(const typename SourceValue<S>::Type& in_value, std::string& io_out)
    {
        using Src = typename SourceValue<S>::Type;
        if constexpr (NATIVE_BOOL == S)
        {
            if constexpr (IS_BINARY)
            {
                io_out.assign(1, in_value ? '\1' : '\0');
            }
            else
            {
                io_out = in_value ? "true" : "false";
            }
        }
        else if constexpr (IS_BINARY)
        {
            if constexpr (std::is_floating_point_v<Src>)
            {
                using Bits = std::conditional_t<sizeof(Src) == 4, std::uint32_t, std::uint64_t>;
                Bits bits = 0;
                std::memcpy(&bits, &in_value, sizeof(bits));
                ToBinaryConverter<Bits>::Convert(bits, io_out);
            }
            else
            {
                ToBinaryConverter<Src>::Convert(in_value, io_out);
            }
        }
        else
        {
            ToStringConverter<Src>::Convert(in_value, io_out);
        }
    }

    /// The decimal text of a value (floats with 9 or 17 significant digits).
    template <std::int16_t S>
    void DecimalText(const typename SourceValue<S>::Type& in_value, std::string& io_text)
    {
        if constexpr (NATIVE_BOOL == S)
        {
            io_text = in_value ? "1" : "0";
        }
        else if constexpr ((NATIVE_STRING == S) || (NATIVE_BINARY == S))
        {
            io_text.assign(in_value.data(), in_value.size());
        }
        else
        {
            ToStringConverter<typename SourceValue<S>::Type>::Convert(in_value, io_text);
        }
    }

}

namespace Kelvo::Tolva::RetrieverValues
{
    /// A count of time units since 1970-01-01 00:00:00 UTC (in_unitsPerSecond: 1, 1000,
    /// 1000000 or 1000000000) as a timestamp; negative counts fall before 1970 with a
    /// fraction that is never negative. A count whose year the timestamp cannot hold raises
    /// the data conversion error.
    inline void TimeCountToTimestamp(std::int64_t in_count, std::int64_t in_unitsPerSecond, Support::TDWTimestamp& out_value)
    {
        if (!Support::TimestampFromTimeCount(in_count, in_unitsPerSecond, out_value))
        {
            ThrowTolvaDataConversionError(std::to_string(in_count), NATIVE_INT64, NATIVE_INT64);
        }
    }
}
