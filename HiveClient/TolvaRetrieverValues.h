#pragma once
// What the retriever families share: the native types of the target kinds, text parsing
// into a target kind, piecewise copying of bytes and decimals fitted to a column's scale.

#include <cstdint>
#include <cstring>
#include <string>

#include "HiveClient/TolvaDataRetrieverFactory.h"
#include "HiveClient/TolvaNativeKindRanges.h"
#include "Support/IWarningListener.h"
#include "Support/LocalizableString.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"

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

    template <std::int16_t T>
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
        else if constexpr (NATIVE_INT8 == T) { return NumberConverter::ConvertCharArrayToInt8(in_text, in_length, false); }
        else if constexpr (NATIVE_UINT8 == T) { return NumberConverter::ConvertCharArrayToUInt8(in_text, in_length, false); }
        else if constexpr (NATIVE_INT16 == T) { return NumberConverter::ConvertCharArrayToInt16(in_text, in_length, false); }
        else if constexpr (NATIVE_UINT16 == T) { return NumberConverter::ConvertCharArrayToUInt16(in_text, in_length, false); }
        else if constexpr (NATIVE_INT32 == T) { return NumberConverter::ConvertCharArrayToInt32(in_text, in_length, false); }
        else if constexpr (NATIVE_UINT32 == T) { return NumberConverter::ConvertCharArrayToUInt32(in_text, in_length, false); }
        else if constexpr (NATIVE_INT64 == T) { return NumberConverter::ConvertCharArrayToInt64(in_text, in_length, false); }
        else if constexpr (NATIVE_UINT64 == T) { return NumberConverter::ConvertCharArrayToUInt64(in_text, in_length, false); }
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

    /// Parses the text into the decimal and fits it to the column's scale. The value is
    /// always cut to the scale; the warning goes to the listener when there is one.
    inline void SetDecimalFromText(const char* in_text,
                                   std::size_t in_length,
                                   Support::TDWExactNumericType& io_value,
                                   std::int64_t in_row,
                                   std::uint16_t in_column,
                                   const Support::SqlTypeMetadata* in_metadata,
                                   Support::IWarningListener* in_listener)
    {
        io_value.Set(in_text, in_length, true);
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

}
