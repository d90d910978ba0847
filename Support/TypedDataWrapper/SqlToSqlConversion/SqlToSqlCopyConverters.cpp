#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlCopyConverters.h"

#include <cstring>
#include <limits>

#include "Support/EncodingInfo.h"
#include "Support/PlatformAbstraction/ICU/IWideStreamConverter.h"
#include "Support/TypedDataWrapper/ConversionFunctors/CharToOtherTypesConversion.h"
#include "Support/TypedDataWrapper/ConversionFunctors/ConversionResultHolder.h"
#include "Support/TypedDataWrapper/TDWValueUtils.h"

namespace Kelvo::Support
{
    namespace SqlToSqlSupport
    {
        Result CopyBytes(const void* in_bytes, std::uint64_t in_length, SqlData& io_target)
        {
            if (in_length > std::numeric_limits<std::uint32_t>::max())
            {
                return ConversionResult::MAKE_STRING_RIGHT_TRUNCATION_ERROR().Clone();
            }
            io_target.SetLength(static_cast<std::uint32_t>(in_length));
            std::uint64_t kept = (nullptr == io_target.GetBuffer()) ? 0 : io_target.GetLength();
            Result result;
            if (kept < in_length)
            {
                result = ConversionResult::MAKE_NEW_STRING_RIGHT_TRUNCATION();
                io_target.SetLength(static_cast<std::uint32_t>(kept));
            }
            else
            {
                kept = in_length;
            }
            if (0 != kept)
            {
                std::memcpy(io_target.GetBuffer(), in_bytes, static_cast<std::size_t>(kept));
            }
            return result;
        }

        Result ReEncode(const SqlData& in_source, SqlData& io_target, std::unique_ptr<IWideStreamConverter>& io_stream)
        {
            const EncodingType from = in_source.GetMetadata()->GetEncoding();
            const EncodingType to = io_target.GetMetadata()->GetEncoding();
            const std::uint64_t length = in_source.GetLength();
            // The re-encoder counts in signed 32 bits: a bound past that is refused whole,
            // never sized with a wrapped length and cut.
            const std::uint64_t bound = EncodingInfo::GetMaxBytesAfterConversion(length, from, to);
            constexpr std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
            if ((bound > limit) || (length > limit))
            {
                return ConversionResult::MAKE_STRING_RIGHT_TRUNCATION_ERROR().Clone();
            }
            io_target.SetLength(static_cast<std::uint32_t>(bound));
            const std::int32_t capacity =
                (nullptr == io_target.GetBuffer()) ? 0 : static_cast<std::int32_t>(io_target.GetLength());
            std::int32_t written = 0;
            std::int64_t total = 0;
            ConversionResultHolder holder;
            CharToOtherTypesConversion::ConvertEncoding(in_source.GetBuffer(), static_cast<std::int32_t>(length), from,
                io_target.GetBuffer(), capacity, to, written, total, false, false, io_stream, holder);
            io_target.SetLength(static_cast<std::uint32_t>((written < 0) ? 0 : written));
            return holder.TakeResult();
        }

        Result HexToBinary(const char* in_text, std::size_t in_length, SqlData& io_target)
        {
            KELVO_ASSERT(in_text || (0 == in_length));
            std::uint64_t bytes = in_length / 2;
            Result result;
            if (bytes > std::numeric_limits<std::uint32_t>::max())
            {
                return ConversionResult::MAKE_STRING_RIGHT_TRUNCATION_ERROR().Clone();
            }
            io_target.SetLength(static_cast<std::uint32_t>(bytes));
            const std::uint64_t room = (nullptr == io_target.GetBuffer()) ? 0 : io_target.GetLength();
            if (room < bytes)
            {
                bytes = room;
                io_target.SetLength(static_cast<std::uint32_t>(bytes));
                result = ConversionResult::MAKE_NEW_STRING_RIGHT_TRUNCATION();
            }
            auto* target = static_cast<unsigned char*>(io_target.GetBuffer());
            for (std::uint64_t i = 0; i < bytes; ++i)
            {
                const int high = TDWValueUtils::HexValue(in_text[2 * i]);
                const int low = TDWValueUtils::HexValue(in_text[2 * i + 1]);
                if ((high < 0) || (low < 0))
                {
                    // The bytes decoded so far stay; the warning prepared above gives way.
                    return ConversionResult::MAKE_NEW_INVALID_CHAR_VAL_FOR_CAST();
                }
                target[i] = static_cast<unsigned char>((high << 4) | low);
            }
            return result;
        }
    }

    template <typename S>
    CharToCharCvt<S>::CharToCharCvt() = default;

    template <typename S>
    CharToCharCvt<S>::~CharToCharCvt() = default;

    template class CharToCharCvt<NarrowText>;
    template class CharToCharCvt<WideText>;
}
