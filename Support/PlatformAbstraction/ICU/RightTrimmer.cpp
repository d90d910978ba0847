/*
 * Picks how trailing blanks are removed for an encoding: by single bytes, by UTF-16 or UTF-32
 * units in the right byte order, or through a string converter for everything else.
 */
#include "Support/PlatformAbstraction/ICU/RightTrimmer.h"

#include "Support/PlatformAbstraction/ICU/CodeUnitRightTrimmer.h"
#include "Support/PlatformAbstraction/ICU/CopyingRightTrimmer.h"
#include "Support/PlatformHooks.h"

namespace Kelvo::Support
{
    namespace
    {
        /// Encodings in which a byte 0x20 or 0x09 is always a space or a tab.
        bool IsSingleByteBlankEncoding(EncodingType in_encoding)
        {
            // Both bounds are inclusive: in(5, 16) accepts 5 and 16 but not 4 or 17.
            const auto in = [in_encoding](std::int32_t in_low, std::int32_t in_high) {
                return (in_low <= in_encoding) && (in_encoding <= in_high);
            };
            return in(0, 0) || in(5, 16) || in(20, 20) || in(29, 31) || in(33, 36) || in(40, 40) || in(54, 61) ||
                   in(68, 70) || in(82, 83) || in(85, 89);
        }
    }

    std::unique_ptr<RightTrimmer> RightTrimmer::Create(EncodingType in_encoding)
    {
        // Tested before the switch, so a value inside those ranges never reaches the cases below.
        if (IsSingleByteBlankEncoding(in_encoding))
        {
            return std::make_unique<SingleByteRightTrimmer>();
        }
        switch (in_encoding)
        {
            case ENC_UTF16_LE:
                return std::make_unique<UTF16LERightTrimmer>();
            case ENC_UTF16_BE:
                return std::make_unique<UTF16BERightTrimmer>();
            case ENC_UTF32_LE:
                return std::make_unique<UTF32LERightTrimmer>();
            case ENC_UTF32_BE:
                return std::make_unique<UTF32BERightTrimmer>();
            default:
                // Also takes any value not recognised above, so a new encoding lands here until it
                // is listed.
                return std::make_unique<CopyingRightTrimmer>(in_encoding, PlatformHooks::GetWStringConverter());
        }
    }
}
