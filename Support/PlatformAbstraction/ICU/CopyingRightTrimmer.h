#pragma once

#include <cstdint>
#include <memory>

#include "Support/PlatformAbstraction/ICU/RightTrimmer.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class IWStringConverter;

    /// The trimmer of encodings whose blanks cannot be found byte-wise: decodes the value,
    /// trims it (U+0020 and U+0009) and encodes it again into its own buffer, which grows to
    /// the largest value seen and is then reused. The trimmed value may be longer than the
    /// value in a stateful encoding (it ends with a return to the initial state that the
    /// value did not need). One thread at a time.
    class CopyingRightTrimmer : public RightTrimmer
    {
    public:
        CopyingRightTrimmer(EncodingType in_encoding, IWStringConverter& in_converter);

        /// The result points into the trimmer's buffer, valid until the next call. Fails as
        /// the string converter does ("ICUCreateUConverterErr", "ICUConvError").
        Result RightTrim(const void* in_data, std::uint32_t in_byteLength) override;

    private:
        /// Replaces the buffer by one of in_byteLength bytes when it is smaller.
        void EnsureCapacity(std::uint32_t in_byteLength);

        IWStringConverter& m_converter;
        const EncodingType m_encoding;
        kelvo_wstring m_scratch;
        std::unique_ptr<unsigned char[]> m_buffer;
        std::uint32_t m_capacity = 0;
    };
}
