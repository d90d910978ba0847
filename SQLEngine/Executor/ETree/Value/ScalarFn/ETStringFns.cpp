/*
 * Computes SQL string functions one value at a time: a RetrieveData reads its arguments, works out
 * the result and hands it to the data request. Text arguments mostly arrive as UTF-32 and numbers
 * as 64-bit integers, so positions and counts are in code points; some paths of LENGTH, CONCAT,
 * HEX and UNHEX take the raw bytes instead. Results leave mainly through ETFnResult, which sets
 * the NULL flag, encodes the text or narrows the integer to fit the holder, and ends in
 * SatisfyWith. The bool passed back tells whether more of the value remains to be read. The
 * finished result is not kept between calls, so a value read in pieces is worked out again for
 * each piece.
 */
#include "SQLEngine/Executor/ETree/Value/ScalarFn/ETStringFns.h"

#include <algorithm>
#include <limits>

#include <sqlext.h>

#include "SQLEngine/Executor/ETree/Value/ArithmeticAlgorithms/ETArithmeticChecks.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TDWType.h"
#include "Support/TypedDataWrapper/TDWValueUtils.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// SPACE gives at most this many spaces.
        constexpr std::size_t MAX_SPACES = 255;

        // Expects in_low <= in_high; with the bounds the other way round the low bound wins,
        // because it is applied last.
        std::int64_t Clamp(std::int64_t in_value, std::int64_t in_low, std::int64_t in_high)
        {
            return std::max(in_low, std::min(in_value, in_high));
        }

        // Gives the length as a signed number, so that differences such as size minus count can go
        // below zero and be clamped instead of wrapping round.
        std::int64_t Size(const std::u32string& in_text)
        {
            return static_cast<std::int64_t>(in_text.size());
        }

        // Never throws for a position out of range: start and count are both pulled into the text.
        // Part("abc", 1, 10) gives "bc", and a start past the end or a negative count gives the
        // empty text.
        std::u32string Part(const std::u32string& in_text, std::int64_t in_start, std::int64_t in_count)
        {
            const std::int64_t start = Clamp(in_start, 0, Size(in_text));
            // The start has to be clamped first: only then is the remaining size zero or more and
            // a valid upper bound.
            const std::int64_t count = Clamp(in_count, 0, Size(in_text) - start);
            return in_text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(count));
        }

        /// The largest number of bytes a result of the request's type may hold.
        std::int64_t ResultCapacity(const ETDataRequest& in_request)
        {
            const std::int64_t octets = in_request.GetSqlData()->GetMetadata()->GetOctetLength();
            const std::int64_t limit = std::numeric_limits<std::int32_t>::max();
            // A length that is zero, negative or too large counts as no usable limit and becomes
            // the 32-bit maximum. The capacity is therefore always positive and fits the 32-bit
            // size that SatisfyWith takes.
            return ((octets > 0) && (octets < limit)) ? octets : limit;
        }
    }

    namespace ETFnResult
    {
        // Returns false because a NULL has no further piece to fetch, so callers can return this
        // result directly.
        bool Null(ETDataRequest& io_request)
        {
            io_request.GetSqlData()->SetNull(true);
            return false;
        }

        // Encodes the whole text in the encoding of the holder, not of the argument, so the byte
        // count can differ from that of the source text.
        bool Text(ETDataRequest& io_request, const std::u32string& in_text)
        {
            Support::SqlData* holder = io_request.GetSqlData();
            const std::string bytes = ETText::Encode(in_text, ETText::EncodingOf(*holder->GetMetadata()));
            // Null sets this flag on the same kind of holder, so each path that delivers a value
            // has to clear it.
            holder->SetNull(false);
            return SatisfyWith(io_request, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        }

        // The holder's type decides how many bytes are written: eight, two or, for all other
        // types, four. A holder type of another width would need its own case here.
        bool Integer(ETDataRequest& io_request, std::int64_t in_value)
        {
            Support::SqlData* holder = io_request.GetSqlData();
            holder->SetNull(false);
            switch (holder->GetMetadata()->GetTDWType())
            {
                case Support::TDW_SQL_SBIGINT:
                case Support::TDW_SQL_UBIGINT:
                    return SatisfyWith(io_request, &in_value, sizeof(in_value));
                case Support::TDW_SQL_SSMALLINT:
                case Support::TDW_SQL_USMALLINT:
                {
                    // Checked before the cast, which would otherwise drop the high bits without
                    // notice: 40000 does not fit 16 bits and raises the overflow error.
                    if ((in_value < std::numeric_limits<std::int16_t>::min()) ||
                        (in_value > std::numeric_limits<std::int16_t>::max()))
                    {
                        ThrowIntegerOverflow();
                    }
                    const auto value = static_cast<std::int16_t>(in_value);
                    return SatisfyWith(io_request, &value, sizeof(value));
                }
                default:
                {
                    // The same check for 32 bits: 2147483647 passes and 2147483648 raises the
                    // overflow error.
                    if ((in_value < std::numeric_limits<std::int32_t>::min()) ||
                        (in_value > std::numeric_limits<std::int32_t>::max()))
                    {
                        ThrowIntegerOverflow();
                    }
                    const auto value = static_cast<std::int32_t>(in_value);
                    return SatisfyWith(io_request, &value, sizeof(value));
                }
            }
        }
    }

    bool ETAsciiFn::RetrieveData(ETDataRequest& io_request)
    {
        std::u32string text;
        if (!ReadText(0, text))
        {
            return ETFnResult::Null(io_request);
        }
        // The server's answer: 0 for an empty text, else the first code point.
        if (text.empty())
        {
            return ETFnResult::Integer(io_request, 0);
        }
        const char32_t first = text[0];
        // A byte that stands for no character is held as 0x110000 plus the byte, above the last
        // Unicode code point. Taking the offset off gives the byte back: 0x1100E9 answers 233.
        if (ETText::IsRawByte(first))
        {
            return ETFnResult::Integer(io_request, static_cast<std::int64_t>(first - 0x110000));
        }
        return ETFnResult::Integer(io_request, static_cast<std::int64_t>(first));
    }

    bool ETInsertFn::RetrieveData(ETDataRequest& io_request)
    {
        std::u32string text;
        std::int64_t start = 0;
        std::int64_t length = 0;
        std::u32string replacement;
        // The array reads all four arguments, in order, before any of them is tested, so a NULL in
        // one does not keep the later ones from being read.
        const bool present[] = {ReadText(0, text), ReadInt(1, start), ReadInt(2, length), ReadText(3, replacement)};
        if (!(present[0] && present[1] && present[2] && present[3]))
        {
            return ETFnResult::Null(io_request);
        }
        // p is the count of characters kept in front and k the count replaced, both limited to the
        // text. INSERT('abcdef', 3, 2, 'XY') has p = 2 and k = 2 and gives 'ab' + 'XY' + 'ef'. A
        // start of 0 or less inserts at the front, one past the end appends.
        const std::int64_t p = Clamp(start - 1, 0, Size(text));
        const std::int64_t k = Clamp(length, 0, Size(text) - p);
        // The full size serves as the count of the tail; Part cuts it down to what is left after p
        // + k.
        return ETFnResult::Text(io_request, Part(text, 0, p) + replacement + Part(text, p + k, Size(text)));
    }

    bool ETLCaseFn::RetrieveData(ETDataRequest& io_request)
    {
        std::u32string text;
        // The flag of ChangeCase picks the direction: false here for lower case, true in ETUCaseFn
        // for upper case.
        return ReadTextAsServerStrings(0, text) ? ETFnResult::Text(io_request, ETText::ChangeCase(text, false))
                                         : ETFnResult::Null(io_request);
    }

    bool ETUCaseFn::RetrieveData(ETDataRequest& io_request)
    {
        std::u32string text;
        return ReadTextAsServerStrings(0, text) ? ETFnResult::Text(io_request, ETText::ChangeCase(text, true))
                                         : ETFnResult::Null(io_request);
    }

    bool ETLeftFn::RetrieveData(ETDataRequest& io_request)
    {
        std::u32string text;
        std::int64_t count = 0;
        if (!ReadTextAndInts(text, count))
        {
            return ETFnResult::Null(io_request);
        }
        // Part does the limiting: a count above the size gives the whole text, a negative one the
        // empty text.
        return ETFnResult::Text(io_request, Part(text, 0, count));
    }

    bool ETRightFn::RetrieveData(ETDataRequest& io_request)
    {
        std::u32string text;
        std::int64_t count = 0;
        if (!ReadTextAndInts(text, count))
        {
            return ETFnResult::Null(io_request);
        }
        // The count is limited before it is used to find the start. RIGHT('abcde', 2) has k = 2
        // and starts at 3, giving 'de'; a count of 9 becomes 5 and gives the whole text.
        const std::int64_t k = Clamp(count, 0, Size(text));
        return ETFnResult::Text(io_request, Part(text, Size(text) - k, k));
    }

    bool ETLTrimFn::RetrieveData(ETDataRequest& io_request)
    {
        std::u32string text;
        if (!ReadText(0, text))
        {
            return ETFnResult::Null(io_request);
        }
        const std::size_t first = text.find_first_not_of(U' ');
        // A text that is empty or all spaces has no first character to keep. It needs its own
        // case, since substr throws for a start of npos; the result is empty, not NULL.
        return ETFnResult::Text(io_request, (std::u32string::npos == first) ? std::u32string() : text.substr(first));
    }

    bool ETRTrimFn::RetrieveData(ETDataRequest& io_request)
    {
        std::u32string text;
        if (!ReadText(0, text))
        {
            return ETFnResult::Null(io_request);
        }
        const std::size_t last = text.find_last_not_of(U' ');
        // The index of the last character kept is turned into a count by adding 1: for 'ab  ' last
        // is 1 and two characters stay.
        return ETFnResult::Text(io_request, (std::u32string::npos == last) ? std::u32string() : text.substr(0, last + 1));
    }

    bool ETTrimFn::RetrieveData(ETDataRequest& io_request)
    {
        std::u32string text;
        if (!ReadText(0, text))
        {
            return ETFnResult::Null(io_request);
        }
        // Spaces only, as the server trims: a tab or a line break at either end stays.
        const std::size_t first = text.find_first_not_of(U' ');
        // Covers the empty text and one of spaces only. Past this test both searches are sure to
        // find a character, so the arithmetic below cannot meet npos.
        if (std::u32string::npos == first)
        {
            return ETFnResult::Text(io_request, std::u32string());
        }
        // For '  ab ' the first kept index is 2 and the last is 3, so the count is 3 - 2 + 1 = 2.
        return ETFnResult::Text(io_request, text.substr(first, text.find_last_not_of(U' ') - first + 1));
    }

    bool ETReplaceFn::RetrieveData(ETDataRequest& io_request)
    {
        std::u32string text;
        std::u32string find;
        std::u32string replacement;
        const bool hasText = ReadText(0, text);
        const bool hasFind = ReadText(1, find);
        // The third read stands first in the condition so that it takes place even when an earlier
        // argument is NULL.
        if (!ReadText(2, replacement) || !hasText || !hasFind)
        {
            return ETFnResult::Null(io_request);
        }
        // An empty search text is found at every position without moving from forward, so the loop
        // below would never end. The text is returned unchanged instead.
        if (find.empty())
        {
            return ETFnResult::Text(io_request, text);
        }
        std::u32string result;
        std::size_t from = 0;
        // Goes from left to right over matches that do not overlap, and does not search the
        // replacement again. Replacing 'aa' by 'b' in 'aaa' finds a match at 0, goes on from 2,
        // finds none and gives 'ba'.
        for (std::size_t at = text.find(find); std::u32string::npos != at; at = text.find(find, from))
        {
            result.append(text, from, at - from).append(replacement);
            from = at + find.size();
        }
        // Adds what follows the last match, or the whole text when there was none.
        result.append(text, from, std::u32string::npos);
        return ETFnResult::Text(io_request, result);
    }

    // Encodes the longest possible answer once, so that a call can hand out the front part of this
    // buffer without building a text of its own.
    ETSpaceFn::ETSpaceFn(
        const std::vector<Support::SqlTypeMetadata*>& in_argsMetadata,
        ETValueListPtr in_arguments,
        Support::EncodingType in_resultEncoding) :
        ETTextFnT(in_argsMetadata, std::move(in_arguments)),
        m_encoding(in_resultEncoding),
        m_spaces(ETText::Encode(std::u32string(MAX_SPACES, U' '), in_resultEncoding)),
        m_bytesPerSpace(ETText::Encode(U" ", in_resultEncoding).size())
    {
        // RetrieveData finds the end of n spaces by multiplication, which holds only if each space
        // takes the same number of bytes and the encoder adds nothing around the text. With two
        // bytes per space the buffer has to be 510 bytes.
        KELVO_ASSERT_MSG(m_spaces.size() == MAX_SPACES * m_bytesPerSpace, "m_spaces.size() == MAX_SPACES * m_bytesPerSpace");
    }

    bool ETSpaceFn::RetrieveData(ETDataRequest& io_request)
    {
        std::int64_t count = 0;
        if (!ReadInt(0, count))
        {
            return ETFnResult::Null(io_request);
        }
        // A negative count gives the empty text and 300 gives 255 spaces. The upper limit also
        // keeps the read below inside m_spaces.
        const auto spaces = static_cast<std::size_t>(Clamp(count, 0, static_cast<std::int64_t>(MAX_SPACES)));
        Support::SqlData* holder = io_request.GetSqlData();
        if (ETText::EncodingOf(*holder->GetMetadata()) != m_encoding)
        {
            // A holder of another encoding than the factory announced still gets spaces.
            return ETFnResult::Text(io_request, std::u32string(spaces, U' '));
        }
        holder->SetNull(false);
        return SatisfyWith(io_request, m_spaces.data(), static_cast<std::uint32_t>(spaces * m_bytesPerSpace));
    }

    bool ETConcatFn::RetrieveData(ETDataRequest& io_request)
    {
        // The result type picks the path: a binary result must not go through decoding and
        // encoding, which works on characters and not on plain bytes.
        if (io_request.GetSqlData()->GetMetadata()->IsBinaryType())
        {
            // Bytes joined to bytes, as they are.
            const std::uint8_t* bytes = nullptr;
            std::uint32_t length = 0;
            std::string joined;
            const bool hasLeft = FetchBytes(0, bytes, length);
            if (hasLeft)
            {
                // The left bytes are copied before the second fetch, because that call reuses the
                // same pointer and length variables.
                joined.assign(reinterpret_cast<const char*>(bytes), length);
            }
            // The right side is fetched even when the left one is NULL; a NULL on either side
            // makes the result NULL.
            if (!FetchBytes(1, bytes, length) || !hasLeft)
            {
                return ETFnResult::Null(io_request);
            }
            joined.append(reinterpret_cast<const char*>(bytes), length);
            io_request.GetSqlData()->SetNull(false);
            return SatisfyWith(io_request, joined.data(), static_cast<std::uint32_t>(joined.size()));
        }
        std::u32string left;
        std::u32string right;
        if (!ReadTwoTexts(left, right))
        {
            return ETFnResult::Null(io_request);
        }
        return ETFnResult::Text(io_request, left + right);
    }

    namespace
    {
        /// The piece of in_count repetitions of the text the request asks for.
        bool DeliverRepetition(ETDataRequest& io_request, const std::u32string& in_text, std::int64_t in_count)
        {
            // The byte total is checked in 64 bits against what the result type may hold.
            const std::string unit = ETText::Encode(in_text, ETText::EncodingOf(*io_request.GetSqlData()->GetMetadata()));
            const auto unitBytes = static_cast<std::int64_t>(unit.size());
            // Dividing avoids a product that could overflow, and the test for 0 guards the
            // division. Rounding down does no harm: with a capacity of 10 and a unit of 3 bytes, 3
            // repetitions pass (10 / 3 = 3) and 4 fail (10 / 4 = 2).
            if ((0 != in_count) && (unitBytes > ResultCapacity(io_request) / in_count))
            {
                ThrowIntegerOverflow();
            }
            // Only the requested piece is built: a long repetition read in pieces never exists
            // whole in memory.
            const std::int64_t total = unitBytes * in_count;
            // An offset past the end is pulled back to the total, which leaves an empty piece and
            // reports that nothing remains.
            const std::int64_t offset = std::min(io_request.GetOffset(), total);
            const std::int64_t maxSize = io_request.GetMaxSize();
            // A negative maximum size means no limit, so the rest of the value is delivered.
            const std::int64_t length = (maxSize < 0) ? (total - offset) : std::min(maxSize, total - offset);
            std::string piece;
            piece.reserve(static_cast<std::size_t>(length));
            // Each round copies up to the end of the current unit. For 'abc' three times, offset 4
            // and size 4, it takes 'bc' and then 'ab', and one byte remains. An empty unit makes
            // the total 0, so the loop is not entered and the remainder by unitBytes never divides
            // by zero.
            for (std::int64_t at = offset; at < offset + length;)
            {
                const std::int64_t within = at % unitBytes;
                const std::int64_t take = std::min(unitBytes - within, offset + length - at);
                piece.append(unit, static_cast<std::size_t>(within), static_cast<std::size_t>(take));
                at += take;
            }
            const std::int64_t requestedOffset = io_request.GetOffset();
            // The piece already begins at the requested offset. The request is set to 0 while it
            // is delivered, as the offset would otherwise be applied a second time, and then gets
            // its own value back.
            io_request.SetOffset(0);
            io_request.GetSqlData()->SetNull(false);
            SatisfyWith(io_request, piece.data(), static_cast<std::uint32_t>(piece.size()));
            io_request.SetOffset(requestedOffset);
            // Judged against the total of the whole repetition; the answer of SatisfyWith knows
            // only the piece and is not used.
            return offset + length < total;
        }
    }

    namespace
    {
        /// The substring of characters: a start of 0 counts as 1, a negative one
        /// from the end (the characters before the text's first are none), a count of 0 or
        /// less gives the empty text.
        std::u32string Substring(const std::u32string& in_text, std::int64_t in_start, std::int64_t in_count)
        {
            const std::int64_t size = Size(in_text);
            // Turns the SQL start into a 0-based one. In 'abcde' a start of 2 becomes 1, and -3
            // becomes 5 - 3 = 2, the 'c'. A start further back than the text is long stays
            // negative here, since the end is counted from it.
            const std::int64_t start = (in_start > 0) ? in_start - 1 : ((in_start < 0) ? size + in_start : 0);
            // A very large count would overflow when added to the start, so the end stops at the
            // 64-bit maximum.
            const std::int64_t end = (in_count >= std::numeric_limits<std::int64_t>::max() - std::max<std::int64_t>(start, 0))
                                         ? std::numeric_limits<std::int64_t>::max()
                                         : start + in_count;
            // Positions before the text use up part of the count. For 'abc' with start -5 and
            // count 3, start is -2 and end is 1, so only 'a' is left.
            const std::int64_t first = std::max<std::int64_t>(start, 0);
            if (first >= end)
            {
                return std::u32string();
            }
            return Part(in_text, first, end - first);
        }

        /// The 1-based position: 0 before a start of 1; an empty text is found at 1.
        std::int64_t Locate(const std::u32string& in_find, const std::u32string& in_text, std::int64_t in_start)
        {
            // The order of these tests matters: a start below 1 gives 0 even for an empty search
            // text, while an empty search text gives 1 for any valid start, even one past the end
            // of the text.
            if (in_start < 1)
            {
                return 0;
            }
            if (in_find.empty())
            {
                return 1;
            }
            if (in_start - 1 >= Size(in_text))
            {
                return 0;
            }
            // The search begins at the 0-based start, but the answer counts from the front of the
            // whole text: looking for 'b' in 'abcb' from 3 finds index 3 and answers 4.
            const std::size_t found = in_text.find(in_find, static_cast<std::size_t>(in_start - 1));
            return (std::u32string::npos == found) ? 0 : static_cast<std::int64_t>(found) + 1;
        }
    }

    namespace
    {
        /// The bytes a character takes by its first byte, as the server counts characters
        /// of narrow text: a sequence cut short or a byte that leads none is one character.
        std::size_t ServerCharacterWidth(std::uint8_t in_first)
        {
            // Only the first byte is looked at, never the ones after it. Bytes such as 0x80 to
            // 0xC1 and those above 0xF4 fall through to a width of 1.
            if ((in_first >= 0xC2) && (in_first <= 0xDF))
            {
                return 2;
            }
            if ((in_first >= 0xE0) && (in_first <= 0xEF))
            {
                return 3;
            }
            return ((in_first >= 0xF0) && (in_first <= 0xF4)) ? 4 : 1;
        }
    }

    // Counts characters, not bytes, and leaves trailing spaces out unless m_countsTrailingSpaces
    // is set. The argument's encoding decides whether its bytes or its decoded text are counted.
    bool ETLengthFn::RetrieveData(ETDataRequest& io_request)
    {
        if (!ETText::IsWide(ETText::EncodingOf(ArgumentType(0))))
        {
            // Narrow text (which may hold the bytes of a cast from a binary value) is
            // counted by the first byte of each character, as the server counts it.
            const std::uint8_t* bytes = nullptr;
            std::uint32_t length = 0;
            if (!FetchBytes(0, bytes, length))
            {
                return ETFnResult::Null(io_request);
            }
            std::uint32_t end = length;
            // Trailing spaces are cut before counting, so the step loop below sees only the bytes
            // that count. With the flag set the loop does not run.
            while (!m_countsTrailingSpaces && (end > 0) && (' ' == bytes[end - 1]))
            {
                --end;
            }
            std::int64_t characters = 0;
            // The bytes 61 C3 A9 count as 2 characters. A last character cut short moves the
            // position past the end, which ends the loop after it has been counted once.
            for (std::size_t at = 0; at < end; at += ServerCharacterWidth(bytes[at]))
            {
                ++characters;
            }
            return ETFnResult::Integer(io_request, characters);
        }
        std::u32string text;
        if (!ReadText(0, text))
        {
            return ETFnResult::Null(io_request);
        }
        // Trailing spaces only, in narrow and wide text alike: the server's LENGTH(RTRIM(...))
        // keeps a trailing tab.
        std::size_t end = text.size();
        while (!m_countsTrailingSpaces && (end > 0) && (U' ' == text[end - 1]))
        {
            --end;
        }
        return ETFnResult::Integer(io_request, static_cast<std::int64_t>(end));
    }

    bool ETLocate2Fn::RetrieveData(ETDataRequest& io_request)
    {
        std::u32string find;
        std::u32string text;
        if (!ReadTwoTexts(find, text))
        {
            return ETFnResult::Null(io_request);
        }
        return ETFnResult::Integer(io_request, Locate(find, text, 1));
    }

    bool ETLocate3Fn::RetrieveData(ETDataRequest& io_request)
    {
        std::u32string find;
        std::u32string text;
        std::int64_t start = 0;
        // The outcome is kept and not acted on yet, because a NULL start takes precedence over
        // NULL texts.
        const bool hasTexts = ReadTwoTexts(find, text);
        // A NULL start finds nothing: 0, whatever the texts are.
        if (!ReadInt(2, start))
        {
            return ETFnResult::Integer(io_request, 0);
        }
        if (!hasTexts)
        {
            return ETFnResult::Null(io_request);
        }
        return ETFnResult::Integer(io_request, Locate(find, text, start));
    }

    bool ETSubstring2Fn::RetrieveData(ETDataRequest& io_request)
    {
        std::u32string text;
        std::int64_t start = 0;
        if (!ReadTextAndInts(text, start))
        {
            return ETFnResult::Null(io_request);
        }
        // The two-argument form passes the 32-bit maximum as its count, which stands for the rest
        // of the text; Part cuts it to the characters there are.
        return ETFnResult::Text(io_request, Substring(text, start, std::numeric_limits<std::int32_t>::max()));
    }

    bool ETSubstring3Fn::RetrieveData(ETDataRequest& io_request)
    {
        std::u32string text;
        std::int64_t start = 0;
        std::int64_t length = 0;
        if (!ReadTextAndInts(text, start, &length))
        {
            return ETFnResult::Null(io_request);
        }
        return ETFnResult::Text(io_request, Substring(text, start, length));
    }

    bool ETCharFn::RetrieveData(ETDataRequest& io_request)
    {
        std::int64_t code = 0;
        if (!ReadInt(0, code))
        {
            return ETFnResult::Null(io_request);
        }
        if (code < 0)
        {
            return ETFnResult::Text(io_request, std::u32string());
        }
        // Only the low eight bits count, so 321 gives the same character as 65, 'A'. A code of 256
        // gives one character of value 0, not an empty text.
        return ETFnResult::Text(io_request, std::u32string(1, static_cast<char32_t>(code & 0xFF)));
    }

    bool ETRepeatFn::RetrieveData(ETDataRequest& io_request)
    {
        std::u32string text;
        std::int64_t count = 0;
        if (!ReadTextAndInts(text, count))
        {
            return ETFnResult::Null(io_request);
        }
        // A negative count becomes 0 and gives an empty text. DeliverRepetition relies on this,
        // since it divides by the count and multiplies with it.
        return DeliverRepetition(io_request, text, std::max<std::int64_t>(0, count));
    }

    // Builds the first letter and three digits. 'Robert' gives R163: b, r and t add 1, 6 and 3,
    // and the vowels add nothing.
    bool ETSoundExFn::RetrieveData(ETDataRequest& io_request)
    {
        std::u32string text;
        if (!ReadText(0, text))
        {
            return ETFnResult::Null(io_request);
        }
        // The server's American code of each letter; 7 (H, W) is passed over without ending a
        // run of one code, any other character ends it.
        static constexpr char CODES[] = "01230127022455012623017202";
        const auto upper = [](char32_t in_c) { return ((in_c >= U'a') && (in_c <= U'z')) ? in_c - U'a' + U'A' : in_c; };
        const auto isLetter = [](char32_t in_c) { return (in_c >= U'A') && (in_c <= U'Z'); };
        // A text that does not begin with an ASCII letter is returned as it is, without padding or
        // change of case. This also keeps the index into CODES in range.
        if (text.empty() || !isLetter(upper(text[0])))
        {
            return ETFnResult::Text(io_request, text);
        }
        std::u32string result(1, upper(text[0]));
        // The first letter's own code starts the run, so a following letter of the same code adds
        // nothing: in 'Pfister' the f is dropped and the result is P236.
        char lastCode = CODES[upper(text[0]) - U'A'];
        for (std::size_t i = 1; (i < text.size()) && (result.size() < 4); ++i)
        {
            const char32_t c = upper(text[i]);
            if (!isLetter(c))
            {
                lastCode = '0';
                continue;
            }
            const char code = CODES[c - U'A'];
            // lastCode stays as it is here. In 'Ashcraft' the c after the h still meets the 2 of
            // the s and is dropped, which gives A261.
            if ('7' == code)
            {
                continue;
            }
            if (('0' != code) && (code != lastCode))
            {
                result.push_back(static_cast<char32_t>(code));
            }
            // A vowel sets the code to 0, so two letters of one code with a vowel between them
            // both count.
            lastCode = code;
        }
        // Short results are filled with zeros to four characters: 'Lee' becomes L000.
        result.resize(4, U'0');
        return ETFnResult::Text(io_request, result);
    }
}

