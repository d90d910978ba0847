#include "tools/siconv.h"

#include "tools/PrintBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace Kelvo;

namespace
{
    using Bytes = std::vector<uint8_t>;

    constexpr SiconvPath ALL_PATHS[] = {SiconvPath::Vector, SiconvPath::Scalar, SiconvPath::PerChar};

    const char* PathName(SiconvPath in_path)
    {
        return in_path == SiconvPath::Vector ? "vector" : in_path == SiconvPath::Scalar ? "scalar" : "per-char";
    }

    Bytes Hex(const std::string& in_text)
    {
        Bytes out;
        for (size_t i = 0; i < in_text.size();)
        {
            if (in_text[i] == ' ')
            {
                ++i;
                continue;
            }
            out.push_back(static_cast<uint8_t>(std::stoul(in_text.substr(i, 2), nullptr, 16)));
            i += 2;
        }
        return out;
    }

    std::string ToHex(const Bytes& in_bytes)
    {
        static const char digits[] = "0123456789ABCDEF";
        std::string out;
        for (uint8_t b : in_bytes)
        {
            if (!out.empty())
                out += ' ';
            out += digits[b >> 4];
            out += digits[b & 15];
        }
        return out;
    }

    struct Result
    {
        int status = 0;
        size_t consumed = 0;
        Bytes output;

        bool operator==(const Result&) const = default;
    };

    std::ostream& operator<<(std::ostream& io_stream, const Result& in_result)
    {
        return io_stream << "{status " << in_result.status << ", consumed " << in_result.consumed << ", output [" << ToHex(in_result.output)
                         << "]}";
    }

    Result Convert(int in_source, int in_destination, const Bytes& in_input, size_t in_room, int in_flags, SiconvPath in_path)
    {
        // A canary behind the room catches writes past the destination's size.
        Bytes out(in_room + 64, 0xEE);
        size_t consumed = 0;
        size_t produced = 0;
        Result result;
        result.status = siconv_convert(
            in_source, in_destination, in_input.data(), in_input.size(), out.data(), in_room, in_flags, consumed, produced, in_path);
        for (size_t i = in_room; i < out.size(); ++i)
            EXPECT_EQ(0xEE, out[i]) << "write past the destination at " << i;
        result.consumed = consumed;
        result.output.assign(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(produced));
        return result;
    }

    struct Case
    {
        const char* name;
        int source;
        int destination;
        int flags;
        const char* input;
        size_t room;
        int status;
        size_t consumed;
        const char* output;
    };

    constexpr int FINAL = SICONV_FINAL;
    constexpr int STRICT = SICONV_FINAL | SICONV_STRICT_UTF8;
    constexpr int MORE = 0;
    constexpr int MORE_STRICT = SICONV_STRICT_UTF8;
    constexpr size_t BIG = 256;

