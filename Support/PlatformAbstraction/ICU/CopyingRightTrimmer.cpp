#include "Support/PlatformAbstraction/ICU/CopyingRightTrimmer.h"

#include "Support/Assertions.h"
#include "Support/NumericCast.h"
#include "Support/PlatformAbstraction/ICU/IWStringConverter.h"

namespace Kelvo::Support
{
    CopyingRightTrimmer::CopyingRightTrimmer(EncodingType in_encoding, IWStringConverter& in_converter) :
        m_converter(in_converter),
        m_encoding(in_encoding)
    {
    }

    RightTrimmer::Result CopyingRightTrimmer::RightTrim(const void* in_data, std::uint32_t in_byteLength)
    {
        if ((nullptr == in_data) || (0 == in_byteLength))
        {
            return Result(in_data, 0);
        }
        const std::int32_t byteLength = KELVO_NUMERIC_CAST(std::int32_t, in_byteLength);
        m_converter.ConvertToWString(in_data, byteLength, m_encoding, m_scratch);
        m_scratch.TrimRight();

        if (m_capacity < in_byteLength)
        {
            m_buffer = std::make_unique<unsigned char[]>(in_byteLength);
            m_capacity = in_byteLength;
        }
        bool truncated = false;
        const std::int32_t written =
            m_converter.ConvertFromWString(m_scratch, m_buffer.get(), byteLength, m_encoding, &truncated);
        // The trimmed text never needs more room than the value it came from.
        KELVO_ASSERT(!truncated);
        return Result(m_buffer.get(), static_cast<std::uint32_t>(written));
    }
}
