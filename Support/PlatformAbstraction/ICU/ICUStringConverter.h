#pragma once

#include "Support/PlatformAbstraction/ICU/IWStringConverter.h"

namespace Kelvo::Support
{
    /// A string converter that opens an ICU converter for every call: the process's
    /// converter until the platform's pooled one is registered, and the reference the
    /// pooled one is tested against. Stateless, so any number of threads may use it.
    class ICUStringConverter : public IWStringConverter
    {
    public:
        /// One process-wide instance, never destroyed.
        static ICUStringConverter& GetInstance();

        void ConvertToWString(
            const void* in_buffer,
            std::int32_t in_byteLength,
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
    };
}