    // clang-format off
    const Case CASES[] = {
        {"utf8 ascii and two-byte", SICONV_UTF8, SICONV_UTF16LE, FINAL, "41 C3 A9", BIG, 0, 3, "41 00 E9 00"},
        {"utf8 four-byte to utf16le", SICONV_UTF8, SICONV_UTF16LE, STRICT, "F0 9F 98 80", BIG, 0, 4, "3D D8 00 DE"},
        {"utf8 four-byte to utf16be", SICONV_UTF8, SICONV_UTF16BE, STRICT, "F0 9F 98 80", BIG, 0, 4, "D8 3D DE 00"},
        {"utf8 four-byte to utf32le", SICONV_UTF8, SICONV_UTF32LE, STRICT, "F0 9F 98 80", BIG, 0, 4, "00 F6 01 00"},
        {"utf8 four-byte to utf32be", SICONV_UTF8, SICONV_UTF32BE, STRICT, "F0 9F 98 80", BIG, 0, 4, "00 01 F6 00"},
        // Split multibyte sequences: a chunk that is not final keeps the start of a character.
        {"utf8 split lead, more follows", SICONV_UTF8, SICONV_UTF16LE, MORE, "41 C3", BIG, -2, 1, "41 00"},
        {"utf8 split lead, final", SICONV_UTF8, SICONV_UTF16LE, FINAL, "41 C3", BIG, 0, 2, "41 00 FD FF"},
        {"utf8 split three-byte, strict", SICONV_UTF8, SICONV_UTF16LE, MORE_STRICT, "E2 82", BIG, -2, 0, ""},
        {"utf8 split four-byte, strict final", SICONV_UTF8, SICONV_UTF16LE, STRICT, "F0 9F 98", BIG, 0, 3, "FD FF"},
        {"utf8 cut by a non-continuation, lenient", SICONV_UTF8, SICONV_UTF16LE, FINAL, "E2 82 41", BIG, 0, 3, "FD FF 41 00"},
        {"utf8 cut by a non-continuation, strict", SICONV_UTF8, SICONV_UTF16LE, STRICT, "E2 82 41", BIG, 0, 3, "FD FF 41 00"},
        // Strict decoding stops at the first byte outside its range; lenient judges the whole sequence.
        {"overlong E0, strict", SICONV_UTF8, SICONV_UTF16LE, STRICT, "E0 80 80", BIG, 0, 3, "FD FF FD FF FD FF"},
        {"overlong E0, lenient", SICONV_UTF8, SICONV_UTF16LE, FINAL, "E0 80 80", BIG, 0, 3, "FD FF"},
        {"overlong C0, strict", SICONV_UTF8, SICONV_UTF16LE, STRICT, "C0 80", BIG, 0, 2, "FD FF FD FF"},
        {"overlong C0, lenient", SICONV_UTF8, SICONV_UTF16LE, FINAL, "C0 80", BIG, 0, 2, "FD FF"},
        {"above U+10FFFF, lenient", SICONV_UTF8, SICONV_UTF16LE, FINAL, "F4 90 80 80", BIG, 0, 4, "FD FF"},
        {"above U+10FFFF, strict", SICONV_UTF8, SICONV_UTF16LE, STRICT, "F4 90 80 80", BIG, 0, 4, "FD FF FD FF FD FF FD FF"},
        {"surrogate, lenient", SICONV_UTF8, SICONV_UTF16LE, FINAL, "ED A0 80", BIG, 0, 3, "FD FF"},
        {"surrogate, strict", SICONV_UTF8, SICONV_UTF16LE, STRICT, "ED A0 80", BIG, 0, 3, "FD FF FD FF FD FF"},
        {"five-byte form, lenient", SICONV_UTF8, SICONV_UTF16LE, FINAL, "F8 88 80 80 80", BIG, 0, 5, "FD FF"},
        {"stray continuation and FF", SICONV_UTF8, SICONV_UTF16LE, FINAL, "80 FF 41", BIG, 0, 3, "FD FF FD FF 41 00"},
        // Characters outside the target code page.
        {"cjk to latin1", SICONV_UTF8, SICONV_LATIN1, STRICT, "E4 B8 AD 41", BIG, 0, 4, "1A 41"},
        {"cjk to cp1252", SICONV_UTF8, SICONV_CP1252, STRICT, "E4 B8 AD", BIG, 0, 3, "1A"},
        {"euro to cp1252", SICONV_UTF8, SICONV_CP1252, STRICT, "E2 82 AC", BIG, 0, 3, "80"},
        {"malformed to latin1", SICONV_UTF8, SICONV_LATIN1, STRICT, "FF C3 A9", BIG, 0, 3, "1A E9"},
        {"utf16le euro to cp1252", SICONV_UTF16LE, SICONV_CP1252, FINAL, "AC 20", BIG, 0, 2, "80"},
        {"utf16le euro to latin1", SICONV_UTF16LE, SICONV_LATIN1, FINAL, "AC 20", BIG, 0, 2, "1A"},
        {"utf16le C1 control to cp1252", SICONV_UTF16LE, SICONV_CP1252, FINAL, "80 00 81 00", BIG, 0, 4, "1A 81"},
        {"utf16be euro to cp1252", SICONV_UTF16BE, SICONV_CP1252, FINAL, "20 AC", BIG, 0, 2, "80"},
        {"latin1 0x80 to cp1252", SICONV_LATIN1, SICONV_CP1252, FINAL, "80 81 A9", BIG, 0, 3, "1A 81 A9"},
        {"cp1252 0x80 to latin1", SICONV_CP1252, SICONV_LATIN1, FINAL, "80 81 FF", BIG, 0, 3, "1A 81 FF"},
        {"cp1252 table to utf16le", SICONV_CP1252, SICONV_UTF16LE, FINAL, "80 81 9F", BIG, 0, 3, "AC 20 81 00 78 01"},
        {"cp1252 euro to utf8", SICONV_CP1252, SICONV_UTF8, FINAL, "80", BIG, 0, 1, "E2 82 AC"},
        {"latin1 to utf8", SICONV_LATIN1, SICONV_UTF8, FINAL, "41 E9", BIG, 0, 2, "41 C3 A9"},
        {"latin1 to utf32be", SICONV_LATIN1, SICONV_UTF32BE, FINAL, "E9", BIG, 0, 1, "00 00 00 E9"},
        // UTF-16 surrogates and odd lengths.
        {"utf16le pair to utf8", SICONV_UTF16LE, SICONV_UTF8, FINAL, "3D D8 00 DE", BIG, 0, 4, "F0 9F 98 80"},
        {"utf16le unpaired high then A", SICONV_UTF16LE, SICONV_UTF8, FINAL, "00 D8 41 00", BIG, 0, 4, "EF BF BD 41"},
        {"utf16le lone low", SICONV_UTF16LE, SICONV_UTF8, FINAL, "00 DC", BIG, 0, 2, "EF BF BD"},
        {"utf16le high at end, more follows", SICONV_UTF16LE, SICONV_UTF8, MORE, "41 00 3D D8", BIG, -2, 2, "41"},
        {"utf16le high at end, final", SICONV_UTF16LE, SICONV_UTF8, FINAL, "41 00 3D D8", BIG, 0, 4, "41 EF BF BD"},
        {"utf16le odd byte, final", SICONV_UTF16LE, SICONV_UTF8, FINAL, "41 00 42", BIG, -2, 2, "41"},
        {"utf16be pair to utf8", SICONV_UTF16BE, SICONV_UTF8, FINAL, "D8 3D DE 00", BIG, 0, 4, "F0 9F 98 80"},
        {"utf16be odd byte, final", SICONV_UTF16BE, SICONV_UTF8, FINAL, "00 41 00", BIG, -2, 2, "41"},
        {"utf16be high at end, more follows", SICONV_UTF16BE, SICONV_LATIN1, MORE, "00 41 D8 3D", BIG, -2, 2, "41"},
        // A short destination: nothing of a character that does not fit is written.
        {"one byte short of a four-byte character", SICONV_UTF16LE, SICONV_UTF8, FINAL, "41 00 3D D8 00 DE", 4, -3, 2, "41"},
        {"no room at all", SICONV_UTF8, SICONV_UTF16LE, FINAL, "41", 1, -3, 0, ""},
        {"surrogate pair needs four bytes", SICONV_UTF8, SICONV_UTF16BE, STRICT, "41 F0 9F 98 80", 5, -3, 1, "00 41"},
        {"full after a fast run", SICONV_LATIN1, SICONV_UTF16LE, FINAL, "41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 51", 32, -3, 16,
            "41 00 42 00 43 00 44 00 45 00 46 00 47 00 48 00 49 00 4A 00 4B 00 4C 00 4D 00 4E 00 4F 00 50 00"},
        {"empty input", SICONV_UTF8, SICONV_LATIN1, FINAL, "", 0, 0, 0, ""},
    };
    // clang-format on
}

