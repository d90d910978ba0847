#include "Support/PlatformAbstraction/ICU/WideStringConverter.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include "Support/Assertions.h"
#include "Support/EncodingInfo.h"
#include "Support/NumericCast.h"
#include "Support/PlatformAbstraction/ICU/ConverterErrors.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/kelvo_wstring.h"
#include "tools/PrintBuffer.h"
#include "tools/kelvo_trace.h"
#include "tools/siconv.h"

namespace Kelvo::Support
{
    struct WideStringConverter::ConverterPool
    {
        CriticalSection m_lock;
        std::vector<UConverter*> m_converters;
    };

    namespace
    {
        /// The byte of a code unit that carries an ASCII character: the first, except for
        /// the big-endian UTF-16 and UTF-32 forms, where it is the last.
        std::int32_t CharacterByteOffset(EncodingType in_encoding, std::int32_t in_unitWidth)
        {
            return ((ENC_UTF16_BE == in_encoding) || (ENC_UTF32_BE == in_encoding)) ? (in_unitWidth - 1) : 0;
        }

        /// A print buffer over bytes that a transcoder reads.
        PrintBuffer MapSource(const void* in_data, std::size_t in_length)
        {
            PrintBuffer buffer;
            buf_map(&buffer, static_cast<char*>(const_cast<void*>(in_data)), in_length);
            buffer.put = in_length;
            return buffer;
        }

        /// A print buffer over room that a transcoder writes.
        PrintBuffer MapDestination(void* out_data, std::size_t in_size)
        {
            PrintBuffer buffer;
            buf_map(&buffer, static_cast<char*>(out_data), in_size);
            return buffer;
        }

        /// A new empty ICU string; std::bad_alloc when ICU's allocator fails.
        U_ICU_NAMESPACE::UnicodeString* NewEmptyString()
        {
            U_ICU_NAMESPACE::UnicodeString* result = new U_ICU_NAMESPACE::UnicodeString();
            if (nullptr == result)
            {
                KELVO_THROW(std::bad_alloc());
            }
            return result;
        }

        /// Makes the string empty (not NULL).
        void MakeEmpty(kelvo_wstring& io_string)
        {
            if (io_string.IsNull())
            {
                io_string.AdoptICUString(NewEmptyString());
            }
            else
            {
                io_string.Remove(0);
            }
        }

        std::int32_t UTF16ByteLength(std::int32_t in_unitCount)
        {
            return KELVO_NUMERIC_CAST(std::int32_t, 2 * static_cast<std::int64_t>(in_unitCount));
        }
    }

    // AutoPoolConverter ------------------------------------------------------------------

    WideStringConverter::AutoPoolConverter::AutoPoolConverter(
        WideStringConverter& in_owner,
        EncodingType in_encoding) :
        m_owner(in_owner),
        m_encoding(in_encoding),
        m_converter(nullptr)
    {
        ConverterPool& pool = m_owner.GetPool(m_encoding);
        {
            CriticalSectionLock lock(pool.m_lock);
            if (!pool.m_converters.empty())
            {
                m_converter = pool.m_converters.back();
                pool.m_converters.pop_back();
                return;
            }
        }
        // Opening can take a while; other threads keep using the pool meanwhile.
        m_converter = OpenConverter(m_encoding);
    }

    WideStringConverter::AutoPoolConverter::~AutoPoolConverter()
    {
        ConverterPool& pool = m_owner.GetPool(m_encoding);
        try
        {
            CriticalSectionLock lock(pool.m_lock);
            pool.m_converters.push_back(m_converter);
        }
        catch (...)
        {
            ucnv_close(m_converter);
        }
    }

    // WideStringConverter ----------------------------------------------------------------

    WideStringConverter::WideStringConverter() : m_pools(new ConverterPool[ENC_COUNT])
    {
    }

    WideStringConverter::~WideStringConverter()
    {
        for (std::int32_t i = 0; i < ENC_COUNT; ++i)
        {
            for (UConverter* converter : m_pools[i].m_converters)
            {
                ucnv_close(converter);
            }
        }
    }

    WideStringConverter::ConverterPool& WideStringConverter::GetPool(EncodingType in_encoding) const
    {
        KELVO_ASSERT(0 <= in_encoding);
        KELVO_ASSERT(ENC_MAX >= in_encoding);
        return m_pools[in_encoding];
    }

    std::size_t WideStringConverter::GetPooledConverterCount(EncodingType in_encoding) const
    {
        ConverterPool& pool = GetPool(in_encoding);
        CriticalSectionLock lock(pool.m_lock);
        return pool.m_converters.size();
    }

