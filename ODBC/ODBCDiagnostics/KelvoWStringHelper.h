#pragma once

#include <cstdint>
#include <limits>

#include "ODBC/Common/OutputLength.h"
#include "Support/EncodingType.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::ODBC
{
    class DiagManager;

    /// Copies a kelvo_wstring into an application's SQLWCHAR buffer under ODBC's rules: as
    /// many whole characters as fit before one NUL code unit, the full length reported
    /// whatever was cut, and the 01004 warning "StrRightTruncWarn" when the text was cut.
    class KelvoWStringHelper
    {
    public:
        KelvoWStringHelper() = delete;

        /// in_lengthInCharacters: the buffer length and the reported length count code units
        /// of the driver manager's encoding, else bytes. With a buffer, a negative length
        /// other than SQL_NTS throws InvalidArgumentException (KV_ERR_INVALID_ARG) and writes
        /// nothing. A full length T cannot hold is reported as the length written (the largest
        /// value T holds without a buffer: TextOutputLength). A truncation
        /// posts the warning on in_warnings when given and sets *out_truncated when given
        /// (which is cleared otherwise).
        template <typename T>
        static void DoExtract(
            const Support::kelvo_wstring& in_text,
            bool in_lengthInCharacters,
            void* out_buffer,
            T in_bufferLength,
            T* out_length,
            DiagManager* in_warnings,
            bool* out_truncated);

    private:
        /// The shared work, with 32-bit lengths; the full length is returned, and the length
        /// written into the buffer (-1 without a buffer) goes to *out_written.
        static std::int32_t Extract(
            const Support::kelvo_wstring& in_text,
            bool in_lengthInCharacters,
            void* out_buffer,
            std::int32_t in_bufferLength,
            const char* in_file,
            int in_line,
            DiagManager* in_warnings,
            bool* out_truncated,
            std::int32_t* out_written);
    };

    template <typename T>
    void KelvoWStringHelper::DoExtract(
        const Support::kelvo_wstring& in_text,
        bool in_lengthInCharacters,
        void* out_buffer,
        T in_bufferLength,
        T* out_length,
        DiagManager* in_warnings,
        bool* out_truncated)
    {
        std::int32_t written = -1;
        const std::int32_t length = Extract(
            in_text, in_lengthInCharacters, out_buffer, static_cast<std::int32_t>(in_bufferLength), __FILE__, __LINE__,
            in_warnings, out_truncated, &written);
        if (nullptr != out_length)
        {
            *out_length = TextOutputLength<T>(length, written);
        }
    }
}