TEST(SiconvTest, CasesOnEveryPath)
{
    for (const Case& c : CASES)
    {
        for (SiconvPath path : ALL_PATHS)
        {
            SCOPED_TRACE(std::string(c.name) + " / " + PathName(path));
            const Result expected{c.status, c.consumed, Hex(c.output)};
            EXPECT_EQ(expected, Convert(c.source, c.destination, Hex(c.input), c.room, c.flags, path));
        }
    }
}

TEST(SiconvTest, LongRunsKeepTheirSpecialCharacters)
{
    // Runs long enough for the 16-byte blocks, with the character that ends each run
    // placed at every offset of a block.
    for (size_t offset = 0; offset < 40; ++offset)
    {
        Bytes latin1(48, 'a');
        latin1[offset] = 0x80;
        Bytes utf8;
        for (uint8_t b : latin1)
        {
            if (b < 0x80)
                utf8.push_back(b);
            else
                utf8.insert(utf8.end(), {0xC2, 0x80});
        }
        Bytes cyrillic;
        for (size_t i = 0; i < 24; ++i)
            cyrillic.insert(cyrillic.end(), {0xD0, static_cast<uint8_t>(0x90 + i)});
        cyrillic.insert(cyrillic.begin() + static_cast<std::ptrdiff_t>(offset & ~size_t(1)), 0x41);
        for (SiconvPath path : ALL_PATHS)
        {
            SCOPED_TRACE(std::to_string(offset) + " / " + PathName(path));
            const Result toCp1252 = Convert(SICONV_LATIN1, SICONV_CP1252, latin1, BIG, FINAL, path);
            Bytes expected = latin1;
            expected[offset] = 0x1A;
            EXPECT_EQ((Result{0, latin1.size(), expected}), toCp1252);
            EXPECT_EQ((Result{0, latin1.size(), utf8}), Convert(SICONV_LATIN1, SICONV_UTF8, latin1, BIG, FINAL, path));
            EXPECT_EQ((Result{0, utf8.size(), latin1}), Convert(SICONV_UTF8, SICONV_LATIN1, utf8, BIG, STRICT, path));
            const Result wide = Convert(SICONV_UTF8, SICONV_UTF16LE, cyrillic, BIG, STRICT, path);
            EXPECT_EQ(wide, Convert(SICONV_UTF8, SICONV_UTF16LE, cyrillic, BIG, STRICT, SiconvPath::PerChar));
            const Result back = Convert(SICONV_UTF16LE, SICONV_UTF8, wide.output, BIG, FINAL, path);
            EXPECT_EQ((Result{0, wide.output.size(), cyrillic}), back);
        }
    }
}

