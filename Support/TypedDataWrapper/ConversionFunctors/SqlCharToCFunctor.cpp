#include "Support/TypedDataWrapper/ConversionFunctors/SqlCharToCFunctor.h"

#include <algorithm>
#include <cstring>

#include "Support/Assertions.h"
#include "Support/EncodingInfo.h"
#include "Support/PlatformAbstraction/ICU/IWideStreamConverter.h"
#include "Support/PlatformAbstraction/ICU/WideStreamConverterFactory.h"
#include "Support/PlatformAbstraction/Platform.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCFunctorSupport.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/IConversionListener.h"
#include "tools/siconv.h"

namespace Kelvo::Support
{
    using namespace SqlToCSupport;

    namespace
    {
        /// Stack area the direct way measures the rest of a cut text in.
        constexpr std::size_t DIRECT_MEASURE_BYTES = 32768;

        /// Stack area the general way measures the rest of a cut text in.
        constexpr std::int32_t GENERAL_MEASURE_BYTES = 1024;

        /// The direct transcoders' pairs (the variant 96 counts as 6).
        bool HasDirectPair(EncodingType in_source, EncodingType in_target) noexcept
        {
            const int source = siconv_encoding(in_source);
            const int target = siconv_encoding(in_target);
            if ((SICONV_NONE == source) || (SICONV_NONE == target) || (source == target))
            {
                return false;
            }
            // The thirty pairs: UTF-8 and Latin-1 to every other; UTF-16 and Windows-1252 to
            // UTF-8, Latin-1 and Windows-1252 (and Windows-1252 to UTF-16); UTF-32 has no
            // direct source.
            switch (source)
            {
                case SICONV_UTF8:
                case SICONV_LATIN1:
                    return true;
                case SICONV_UTF16LE:
                case SICONV_UTF16BE:
                    return (SICONV_UTF8 == target) || (SICONV_LATIN1 == target) || (SICONV_CP1252 == target);
                case SICONV_CP1252:
                    return (SICONV_UTF8 == target) || (SICONV_UTF16LE == target) || (SICONV_UTF16BE == target) ||
                           (SICONV_LATIN1 == target);
                default:
                    return false;
            }
        }

        WideStreamConverterFactory& StreamConverterFactory()
        {
            if (WideStreamConverterFactory* factory = Platform::GetPlatformStreamConverterFactory())
            {
                return *factory;
            }
            // Without a platform (tools, tests): a factory of the default kind, never destroyed.
            static WideStreamConverterFactory* const s_factory = new WideStreamConverterFactory(true);
            return *s_factory;
        }
    }

    SqlCharToCFunctor::Kind SqlCharToCFunctor::ChooseKind(EncodingType in_source, EncodingType in_target) noexcept
    {
        const bool sameCodePage = (in_source == in_target) ||
                                  ((ENC_CP1252 == in_source) && (ENC_IBM_5348 == in_target)) ||
                                  ((ENC_IBM_5348 == in_source) && (ENC_CP1252 == in_target));
        if (sameCodePage || ((ENC_US_ASCII == in_source) && IsAsciiCompatibleEncoding(in_target)))
        {
            return KIND_COPY;
        }
        return HasDirectPair(in_source, in_target) ? KIND_DIRECT : KIND_GENERAL;
    }

    SqlCharToCFunctor::SqlCharToCFunctor(EncodingType in_source, EncodingType in_target, std::int32_t in_bufferLength) :
        m_source(in_source),
        m_target(in_target),
        m_bufferLength(in_bufferLength),
        m_kind(ChooseKind(in_source, in_target))
    {
    }

    SqlCharToCFunctor::~SqlCharToCFunctor() = default;

    SqlCharToCFunctor::SqlCharToCFunctor(SqlCharToCFunctor&&) noexcept = default;

    void SqlCharToCFunctor::operator()(
        const void* in_source,
        std::int32_t in_sourceLength,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener) const
    {
        const auto* source = static_cast<const unsigned char*>(in_source);
        const std::int32_t length = ConversionUtilities::NormalizeTargetLength(in_sourceLength);
        switch (m_kind)
        {
            case KIND_COPY:
                Copy(source, length, in_target, io_targetLength, in_listener);
                return;
            case KIND_DIRECT:
                Direct(source, length, in_target, io_targetLength, in_listener);
                return;
            default:
            {
                std::int32_t written = 0;
                std::int64_t total = 0;
                const std::int32_t capacity = Capacity(m_bufferLength, io_targetLength);
                CharToOtherTypesConversion::ConvertEncoding(
                    source, length, m_source, in_target, capacity, m_target, written, total, true, false, m_streamConverter, in_listener);
                io_targetLength = ReportedLength(total);
                return;
            }
        }
    }