namespace Kelvo::SQLEngine
{
    bool ETHexFn::RetrieveData(ETDataRequest& io_request)
    {
        static constexpr const char* DIGITS = Support::TDWValueUtils::HEX_DIGITS;
        std::u32string text;
        const std::uint8_t* bytes = nullptr;
        std::uint32_t length = 0;
        // The type of the argument picks one of three forms, and truth values are tested first so
        // that they reach neither the integer nor the byte form below.
        if (SQL_BIT == ArgumentType(0).GetSqlType())
        {
            // A truth value is the digits of its word.
            if (!FetchBytes(0, bytes, length))
            {
                return ETFnResult::Null(io_request);
            }
            return ETFnResult::Text(io_request, (0 != bytes[0]) ? U"74727565" : U"66616C7365");
        }
        if (ArgumentType(0).IsIntegerType())
        {
            std::int64_t value = 0;
            if (!ReadInt(0, value))
            {
                return ETFnResult::Null(io_request);
            }
            // The unsigned copy makes the shift fill with zeros, so the loop ends for negative
            // numbers too: -1 gives sixteen F digits.
            auto bits = static_cast<std::uint64_t>(value);
            // Digits come out lowest first and are put in front of the text. Testing after the
            // first round makes 0 give '0' and not an empty text; 255 gives 'FF'.
            do
            {
                text.insert(text.begin(), static_cast<char32_t>(DIGITS[bits & 0xF]));
                bits >>= 4;
            } while (0 != bits);
            return ETFnResult::Text(io_request, text);
        }
        if (!FetchBytes(0, bytes, length))
        {
            return ETFnResult::Null(io_request);
        }
        // Here each byte gives exactly two digits, so leading zeros stay, unlike in the integer
        // form: the byte 0x0A becomes '0A'.
        text.reserve(2 * static_cast<std::size_t>(length));
        for (std::uint32_t i = 0; i < length; ++i)
        {
            text.push_back(static_cast<char32_t>(DIGITS[bytes[i] >> 4]));
            text.push_back(static_cast<char32_t>(DIGITS[bytes[i] & 0xF]));
        }
        return ETFnResult::Text(io_request, text);
    }