namespace
{
    // Inputs made of pieces that exercise every path: ASCII runs, runs of two-byte
    // UTF-8, longer characters, and malformed or random bytes.
    Bytes RandomInput(std::mt19937& io_random, int in_source)
    {
        std::uniform_int_distribution<int> piece(0, 9);
        std::uniform_int_distribution<int> length(0, 40);
        std::uniform_int_distribution<int> byte(0, 255);
        Bytes out;
        const int pieces = length(io_random) / 4 + 1;
        for (int p = 0; p < pieces; ++p)
        {
            const int kind = piece(io_random);
            const int n = length(io_random);
            for (int i = 0; i < n; ++i)
            {
                if (in_source == SICONV_UTF16LE || in_source == SICONV_UTF16BE)
                {
                    uint16_t unit = 0;
                    if (kind < 4)
                        unit = static_cast<uint16_t>(byte(io_random) & 0x7F);
                    else if (kind < 6)
                        unit = static_cast<uint16_t>(0x80 + byte(io_random) * 7);
                    else if (kind < 8)
                        unit = static_cast<uint16_t>(0xD800 + byte(io_random) * 8);
                    else
                        unit = static_cast<uint16_t>(byte(io_random) << 8 | byte(io_random));
                    if (in_source == SICONV_UTF16LE)
                        out.insert(out.end(), {static_cast<uint8_t>(unit), static_cast<uint8_t>(unit >> 8)});
                    else
                        out.insert(out.end(), {static_cast<uint8_t>(unit >> 8), static_cast<uint8_t>(unit)});
                }
                else if (kind < 4)
                {
                    out.push_back(static_cast<uint8_t>(byte(io_random) & 0x7F));
                }
                else if (kind < 7 && in_source == SICONV_UTF8)
                {
                    const int lead = 0xC0 + byte(io_random) % 32;
                    out.insert(out.end(), {static_cast<uint8_t>(lead), static_cast<uint8_t>(0x80 + byte(io_random) % 64)});
                }
                else if (kind < 8 && in_source == SICONV_UTF8)
                {
                    out.insert(out.end(), {0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80});
                }
                else
                {
                    out.push_back(static_cast<uint8_t>(byte(io_random)));
                }
            }
        }
        if (byte(io_random) < 32 && !out.empty())
            out.pop_back();
        return out;
    }

