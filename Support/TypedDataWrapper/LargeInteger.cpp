/*
 * Implements an unsigned integer of fixed capacity, held as 32-bit words with the least
 * significant first, together with its decimal text, power-of-ten scaling and conversions to and
 * from native numbers. The operators pass raw word arrays to file-local helpers, which either
 * write into a fresh zeroed result or work in place. Two rules tie everything together: the word
 * count excludes high zero words, so zero has count 0, and the words above the count stay zero,
 * which several readers rely on. Scaling works mostly in nine-digit chunks, because a power of ten
 * up to 10^9 fits one word and needs only short multiplication or division. The floating-point
 * routines build on that scaling and carry a separate word shift or decimal exponent for whatever
 * the array cannot hold. In-place helpers report overflow by returning true, and their callers
 * turn it into an exception, an assertion or their own return value.
 */
#include "Support/TypedDataWrapper/LargeInteger.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <type_traits>

#include "Support/Assertions.h"
#include "Support/Exceptions/InvalidArgumentException.h"
#include "Support/Exceptions/SupportException.h"
#include "Support/LocalizableStringVecBuilder.h"
#include "Support/TypedDataWrapper/LargeIntegerPowerTables.h"
#include "Support/TypedDataWrapper/TDWValueUtils.h"
#include "Support/TypedDataWrapper/TypedDataErrors.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::Support
{
namespace
{
    using Word = std::uint32_t;
    using WordCount = std::uint16_t;

    constexpr WordCount MAX_WORDS = LargeInteger::WORD_ARRAY_SIZE;
    // 2^32, the base of one word; the division uses it to tell when a 64-bit quotient or remainder
    // estimate no longer fits a single word.
    constexpr std::uint64_t WORD_BASE = 0x100000000ULL;
    // The largest power of ten that fits a 32-bit word, so one short multiplication or division
    // moves nine decimal digits.
    constexpr Word BILLION = 1000000000u;

    // Errors ------------------------------------------------------------------------------

    [[noreturn]] void ThrowInvalidArgParam(const char* in_operation, const char* in_file, int in_line)
    {
        KELVO_THROW(InvalidArgumentException(
            SupportError(KV_ERR_INVALID_ARG_PARAM),
            LocalizableStringVecBuilder(3)
                .AddParameter(in_operation)
                .AddParameter(in_file)
                .AddParameter(static_cast<std::int64_t>(in_line))
                .GetParameters()));
    }

    [[noreturn]] void ThrowInvalidArg(const char* in_file, int in_line)
    {
        KELVO_THROW(InvalidArgumentException(
            SupportError(KV_ERR_INVALID_ARG),
            LocalizableStringVecBuilder(2)
                .AddParameter(in_file)
                .AddParameter(static_cast<std::int64_t>(in_line))
                .GetParameters()));
    }

// A macro rather than a function call, so that __FILE__ and __LINE__ name the place that raises
// the error and not the helper that builds it.
#define KELVO_THROW_INVALID_ARG_PARAM(in_operation) ThrowInvalidArgParam((in_operation), __FILE__, __LINE__)

    // Word arrays -------------------------------------------------------------------------
    //
    // The helpers below work on raw arrays with explicit counts. Outputs are separate from
    // the inputs and zeroed by the caller unless a name says "InPlace".

    WordCount Normalize(const Word* in_words, WordCount in_count)
    {
        // Drops zero words from the top until the highest counted word is nonzero. An array of
        // zeros ends with count 0, the one form of zero that the comparisons accept.
        while ((0 < in_count) && (0 == in_words[in_count - 1]))
        {
            --in_count;
        }
        return in_count;
    }

    // Copies only the counted words and leaves those above alone, so the target must already be
    // zero there or the rule about high words breaks.
    void CopyWords(Word* out_words, WordCount* out_count, const Word* in_words, WordCount in_count)
    {
        std::copy_n(in_words, in_count, out_words);
        *out_count = in_count;
    }

    // Decides by word count first and looks at the words only when the counts match. That is
    // correct only for normalized operands: a high zero word left in the count would make a
    // smaller value compare as larger.
    int CompareWords(const Word* in_a, WordCount in_countA, const Word* in_b, WordCount in_countB)
    {
        if (in_countA != in_countB)
        {
            return (in_countA < in_countB) ? -1 : 1;
        }
        for (int i = in_countA - 1; 0 <= i; --i)
        {
            if (in_a[i] != in_b[i])
            {
                return (in_a[i] < in_b[i]) ? -1 : 1;
            }
        }
        return 0;
    }

    // Index of the lowest nonzero word, or the count itself when there is none. The
    // multiplications start there, since low zero words yield zero products and no carry.
    WordCount FirstNonZeroWord(const Word* in_words, WordCount in_count)
    {
        WordCount i = 0;
        while ((i < in_count) && (0 == in_words[i]))
        {
            ++i;
        }
        return i;
    }

    // a + b; a sum that needs a fifteenth word raises "Add".
    void Add(Word* out_words, WordCount* out_count, const Word* in_a, WordCount in_countA, const Word* in_b,
             WordCount in_countB)
    {
        if (0 == in_countA)
        {
            CopyWords(out_words, out_count, in_b, in_countB);
            return;
        }
        if (0 == in_countB)
        {
            CopyWords(out_words, out_count, in_a, in_countA);
            return;
        }
        const WordCount count = std::max(in_countA, in_countB);
        WordCount i = 0;
        // Low positions where both operands are zero stay zero in the zeroed output.
        while ((i < count) && (0 == ((i < in_countA) ? in_a[i] : 0)) && (0 == ((i < in_countB) ? in_b[i] : 0)))
        {
            ++i;
        }
        std::uint64_t carry = 0;
        for (; i < count; ++i)
        {
            // Two words and a carry of at most 1 stay below 2^33, so the 64-bit sum cannot wrap
            // and its upper half is the next carry. The shorter operand is read as zero past its
            // count.
            const std::uint64_t sum = static_cast<std::uint64_t>((i < in_countA) ? in_a[i] : 0) +
                                      ((i < in_countB) ? in_b[i] : 0) + carry;
            out_words[i] = static_cast<Word>(sum);
            carry = sum >> 32;
        }
        if (0 == carry)
        {
            *out_count = count;
            return;
        }
        if (MAX_WORDS == count)
        {
            ThrowNumericArithmeticError("Add");
        }
        out_words[count] = static_cast<Word>(carry);
        *out_count = count + 1;
    }

    // a - b for a >= b; a smaller a raises the "Subtract" argument error.
    void Subtract(Word* out_words, WordCount* out_count, const Word* in_a, WordCount in_countA, const Word* in_b,
                  WordCount in_countB)
    {
        // With normalized operands a shorter first operand is certainly smaller. One of equal
        // length that is smaller shows up only as a borrow left at the end.
        if (in_countA < in_countB)
        {
            KELVO_THROW_INVALID_ARG_PARAM("Subtract");
        }
        if (0 == in_countB)
        {
            CopyWords(out_words, out_count, in_a, in_countA);
            return;
        }
        std::uint64_t borrow = 0;
        WordCount i = 0;
        for (; i < in_countB; ++i)
        {
            // The difference wraps modulo 2^64 when it is negative, and bit 63 then serves as the
            // borrow. For 3 - 5 the result is 2^64 - 2: the word stored is 0xFFFFFFFE and the
            // borrow is 1.
            const std::uint64_t difference = static_cast<std::uint64_t>(in_a[i]) - in_b[i] - borrow;
            out_words[i] = static_cast<Word>(difference);
            borrow = difference >> 63;
        }
        for (; i < in_countA; ++i)
        {
            const std::uint64_t difference = static_cast<std::uint64_t>(in_a[i]) - borrow;
            out_words[i] = static_cast<Word>(difference);
            borrow = difference >> 63;
        }
        // A borrow out of the top word means a < b. The output words are already overwritten by
        // then, which is harmless because the operators compute into a local result that the
        // exception discards.
        if (0 != borrow)
        {
            KELVO_THROW_INVALID_ARG_PARAM("Subtract");
        }
        *out_count = Normalize(out_words, in_countA);
    }

    // io *= in_multiplier in place; returns true (the value then unusable) when the product
    // needs a fifteenth word.
    bool MultiplyInPlace(Word* io_words, WordCount* io_count, Word in_multiplier)
    {
        if (0 == *io_count)
        {
            return false;
        }
        // Multiplying by zero must clear the words as well as the count, since words above the
        // count have to be zero.
        if (0 == in_multiplier)
        {
            std::fill_n(io_words, *io_count, 0u);
            *io_count = 0;
            return false;
        }
        std::uint64_t carry = 0;
        for (WordCount i = FirstNonZeroWord(io_words, *io_count); i < *io_count; ++i)
        {
            // The largest case, (2^32 - 1)^2 + (2^32 - 1), equals (2^32 - 1) x 2^32 and still fits
            // 64 bits, so product and carry need no wider type.
            const std::uint64_t product = static_cast<std::uint64_t>(io_words[i]) * in_multiplier + carry;
            io_words[i] = static_cast<Word>(product);
            carry = product >> 32;
        }
        if (0 != carry)
        {
            // With the array full there is nowhere to put the carry. The words then hold only the
            // low part of the product and the count is unchanged, so the caller must not go on
            // using the value.
            if (MAX_WORDS == *io_count)
            {
                return true;
            }
            io_words[(*io_count)++] = static_cast<Word>(carry);
        }
        return false;
    }

    // io += in_addend in place; returns true when the sum needs a fifteenth word.
    bool AddInPlace(Word* io_words, WordCount* io_count, Word in_addend)
    {
        // The addend enters as the first carry, so the loop stops at the first word that absorbs
        // it. For an empty value the loop does not run and the addend becomes word 0; an addend of
        // 0 leaves the count at 0, which is how leading zero chunks of a digit string vanish.
        std::uint64_t carry = in_addend;
        for (WordCount i = 0; (0 != carry) && (i < *io_count); ++i)
        {
            const std::uint64_t sum = static_cast<std::uint64_t>(io_words[i]) + carry;
            io_words[i] = static_cast<Word>(sum);
            carry = sum >> 32;
        }
        if (0 != carry)
        {
            if (MAX_WORDS == *io_count)
            {
                return true;
            }
            io_words[(*io_count)++] = static_cast<Word>(carry);
        }
        return false;
    }

    // Schoolbook a x b: each row a x b[j] is formed on its own (a word at position 14 or
    // above raises "Multiply") and added into the result (raising "Add").
    void Multiply(Word* out_words, WordCount* out_count, const Word* in_a, WordCount in_countA, const Word* in_b,
                  WordCount in_countB)
    {
        if ((0 == in_countA) || (0 == in_countB))
        {
            *out_count = 0;
            return;
        }
        // Multiplying by one is a plain copy, and the test is exact because a normalized 1 has one
        // word.
        if ((1 == in_countA) && (1 == in_a[0]))
        {
            CopyWords(out_words, out_count, in_b, in_countB);
            return;
        }
        if ((1 == in_countB) && (1 == in_b[0]))
        {
            CopyWords(out_words, out_count, in_a, in_countA);
            return;
        }
        const WordCount firstA = FirstNonZeroWord(in_a, in_countA);
        Word accumulator[MAX_WORDS] = {};
        WordCount accumulatorCount = 0;
        for (WordCount j = FirstNonZeroWord(in_b, in_countB); j < in_countB; ++j)
        {
            // A zero word of b would give an empty row, so its position is skipped; the position
            // of later rows comes from j and not from the number of rows added.
            if (0 == in_b[j])
            {
                continue;
            }
            Word row[MAX_WORDS] = {};
            std::uint64_t carry = 0;
            for (WordCount i = firstA; i < in_countA; ++i)
            {
                const std::uint64_t product = static_cast<std::uint64_t>(in_a[i]) * in_b[j] + carry;
                carry = product >> 32;
                const unsigned position = static_cast<unsigned>(i) + j;
                // Row positions past the array are allowed only while their word is zero. Testing
                // before the store keeps the write in bounds, and a nonzero word there means the
                // product cannot be represented.
                if (MAX_WORDS <= position)
                {
                    if (0 != static_cast<Word>(product))
                    {
                        ThrowNumericArithmeticError("Multiply");
                    }
                }
                else
                {
                    row[position] = static_cast<Word>(product);
                }
            }
            if (0 != carry)
            {
                const unsigned position = static_cast<unsigned>(in_countA) + j;
                if (MAX_WORDS <= position)
                {
                    ThrowNumericArithmeticError("Multiply");
                }
                row[position] = static_cast<Word>(carry);
            }
            // The row covers at most in_countA + j + 1 words, one of them for the final carry.
            // Without a carry the top word is zero and Normalize removes it, so that Add receives
            // a valid count.
            const WordCount rowCount =
                Normalize(row, static_cast<WordCount>(std::min<unsigned>(MAX_WORDS, in_countA + j + 1u)));
            // Add needs an output separate from its inputs, hence the extra array. The sum has no
            // fewer words than the old accumulator, so copying it back leaves no stale high word
            // behind.
            Word sum[MAX_WORDS] = {};
            WordCount sumCount = 0;
            Add(sum, &sumCount, accumulator, accumulatorCount, row, rowCount);
            CopyWords(accumulator, &accumulatorCount, sum, sumCount);
        }
        CopyWords(out_words, out_count, accumulator, accumulatorCount);
    }

    // Short division in place by a one-word divisor; returns the remainder.
    Word DivideInPlace(Word* io_words, WordCount* io_count, Word in_divisor)
    {
        std::uint64_t remainder = 0;
        for (int i = *io_count - 1; 0 <= i; --i)
        {
            // The remainder is below the divisor, so the quotient of this 64-bit value by the
            // divisor is below 2^32 and the cast loses nothing. The divisor must not be zero.
            // Words that drop out of the count were written as zero, so the high words stay clear.
            const std::uint64_t current = (remainder << 32) | io_words[i];
            io_words[i] = static_cast<Word>(current / in_divisor);
            remainder = current % in_divisor;
        }
        *io_count = Normalize(io_words, *io_count);
        return static_cast<Word>(remainder);
    }

    // The same with a divisor known at compile time, which the compiler turns into a
    // multiplication by its reciprocal.
    template <Word DIVISOR>
    Word DivideInPlaceBy(Word* io_words, WordCount* io_count)
    {
        std::uint64_t remainder = 0;
        for (int i = *io_count - 1; 0 <= i; --i)
        {
            const std::uint64_t current = (remainder << 32) | io_words[i];
            io_words[i] = static_cast<Word>(current / DIVISOR);
            remainder = current % DIVISOR;
        }
        *io_count = Normalize(io_words, *io_count);
        return static_cast<Word>(remainder);
    }

    // One base 10^9 digit off the bottom: divides in place and returns the remainder.
    Word DivideByBillion(Word* io_words, WordCount* io_count)
    {
        return DivideInPlaceBy<BILLION>(io_words, io_count);
    }

    // Divides by 10^in_exponent (1 to 9) in place; returns the remainder.
    Word DividePow10InPlace(Word* io_words, WordCount* io_count, int in_exponent)
    {
        // The divisor is a template argument and must be a constant, so each exponent needs a case
        // of its own. ScaleByPow10 sends whole chunks of nine digits through DivideByBillion and
        // reaches this switch with 1 to 8.
        switch (in_exponent)
        {
            case 1: return DivideInPlaceBy<10u>(io_words, io_count);
            case 2: return DivideInPlaceBy<100u>(io_words, io_count);
            case 3: return DivideInPlaceBy<1000u>(io_words, io_count);
            case 4: return DivideInPlaceBy<10000u>(io_words, io_count);
            case 5: return DivideInPlaceBy<100000u>(io_words, io_count);
            case 6: return DivideInPlaceBy<1000000u>(io_words, io_count);
            case 7: return DivideInPlaceBy<10000000u>(io_words, io_count);
            case 8: return DivideInPlaceBy<100000000u>(io_words, io_count);
            case 9: return DivideInPlaceBy<BILLION>(io_words, io_count);
            default:
                KELVO_ASSERT_MSG(false, "Shouldn't be possible to get here, in_exponent=%d", in_exponent);
                return 0;
        }
    }

    // Algorithm D of Knuth (The Art of Computer Programming, vol. 2, 4.3.1) in base 2^32.
    // Writes quotient words 0 to in_dividendLen - in_divisorLen into the zeroed quotient
    // and, when asked, the in_divisorLen low remainder words.
    void KnuthsDivision(Word* out_quotient, Word* out_remainder, const Word* in_dividend, const Word* in_divisor,
                        int in_dividendLen, int in_divisorLen)
    {
        KELVO_ASSERT_MSG((0 <= in_dividendLen) && (in_dividendLen <= MAX_WORDS), "Invalid dividend length: %i",
                         in_dividendLen);
        KELVO_ASSERT_MSG((0 <= in_divisorLen) && (in_divisorLen <= MAX_WORDS), "Invalid divisor length: %i",
                         in_divisorLen);
        // The algorithm needs a dividend at least as long as the divisor and a nonzero top divisor
        // word; otherwise the normalising shift and the quotient length make no sense. Divide and
        // Modulus meet this by comparing the operands first.
        if ((in_dividendLen < in_divisorLen) || (0 >= in_divisorLen) || (0 == in_divisor[in_divisorLen - 1]))
        {
            KELVO_TRACE(KELVO_TRACE_ERROR, "in_dividendLen=%d in_divisorLen=%d in_divisor[%d - 1]=%u", in_dividendLen,
                        in_divisorLen, in_divisorLen, (0 < in_divisorLen) ? in_divisor[in_divisorLen - 1] : 0u);
            ThrowInvalidArg(__FILE__, __LINE__);
        }

        const int m = in_dividendLen;
        const int n = in_divisorLen;

        // A one-word divisor takes short division, because the general path reads the second word
        // from the top of the divisor.
        if (1 == n)
        {
            const std::uint64_t divisor = in_divisor[0];
            std::uint64_t remainder = 0;
            for (int j = m - 1; 0 <= j; --j)
            {
                const std::uint64_t current = (remainder << 32) | in_dividend[j];
                out_quotient[j] = static_cast<Word>(current / divisor);
                remainder = current % divisor;
            }
            if (nullptr != out_remainder)
            {
                out_remainder[0] = static_cast<Word>(remainder);
            }
            return;
        }

        // Normalise: shift so that the divisor's top word has its top bit set.
        const int shift = std::countl_zero(in_divisor[n - 1]);
        Word divisor[MAX_WORDS] = {};
        // One word longer than the capacity: the normalising shift can push up to 31 bits out of
        // the top dividend word, and the first window needs that extra word even when it is zero.
        Word dividend[MAX_WORDS + 1] = {};
        for (int i = n - 1; 0 < i; --i)
        {
            // The words are widened to 64 bits before shifting because shift can be 0. The right
            // shift is then by 32, which is undefined for a 32-bit type but gives the wanted 0
            // here.
            divisor[i] = static_cast<Word>(
                (static_cast<std::uint64_t>(in_divisor[i]) << shift) | (static_cast<std::uint64_t>(in_divisor[i - 1]) >> (32 - shift)));
        }
        divisor[0] = static_cast<Word>(static_cast<std::uint64_t>(in_divisor[0]) << shift);
        dividend[m] = static_cast<Word>(static_cast<std::uint64_t>(in_dividend[m - 1]) >> (32 - shift));
        for (int i = m - 1; 0 < i; --i)
        {
            dividend[i] = static_cast<Word>(
                (static_cast<std::uint64_t>(in_dividend[i]) << shift) | (static_cast<std::uint64_t>(in_dividend[i - 1]) >> (32 - shift)));
        }
        dividend[0] = static_cast<Word>(static_cast<std::uint64_t>(in_dividend[0]) << shift);

        const std::uint64_t topDivisor = divisor[n - 1];
        const std::uint64_t secondDivisor = divisor[n - 2];
        // Each pass yields one quotient word, highest first. The window is the n + 1 dividend
        // words from j upwards, and after the pass it holds the remainder so far, which is smaller
        // than the divisor.
        for (int j = m - n; 0 <= j; --j)
        {
            // Estimate the quotient word from the top two words of the window (D3).
            const std::uint64_t numerator = (static_cast<std::uint64_t>(dividend[j + n]) << 32) | dividend[j + n - 1];
            std::uint64_t estimate = numerator / topDivisor;
            std::uint64_t estimateRemainder = numerator % topDivisor;
            // The estimate from the top words alone can be too large. Testing it against the
            // second divisor word brings it to at most one above the true quotient word and below
            // 2^32, which the 64-bit products that follow depend on.
            while ((WORD_BASE <= estimate) ||
                   (estimate * secondDivisor > ((estimateRemainder << 32) | dividend[j + n - 2])))
            {
                --estimate;
                estimateRemainder += topDivisor;
                // Once the remainder reaches 2^32 the second test can no longer hold, and shifting
                // it left by 32 would lose its top bits, so the loop must end here.
                if (WORD_BASE <= estimateRemainder)
                {
                    break;
                }
            }

            // Multiply and subtract (D4).
            std::uint64_t carry = 0;
            std::uint64_t borrow = 0;
            for (int i = 0; i < n; ++i)
            {
                // Subtracts estimate x divisor from the window word by word, with two separate
                // chains: carry is the upper half of each product, borrow is bit 63 of the wrapped
                // difference as in Subtract.
                const std::uint64_t product = estimate * divisor[i] + carry;
                carry = product >> 32;
                const std::uint64_t difference =
                    static_cast<std::uint64_t>(dividend[i + j]) - static_cast<Word>(product) - borrow;
                dividend[i + j] = static_cast<Word>(difference);
                borrow = difference >> 63;
            }
            const std::uint64_t top = static_cast<std::uint64_t>(dividend[j + n]) - carry - borrow;
            dividend[j + n] = static_cast<Word>(top);

            // The estimate was one too large: add the divisor back (D6).
            if (0 != (top >> 63))
            {
                --estimate;
                std::uint64_t addCarry = 0;
                for (int i = 0; i < n; ++i)
                {
                    const std::uint64_t sum = static_cast<std::uint64_t>(dividend[i + j]) + divisor[i] + addCarry;
                    dividend[i + j] = static_cast<Word>(sum);
                    addCarry = sum >> 32;
                }
                dividend[j + n] = static_cast<Word>(dividend[j + n] + addCarry);
            }
            out_quotient[j] = static_cast<Word>(estimate);
        }

        if (nullptr != out_remainder)
        {
            // The window now holds the remainder shifted left, so it is shifted back to the
            // caller's scale. For a shift of 0 the second term moves a word wholly into the upper
            // half, where the mask removes it.
            for (int i = 0; i < n; ++i)
            {
                out_remainder[i] = static_cast<Word>(
                    (static_cast<std::uint64_t>(dividend[i]) >> shift) |
                    ((static_cast<std::uint64_t>(dividend[i + 1]) << (32 - shift)) & 0xFFFFFFFFULL));
            }
        }
    }

    // Truncated quotient; a zero divisor raises the "Divide" argument error.
    void Divide(Word* out_words, WordCount* out_count, const Word* in_a, WordCount in_countA, const Word* in_b,
                WordCount in_countB)
    {
        if (0 == in_countB)
        {
            KELVO_THROW_INVALID_ARG_PARAM("Divide");
        }
        // The comparison settles the quotients 0 and 1 and leaves a > b, which guarantees that the
        // dividend is not shorter than the divisor.
        const int comparison = CompareWords(in_a, in_countA, in_b, in_countB);
        if (0 > comparison)
        {
            *out_count = 0;
            return;
        }
        if (0 == comparison)
        {
            out_words[0] = 1;
            *out_count = 1;
            return;
        }
        if (1 == in_countB)
        {
            CopyWords(out_words, out_count, in_a, in_countA);
            if (1 != in_b[0])
            {
                // The division runs on the copy in the output, so the operand stays as it was; the
                // remainder is not needed.
                DivideInPlace(out_words, out_count, in_b[0]);
            }
            return;
        }
        // A dividend of m words and a divisor of n words give at most m - n + 1 quotient words,
        // the top one possibly zero: 3 words by 2 give 1 or 2.
        KnuthsDivision(out_words, nullptr, in_a, in_b, in_countA, in_countB);
        *out_count = Normalize(out_words, static_cast<WordCount>(in_countA - in_countB + 1));
    }

    // Remainder; a zero divisor raises the "Modulus" argument error.
    void Modulus(Word* out_words, WordCount* out_count, const Word* in_a, WordCount in_countA, const Word* in_b,
                 WordCount in_countB)
    {
        if (0 == in_countB)
        {
            KELVO_THROW_INVALID_ARG_PARAM("Modulus");
        }
        const int comparison = CompareWords(in_a, in_countA, in_b, in_countB);
        if (0 > comparison)
        {
            CopyWords(out_words, out_count, in_a, in_countA);
            return;
        }
        if (0 == comparison)
        {
            *out_count = 0;
            return;
        }
        if (1 == in_countB)
        {
            if (1 == in_b[0])
            {
                *out_count = 0;
                return;
            }
            // Only the remainder is wanted, but short division overwrites its operand, so it works
            // on a scratch copy.
            Word quotient[MAX_WORDS] = {};
            WordCount quotientCount = 0;
            CopyWords(quotient, &quotientCount, in_a, in_countA);
            out_words[0] = DivideInPlace(quotient, &quotientCount, in_b[0]);
            *out_count = Normalize(out_words, 1);
            return;
        }
        // The long division writes its quotient in any case, so it gets a zeroed array that is
        // then dropped; the remainder goes straight to the output.
        Word quotient[MAX_WORDS] = {};
        KnuthsDivision(quotient, out_words, in_a, in_b, in_countA, in_countB);
        *out_count = Normalize(out_words, in_countB);
    }

    // Decimal digits of a word, from the table of digit counts and one comparison.
    std::uint16_t CountUInt32Digits(Word in_value)
    {
        // The table gives the digit count of the largest number with this bit width, and the
        // smaller numbers of that width may have one digit less. For 9 the width is 4, which
        // reaches up to 15, so the count is 2; 9 is below 10^1, PowersOfTen[0], and the result is
        // 1. PowersOfTen[i] holds 10^(i + 1), hence the index count - 2.
        const std::uint16_t count = DigitsByBitLength[static_cast<std::size_t>(std::bit_width(in_value))];
        std::uint16_t result = count;
        if ((1 < count) && (in_value < PowersOfTen[count - 2].GetWords()[0]))
        {
            result = count - 1;
        }
        KELVO_ASSERT(0 != result);
        return result;
    }

    // Value of 1 to 9 decimal digit characters (already checked to be digits).
    Word FastStringToInt(const char* in_chars, std::size_t in_count)
    {
        // Nine digits reach at most 999999999 and fit a word, while ten might not; a length
        // outside 1 to 9 gives 0.
        if ((0 == in_count) || (9 < in_count))
        {
            return 0;
        }
        Word value = 0;
        for (std::size_t i = 0; i < in_count; ++i)
        {
            value = value * 10 + static_cast<Word>(in_chars[i] - '0');
        }
        return value;
    }

    // Writes in_width digits of a chunk (leading zeros included), backwards from out_end.
    void WriteUInt32Digits(Word in_value, char* out_end, std::size_t in_width)
    {
        // Works from the last digit towards the first and always fills the width, so 42 in width 9
        // becomes 000000042. Digits beyond the width would be cut off, so the width must be at
        // least the digit count of the value.
        for (std::size_t i = 0; i < in_width; ++i)
        {
            *--out_end = static_cast<char>('0' + in_value % 10);
            in_value /= 10;
        }
    }
}

// Construction ------------------------------------------------------------------------------

LargeInteger::LargeInteger(std::uint8_t in_value) noexcept : LargeInteger(static_cast<std::uint32_t>(in_value))
{
}

LargeInteger::LargeInteger(std::uint16_t in_value) noexcept : LargeInteger(static_cast<std::uint32_t>(in_value))
{
}

LargeInteger::LargeInteger(std::uint32_t in_value) noexcept : m_wordArray{}, m_wordCount(0)
{
    m_wordArray[0] = in_value;
    m_wordCount = (0 == in_value) ? 0 : 1;
}

// Fills both words and lets Normalize set the count, so a value below 2^32 ends with one word and
// 0 with none.
LargeInteger::LargeInteger(std::uint64_t in_value) noexcept : m_wordArray{}, m_wordCount(0)
{
    m_wordArray[0] = static_cast<std::uint32_t>(in_value);
    m_wordArray[1] = static_cast<std::uint32_t>(in_value >> 32);
    m_wordCount = Normalize(m_wordArray, 2);
}

// Keeps only the magnitude, so -5 and 5 give the same value and the sign is the caller's to
// remember. The negation is done in unsigned arithmetic because the magnitude of the smallest
// int32, 2^31, does not fit the signed type.
LargeInteger::LargeInteger(std::int32_t in_value) noexcept :
    LargeInteger(static_cast<std::uint32_t>((in_value < 0) ? 0u - static_cast<std::uint32_t>(in_value)
                                                           : static_cast<std::uint32_t>(in_value)))
{
}

// Same rule as for 32 bits: the sign is dropped, and the smallest int64 becomes 2^63 without
// signed overflow.
LargeInteger::LargeInteger(std::int64_t in_value) noexcept :
    LargeInteger(static_cast<std::uint64_t>((in_value < 0) ? 0u - static_cast<std::uint64_t>(in_value)
                                                           : static_cast<std::uint64_t>(in_value)))
{
}

// The words are expected least significant first and may include high zero words, which Normalize
// removes. A null pointer is accepted only together with a count of 0.
LargeInteger::LargeInteger(const std::uint32_t* in_wordArray, std::uint16_t in_wordCount) :
    m_wordArray{},
    m_wordCount(0)
{
    KELVO_ASSERT(in_wordCount <= WORD_ARRAY_SIZE);
    KELVO_ASSERT((0 == in_wordCount) || (nullptr != in_wordArray));
    std::copy_n(in_wordArray, in_wordCount, m_wordArray);
    m_wordCount = Normalize(m_wordArray, in_wordCount);
}

LargeInteger::LargeInteger(const char* in_digits, std::size_t in_length) : m_wordArray{}, m_wordCount(0)
{
    FromString(in_digits, in_length);
}

// Arithmetic --------------------------------------------------------------------------------

LargeInteger LargeInteger::operator+(const LargeInteger& in_other) const
{
    // The result is a separate object, so the helper's output never overlaps an operand and
    // expressions such as a + a work.
    LargeInteger result;
    Add(result.m_wordArray, &result.m_wordCount, m_wordArray, m_wordCount, in_other.m_wordArray, in_other.m_wordCount);
    return result;
}

LargeInteger LargeInteger::operator-(const LargeInteger& in_other) const
{
    LargeInteger result;
    Subtract(result.m_wordArray, &result.m_wordCount, m_wordArray, m_wordCount, in_other.m_wordArray,
             in_other.m_wordCount);
    return result;
}

LargeInteger LargeInteger::operator*(const LargeInteger& in_other) const
{
    LargeInteger result;
    Multiply(result.m_wordArray, &result.m_wordCount, m_wordArray, m_wordCount, in_other.m_wordArray,
             in_other.m_wordCount);
    return result;
}

LargeInteger LargeInteger::operator*(std::uint32_t in_other) const
{
    LargeInteger result(*this);
    // The product is formed in a copy, so an overflow raises "Multiply" and leaves this object
    // unchanged. A multiplier of 1 needs no work beyond the copy.
    if (1 != in_other && MultiplyInPlace(result.m_wordArray, &result.m_wordCount, in_other))
    {
        ThrowNumericArithmeticError("Multiply");
    }
    return result;
}

LargeInteger LargeInteger::operator*(std::uint64_t in_other) const
{
    return *this * LargeInteger(in_other);
}

// The product is complete before it is assigned, so x *= x is well defined and an overflow
// exception leaves the old value in place.
LargeInteger& LargeInteger::operator*=(const LargeInteger& in_other)
{
    *this = *this * in_other;
    return *this;
}

LargeInteger& LargeInteger::operator*=(std::uint32_t in_other)
{
    *this = *this * in_other;
    return *this;
}

LargeInteger LargeInteger::operator/(const LargeInteger& in_other) const
{
    LargeInteger result;
    Divide(result.m_wordArray, &result.m_wordCount, m_wordArray, m_wordCount, in_other.m_wordArray,
           in_other.m_wordCount);
    return result;
}

LargeInteger LargeInteger::operator%(const LargeInteger& in_other) const
{
    LargeInteger result;
    Modulus(result.m_wordArray, &result.m_wordCount, m_wordArray, m_wordCount, in_other.m_wordArray,
            in_other.m_wordCount);
    return result;
}

bool LargeInteger::operator==(const LargeInteger& in_other) const noexcept
{
    // Equality needs equal counts as well as equal words, which is right only because each number
    // has a single normalized form.
    return 0 == CompareWords(m_wordArray, m_wordCount, in_other.m_wordArray, in_other.m_wordCount);
}

bool LargeInteger::operator<(const LargeInteger& in_other) const noexcept
{
    return 0 > CompareWords(m_wordArray, m_wordCount, in_other.m_wordArray, in_other.m_wordCount);
}

bool LargeInteger::operator>(const LargeInteger& in_other) const noexcept
{
    return 0 < CompareWords(m_wordArray, m_wordCount, in_other.m_wordArray, in_other.m_wordCount);
}

bool LargeInteger::operator>(std::int32_t in_other) const noexcept
{
    // The stored value is never negative, so it exceeds each negative number, and two or more
    // words mean at least 2^32, beyond the int32 range. For zero, word 0 is read although the
    // count is 0; it is zero by the rule for high words.
    if ((in_other < 0) || (1 < m_wordCount))
    {
        return true;
    }
    return m_wordArray[0] > static_cast<std::uint32_t>(in_other);
}

// Inspection --------------------------------------------------------------------------------

std::uint16_t LargeInteger::CountDigits() const
{
    // Zero counts as one digit, as it is printed. It is handled first because the bit length below
    // needs a nonzero top word.
    if (0 == m_wordCount)
    {
        return 1;
    }
    if (1 == m_wordCount)
    {
        return CountUInt32Digits(m_wordArray[0]);
    }
    // Same method as for a single word. 2^33 has the words 0 and 2, so its bit length is 32 + 2 =
    // 34; the largest 34-bit number, 17179869183, has 11 digits, and 2^33 is below 10^10,
    // PowersOfTen[9], so the answer is 10. One comparison suffices, since numbers of equal bit
    // length span at most one power of ten.
    const std::size_t bitLength =
        32u * (m_wordCount - 1u) + static_cast<std::size_t>(std::bit_width(m_wordArray[m_wordCount - 1]));
    const std::uint16_t count = DigitsByBitLength[bitLength];
    if ((2 <= count) && (*this < PowersOfTen[count - 2]))
    {
        return count - 1;
    }
    return count;
}

void LargeInteger::Validate() const
{
    bool valid = (m_wordCount <= WORD_ARRAY_SIZE);
    // Words above the count must be zero because some readers do not look at the count:
    // GetSingleMantissa reads word 1 directly, and ToNumericBytes copies words in the same way.
    for (std::uint16_t i = m_wordCount; valid && (i < WORD_ARRAY_SIZE); ++i)
    {
        valid = (0 == m_wordArray[i]);
    }
    if (!valid)
    {
        KELVO_THROW(SupportException(SupportError(KV_ERR_INVALID_NUMERIC)));
    }
}

// Decimal text ------------------------------------------------------------------------------

void LargeInteger::FromString(const char* in_digits, std::size_t in_length)
{
    if ((nullptr == in_digits) || (0 == in_length))
    {
        KELVO_THROW_INVALID_ARG_PARAM("FromString");
    }
    // All characters are checked before any conversion, since FastStringToInt trusts its input.
    // Signs, points and spaces are refused, so the caller must strip them.
    for (std::size_t i = 0; i < in_length; ++i)
    {
        if (!TDWValueUtils::IsDigit(in_digits[i]))
        {
            KELVO_THROW_INVALID_ARG_PARAM("FromString");
        }
    }

    // Base 10^9 chunks from the top, each folded in as value x 10^9 + chunk; the first
    // chunk holds the 1 to 9 leading digits.
    Word words[MAX_WORDS] = {};
    WordCount count = 0;
    // The odd-sized chunk comes first so that all later ones have exactly nine digits and one
    // multiplier serves them all. For 12345678901 the length is 11: the first chunk is 12, the
    // next 345678901, giving 12 x 10^9 + 345678901.
    std::size_t chunkLength = in_length % 9;
    if (0 == chunkLength)
    {
        chunkLength = 9;
    }
    // The step order matters: the position advances by the length of the chunk just read, and only
    // then does the length become 9.
    for (std::size_t position = 0; position < in_length; position += chunkLength, chunkLength = 9)
    {
        if (MultiplyInPlace(words, &count, BILLION) ||
            AddInPlace(words, &count, FastStringToInt(in_digits + position, chunkLength)))
        {
            ThrowNumericArithmeticError("RadixTwoConversion");
        }
    }
    // The whole array is copied, not just the counted words, so nothing of a longer previous value
    // remains above the count. Since the members change only here, a failed conversion leaves the
    // old value intact.
    std::copy_n(words, MAX_WORDS, m_wordArray);
    m_wordCount = count;
}

std::size_t LargeInteger::GetStringSize(std::int32_t in_fracDigitCount) const
{
    // The size includes the terminating zero byte. A zero value is written as a bare 0 whatever
    // the number of fraction digits, so two bytes are enough.
    if (0 == m_wordCount)
    {
        return 2;
    }
    const std::size_t digits = CountDigits();
    if (0 >= in_fracDigitCount)
    {
        return digits + 1;
    }
    // Two bytes on top for the point and the terminator. 12345 with 2 fraction digits needs 7
    // bytes for 123.45, and 5 with 3 fraction digits needs 5 bytes for .005, where the fraction is
    // longer than the number.
    return std::max(digits, static_cast<std::size_t>(in_fracDigitCount)) + 2;
}

std::size_t LargeInteger::ToString(char* out_string, std::size_t in_bufferSize, std::int32_t in_fracDigitCount) const
{
    KELVO_ASSERT(nullptr != out_string);
    KELVO_ASSERT_MSG(GetStringSize(in_fracDigitCount) <= in_bufferSize, "in_bufferSize = %zu < %zu = needed",
                     in_bufferSize, GetStringSize(in_fracDigitCount));
    if (0 == m_wordCount)
    {
        out_string[0] = '0';
        out_string[1] = '\0';
        return 1;
    }

    // Split into base 10^9 chunks, least significant first.
    Word chunks[(MAX_DIGITS + 8) / 9] = {};
    std::size_t chunkCount = 0;
    // The division uses up its operand, so it runs on a copy and this object stays unchanged.
    Word words[MAX_WORDS];
    WordCount count = m_wordCount;
    std::copy_n(m_wordArray, MAX_WORDS, words);
    while (0 < count)
    {
        chunks[chunkCount++] = DivideByBillion(words, &count);
    }

    // All digits, most significant first: the top chunk without leading zeros, the others
    // with exactly nine digits.
    char digits[MAX_DIGITS + 1];
    const std::size_t topWidth = CountUInt32Digits(chunks[chunkCount - 1]);
    const std::size_t digitCount = topWidth + 9 * (chunkCount - 1);
    KELVO_ASSERT(digitCount <= MAX_DIGITS);
    char* end = digits + topWidth;
    WriteUInt32Digits(chunks[chunkCount - 1], end, topWidth);
    // The lower chunks keep their leading zeros, otherwise digits would vanish: 1000000005 splits
    // into the chunks 5 and 1 and must print as 1 followed by 000000005.
    for (std::size_t k = chunkCount - 1; 0 < k; --k)
    {
        end += 9;
        WriteUInt32Digits(chunks[k - 1], end, 9);
    }

    char* position = out_string;
    if (0 >= in_fracDigitCount)
    {
        std::memcpy(position, digits, digitCount);
        position += digitCount;
    }
    else
    {
        const std::size_t fracDigits = static_cast<std::size_t>(in_fracDigitCount);
        // The point goes inside the number only when at least one integer digit remains. Otherwise
        // the text starts with the point and zeros fill the gap, with no 0 in front: 45 with 2
        // fraction digits gives .45.
        if (fracDigits < digitCount)
        {
            const std::size_t integerDigits = digitCount - fracDigits;
            std::memcpy(position, digits, integerDigits);
            position += integerDigits;
            *position++ = '.';
            std::memcpy(position, digits + integerDigits, fracDigits);
            position += fracDigits;
        }
        else
        {
            *position++ = '.';
            std::memset(position, '0', fracDigits - digitCount);
            position += fracDigits - digitCount;
            std::memcpy(position, digits, digitCount);
            position += digitCount;
        }
    }
    *position = '\0';
    // The length returned does not include the terminator.
    return static_cast<std::size_t>(position - out_string);
}

// Powers of ten -----------------------------------------------------------------------------

bool LargeInteger::ScaleByPow10(std::int32_t in_exponent, LargeInteger* io_remainder)
{
    // Multiplies for a positive exponent and divides with truncation for a negative one. True is
    // returned only for a product that overflows, after which the value is unusable; division
    // returns false. Discarded digits are added to io_remainder rather than stored in it, so the
    // caller sets its starting value; multiplication and a zero value leave it untouched.
    if ((0 == m_wordCount) || (0 == in_exponent))
    {
        return false;
    }
    if (0 < in_exponent)
    {
        std::int32_t exponent = in_exponent;
        for (; 9 <= exponent; exponent -= 9)
        {
            if (MultiplyInPlace(m_wordArray, &m_wordCount, BILLION))
            {
                return true;
            }
        }
        return (0 < exponent) &&
               MultiplyInPlace(m_wordArray, &m_wordCount, PowersOfTen[exponent - 1].GetWords()[0]);
    }

    // Division: whole chunks of nine digits first, then the last one to eight digits. Each
    // discarded chunk k adds chunk x 10^(9k) to the remainder.
    std::int64_t digitsLeft = -static_cast<std::int64_t>(in_exponent);
    std::int32_t chunksRemoved = 0;
    const auto addToRemainder = [&](Word in_chunk) {
        if ((nullptr == io_remainder) || (0 == in_chunk))
        {
            return;
        }
        if (0 == chunksRemoved)
        {
            *io_remainder = *io_remainder + LargeInteger(in_chunk);
        }
        else
        {
            *io_remainder = *io_remainder + PowersOfTen[9 * chunksRemoved - 1] * in_chunk;
        }
    };
    while (8 < digitsLeft)
    {
        // The chunk is added before the counter goes up, because its weight depends on the number
        // of chunks removed before it. The division is the call's argument and so takes place even
        // when no remainder is wanted.
        addToRemainder(DivideByBillion(m_wordArray, &m_wordCount));
        ++chunksRemoved;
        digitsLeft -= 9;
        // Once the value is zero, further division changes nothing. Leaving here keeps the loop
        // short for huge exponents and the power table index within the digits the value really
        // had.
        if (0 == m_wordCount)
        {
            return false;
        }
    }
    if (0 < digitsLeft)
    {
        addToRemainder(DividePow10InPlace(m_wordArray, &m_wordCount, static_cast<int>(digitsLeft)));
    }
    return false;
}

bool LargeInteger::RoundByPow10(std::int32_t in_exponent)
{
    if (0 <= in_exponent)
    {
        return ScaleByPow10(in_exponent);
    }
    // Rounds half up by cutting all but one of the unwanted digits and letting the last one
    // decide: 12350 by -2 becomes 1235, then 123 with digit 5, and ends as 124, while 12349 ends
    // as 123. Digits below the deciding one cannot change the outcome. The increment may add a
    // digit, as when 995 by -1 becomes 100.
    ScaleByPow10(in_exponent + 1);
    LargeInteger lastDigit;
    ScaleByPow10(-1, &lastDigit);
    if (!lastDigit.IsZero() && (5 <= lastDigit.m_wordArray[0]))
    {
        *this = *this + LargeInteger(1u);
    }
    return false;
}

// Binary floating point ---------------------------------------------------------------------

namespace
{
    // Keeps the top two words of a value and counts the dropped ones into io_wordShift.
    void KeepTopTwoWords(Word* io_words, WordCount* io_count, std::int32_t& io_wordShift)
    {
        if (*io_count <= 2)
        {
            return;
        }
        const WordCount dropped = static_cast<WordCount>(*io_count - 2);
        // Word 0 must be filled before word 1: when a single word is dropped, word 1 is the source
        // of the first assignment and the target of the second. The value is cut, not rounded, and
        // now stands for itself x 2^(32 x io_wordShift).
        io_words[0] = io_words[dropped];
        io_words[1] = io_words[dropped + 1];
        std::fill(io_words + 2, io_words + MAX_WORDS, 0u);
        *io_count = 2;
        io_wordShift += dropped;
    }

    // Multiplies by 2^(32 x in_shift) for a value that fits after the shift.
    void ShiftWordsUp(Word* io_words, WordCount* io_count, WordCount in_shift)
    {
        if ((0 == in_shift) || (0 == *io_count))
        {
            return;
        }
        KELVO_ASSERT(*io_count + in_shift <= MAX_WORDS);
        // Source and target overlap, so the words move from the top down; going upwards would
        // overwrite words not yet moved.
        for (int i = *io_count - 1; 0 <= i; --i)
        {
            io_words[i + in_shift] = io_words[i];
        }
        std::fill_n(io_words, in_shift, 0u);
        *io_count = static_cast<WordCount>(*io_count + in_shift);
    }
}

void LargeInteger::AdjustLargeIntegerToScale(std::int32_t in_exponent, std::int32_t& out_wordShift)
{
    // Turns this value x 10^in_exponent into at most two words x 2^(32 x out_wordShift), replacing
    // the object's own value. That is why GetSingleMantissa calls it on a copy.
    out_wordShift = 0;
    if (0 == m_wordCount)
    {
        return;
    }
    std::int64_t exponent = in_exponent;
    std::int32_t digits = CountDigits();
    if (20 <= digits)
    {
        // Cuts the value to 19 digits, which fit two words because 10^19 is below 2^64, and makes
        // up for it in the exponent. The exponent is 64 bits wide so that this correction cannot
        // overflow it.
        ScaleByPow10(19 - digits);
        exponent += digits - 19;
        digits = 19;
    }

    if (0 < exponent)
    {
        // Scales as far as the largest supported power allows, keeps the top two words and repeats
        // with the rest of the exponent. The digits are counted again because dropping words
        // changes them.
        while (LargeIntegerPowerTables::MAX_POWER_OF_10 < digits + exponent)
        {
            const std::int32_t step = LargeIntegerPowerTables::MAX_POWER_OF_10 - digits;
            const bool overflow = ScaleByPow10(step);
            KELVO_ASSERT(!overflow);
            exponent -= step;
            KeepTopTwoWords(m_wordArray, &m_wordCount, out_wordShift);
            digits = CountDigits();
        }
        const bool overflow = ScaleByPow10(static_cast<std::int32_t>(exponent));
        KELVO_ASSERT(!overflow);
        KeepTopTwoWords(m_wordArray, &m_wordCount, out_wordShift);
    }
    else if (exponent < 0)
    {
        // value x 2^384 / 10^k keeps at least 19 digits; repeat while the power is not
        // used up. Within the float range one step suffices and the result is the exact
        // truncation.
        std::int64_t powerLeft = -exponent;
        while (0 < powerLeft)
        {
            // Two words moved up by 12 just fill the array. 2^384 has 116 digits, so even the
            // value 1 can be divided by 10^97 in one step and still keep 19 digits.
            ShiftWordsUp(m_wordArray, &m_wordCount, 12);
            out_wordShift -= 12;
            const std::int64_t step = std::min<std::int64_t>(powerLeft, CountDigits() - 19);
            ScaleByPow10(-static_cast<std::int32_t>(step));
            powerLeft -= step;
            KeepTopTwoWords(m_wordArray, &m_wordCount, out_wordShift);
        }
    }
}

std::int16_t LargeInteger::SetFromBinary(std::uint64_t in_mantissa, std::int16_t in_binaryExponent)
{
    *this = LargeInteger(in_mantissa);
    // Sets the value from in_mantissa x 2^in_binaryExponent and returns the decimal exponent that
    // goes with it. A zero mantissa or exponent needs no scaling and returns 0.
    if ((0 == in_mantissa) || (0 == in_binaryExponent))
    {
        return 0;
    }

    std::int32_t decimalExponent = 0;
    const auto roundTo19Digits = [&]() {
        // Brings the value back to about 19 digits so that the next step fits the array, and
        // records the dropped digits in the decimal exponent. This is the only place here where
        // precision is lost; a value that never comes through it stays exact.
        const std::int32_t digits = CountDigits();
        if (19 < digits)
        {
            RoundByPow10(19 - digits);
            decimalExponent += digits - 19;
        }
    };

    if (in_binaryExponent < 0)
    {
        // m x 2^-n = m x 5^n x 10^-n.
        std::int32_t powerLeft = -static_cast<std::int32_t>(in_binaryExponent);
        // Each turn uses up the largest tabulated power of five. The last multiplication below is
        // not rounded, so the result may have far more than 19 digits. For 3 x 2^-2 the loop is
        // skipped: 3 x 25 = 75 with the decimal exponent -2, that is 0.75.
        while (LargeIntegerPowerTables::MAX_POWER_OF_5 < powerLeft)
        {
            *this = *this * PowersOfFive[LargeIntegerPowerTables::MAX_POWER_OF_5 - 1];
            roundTo19Digits();
            decimalExponent -= LargeIntegerPowerTables::MAX_POWER_OF_5;
            powerLeft -= LargeIntegerPowerTables::MAX_POWER_OF_5;
        }
        *this = *this * LargeIntegerPowerTables::PowerOf5(powerLeft);
        decimalExponent -= powerLeft;
    }
    else
    {
        // Splits the exponent into whole words, which are only moved, and 0 to 31 remaining bits:
        // 100 gives 3 words and 4 bits.
        std::int32_t wordShift = in_binaryExponent / 32;
        const int bitShift = in_binaryExponent % 32;
        while (12 <= wordShift)
        {
            ShiftWordsUp(m_wordArray, &m_wordCount, 12);
            roundTo19Digits();
            wordShift -= 12;
        }
        ShiftWordsUp(m_wordArray, &m_wordCount, static_cast<WordCount>(wordShift));
        if (MAX_WORDS == m_wordCount)
        {
            roundTo19Digits();
        }
        // The guard is required, because without leftover bits the right shifts below would be by
        // 32, which is undefined for a 32-bit word.
        if (0 < bitShift)
        {
            const Word carryOut = m_wordArray[m_wordCount - 1] >> (32 - bitShift);
            // Runs from the top down, since each word takes its low bits from the word beneath
            // before that one is shifted. The bits leaving the top word were saved beforehand and
            // become a new word.
            for (int i = m_wordCount - 1; 0 < i; --i)
            {
                m_wordArray[i] = (m_wordArray[i] << bitShift) | (m_wordArray[i - 1] >> (32 - bitShift));
            }
            m_wordArray[0] <<= bitShift;
            if (0 != carryOut)
            {
                KELVO_ASSERT(m_wordCount < MAX_WORDS);
                m_wordArray[m_wordCount++] = carryOut;
            }
        }
    }
    return static_cast<std::int16_t>(decimalExponent);
}

std::uint32_t LargeInteger::GetSingleMantissa(std::int32_t in_decimalExponent, std::int16_t& out_binaryExponent) const
{
    constexpr std::int32_t SUBNORMAL_EXPONENT = -127;
    // Produces a 24-bit significand and an unbiased exponent, for a value of significand x
    // 2^(exponent - 23). The exponent -127 marks zero and subnormal results, whose significand
    // counts units of 2^-149.
    if (0 == m_wordCount)
    {
        out_binaryExponent = SUBNORMAL_EXPONENT;
        return 0;
    }

    // The value lies in [10^(d + e - 1), 10^(d + e)): far outside the float range the
    // result is known without scaling (no float reaches 10^39 or rounds up from 10^-46).
    const std::int64_t magnitude = static_cast<std::int64_t>(CountDigits()) + in_decimalExponent;
    // Values above the float range but below this cut-off go through the normal path and come back
    // with an exponent of 128 or more, so the caller has to treat that whole range as overflow.
    if (45 < magnitude)
    {
        out_binaryExponent = 128;
        return 0x800000u;
    }
    if (magnitude < -50)
    {
        out_binaryExponent = SUBNORMAL_EXPONENT;
        return 0;
    }

    LargeInteger scaled(*this);
    std::int32_t wordShift = 0;
    scaled.AdjustLargeIntegerToScale(in_decimalExponent, wordShift);
    KELVO_ASSERT((0 < scaled.m_wordCount) && (scaled.m_wordCount <= 2));
    const std::uint64_t bits =
        scaled.m_wordArray[0] | (static_cast<std::uint64_t>(scaled.m_wordArray[1]) << 32);
    const int topBit = std::bit_width(bits) - 1;
    // For 0.5, held as 5 with the decimal exponent -1, scaling gives 5 x 2^384 / 10 = 2^383. Its
    // top two words are 2^63 with a word shift of -2, so the top bit is 63 and the exponent is 63
    // - 64 = -1, with the significand 0x800000.
    std::int32_t exponent = topBit + 32 * wordShift;

    // The 24 bits from the top set bit down, and the next one.
    std::uint32_t significand = 0;
    std::uint32_t nextBit = 0;
    if (23 <= topBit)
    {
        significand = static_cast<std::uint32_t>(bits >> (topBit - 23));
        nextBit = (24 <= topBit) ? static_cast<std::uint32_t>((bits >> (topBit - 24)) & 1u) : 0u;
    }
    else
    {
        // Fewer than 24 significant bits: they move up so that the top set bit lands at bit 23,
        // and there is no further bit to round by.
        significand = static_cast<std::uint32_t>(bits << (23 - topBit));
    }

    // Only normal results are rounded here. A subnormal one loses more bits below and is rounded
    // there, so that it is not rounded twice.
    if (SUBNORMAL_EXPONENT < exponent)
    {
        significand += nextBit;
        // Rounding 0xFFFFFF up gives 0x1000000, a 25th bit; halving it and raising the exponent
        // restores the 24-bit form without loss.
        if ((1u << 24) == significand)
        {
            significand >>= 1;
            ++exponent;
        }
    }
    if (exponent <= SUBNORMAL_EXPONENT)
    {
        // A subnormal has a fixed exponent, so the significand moves down instead, and the last
        // bit shifted out rounds it half up. 0xC00000 at exponent -128 becomes 0x600000 and then
        // 0x300000, which is 1.5 x 2^-128 in units of 2^-149. Shifts above 30 leave nothing, and
        // the test also avoids an undefined shift by 32 or more.
        const std::int32_t shift = SUBNORMAL_EXPONENT - exponent;
        significand = (30 < shift) ? 0u : (significand >> shift);
        significand = (significand >> 1) + (significand & 1u);
        exponent = SUBNORMAL_EXPONENT;
    }
    out_binaryExponent = static_cast<std::int16_t>(exponent);
    return significand;
}

// Native integers ---------------------------------------------------------------------------

namespace
{
    // The value when it has at most one word and lies within in_limit; else overflow.
    std::uint64_t GetBounded(const Word* in_words, WordCount in_count, std::uint64_t in_limit, bool& out_overflow)
    {
        // Joins the low two words; the second is read only when the count covers it. A longer
        // value is an overflow whatever the limit, and the result is then 0.
        const std::uint64_t value =
            in_words[0] | ((2 <= in_count) ? (static_cast<std::uint64_t>(in_words[1]) << 32) : 0u);
        out_overflow = (2 < in_count) || (in_limit < value);
        return out_overflow ? 0u : value;
    }

    template <typename T>
    T GetSigned(const Word* in_words, WordCount in_count, WordCount in_maxWords, bool in_negate, bool& out_overflow)
    {
        using Unsigned = std::make_unsigned_t<T>;
        // The negative range reaches one further than the positive: for int8 the limit is 127, or
        // 128 when negating, so 128 is accepted with in_negate and becomes -128.
        const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<T>::max()) + (in_negate ? 1u : 0u);
        if (in_maxWords < in_count)
        {
            out_overflow = true;
            return 0;
        }
        const std::uint64_t value = GetBounded(in_words, in_count, limit, out_overflow);
        if (out_overflow)
        {
            return 0;
        }
        // Negates modulo 2^64 and narrows through the unsigned type, so the smallest value of T is
        // reached without signed overflow.
        return in_negate ? static_cast<T>(static_cast<Unsigned>(0u - value)) : static_cast<T>(value);
    }
}