    bool ETUnhexFn::RetrieveData(ETDataRequest& io_request)
    {
        const std::uint8_t* digits = nullptr;
        std::uint32_t length = 0;
        if (!FetchBytes(0, digits, length))
        {
            return ETFnResult::Null(io_request);
        }
        std::string bytes;
        bytes.reserve((static_cast<std::size_t>(length) + 1) / 2);
        // An odd count of digits reads as if a 0 led them.
        std::uint32_t at = 0;
        // high holds the first digit of a pair, and -1 means that none is waiting. Starting at 0
        // for an odd length supplies the leading zero: 'ABC' gives the bytes 0A and BC.
        int high = (1 == length % 2) ? 0 : -1;
        for (; at < length; ++at)
        {
            const int value = Support::TDWValueUtils::HexValue(static_cast<char>(digits[at]));
            // One character that is not a hex digit makes the whole result NULL; the bytes
            // gathered so far are dropped.
            if (value < 0)
            {
                return ETFnResult::Null(io_request);
            }
            if (high < 0)
            {
                high = value;
                continue;
            }
            bytes.push_back(static_cast<char>((high << 4) | value));
            high = -1;
        }
        // An empty input gets here without a round of the loop and gives an empty value, not NULL.
        io_request.GetSqlData()->SetNull(false);
        return SatisfyWith(io_request, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    }
}