    void SqlCharToCFunctor::Copy(
        const unsigned char* in_source,
        std::int32_t in_length,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener) const
    {
        const std::int32_t capacity = Capacity(m_bufferLength, io_targetLength);
        const std::int32_t unit = EncodingInfo::GetNumBytesInCodeUnit(m_target);
        io_targetLength = in_length;
        if (nullptr == in_target)
        {
            return;
        }
        auto* target = static_cast<unsigned char*>(in_target);
        if (static_cast<std::int64_t>(capacity) >= static_cast<std::int64_t>(in_length) + unit)
        {
            std::memcpy(target, in_source, static_cast<std::size_t>(in_length));
            std::memset(target + in_length, 0, static_cast<std::size_t>(unit));
            return;
        }
        in_listener.PostWarning(ConversionResult::MAKE_STRING_RIGHT_TRUNCATION());
        if (capacity < unit)
        {
            return;
        }
        const std::int32_t kept = ((capacity - unit) / unit) * unit;
        std::memcpy(target, in_source, static_cast<std::size_t>(kept));
        std::memset(target + kept, 0, static_cast<std::size_t>(unit));
    }

    void SqlCharToCFunctor::Direct(
        const unsigned char* in_source,
        std::int32_t in_length,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener) const
    {
        const int source = siconv_encoding(m_source);
        const int target = siconv_encoding(m_target);
        const std::int32_t capacity = ConversionUtilities::NormalizeTargetLength(io_targetLength);
        const std::int32_t unit = EncodingInfo::GetNumBytesInCodeUnit(m_target);
        std::size_t consumed = 0;
        std::uint64_t total = 0;
        if ((nullptr != in_target) && (capacity >= unit))
        {
            std::size_t produced = 0;
            const int status = siconv_convert(
                source, target, in_source, static_cast<std::size_t>(in_length), in_target,
                static_cast<std::size_t>(capacity - unit), SICONV_FINAL, consumed, produced);
            KELVO_ASSERT((SICONV_DONE == status) || (SICONV_FULL == status) || (SICONV_PARTIAL == status));
            std::memset(static_cast<unsigned char*>(in_target) + produced, 0, static_cast<std::size_t>(unit));
            total = produced;
            if (SICONV_FULL != status)
            {
                io_targetLength = static_cast<std::int32_t>(produced);
                return;
            }
        }
        if ((nullptr != in_target) && (consumed < static_cast<std::size_t>(in_length)))
        {
            in_listener.PostWarning(ConversionResult::MAKE_STRING_RIGHT_TRUNCATION());
        }

        // The rest is converted chunk by chunk only to be counted.
        unsigned char scratch[DIRECT_MEASURE_BYTES];
        while (consumed < static_cast<std::size_t>(in_length))
        {
            std::size_t used = 0;
            std::size_t produced = 0;
            const int status = siconv_convert(
                source, target, in_source + consumed, static_cast<std::size_t>(in_length) - consumed, scratch,
                sizeof(scratch), SICONV_FINAL, used, produced);
            total += produced;
            consumed += used;
            if ((SICONV_FULL != status) || (0 == used))
            {
                break;
            }
        }
        io_targetLength = ReportedLength(static_cast<std::int64_t>(std::min<std::uint64_t>(total, INT64_MAX)));
    }

    void CharToOtherTypesConversion::ConvertEncoding(
        const void* in_source,
        std::int32_t in_sourceLength,
        EncodingType in_sourceEncoding,
        void* in_target,
        std::int32_t in_capacity,
        EncodingType in_targetEncoding,
        std::int32_t& out_written,
        std::int64_t& out_totalLength,
        bool in_nullTerminate,
        bool in_truncationIsError,
        std::unique_ptr<IWideStreamConverter>& io_converter,
        IConversionListener& in_listener)
    {
        if (io_converter && io_converter->HasEncodings(in_sourceEncoding, in_targetEncoding))
        {
            io_converter->Reset();
        }
        else
        {
            io_converter = StreamConverterFactory().CreateStreamConverter(in_sourceEncoding, in_targetEncoding, in_nullTerminate);
        }
        const std::int32_t length = ConversionUtilities::NormalizeTargetLength(in_sourceLength);
        io_converter->SetSourceBuffer(in_source, length);

        // A buffer without room for a terminator receives nothing.
        const std::int32_t unit = in_nullTerminate ? EncodingInfo::GetNumBytesInCodeUnit(in_targetEncoding) : 0;
        out_written = 0;
        if ((nullptr != in_target) && (in_capacity >= std::max(unit, 1)))
        {
            io_converter->SetTargetBuffer(in_target, in_capacity);
            out_written = std::max(io_converter->Convert(true), 0);
        }
        if ((nullptr != in_target) && io_converter->HasDataToConvert())
        {
            in_listener.PostWarning(
                in_truncationIsError ? ConversionResult::MAKE_STRING_RIGHT_TRUNCATION_ERROR()
                                     : ConversionResult::MAKE_STRING_RIGHT_TRUNCATION());
        }

        std::int64_t total = out_written;
        unsigned char scratch[GENERAL_MEASURE_BYTES];
        while (io_converter->HasDataToConvert())
        {
            io_converter->SetTargetBuffer(scratch, GENERAL_MEASURE_BYTES);
            const std::int32_t produced = io_converter->Convert(true);
            if (produced <= 0)
            {
                break;
            }
            total += produced;
        }
        out_totalLength = total;
    }
}
