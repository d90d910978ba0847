#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Support/EncodingType.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCFunctorSupport.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/IConversionListener.h"
#include "Support/TypedDataWrapper/TDWType.h"

namespace Kelvo::Support
{
    /// The bodies shared by every source family: binary data to C bytes and hexadecimal
    /// text, the identity copies, the raw SQL_C_BINARY image of fixed-size values and the
    /// refusal of multi-field interval targets.
    ///
    /// Capacities: a body that knows the bound buffer length (in_bufferLength) uses the
    /// smaller of it and the length the call brings in, so a converter kept across a rebind
    /// to a smaller buffer never writes past it.
    class SqlBinaryToCFunctor
    {
    public:
        /// Bytes to SQL_C_BINARY (also character sources): as many as fit, string right
        /// truncation when some were left out or the source goes on; the length out is the
        /// source length. Inline: a bulk copy of short values is mostly this call.
        static void CopyBytes(
            const void* in_source,
            std::int32_t in_sourceLength,
            std::int32_t in_bufferLength,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener)
        {
            const std::int32_t capacity = SqlToCSupport::Capacity(in_bufferLength, io_targetLength);
            const std::int32_t length = ConversionUtilities::NormalizeTargetLength(in_sourceLength);
            io_targetLength = length;
            if (nullptr == in_target)
            {
                return;
            }
            const std::int32_t copied = std::min(capacity, length);
            if (copied > 0)
            {
                std::memcpy(in_target, in_source, static_cast<std::size_t>(copied));
            }
            const bool continues = (in_sourceLength < 0) && (0 != length);
            if ((copied < length) || continues)
            {
                in_listener.PostWarning(ConversionResult::MAKE_STRING_RIGHT_TRUNCATION());
            }
        }

        /// Bytes as upper-case hexadecimal text with a NUL, only whole bytes; the length out
        /// is twice the source length (the overflow marker beyond INT32_MAX).
        static void ToHexChar(
            const void* in_source,
            std::int32_t in_sourceLength,
            std::int32_t in_bufferLength,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);

        /// The same text in a wide encoding, an even number of characters.
        static void ToHexWChar(
            const void* in_source,
            std::int32_t in_sourceLength,
            std::int32_t in_bufferLength,
            EncodingType in_encoding,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);

        /// Posts interval field overflow kind 2; writes nothing, leaves the length alone.
        static void RejectMultiFieldInterval(IConversionListener& in_listener);

        /// The bytes of a value's SQL_C_BINARY image: its width, or numeric value out of range
        /// kind 2 when the bound buffer is shorter (the length out is then that capacity).
        /// Padding inside the image is written as zeros.
        static void RawCopy(
            TDWType in_sourceType,
            const void* in_source,
            std::int32_t in_bufferLength,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);

        /// The width of the SQL_C_BINARY image of a fixed-size source; 0 for other types.
        static std::size_t GetRawImageWidth(TDWType in_sourceType) noexcept;

        /// Fills out_image (GetRawImageWidth bytes) with the image of the value.
        static void MakeRawImage(TDWType in_sourceType, const void* in_source, unsigned char* out_image);

        /// The value copied unchanged (the C type has its memory form).
        template <std::size_t Width>
        static void IdentityCopy(const void* in_source, void* in_target, std::int32_t& io_targetLength) noexcept
        {
            io_targetLength = static_cast<std::int32_t>(Width);
            if (nullptr != in_target)
            {
                std::memcpy(in_target, in_source, Width);
            }
        }
    };
}