std::int8_t LargeInteger::GetInt8(bool in_negate, bool& out_overflow) const
{
    return GetSigned<std::int8_t>(m_wordArray, m_wordCount, 1, in_negate, out_overflow);
}

std::int16_t LargeInteger::GetInt16(bool in_negate, bool& out_overflow) const
{
    return GetSigned<std::int16_t>(m_wordArray, m_wordCount, 1, in_negate, out_overflow);
}

std::int32_t LargeInteger::GetInt32(bool in_negate, bool& out_overflow) const
{
    return GetSigned<std::int32_t>(m_wordArray, m_wordCount, 1, in_negate, out_overflow);
}

std::int64_t LargeInteger::GetInt64(bool in_negate, bool& out_overflow) const
{
    // A value of one word keeps its second word zero; a value of three words or more is an
    // overflow to report, not a broken invariant.
    KELVO_ASSERT((m_wordCount >= 2) || !m_wordArray[1]);
    return GetSigned<std::int64_t>(m_wordArray, m_wordCount, 2, in_negate, out_overflow);
}

std::uint8_t LargeInteger::GetUInt8(bool& out_overflow) const
{
    // The count test only spares the range check for long values; otherwise GetBounded sets the
    // flag again from the limit. 300 has one word, exceeds 0xFF and gives 0 with the flag set.
    out_overflow = (1 < m_wordCount);
    return out_overflow ? 0 : static_cast<std::uint8_t>(GetBounded(m_wordArray, m_wordCount, 0xFFu, out_overflow));
}

