// The transcoders over print buffers, their lookup by encoding pair, and two small
// helpers of the tools. The conversions themselves are in siconvCore.cpp.

#include "tools/siconv.h"

#include "tools/PrintBuffer.h"

#include <utility>

namespace Kelvo
{
namespace
{
    // Converts the source's content [get, put) into the destination's room
    // [put, size) and moves both positions by what was done.
    template <int Source, int Destination>
    int Proc(PrintBuffer* io_source, PrintBuffer* io_destination, int in_flags)
    {
        // siconv_convert sets both counts on every return, so the positions move correctly even
        // when it stops early with SICONV_PARTIAL or SICONV_FULL. The caller can then refill or
        // drain a buffer and call again.
        size_t consumed = 0;
        size_t produced = 0;
        const int status = siconv_convert(Source, Destination, io_source->buf + io_source->get, io_source->put - io_source->get,
            io_destination->buf + io_destination->put, io_destination->size - io_destination->put, in_flags, consumed, produced);
        io_source->get += consumed;
        io_destination->put += produced;
        return status;
    }

    // Which pairs have a transcoder: no encoding into itself, nothing from UTF-32,
    // UTF-16 only into UTF-8 and the single-byte encodings, Windows-1252 not into UTF-32.
    constexpr bool Exists(int in_source, int in_destination)
    {
        if (in_source == in_destination)
            return false;
        switch (in_source)
        {
        case SICONV_UTF8:
        case SICONV_LATIN1:
            return true;
        case SICONV_UTF16LE:
        case SICONV_UTF16BE:
            return in_destination == SICONV_UTF8 || in_destination == SICONV_LATIN1 || in_destination == SICONV_CP1252;
        case SICONV_CP1252:
            return in_destination != SICONV_UTF32LE && in_destination != SICONV_UTF32BE;
        default:
            return false;
        }
    }

    // The if constexpr keeps Proc from being instantiated for a pair that Exists rejects; such a
    // table slot holds null.
    template <int Source, int Destination>
    constexpr siconv_fn Entry()
    {
        if constexpr (Exists(Source, Destination))
            return &Proc<Source, Destination>;
        else
            return nullptr;
    }

    // The fold assigns one slot per destination number, so the sequence must run from 0 to 6 to
    // cover the whole row.
    template <int Source, int... Destinations>
    constexpr void FillProcRow(siconv_fn (&io_row)[7], std::integer_sequence<int, Destinations...>)
    {
        ((io_row[Destinations] = Entry<Source, Destinations>()), ...);
    }

    // A function cannot return a bare array, so the struct carries the table out of MakeProcTable.
    struct ProcTable
    {
        siconv_fn m_fn[7][7] = {};
    };

    template <int... Sources>
    constexpr ProcTable MakeProcTable(std::integer_sequence<int, Sources...>)
    {
        ProcTable table;
        (FillProcRow<Sources>(table.m_fn[Sources], std::make_integer_sequence<int, 7>()), ...);
        return table;
    }

    // Filled at compile time and indexed [source][destination]: m_fn[0][1] is the UTF-8 to
    // UTF-16LE transcoder, while rows 3 and 4 are all null because nothing is converted from
    // UTF-32.
    constexpr ProcTable PROC_TABLE = MakeProcTable(std::make_integer_sequence<int, 7>());

    constexpr int FINAL = SICONV_FINAL;
    constexpr int FINAL_STRICT = SICONV_FINAL | SICONV_STRICT_UTF8;
}

    siconv_fn siconv_proc(int in_source, int in_destination)
    {
        // As unsigned values, negative numbers become huge, so the single upper-bound test below
        // rejects them too: -1 turns into 4294967295, which is above 7.
        const unsigned source = static_cast<unsigned>(in_source);
        const unsigned destination = static_cast<unsigned>(in_destination);
        // The destination is checked only for a source below 7. With SICONV_NONE as the source the
        // answer is null whatever the destination is.
        if (source > SICONV_NONE || (source < SICONV_NONE && destination > SICONV_NONE))
        {
            TABORT("Should never get here! src=%d dst=%d", in_source, in_destination);
        }
        // SICONV_NONE is 7, one past the last row and column, so it has to be answered before the
        // table is read.
        if (source == SICONV_NONE || destination == SICONV_NONE)
            return nullptr;
        return PROC_TABLE.m_fn[source][destination];
    }

