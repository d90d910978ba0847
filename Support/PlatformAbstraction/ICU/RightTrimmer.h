#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "Support/EncodingType.h"

namespace Kelvo::Support
{
    /// Removes trailing spaces and tabs from character data held as bytes of one encoding,
    /// without decoding it where the encoding allows, so that values differing only by
    /// trailing blanks hash and compare alike.
    class RightTrimmer
    {
    public:
        /// The trimmed data and its length in bytes.
        using Result = std::pair<const void*, std::uint32_t>;

        virtual ~RightTrimmer() = default;

        /// The trimmer for an encoding: in place for the single-byte encodings (UTF-8
        /// included), UTF-16 and UTF-32; by decoding and encoding again for the others.
        static std::unique_ptr<RightTrimmer> Create(EncodingType in_encoding);

        /// The value without its trailing blanks. The in-place trimmers return in_data
        /// itself; a decoding trimmer returns its own buffer, valid until its next call.
        /// A null in_data gives (null, 0).
        virtual Result RightTrim(const void* in_data, std::uint32_t in_byteLength) = 0;
    };
}