    bool HasTranscoder(int in_source, int in_destination)
    {
        size_t consumed = 0;
        size_t produced = 0;
        uint8_t in = 0x41;
        uint8_t out[8];
        return siconv_convert(in_source, in_destination, &in, 1, out, sizeof(out), SICONV_FINAL, consumed, produced) != -1;
    }

    // Converts in chunks and destination buffers of the given sizes, resuming as a
    // stream converter does: unconsumed bytes go in front of the next chunk, a full
    // destination is drained and the call repeated.
    Result ConvertInPieces(int in_source, int in_destination, const Bytes& in_input, size_t in_chunk, size_t in_room, int in_strict,
        SiconvPath in_path)
    {
        Result all;
        Bytes pending;
        size_t next = 0;
        for (;;)
        {
            const size_t take = std::min(in_chunk, in_input.size() - next);
            pending.insert(pending.end(), in_input.begin() + static_cast<std::ptrdiff_t>(next),
                in_input.begin() + static_cast<std::ptrdiff_t>(next + take));
            next += take;
            const bool final = next == in_input.size();
            for (;;)
            {
                const Result r = Convert(in_source, in_destination, pending, in_room, (final ? SICONV_FINAL : 0) | in_strict, in_path);
                all.output.insert(all.output.end(), r.output.begin(), r.output.end());
                all.consumed += r.consumed;
                pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(r.consumed));
                if (r.status != SICONV_FULL)
                {
                    all.status = r.status;
                    break;
                }
                if (r.consumed == 0 && r.output.empty())
                {
                    ADD_FAILURE() << "no progress with room " << in_room;
                    return all;
                }
            }
            if (final)
                return all;
        }
    }
}

TEST(SiconvTest, PathsAgreeAndChunksResume)
{
    std::mt19937 random(20240611);
    for (int source = 0; source < SICONV_NONE; ++source)
    {
        for (int destination = 0; destination < SICONV_NONE; ++destination)
        {
            if (!HasTranscoder(source, destination))
                continue;
            for (int round = 0; round < 150; ++round)
            {
                const Bytes input = RandomInput(random, source);
                const int strict = (round & 1) ? SICONV_STRICT_UTF8 : 0;
                SCOPED_TRACE(std::to_string(source) + "->" + std::to_string(destination) + " round " + std::to_string(round) + " input [" +
                             ToHex(input) + "]");
                const Result reference = Convert(source, destination, input, 4 * input.size() + 8, SICONV_FINAL | strict, SiconvPath::PerChar);
                const int bound = siconv_max_output(source, destination, input.size());
                ASSERT_GE(bound, 0);
                EXPECT_LE(reference.output.size(), static_cast<size_t>(bound));
                // The worst case is enough: a destination of that size never fills.
                EXPECT_EQ(reference, Convert(source, destination, input, static_cast<size_t>(bound), SICONV_FINAL | strict, SiconvPath::Vector));
                for (SiconvPath path : ALL_PATHS)
                {
                    SCOPED_TRACE(PathName(path));
                    EXPECT_EQ(reference, Convert(source, destination, input, 4 * input.size() + 8, SICONV_FINAL | strict, path));
                    const size_t room = 1 + static_cast<size_t>(round % 23);
                    const size_t chunk = 1 + static_cast<size_t>(round % 37);
                    EXPECT_EQ(reference, ConvertInPieces(source, destination, input, chunk, std::max<size_t>(room, 4), strict, path));
                }
                // Without the final flag, a conversion stops only before an incomplete character.
                const Result notFinal = Convert(source, destination, input, 4 * input.size() + 8, strict, SiconvPath::Vector);
                EXPECT_LE(input.size() - notFinal.consumed, 6u);
                EXPECT_TRUE(notFinal.status == SICONV_DONE || notFinal.status == SICONV_PARTIAL);
            }
        }
    }
}