    // Code points above 0xFF come out as 0x1A. An odd last byte is not a unit and still gives
    // SICONV_PARTIAL, although this is the final chunk.
    int siconv_utf16le_to_latin1(PrintBuffer* io_source, PrintBuffer* io_destination)
    {
        return Proc<SICONV_UTF16LE, SICONV_LATIN1>(io_source, io_destination, FINAL);
    }

    int siconv_utf16le_to_cp1252(PrintBuffer* io_source, PrintBuffer* io_destination)
    {
        return Proc<SICONV_UTF16LE, SICONV_CP1252>(io_source, io_destination, FINAL);
    }

    // A high surrogate at the very end becomes U+FFFD (EF BF BD), because the final flag says that
    // no partner can follow.
    int siconv_utf16le_to_utf8(PrintBuffer* io_source, PrintBuffer* io_destination)
    {
        return Proc<SICONV_UTF16LE, SICONV_UTF8>(io_source, io_destination, FINAL);
    }

    int siconv_utf16be_to_latin1(PrintBuffer* io_source, PrintBuffer* io_destination)
    {
        return Proc<SICONV_UTF16BE, SICONV_LATIN1>(io_source, io_destination, FINAL);
    }

    int siconv_utf16be_to_cp1252(PrintBuffer* io_source, PrintBuffer* io_destination)
    {
        return Proc<SICONV_UTF16BE, SICONV_CP1252>(io_source, io_destination, FINAL);
    }

    int siconv_utf16be_to_utf8(PrintBuffer* io_source, PrintBuffer* io_destination)
    {
        return Proc<SICONV_UTF16BE, SICONV_UTF8>(io_source, io_destination, FINAL);
    }

    // Each source byte gives exactly two output bytes, so the only early stop is SICONV_FULL.
    int siconv_latin1_to_utf16le(PrintBuffer* io_source, PrintBuffer* io_destination)
    {
        return Proc<SICONV_LATIN1, SICONV_UTF16LE>(io_source, io_destination, FINAL);
    }

    int siconv_latin1_to_utf16be(PrintBuffer* io_source, PrintBuffer* io_destination)
    {
        return Proc<SICONV_LATIN1, SICONV_UTF16BE>(io_source, io_destination, FINAL);
    }

    int siconv_latin1_to_utf32le(PrintBuffer* io_source, PrintBuffer* io_destination)
    {
        return Proc<SICONV_LATIN1, SICONV_UTF32LE>(io_source, io_destination, FINAL);
    }

    int siconv_latin1_to_utf32be(PrintBuffer* io_source, PrintBuffer* io_destination)
    {
        return Proc<SICONV_LATIN1, SICONV_UTF32BE>(io_source, io_destination, FINAL);
    }

    // Bytes 0x80 to 0x9F are control characters in Latin-1. Only 0x81, 0x8D, 0x8F, 0x90 and 0x9D
    // have a Windows-1252 counterpart; the others become 0x1A.
    int siconv_latin1_to_cp1252(PrintBuffer* io_source, PrintBuffer* io_destination)
    {
        return Proc<SICONV_LATIN1, SICONV_CP1252>(io_source, io_destination, FINAL);
    }

    // Bytes from 0x80 up double in size: E9 becomes C3 A9.
    int siconv_latin1_to_utf8(PrintBuffer* io_source, PrintBuffer* io_destination)
    {
        return Proc<SICONV_LATIN1, SICONV_UTF8>(io_source, io_destination, FINAL);
    }

