/*
 * Supplies the pooled ICU converters and the transcoder shortcuts of string conversion. Each
 * encoding has its own pool and lock, so threads working in different encodings do not contend,
 * and a converter belongs to its borrower from TakeConverter until GiveBackConverter. The
 * shortcuts hand the whole input to a transcoder in one call and return false when they cannot
 * finish it, which leaves the work to the ICU path.
 */
#include "Support/PlatformAbstraction/ICU/WideStringConverter.h"

#include <vector>

#include <unicode/ucnv.h>

#include "Support/Assertions.h"
#include "Support/PlatformAbstraction/ICU/ConverterErrors.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/kelvo_wstring.h"
#include "tools/PrintBuffer.h"
#include "tools/siconv.h"

namespace Kelvo::Support
{
    // Holds idle converters only: a borrowed one is in no pool until it is given back. The lock
    // guards the vector, not the converters in it.
    struct WideStringConverter::ConverterPool
    {
        CriticalSection m_lock;
        std::vector<UConverter*> m_converters;
    };

    namespace
    {
        /// A print buffer over bytes that a transcoder reads.
        PrintBuffer MapSource(const void* in_data, std::size_t in_length)
        {
            PrintBuffer buffer;
            buf_map(&buffer, static_cast<char*>(const_cast<void*>(in_data)), in_length);
            // Marks all the bytes as already put, which is what makes them input; a destination
            // buffer is left without this, and its put then tells how much was written.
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
    }

    WideStringConverter::WideStringConverter() : m_pools(new ConverterPool[ENC_COUNT])
    {
    }

    WideStringConverter::~WideStringConverter()
    {
        for (std::int32_t i = 0; i < ENC_COUNT; ++i)
        {
            // Takes no lock and reaches idle converters only, so all borrowed ones must be back
            // and no other thread may be using the object.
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
        // The encoding is used directly as an index, so ENC_INVALID or any other value outside the
        // range must be stopped by the assertions above.
        return m_pools[in_encoding];
    }

    std::size_t WideStringConverter::GetPooledConverterCount(EncodingType in_encoding) const
    {
        ConverterPool& pool = GetPool(in_encoding);
        CriticalSectionLock lock(pool.m_lock);
        return pool.m_converters.size();
    }

    UConverter* WideStringConverter::TakeConverter(EncodingType in_encoding)
    {
        ConverterPool& pool = GetPool(in_encoding);
        {
            CriticalSectionLock lock(pool.m_lock);
            if (!pool.m_converters.empty())
            {
                // The converter given back last is lent first. Removing it under the lock keeps
                // two threads from getting the same one.
                UConverter* converter = pool.m_converters.back();
                pool.m_converters.pop_back();
                return converter;
            }
        }
        // Opening can take a while; other threads keep using the pool meanwhile.
        return OpenConverter(in_encoding);
    }

    void WideStringConverter::GiveBackConverter(EncodingType in_encoding, UConverter* in_converter) noexcept
    {
        ConverterPool& pool = GetPool(in_encoding);
        try
        {
            CriticalSectionLock lock(pool.m_lock);
            // When push_back throws, the vector is unchanged, so the converter closed below is not
            // in the pool as well.
            pool.m_converters.push_back(in_converter);
        }
        catch (...)
        {
            // The converter is closed instead of pooled: the pool only saves openings.
            ucnv_close(in_converter);
        }
    }

    std::int32_t WideStringConverter::GetEncodedLengthBound(
        const char16_t* in_units,
        std::int32_t in_unitCount,
        EncodingType in_target)
    {
        // Two bytes a unit: 3 units give 6 bytes, which for UTF-16LE is already the exact answer
        // because the text is only copied.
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
        // A negative bound means the transcoders have none for this target, so the length is
        // worked out from the text itself.
        return GetLengthAsEncoding(in_units, in_unitCount, in_target);
    }

    bool WideStringConverter::TryFastDecode(
        const void* in_buffer,
        std::int32_t in_byteLength,
        EncodingType in_encoding,
        kelvo_wstring& out_string)
    {
        const int source = siconv_encoding(in_encoding);
        const siconv_fn transcoder = siconv_proc(source, SICONV_UTF16LE);
        if (nullptr == transcoder)
        {
            return false;
        }
        const int maxLength = siconv_max_output(source, SICONV_UTF16LE, static_cast<std::size_t>(in_byteLength));
        if (maxLength < 0)
        {
            return false;
        }
        // The string is opened at its worst-case length and cut to the real one afterwards. Each
        // path that returns from here on has to release the buffer.
        char16_t* units = out_string.GetWritableBuffer(maxLength);
        PrintBuffer src = MapSource(in_buffer, static_cast<std::size_t>(in_byteLength));
        PrintBuffer dest = MapDestination(units, static_cast<std::size_t>(maxLength));
        if (SICONV_DONE == transcoder(&src, &dest, SICONV_FINAL))
        {
            if (dest.put > static_cast<std::size_t>(maxLength))
            {
                kelvo_abort("Assertion Failed: %s", "buf_len(&dest) <= maxLength");
            }
            out_string.ReleaseWritableBuffer(static_cast<std::int32_t>(dest.put));
            return true;
        }
        // Drops whatever was decoded before the transcoder stopped, so the caller gets an empty
        // string along with the false.
        out_string.ReleaseWritableBuffer(0);
        return false;
    }

    bool WideStringConverter::TryFastEncode(
        const char16_t* in_units,
        std::int32_t in_unitCount,
        void* out_buffer,
        std::int32_t in_bufferLength,
        EncodingType in_target,
        std::int32_t& out_length,
        bool& out_truncated)
    {
        const int target = siconv_encoding(in_target);
        const siconv_fn transcoder = siconv_proc(SICONV_UTF16LE, target);
        if (nullptr == transcoder)
        {
            return false;
        }
        const std::int32_t sourceBytes = UTF16ByteLength(in_unitCount);
        const int maxSize = siconv_max_output(SICONV_UTF16LE, target, static_cast<std::size_t>(sourceBytes));
        // Asking for room for the worst case up front means that output is never cut short here,
        // hence the constant false in out_truncated. A short text may be refused although its real
        // output would fit.
        if ((maxSize < 0) || (in_bufferLength < maxSize))
        {
            return false;
        }
        PrintBuffer src = MapSource(in_units, static_cast<std::size_t>(sourceBytes));
        PrintBuffer dest = MapDestination(out_buffer, static_cast<std::size_t>(in_bufferLength));
        if (SICONV_DONE != transcoder(&src, &dest, SICONV_FINAL))
        {
            // The buffer may already hold some output at this point, while out_length and
            // out_truncated are still untouched.
            return false;
        }
        if (dest.put > static_cast<std::size_t>(maxSize))
        {
            kelvo_abort("Assertion Failed: %s", "buf_len(&dest) <= maxSize");
        }
        // Terminated when room allows, as the ICU path is.
        if (dest.put < dest.size)
        {
            // With a buffer of 10 bytes and 9 written, the NUL goes to index 9; with a buffer of 9
            // there is none. It is not counted in out_length.
            dest.buf[dest.put] = '\0';
        }
        out_truncated = false;
        out_length = static_cast<std::int32_t>(dest.put);
        return true;
    }
}
