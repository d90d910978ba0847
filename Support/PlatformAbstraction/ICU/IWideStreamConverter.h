#pragma once

#include <cstdint>

#include "Support/EncodingType.h"

namespace Kelvo::Support
{
    /// Converts character data between two encodings when neither side fits one buffer: the
    /// source arrives in chunks and the output goes into a sequence of caller buffers. No
    /// character is lost or duplicated where a chunk or a buffer ends.
    ///
    /// Calling order: SetTargetBuffer; then for each source chunk SetSourceBuffer and
    /// Convert(false). -1 asks for the next chunk; a byte count means the output buffer is
    /// complete: take it, set the next output buffer and call Convert again (held-back output
    /// goes first). After the last chunk call Convert(true), repeating with new output
    /// buffers while it reports a complete buffer and HasDataToConvert is true. Reset
    /// prepares the converter for a new value.
    ///
    /// A converter belongs to one conversion on one thread.
    class IWideStreamConverter
    {
    public:
        virtual ~IWideStreamConverter() = default;

        /// The next source chunk: in_length bytes, or KELVO_NTS.
        virtual void SetSourceBuffer(const void* in_buffer, std::int32_t in_length) = 0;

        /// The next output buffer: in_length bytes, or KELVO_NTS (the length of the
        /// NUL-terminated text it holds).
        virtual void SetTargetBuffer(void* in_buffer, std::int32_t in_length) = 0;

        /// True when the converter was made for exactly this pair.
        virtual bool HasEncodings(EncodingType in_source, EncodingType in_target) const = 0;

        /// Converts; the bytes written into the current output buffer (its NUL excluded) once
        /// that buffer is complete or the last chunk is converted, else -1.
        virtual std::int32_t Convert(bool in_isLastChunk) = 0;

        /// True while source bytes or held-back output remain.
        virtual bool HasDataToConvert() const = 0;

        virtual void Reset() = 0;

        /// True while source bytes are held inside the converter.
        virtual bool HasPendingSource() const = 0;
    };
}