    int siconv_cp1252_to_utf16le(PrintBuffer* io_source, PrintBuffer* io_destination)
    {
        return Proc<SICONV_CP1252, SICONV_UTF16LE>(io_source, io_destination, FINAL);
    }

    int siconv_cp1252_to_utf16be(PrintBuffer* io_source, PrintBuffer* io_destination)
    {
        return Proc<SICONV_CP1252, SICONV_UTF16BE>(io_source, io_destination, FINAL);
    }

    // The 27 Windows-1252 characters from above U+00FF have no Latin-1 byte: 0x80 (U+20AC) becomes
    // 0x1A.
    int siconv_cp1252_to_latin1(PrintBuffer* io_source, PrintBuffer* io_destination)
    {
        return Proc<SICONV_CP1252, SICONV_LATIN1>(io_source, io_destination, FINAL);
    }

    // One byte can grow to three: 0x80 becomes E2 82 AC.
    int siconv_cp1252_to_utf8(PrintBuffer* io_source, PrintBuffer* io_destination)
    {
        return Proc<SICONV_CP1252, SICONV_UTF8>(io_source, io_destination, FINAL);
    }

    // With the final flag a sequence cut off at the end is replaced by U+FFFD and consumed, so
    // this call does not return SICONV_PARTIAL.
    int siconv_utf8_to_utf16le(PrintBuffer* io_source, PrintBuffer* io_destination)
    {
        return Proc<SICONV_UTF8, SICONV_UTF16LE>(io_source, io_destination, FINAL_STRICT);
    }

    int siconv_utf8_to_utf16be(PrintBuffer* io_source, PrintBuffer* io_destination)
    {
        return Proc<SICONV_UTF8, SICONV_UTF16BE>(io_source, io_destination, FINAL_STRICT);
    }

    int siconv_utf8_to_utf32le(PrintBuffer* io_source, PrintBuffer* io_destination)
    {
        return Proc<SICONV_UTF8, SICONV_UTF32LE>(io_source, io_destination, FINAL_STRICT);
    }

    int siconv_utf8_to_utf32be(PrintBuffer* io_source, PrintBuffer* io_destination)
    {
        return Proc<SICONV_UTF8, SICONV_UTF32BE>(io_source, io_destination, FINAL_STRICT);
    }

    // Malformed input also ends up as 0x1A, since the decoder's U+FFFD has no Latin-1 byte.
    int siconv_utf8_to_latin1(PrintBuffer* io_source, PrintBuffer* io_destination)
    {
        return Proc<SICONV_UTF8, SICONV_LATIN1>(io_source, io_destination, FINAL_STRICT);
    }

    int siconv_utf8_to_cp1252(PrintBuffer* io_source, PrintBuffer* io_destination)
    {
        return Proc<SICONV_UTF8, SICONV_CP1252>(io_source, io_destination, FINAL_STRICT);
    }

    uint8_t buf_get(PrintBuffer* io_buffer)
    {
        // An empty buffer has get equal to put; reading on would return a byte past the content
        // and push get beyond put.
        if (io_buffer->put <= io_buffer->get)
        {
            TABORT("Assertion failed: %s", "buf_leng(my)");
        }
        return static_cast<uint8_t>(io_buffer->buf[io_buffer->get++]);
    }

    void buf_lose(PrintBuffer* io_buffer, size_t in_count)
    {
        // Comparing with the bytes left, instead of adding to get, keeps a very large count from
        // wrapping round and passing the check. It relies on get not being above put.
        if (in_count > io_buffer->put - io_buffer->get)
        {
            TABORT("Assertion failed: %s", "my->get + n <= my->put");
        }
        io_buffer->get += in_count;
    }

    char* FormatByteBits(uint8_t in_value, char* out_text)
    {
        // The mask starts at 0x80 and moves right, so 0xA5 gives "10100101".
        for (int bit = 0; bit < 8; ++bit)
            out_text[bit] = (in_value & (0x80u >> bit)) ? '1' : '0';
        out_text[8] = '\0';
        return out_text;
    }
}
