#include "Support/PlatformAbstraction/ICU/ICUStringConverter.h"

#include <unicode/ucnv.h>

#include "Support/NumericCast.h"
#include "Support/PlatformAbstraction/ICU/ConverterErrors.h"

namespace Kelvo::Support
{
    namespace
    {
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
    }

    ICUStringConverter& ICUStringConverter::GetInstance()
    {
        // Never destroyed, so strings converted during process exit still work.
        static ICUStringConverter* s_instance = new ICUStringConverter();
        return *s_instance;
    }

    UConverter* ICUStringConverter::TakeConverter(EncodingType in_encoding)
    {
        return OpenConverter(in_encoding);
    }

    void ICUStringConverter::GiveBackConverter(EncodingType /* in_encoding */, UConverter* in_converter) noexcept
    {
        ucnv_close(in_converter);
    }

    std::int32_t ICUStringConverter::GetEncodedLengthBound(
        const char16_t* in_units,
        std::int32_t in_unitCount,
        EncodingType in_target)
    {
        const std::int64_t bytesPerUnit = GetBytesPerUnitBound(in_target);
        if (0 == bytesPerUnit)
        {
            return GetLengthAsEncoding(in_units, in_unitCount, in_target);
        }
        return KELVO_NUMERIC_CAST(std::int32_t, bytesPerUnit * in_unitCount);
    }
}