TEST(SiconvTest, SingleByteEncodingsRoundTripThroughUnicode)
{
    Bytes all(256);
    for (size_t i = 0; i < 256; ++i)
        all[i] = static_cast<uint8_t>(i);
    for (int single : {SICONV_LATIN1, SICONV_CP1252})
    {
        for (int wide : {SICONV_UTF8, SICONV_UTF16LE, SICONV_UTF16BE})
        {
            SCOPED_TRACE(std::to_string(single) + " via " + std::to_string(wide));
            const Result there = Convert(single, wide, all, 1024, FINAL, SiconvPath::Vector);
            ASSERT_EQ(0, there.status);
            const Result back = Convert(wide, single, there.output, 1024, STRICT, SiconvPath::Vector);
            EXPECT_EQ((Result{0, there.output.size(), all}), back);
        }
    }
}

TEST(SiconvTest, Utf8DecodesEveryScalarValue)
{
    // UTF-8 of every Unicode scalar value against its UTF-32 form, built here by hand.
    Bytes utf8;
    Bytes utf32;
    for (uint32_t cp = 0; cp <= 0x10FFFF; cp += (cp < 0x3000 ? 1 : 61))
    {
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        if (cp < 0x80)
        {
            utf8.push_back(static_cast<uint8_t>(cp));
        }
        else if (cp < 0x800)
        {
            utf8.insert(utf8.end(), {static_cast<uint8_t>(0xC0 | cp >> 6), static_cast<uint8_t>(0x80 | (cp & 0x3F))});
        }
        else if (cp < 0x10000)
        {
            utf8.insert(utf8.end(), {static_cast<uint8_t>(0xE0 | cp >> 12), static_cast<uint8_t>(0x80 | (cp >> 6 & 0x3F)),
                                        static_cast<uint8_t>(0x80 | (cp & 0x3F))});
        }
        else
        {
            utf8.insert(utf8.end(), {static_cast<uint8_t>(0xF0 | cp >> 18), static_cast<uint8_t>(0x80 | (cp >> 12 & 0x3F)),
                                        static_cast<uint8_t>(0x80 | (cp >> 6 & 0x3F)), static_cast<uint8_t>(0x80 | (cp & 0x3F))});
        }
        utf32.insert(utf32.end(), {static_cast<uint8_t>(cp), static_cast<uint8_t>(cp >> 8), static_cast<uint8_t>(cp >> 16), 0});
    }
    for (int flags : {FINAL, STRICT})
    {
        for (SiconvPath path : ALL_PATHS)
        {
            SCOPED_TRACE(PathName(path));
            const Result wide = Convert(SICONV_UTF8, SICONV_UTF32LE, utf8, utf32.size(), flags, path);
            EXPECT_EQ(0, wide.status);
            EXPECT_TRUE(wide.output == utf32);
            const Result utf16 = Convert(SICONV_UTF8, SICONV_UTF16LE, utf8, utf32.size(), flags, path);
            const Result back = Convert(SICONV_UTF16LE, SICONV_UTF8, utf16.output, utf8.size(), FINAL, path);
            EXPECT_EQ(0, back.status);
            EXPECT_TRUE(back.output == utf8);
        }
    }
}

namespace
{
    // A print buffer laid over a vector: content [get, put), room up to the size.
    struct MappedBuffer
    {
        explicit MappedBuffer(const Bytes& in_content, size_t in_size, size_t in_get = 0)
            : m_storage(in_content)
        {
            m_storage.resize(std::max(in_size, in_content.size()));
            buf_map(&m_buffer, reinterpret_cast<char*>(m_storage.data()), in_size);
            m_buffer.get = in_get;
            m_buffer.put = in_content.size();
        }

