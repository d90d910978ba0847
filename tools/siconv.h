#pragma once

// Fast transcoders between the seven encodings that carry nearly all character data
// the driver moves, without ICU. A transcoder converts the bytes [get, put) of one
// print buffer into another, writes whole characters only, and reports exactly how
// far it got so that callers can resume with the next chunk or the next output
// buffer.

#include <cstddef>
#include <cstdint>

namespace Kelvo
{
    struct PrintBuffer;

    // Transcoder numbers; the same numbers as the first encoding types.
    enum SiconvEncoding : int
    {
        SICONV_UTF8 = 0,
        SICONV_UTF16LE = 1,
        SICONV_UTF16BE = 2,
        SICONV_UTF32LE = 3,
        SICONV_UTF32BE = 4,
        SICONV_LATIN1 = 5,
        SICONV_CP1252 = 6,
        SICONV_NONE = 7
    };

    // Flags of a transcoder call.
    constexpr int SICONV_FINAL = 1;          // no more input follows this chunk
    constexpr int SICONV_STRICT_UTF8 = 2;    // Unicode well-formedness rules for UTF-8 input

    // Statuses of a transcoder call.
    constexpr int SICONV_DONE = 0;           // every source byte was consumed
    constexpr int SICONV_PARTIAL = -2;       // the chunk ends inside a character (left unconsumed)
    constexpr int SICONV_FULL = -3;          // no room for the next character (source stands at it)

    // (source, destination, flags) -> status. Advances the source's get past every
    // converted character and the destination's put past the written bytes.
    using siconv_fn = int (*)(PrintBuffer* io_source, PrintBuffer* io_destination, int in_flags);

    // The transcoder number of an encoding type: "ibm-5348" (96) is Windows-1252,
    // 0 to 6 are themselves, everything else has no transcoder.
    int siconv_encoding(int in_encodingType);

    // The transcoder for a pair, or null when there is none (also for SICONV_NONE).
    // Numbers above 7 are programming errors and end the process.
    siconv_fn siconv_proc(int in_source, int in_destination);

    // Worst-case output in bytes for in_length input bytes, or -1 when there is no
    // bound (a number of 7 or more, or a length whose bound would not fit 32 bits).
    int siconv_max_output(int in_source, int in_destination, size_t in_length);

    // Which code a raw conversion runs. Every path gives the same result; the choice
    // exists so that tests and benchmarks can hold the paths against each other.
    enum class SiconvPath
    {
        Vector,     // 16-byte SIMD blocks where the processor has them, then as Scalar
        Scalar,     // word-at-a-time runs of simple characters, then one character at a time
        PerChar     // one character at a time: the reference
    };

    // The transcoder of a pair over plain byte ranges. Returns the status, or -1 when
    // the pair has no transcoder; out_consumed and out_produced receive how many bytes
    // were read and written.
    int siconv_convert(
        int in_source,
        int in_destination,
        const void* in_input,
        size_t in_inputLength,
        void* out_output,
        size_t in_outputLength,
        int in_flags,
        size_t& out_consumed,
        size_t& out_produced,
        SiconvPath in_path = SiconvPath::Vector);

    // Fixed entry points for the final chunk (flags 1).
    int siconv_utf16le_to_latin1(PrintBuffer* io_source, PrintBuffer* io_destination);
    int siconv_utf16le_to_cp1252(PrintBuffer* io_source, PrintBuffer* io_destination);
    int siconv_utf16le_to_utf8(PrintBuffer* io_source, PrintBuffer* io_destination);
    int siconv_utf16be_to_latin1(PrintBuffer* io_source, PrintBuffer* io_destination);
    int siconv_utf16be_to_cp1252(PrintBuffer* io_source, PrintBuffer* io_destination);
    int siconv_utf16be_to_utf8(PrintBuffer* io_source, PrintBuffer* io_destination);
    int siconv_latin1_to_utf16le(PrintBuffer* io_source, PrintBuffer* io_destination);
    int siconv_latin1_to_utf16be(PrintBuffer* io_source, PrintBuffer* io_destination);
    int siconv_latin1_to_utf32le(PrintBuffer* io_source, PrintBuffer* io_destination);
    int siconv_latin1_to_utf32be(PrintBuffer* io_source, PrintBuffer* io_destination);
    int siconv_latin1_to_cp1252(PrintBuffer* io_source, PrintBuffer* io_destination);
    int siconv_latin1_to_utf8(PrintBuffer* io_source, PrintBuffer* io_destination);
    int siconv_cp1252_to_utf16le(PrintBuffer* io_source, PrintBuffer* io_destination);
    int siconv_cp1252_to_utf16be(PrintBuffer* io_source, PrintBuffer* io_destination);
    int siconv_cp1252_to_latin1(PrintBuffer* io_source, PrintBuffer* io_destination);
    int siconv_cp1252_to_utf8(PrintBuffer* io_source, PrintBuffer* io_destination);

    // Fixed entry points for the final chunk with strict UTF-8 decoding (flags 3).
    int siconv_utf8_to_utf16le(PrintBuffer* io_source, PrintBuffer* io_destination);
    int siconv_utf8_to_utf16be(PrintBuffer* io_source, PrintBuffer* io_destination);
    int siconv_utf8_to_utf32le(PrintBuffer* io_source, PrintBuffer* io_destination);
    int siconv_utf8_to_utf32be(PrintBuffer* io_source, PrintBuffer* io_destination);
    int siconv_utf8_to_latin1(PrintBuffer* io_source, PrintBuffer* io_destination);
    int siconv_utf8_to_cp1252(PrintBuffer* io_source, PrintBuffer* io_destination);

    // The byte at get; get advances by one. The buffer must not be empty.
    uint8_t buf_get(PrintBuffer* io_buffer);

    // Drops in_count bytes at get; get + in_count must not pass put.
    void buf_lose(PrintBuffer* io_buffer, size_t in_count);

    // Eight '0'/'1' characters, most significant bit first, and a NUL into out_text
    // (at least 9 bytes); returns out_text.
    char* FormatByteBits(uint8_t in_value, char* out_text);
}