    void WideStringConverter::ConvertToWString(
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
        if (0 == in_lengthInBytes)
        {
            MakeEmpty(out_string);
            return;
        }

        if (ENC_UTF16_LE == in_encoding)
        {
            char16_t* units = out_string.GetWritableBuffer(in_lengthInBytes);
            std::memcpy(units, in_buffer, static_cast<std::size_t>(in_lengthInBytes));
            out_string.ReleaseWritableBuffer(in_lengthInBytes);
            return;
        }

        const int source = siconv_encoding(in_encoding);
        const siconv_fn transcoder = siconv_proc(source, SICONV_UTF16LE);
        if (nullptr != transcoder)
        {
            const int maxLength =
                siconv_max_output(source, SICONV_UTF16LE, static_cast<std::size_t>(in_lengthInBytes));
            if (maxLength >= 0)
            {
                char16_t* units = out_string.GetWritableBuffer(maxLength);
                PrintBuffer src = MapSource(in_buffer, static_cast<std::size_t>(in_lengthInBytes));
                PrintBuffer dest = MapDestination(units, static_cast<std::size_t>(maxLength));
                if (SICONV_DONE == transcoder(&src, &dest, SICONV_FINAL))
                {
                    if (dest.put > static_cast<std::size_t>(maxLength))
                    {
                        kelvo_abort("Assertion Failed: %s", "buf_len(&dest) <= maxLength");
                    }
                    out_string.ReleaseWritableBuffer(static_cast<std::int32_t>(dest.put));
                    return;
                }
                out_string.ReleaseWritableBuffer(0);
            }
        }

        AutoPoolConverter converter(*this, in_encoding);
        UErrorCode status = U_ZERO_ERROR;
        U_ICU_NAMESPACE::UnicodeString* decoded = new U_ICU_NAMESPACE::UnicodeString(
            static_cast<const char*>(in_buffer), in_lengthInBytes, converter.Get(), status);
        if (nullptr == decoded)
        {
            ucnv_reset(converter.Get());
            KELVO_THROW(std::bad_alloc());
        }
        if (U_ZERO_ERROR != status)
        {
            delete decoded;
            ucnv_reset(converter.Get());
            ThrowICUConvError(status);
        }
        out_string.AdoptICUString(decoded);
    }

    std::int32_t WideStringConverter::GetUpperBoundLengthAsEncoding(
        const char16_t* in_units,
        std::int32_t in_unitCount,
        EncodingType in_target)
    {
        if (nullptr == in_units)
        {
            return 0;
        }
        const std::int32_t sourceBytes = UTF16ByteLength(in_unitCount);
        if (ENC_UTF16_LE == in_target)
        {
            return sourceBytes;
        }
        const int bound = siconv_max_output(
            SICONV_UTF16LE, siconv_encoding(in_target), static_cast<std::size_t>(sourceBytes));
        if (bound >= 0)
        {
            return bound;
        }
        return GetLengthAsEncoding(in_units, in_unitCount, in_target);
    }

    std::int32_t WideStringConverter::GetUpperBoundLengthAsEncoding(
        const kelvo_wstring& in_string,
        EncodingType in_target)
    {
        return GetUpperBoundLengthAsEncoding(in_string.GetConstBuffer(), in_string.GetLength(), in_target);
    }

