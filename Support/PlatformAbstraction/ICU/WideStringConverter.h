#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "Support/PlatformAbstraction/ICU/AbstractICUStringConverter.h"

namespace Kelvo::Support
{
    /// The process's pooled string converter. It keeps one pool of open ICU converters per
    /// encoding so that any number of threads convert at once without opening a converter
    /// per call: a call borrows a converter, converts, and gives it back. UTF-16LE is copied
    /// directly, and the UTF and Latin encodings (and "ibm-5348", taken as Windows-1252) go
    /// through the fast transcoders before ICU is asked.
    ///
    /// Pools start empty, grow by one converter whenever every converter of an encoding is
    /// in use, never shrink, and are closed with the object. A pool's lock is held only to
    /// take or give back a converter, never while converting.
    class WideStringConverter : public AbstractICUStringConverter
    {
    public:
        WideStringConverter();
        ~WideStringConverter() override;

        WideStringConverter(const WideStringConverter&) = delete;
        WideStringConverter& operator=(const WideStringConverter&) = delete;

        /// Borrows one converter of an encoding for a scope: taken from the encoding's pool
        /// (or newly opened) at construction, given back at destruction. Callers that leave
        /// the converter in an error or truncated state reset it before giving it back.
        using AutoPoolConverter = BorrowedConverter;

        /// The number of idle converters pooled for an encoding.
        std::size_t GetPooledConverterCount(EncodingType in_encoding) const;

    private:
        struct ConverterPool;

        ConverterPool& GetPool(EncodingType in_encoding) const;

        /// An idle converter of the encoding's pool, or a newly opened one.
        UConverter* TakeConverter(EncodingType in_encoding) override;

        /// Back into the encoding's pool (closed when the pool cannot take it).
        void GiveBackConverter(EncodingType in_encoding, UConverter* in_converter) noexcept override;

        /// The fast transcoder's bound; the exact length when it has none.
        std::int32_t GetEncodedLengthBound(
            const char16_t* in_units,
            std::int32_t in_unitCount,
            EncodingType in_target) override;

        /// The fast transcoder into UTF-16LE, when there is one for the encoding.
        bool TryFastDecode(
            const void* in_buffer,
            std::int32_t in_byteLength,
            EncodingType in_encoding,
            kelvo_wstring& out_string) override;

        /// The fast transcoder from UTF-16LE, when there is one for the target and the buffer
        /// holds its worst case.
        bool TryFastEncode(
            const char16_t* in_units,
            std::int32_t in_unitCount,
            void* out_buffer,
            std::int32_t in_bufferLength,
            EncodingType in_target,
            std::int32_t& out_length,
            bool& out_truncated) override;

        // One pool per encoding number 0 to ENC_MAX.
        std::unique_ptr<ConverterPool[]> m_pools;
    };
}
