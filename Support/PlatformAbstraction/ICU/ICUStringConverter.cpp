#include "Support/PlatformAbstraction/ICU/ICUStringConverter.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unicode/utypes.h>

#include "Support/Assertions.h"
#include "Support/EncodingInfo.h"
#include "Support/ErrorException.h"
#include "Support/NumericCast.h"
#include "Support/PlatformAbstraction/ICU/ICUUtils.h"
#include "Support/kelvo_wstring.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::Support
{
    namespace
    {
        [[noreturn]] void ThrowConversionError(UErrorCode in_status)
        {
            KELVO_THROW(ErrorException(
                DIAG_GENERAL_ERROR,
                SUPPORT_ERROR,
                "ICUConvError",
                std::vector<LocalizableString>{
                    LocalizableString(kelvo_wstring::CreateFromUTF8(std::to_string(static_cast<int>(in_status)))),
                    LocalizableString(kelvo_wstring::CreateFromUTF8(u_errorName(in_status)))}));
        }

        // Opens the ICU converter of an encoding; closes it when it goes.
        icu::LocalUConverterPointer OpenConverter(EncodingType in_encoding)
        {
            const char* name = ICUUtils::GetEncoding(in_encoding);
            UErrorCode status = U_ZERO_ERROR;
            icu::LocalUConverterPointer converter(ucnv_open(name, &status));
            if (converter.isNull() || ((U_ZERO_ERROR != status) && (U_AMBIGUOUS_ALIAS_WARNING != status)))
            {
                KELVO_TRACE(1, "ucnv_open() failed with %s", u_errorName(status));
                KELVO_THROW(ErrorException(
                    DIAG_GENERAL_ERROR,
                    SUPPORT_ERROR,
                    "ICUCreateUConverterErr",
                    std::vector<LocalizableString>{LocalizableString(kelvo_wstring::CreateFromUTF8(name))}));
            }
            return converter;
        }

        // Bytes the encoded form of one UTF-16 code unit can take at most, for the encodings
        // with a fixed bound; 0 when the exact length must be measured.
        std::int64_t GetBytesPerUnitBound(EncodingType in_target)
        {
            switch (in_target)
            {
                case ENC_UTF8:
                    return 3;
                case ENC_UTF16_LE:
                case ENC_UTF16_BE:
                    return 2;
                case ENC_UTF32_LE:
                case ENC_UTF32_BE:
                    return 4;
                case ENC_LATIN1:
                case ENC_CP1252:
                case ENC_IBM_5348:
                    return 1;
                default:
                    return 0;
            }
        }

        // The byte of a code unit that carries an ASCII character.
        std::int32_t CharacterByteOffset(EncodingType in_encoding, std::int32_t in_unitWidth)
        {
            return ((ENC_UTF16_BE == in_encoding) || (ENC_UTF32_BE == in_encoding)) ? (in_unitWidth - 1) : 0;
        }
    }

    ICUStringConverter& ICUStringConverter::GetInstance()
    {
        // Never destroyed, so strings converted during process exit still work.
        static ICUStringConverter* s_instance = new ICUStringConverter();
        return *s_instance;
    }

    void ICUStringConverter::ConvertToWString(
        const void* in_buffer,
        std::int32_t in_lengthInBytes,
        EncodingType in_encoding,
        kelvo_wstring& out_string)
    {
        if (nullptr == in_buffer)
        {
            out_string.AdoptICUString(nullptr);
            return;
        }
        if (KELVO_NTS == in_lengthInBytes)
        {
            in_lengthInBytes = GetNullTerminatedStringLength(in_buffer, in_encoding);
        }
        KELVO_ASSERT(in_lengthInBytes >= 0);

        icu::UnicodeString* decoded = nullptr;
        if (0 == in_lengthInBytes)
        {
            decoded = new icu::UnicodeString();
        }
        else if (ENC_UTF16_LE == in_encoding)
        {
            // The code units of this machine are UTF-16LE: copy them (an odd last byte is
            // dropped; the units are not validated).
            const std::int32_t unitCount = in_lengthInBytes / 2;
            decoded = new icu::UnicodeString(unitCount, 0, 0);
            if (nullptr != decoded)
            {
                char16_t* units = decoded->getBuffer(unitCount);
                if (nullptr != units)
                {
                    std::memcpy(units, in_buffer, static_cast<std::size_t>(unitCount) * 2);
                }
                decoded->releaseBuffer(nullptr == units ? 0 : unitCount);
            }
        }
        else
        {
            icu::LocalUConverterPointer converter = OpenConverter(in_encoding);
            UErrorCode status = U_ZERO_ERROR;
            decoded = new icu::UnicodeString(static_cast<const char*>(in_buffer), in_lengthInBytes, converter.getAlias(), status);
            if ((nullptr != decoded) && (U_ZERO_ERROR != status))
            {
                delete decoded;
                ThrowConversionError(status);
            }
        }
        if ((nullptr == decoded) || decoded->isBogus())
        {
            delete decoded;
            KELVO_THROW(std::bad_alloc());
        }
        out_string.AdoptICUString(decoded);
    }

    std::int32_t ICUStringConverter::GetUpperBoundLengthAsEncoding(
        const char16_t* in_units,
        std::int32_t in_unitCount,
        EncodingType in_target)
    {
        if (nullptr == in_units)
        {
            return 0;
        }
        const std::int64_t bytesPerUnit = GetBytesPerUnitBound(in_target);
        if (0 == bytesPerUnit)
        {
            return GetLengthAsEncoding(in_units, in_unitCount, in_target);
        }
        return KELVO_NUMERIC_CAST(std::int32_t, bytesPerUnit * in_unitCount);
    }

    std::int32_t ICUStringConverter::GetUpperBoundLengthAsEncoding(const kelvo_wstring& in_string, EncodingType in_target)
    {
        return GetUpperBoundLengthAsEncoding(in_string.GetConstBuffer(), in_string.GetLength(), in_target);
    }

    std::int32_t ICUStringConverter::GetLengthAsEncoding(
        const char16_t* in_units,
        std::int32_t in_unitCount,
        EncodingType in_target)
    {
        if (nullptr == in_units)
        {
            return 0;
        }
        if (ENC_UTF16_LE == in_target)
        {
            return KELVO_NUMERIC_CAST(std::int32_t, 2 * static_cast<std::int64_t>(in_unitCount));
        }
        icu::LocalUConverterPointer converter = OpenConverter(in_target);
        UErrorCode status = U_ZERO_ERROR;
        const std::int32_t length = ucnv_fromUChars(converter.getAlias(), nullptr, 0, in_units, in_unitCount, &status);
        if (U_FAILURE(status) && (U_BUFFER_OVERFLOW_ERROR != status))
        {
            ThrowConversionError(status);
        }
        return length;
    }

    std::int32_t ICUStringConverter::GetLengthAsEncoding(const kelvo_wstring& in_string, EncodingType in_target)
    {
        return GetLengthAsEncoding(in_string.GetConstBuffer(), in_string.GetLength(), in_target);
    }

    std::int32_t ICUStringConverter::ConvertFromWString(
        const char16_t* in_units,
        std::int32_t in_unitCount,
        void* in_buffer,
        std::int32_t in_bufferLength,
        EncodingType in_target,
        bool* out_truncated)
    {
        KELVO_ASSERT(in_bufferLength >= 0);
        KELVO_ASSERT(in_buffer);
        const std::int32_t sourceBytes = KELVO_NUMERIC_CAST(std::int32_t, 2 * static_cast<std::int64_t>(in_unitCount));
        bool truncated = false;
        std::int32_t result = 0;
        if (nullptr == in_units)
        {
            result = 0;
        }
        else if (ENC_UTF16_LE == in_target)
        {
            // A plain copy; a surrogate pair may be cut, no terminator is written.
            const std::int32_t count = std::min(in_bufferLength, sourceBytes) & ~1;
            std::memcpy(in_buffer, in_units, static_cast<std::size_t>(count));
            truncated = count < sourceBytes;
            result = count;
        }
        else
        {
            icu::LocalUConverterPointer converter = OpenConverter(in_target);
            UErrorCode status = U_ZERO_ERROR;
            result = ucnv_fromUChars(
                converter.getAlias(), static_cast<char*>(in_buffer), in_bufferLength, in_units, in_unitCount, &status);
            if (U_BUFFER_OVERFLOW_ERROR == status)
            {
                truncated = true;
            }
            else if ((U_ZERO_ERROR != status) && (U_STRING_NOT_TERMINATED_WARNING != status))
            {
                ThrowConversionError(status);
            }
        }
        if (nullptr != out_truncated)
        {
            *out_truncated = truncated;
        }
        return result;
    }

    std::int32_t ICUStringConverter::ConvertFromWString(
        const kelvo_wstring& in_string,
        void* out_buffer,
        std::int32_t in_bufferLength,
        EncodingType in_target,
        bool* out_truncated)
    {
        return ConvertFromWString(
            in_string.GetConstBuffer(), in_string.GetLength(), out_buffer, in_bufferLength, in_target, out_truncated);
    }

    std::int32_t ICUStringConverter::GetNullTerminatedStringLength(const void* in_buffer, EncodingType in_encoding)
    {
        return EncodingInfo::GetNullTerminatedStringLength(in_buffer, in_encoding);
    }

    bool ICUStringConverter::ConvertFromASCIIString(
        const char* in_ascii,
        std::int32_t in_length,
        void* out_target,
        std::int32_t in_targetLength,
        EncodingType in_targetEncoding,
        bool in_addNul)
    {
        if (in_length < 0)
        {
            return true;
        }
        const std::int32_t width = EncodingInfo::GetNumBytesInCodeUnit(in_targetEncoding);
        const std::int64_t needed = static_cast<std::int64_t>(in_length) * width + (in_addNul ? width : 0);
        unsigned char* target = static_cast<unsigned char*>(out_target);
        if (in_targetLength < needed)
        {
            std::memset(target, 0, static_cast<std::size_t>(std::max(in_targetLength, 0)));
            return false;
        }
        std::memset(target, 0, static_cast<std::size_t>(needed));
        const std::int32_t offset = CharacterByteOffset(in_targetEncoding, width);
        for (std::int32_t i = 0; i < in_length; ++i)
        {
            target[static_cast<std::size_t>(i) * width + offset] = static_cast<unsigned char>(in_ascii[i]);
        }
        return true;
    }

    bool ICUStringConverter::ConvertToASCIIString(
        const void* in_source,
        std::int32_t in_byteLength,
        EncodingType in_sourceEncoding,
        char* out_target,
        std::int32_t in_targetLength)
    {
        if (in_byteLength < 0)
        {
            return true;
        }
        const std::int32_t width = EncodingInfo::GetNumBytesInCodeUnit(in_sourceEncoding);
        const std::int32_t unitCount = in_byteLength / width;
        if (in_targetLength < static_cast<std::int64_t>(unitCount) + 1)
        {
            return false;
        }
        const unsigned char* source = static_cast<const unsigned char*>(in_source);
        const std::int32_t offset = CharacterByteOffset(in_sourceEncoding, width);
        bool allSingleBytes = true;
        for (std::int32_t i = 0; i < unitCount; ++i)
        {
            const unsigned char* unit = source + static_cast<std::size_t>(i) * width;
            out_target[i] = static_cast<char>(unit[offset]);
            for (std::int32_t b = 0; b < width; ++b)
            {
                if ((b != offset) && (0 != unit[b]))
                {
                    allSingleBytes = false;
                }
            }
        }
        out_target[unitCount] = '\0';
        return allSingleBytes;
    }
}