std::uint16_t LargeInteger::GetUInt16(bool& out_overflow) const
{
    out_overflow = (1 < m_wordCount);
    return out_overflow ? 0 : static_cast<std::uint16_t>(GetBounded(m_wordArray, m_wordCount, 0xFFFFu, out_overflow));
}

std::uint32_t LargeInteger::GetUInt32(bool& out_overflow) const
{
    out_overflow = (1 < m_wordCount);
    // One word is exactly the range of the type, so the count alone decides and no limit is
    // needed.
    return out_overflow ? 0 : m_wordArray[0];
}

std::uint64_t LargeInteger::GetUInt64(bool& out_overflow) const
{
    // The limit is the largest 64-bit value, so only a third word can cause an overflow.
    return GetBounded(m_wordArray, m_wordCount, UINT64_MAX, out_overflow);
}

void LargeInteger::ToNumericBytes(std::uint8_t* out_bytes, std::uint8_t& out_precision, bool& out_overflow) const
{
    KELVO_ASSERT(nullptr != out_bytes);
    // More than four words cannot fit, and the bytes and the precision are then left unwritten, so
    // the caller must look at the flag first.
    if (4 < m_wordCount)
    {
        out_overflow = true;
        return;
    }
    for (std::size_t i = 0; i < NUMERIC_BYTES; ++i)
    {
        // Writes the least significant byte first, whatever the byte order of the machine: 1000 is
        // 0x3E8 and starts with E8 03. Words above the count are read too and supply the zero
        // padding.
        out_bytes[i] = static_cast<std::uint8_t>(m_wordArray[i / 4] >> (8 * (i % 4)));
    }
    const std::uint16_t digits = CountDigits();
    out_precision = static_cast<std::uint8_t>(digits);
    // Four words can hold 39-digit numbers, so the digit count is tested separately. In that case
    // the bytes and the precision have already been written when the flag is set.
    out_overflow = (38 < digits);
}
}
