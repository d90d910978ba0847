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

        EnsureCapacity(in_byteLength);
        bool truncated = false;
        std::int32_t needed = 0;
        std::int32_t written = m_converter.ConvertFromWString(m_scratch, m_buffer.get(),
            static_cast<std::int32_t>(m_capacity), m_encoding, &truncated, &needed);
        if (truncated)
        {
            // Trimming never adds a character, but a stateful encoding may need more bytes
            // to end the shorter text: a value that ends in a shifted run gets the sequence
            // back to the initial state (3 more bytes in ISO-2022-JP).
            EnsureCapacity(static_cast<std::uint32_t>(needed));
            written = m_converter.ConvertFromWString(m_scratch, m_buffer.get(), static_cast<std::int32_t>(m_capacity),
                                                     m_encoding, &truncated);
            KELVO_ASSERT(!truncated);
        }
        return Result(m_buffer.get(), static_cast<std::uint32_t>(written));
    }

    void CopyingRightTrimmer::EnsureCapacity(std::uint32_t in_byteLength)
    {
        if (m_capacity < in_byteLength)
        {
            m_buffer = std::make_unique<unsigned char[]>(in_byteLength);
            m_capacity = in_byteLength;
        }
    }
}