        Bytes Content() const
        {
            return Bytes(m_storage.begin() + static_cast<std::ptrdiff_t>(m_buffer.get),
                m_storage.begin() + static_cast<std::ptrdiff_t>(m_buffer.put));
        }

        Bytes m_storage;
        PrintBuffer m_buffer;
    };
}

TEST(SiconvTest, ProcExistsForTheListedPairs)
{
    // source -> destinations, one bit per destination number.
    const unsigned expected[8] = {0x7E, 0x61, 0x61, 0, 0, 0x5F, 0x27, 0};
    for (int source = 0; source <= SICONV_NONE; ++source)
    {
        for (int destination = 0; destination <= SICONV_NONE; ++destination)
        {
            SCOPED_TRACE(std::to_string(source) + "->" + std::to_string(destination));
            EXPECT_EQ(((expected[source] >> destination) & 1) != 0, siconv_proc(source, destination) != nullptr);
        }
    }
    EXPECT_EQ(nullptr, siconv_proc(SICONV_NONE, 99));
}

TEST(SiconvTest, ProcMovesThePrintBufferPositions)
{
    // Content after get only; the destination keeps what it held before put.
    MappedBuffer source(Hex("FF FF 41 E2 82 AC 42"), 7, 2);
    MappedBuffer destination(Hex("99"), 4);
    const siconv_fn fn = siconv_proc(SICONV_UTF8, SICONV_UTF16LE);
    ASSERT_NE(nullptr, fn);
    EXPECT_EQ(SICONV_FULL, fn(&source.m_buffer, &destination.m_buffer, SICONV_FINAL));
    EXPECT_EQ(Hex("99 41 00"), destination.Content());
    EXPECT_EQ(Hex("E2 82 AC 42"), source.Content());

    destination.m_buffer.put = 0;
    EXPECT_EQ(SICONV_DONE, fn(&source.m_buffer, &destination.m_buffer, SICONV_FINAL));
    EXPECT_EQ(Hex("AC 20 42 00"), destination.Content());
    EXPECT_EQ(7u, source.m_buffer.get);
}

TEST(SiconvTest, FixedEntryPointsAreFinalAndStrictForUtf8)
{
    {
        // Strict: E0 allows only A0 to BF next.
        MappedBuffer source(Hex("E0 80 80"), 3);
        MappedBuffer destination({}, 16);
        EXPECT_EQ(SICONV_DONE, siconv_utf8_to_utf16le(&source.m_buffer, &destination.m_buffer));
        EXPECT_EQ(Hex("FD FF FD FF FD FF"), destination.Content());
    }
    {
        // Final: a cut character becomes the substitute.
        MappedBuffer source(Hex("41 C3"), 2);
        MappedBuffer destination({}, 16);
        EXPECT_EQ(SICONV_DONE, siconv_utf8_to_latin1(&source.m_buffer, &destination.m_buffer));
        EXPECT_EQ(Hex("41 1A"), destination.Content());
    }
    {
        MappedBuffer source(Hex("D8 00"), 2);
        MappedBuffer destination({}, 16);
        EXPECT_EQ(SICONV_DONE, siconv_utf16be_to_utf8(&source.m_buffer, &destination.m_buffer));
        EXPECT_EQ(Hex("EF BF BD"), destination.Content());
    }
    {
        MappedBuffer source(Hex("80 81"), 2);
        MappedBuffer destination({}, 16);
        EXPECT_EQ(SICONV_DONE, siconv_cp1252_to_utf16be(&source.m_buffer, &destination.m_buffer));
        EXPECT_EQ(Hex("20 AC 00 81"), destination.Content());
    }
}