    std::int32_t WideStringConverter::GetLengthAsEncoding(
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
            return UTF16ByteLength(in_unitCount);
        }
        AutoPoolConverter converter(*this, in_target);
        UErrorCode status = U_ZERO_ERROR;
        const std::int32_t length = ucnv_fromUChars(converter.Get(), nullptr, 0, in_units, in_unitCount, &status);
        if (U_ZERO_ERROR != status)
        {
            ucnv_reset(converter.Get());
            if ((status > U_ZERO_ERROR) && (U_BUFFER_OVERFLOW_ERROR != status))
            {
                ThrowICUConvError(status);
            }
        }
        return length;
    }

    std::int32_t WideStringConverter::GetLengthAsEncoding(const kelvo_wstring& in_string, EncodingType in_target)
    {
        return GetLengthAsEncoding(in_string.GetConstBuffer(), in_string.GetLength(), in_target);
    }

    std::int32_t WideStringConverter::ConvertFromWString(
        const char16_t* in_units,
        std::int32_t in_unitCount,
        void* out_buffer,
        std::int32_t in_bufferLength,
        EncodingType in_target,
        bool* out_truncated)
    {
        KELVO_ASSERT(in_bufferLength >= 0);
        KELVO_ASSERT(out_buffer);
        const std::int32_t sourceBytes = UTF16ByteLength(in_unitCount);
        bool truncated = false;
        std::int32_t result = 0;

        if (nullptr == in_units)
        {
            // NULL converts to nothing.
        }
        else if (ENC_UTF16_LE == in_target)
        {
            const std::int32_t count = std::min(in_bufferLength, sourceBytes) & ~1;
            std::memcpy(out_buffer, in_units, static_cast<std::size_t>(count));
            truncated = count < sourceBytes;
            result = count;
        }
        else
        {
            result = EncodeWithFallback(in_units, in_unitCount, sourceBytes, out_buffer, in_bufferLength, in_target, truncated);
        }

        if (nullptr != out_truncated)
        {
            *out_truncated = truncated;
        }
        return result;
    }

    std::int32_t WideStringConverter::EncodeWithFallback(
        const char16_t* in_units,
        std::int32_t in_unitCount,
        std::int32_t in_sourceBytes,
        void* out_buffer,
        std::int32_t in_bufferLength,
        EncodingType in_target,
        bool& out_truncated)
    {
        const int target = siconv_encoding(in_target);
        const siconv_fn transcoder = siconv_proc(SICONV_UTF16LE, target);
        if (nullptr != transcoder)
        {
            const int maxSize = siconv_max_output(SICONV_UTF16LE, target, static_cast<std::size_t>(in_sourceBytes));
            if ((maxSize >= 0) && (in_bufferLength >= maxSize))
            {
                PrintBuffer src = MapSource(in_units, static_cast<std::size_t>(in_sourceBytes));
                PrintBuffer dest = MapDestination(out_buffer, static_cast<std::size_t>(in_bufferLength));
                if (SICONV_DONE == transcoder(&src, &dest, SICONV_FINAL))
                {
                    if (dest.put > static_cast<std::size_t>(maxSize))
                    {
                        kelvo_abort("Assertion Failed: %s", "buf_len(&dest) <= maxSize");
                    }
                    // Terminated when room allows, as the ICU path is.
                    if (dest.put < dest.size)
                    {
                        dest.buf[dest.put] = '\0';
                    }
                    out_truncated = false;
                    return static_cast<std::int32_t>(dest.put);
                }
            }
        }

        AutoPoolConverter converter(*this, in_target);
        UErrorCode status = U_ZERO_ERROR;
        const std::int32_t length = ucnv_fromUChars(
            converter.Get(), static_cast<char*>(out_buffer), in_bufferLength, in_units, in_unitCount, &status);
        switch (status)
        {
            case U_ZERO_ERROR:
                out_truncated = false;
                break;
            case U_STRING_NOT_TERMINATED_WARNING:
                ucnv_reset(converter.Get());
                out_truncated = false;
                break;
            case U_BUFFER_OVERFLOW_ERROR:
                ucnv_reset(converter.Get());
                out_truncated = true;
                break;
            default:
                ucnv_reset(converter.Get());
                ThrowICUConvError(status);
        }
        return length;
    }

    std::int32_t WideStringConverter::ConvertFromWString(
        const kelvo_wstring& in_string,
        void* out_buffer,
        std::int32_t in_bufferLength,
        EncodingType in_target,
        bool* out_truncated)
    {
        return ConvertFromWString(
            in_string.GetConstBuffer(), in_string.GetLength(), out_buffer, in_bufferLength, in_target, out_truncated);
    }

    std::int32_t WideStringConverter::GetNullTerminatedStringLength(const void* in_buffer, EncodingType in_encoding)
    {
        return EncodingInfo::GetNullTerminatedStringLength(in_buffer, in_encoding);
    }

    bool WideStringConverter::ConvertFromASCIIString(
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
        auto* target = static_cast<unsigned char*>(out_target);
        if (in_targetLength < needed)
        {
            if (in_targetLength > 0)
            {
                std::memset(target, 0, static_cast<std::size_t>(in_targetLength));
            }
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

    bool WideStringConverter::ConvertToASCIIString(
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
        const std::int32_t units = in_byteLength / width;
        if (in_targetLength < static_cast<std::int64_t>(units) + 1)
        {
            return false;
        }
        const std::int32_t offset = CharacterByteOffset(in_sourceEncoding, width);
        const auto* source = static_cast<const unsigned char*>(in_source);
        bool allSingleBytes = true;
        for (std::int32_t i = 0; i < units; ++i)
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
        out_target[units] = '\0';
        return allSingleBytes;
    }
}
