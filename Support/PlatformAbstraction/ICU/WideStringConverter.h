#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "Support/PlatformAbstraction/ICU/IWStringConverter.h"

struct UConverter;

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
    class WideStringConverter : public IWStringConverter
    {
    public:
        WideStringConverter();
        ~WideStringConverter() override;

        WideStringConverter(const WideStringConverter&) = delete;
        WideStringConverter& operator=(const WideStringConverter&) = delete;

        /// Borrows one converter of an encoding for a scope: taken from the encoding's pool
        /// (or newly opened) at construction, given back at destruction. Callers that leave
        /// the converter in an error or truncated state reset it before giving it back.
        class AutoPoolConverter
        {
        public:
            /// Fails with "ICUCreateUConverterErr" when a new converter cannot be opened.
            AutoPoolConverter(WideStringConverter& in_owner, EncodingType in_encoding);
            ~AutoPoolConverter();

            AutoPoolConverter(const AutoPoolConverter&) = delete;
            AutoPoolConverter& operator=(const AutoPoolConverter&) = delete;

            UConverter* Get() const
            {
                return m_converter;
            }

        private:
            WideStringConverter& m_owner;
            EncodingType m_encoding;
            UConverter* m_converter;
        };

        void ConvertToWString(
            const void* in_buffer,
            std::int32_t in_lengthInBytes,
            EncodingType in_encoding,
            kelvo_wstring& out_string) override;

        std::int32_t GetUpperBoundLengthAsEncoding(
            const char16_t* in_units,
            std::int32_t in_unitCount,
            EncodingType in_target) override;

        std::int32_t GetUpperBoundLengthAsEncoding(const kelvo_wstring& in_string, EncodingType in_target) override;

        std::int32_t GetLengthAsEncoding(
            const char16_t* in_units,
            std::int32_t in_unitCount,
            EncodingType in_target) override;

        std::int32_t GetLengthAsEncoding(const kelvo_wstring& in_string, EncodingType in_target) override;

        std::int32_t ConvertFromWString(
            const char16_t* in_units,
            std::int32_t in_unitCount,
            void* out_buffer,
            std::int32_t in_bufferLength,
            EncodingType in_target,
            bool* out_truncated) override;

        std::int32_t ConvertFromWString(
            const kelvo_wstring& in_string,
            void* out_buffer,
            std::int32_t in_bufferLength,
            EncodingType in_target,
            bool* out_truncated) override;

        std::int32_t GetNullTerminatedStringLength(const void* in_buffer, EncodingType in_encoding) override;

        bool ConvertFromASCIIString(
            const char* in_ascii,
            std::int32_t in_length,
            void* out_target,
            std::int32_t in_targetLength,
            EncodingType in_targetEncoding,
            bool in_addNul) override;

        bool ConvertToASCIIString(
            const void* in_source,
            std::int32_t in_byteLength,
            EncodingType in_sourceEncoding,
            char* out_target,
            std::int32_t in_targetLength) override;

        /// The number of idle converters pooled for an encoding.
        std::size_t GetPooledConverterCount(EncodingType in_encoding) const;

    private:
        struct ConverterPool;

        ConverterPool& GetPool(EncodingType in_encoding) const;

        /// Encoding into any target but UTF-16LE: the fast transcoder when the buffer holds
        /// its worst case, else a pooled ICU converter.
        std::int32_t EncodeWithFallback(
            const char16_t* in_units,
            std::int32_t in_unitCount,
            std::int32_t in_sourceBytes,
            void* out_buffer,
            std::int32_t in_bufferLength,
            EncodingType in_target,
            bool& out_truncated);

        // One pool per encoding number 0 to ENC_MAX.
        std::unique_ptr<ConverterPool[]> m_pools;
    };
}