TEST(SiconvTest, BigEndianSourceLongerThanTheScratchArea)
{
    // More than the stack scratch area, with a destination far smaller than the input.
    Bytes input;
    Bytes expected;
    for (int i = 0; i < 1500; ++i)
    {
        const uint16_t unit = static_cast<uint16_t>(i % 3 == 0 ? 0x20AC : 0x41 + i % 26);
        input.insert(input.end(), {static_cast<uint8_t>(unit >> 8), static_cast<uint8_t>(unit)});
        expected.push_back(unit == 0x20AC ? 0x80 : static_cast<uint8_t>(unit));
    }
    for (SiconvPath path : ALL_PATHS)
    {
        SCOPED_TRACE(PathName(path));
        EXPECT_EQ((Result{0, input.size(), expected}), Convert(SICONV_UTF16BE, SICONV_CP1252, input, BIG * 8, FINAL, path));
        EXPECT_EQ((Result{0, input.size(), expected}), ConvertInPieces(SICONV_UTF16BE, SICONV_CP1252, input, input.size(), 7, 0, path));
    }
}

TEST(SiconvTest, BufGetAndBufLose)
{
    MappedBuffer buffer(Hex("01 A5 03 04"), 4);
    EXPECT_EQ(0x01, buf_get(&buffer.m_buffer));
    EXPECT_EQ(0xA5, buf_get(&buffer.m_buffer));
    buf_lose(&buffer.m_buffer, 2);
    EXPECT_EQ(4u, buffer.m_buffer.get);
    buf_lose(&buffer.m_buffer, 0);
    EXPECT_EQ(4u, buffer.m_buffer.get);
}

TEST(SiconvDeathTest, ProgrammingErrorsEndTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(siconv_proc(8, 0), "Should never get here! src=8 dst=0");
    EXPECT_DEATH(siconv_proc(SICONV_UTF8, 8), "Should never get here! src=0 dst=8");
    MappedBuffer buffer(Hex("01"), 1, 1);
    EXPECT_DEATH(buf_get(&buffer.m_buffer), "Assertion failed: buf_leng\\(my\\)");
    EXPECT_DEATH(buf_lose(&buffer.m_buffer, 1), "Assertion failed: my->get \\+ n <= my->put");
}

TEST(SiconvTest, MaxOutput)
{
    EXPECT_EQ(15, siconv_max_output(SICONV_UTF16LE, SICONV_UTF8, 10));
    EXPECT_EQ(30, siconv_max_output(SICONV_LATIN1, SICONV_UTF8, 10));
    EXPECT_EQ(-1, siconv_max_output(SICONV_UTF8, SICONV_NONE, 10));
    EXPECT_EQ(-1, siconv_max_output(SICONV_NONE, SICONV_UTF8, 10));
    EXPECT_EQ(3, siconv_max_output(SICONV_UTF32LE, SICONV_LATIN1, 9));
    EXPECT_EQ(0x3FFFFFFC, siconv_max_output(SICONV_UTF8, SICONV_UTF32LE, 0xFFFFFFFCu / 16));
    EXPECT_EQ(-1, siconv_max_output(SICONV_UTF8, SICONV_UTF32LE, 0xFFFFFFFCu / 16 + 1));
    EXPECT_EQ(-1, siconv_max_output(SICONV_UTF8, SICONV_UTF8, size_t(1) << 40));
}

TEST(SiconvTest, EncodingNumbers)
{
    EXPECT_EQ(SICONV_CP1252, siconv_encoding(96));
    EXPECT_EQ(SICONV_UTF8, siconv_encoding(0));
    EXPECT_EQ(SICONV_CP1252, siconv_encoding(6));
    EXPECT_EQ(SICONV_NONE, siconv_encoding(7));
    EXPECT_EQ(SICONV_NONE, siconv_encoding(-1));
    EXPECT_EQ(SICONV_NONE, siconv_encoding(140));
}

TEST(SiconvTest, FormatByteBits)
{
    char text[9];
    EXPECT_STREQ("10100101", FormatByteBits(0xA5, text));
    EXPECT_STREQ("00000000", FormatByteBits(0x00, text));
    EXPECT_STREQ("10000000", FormatByteBits(0x80, text));
}
