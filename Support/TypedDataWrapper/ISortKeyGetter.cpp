#include "Support/TypedDataWrapper/ISortKeyGetter.h"

#include "Support/Assertions.h"
#include "Support/ErrorException.h"
#include "Support/MessageComponents.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::Support
{
    namespace
    {
        /// The eight bits of a byte as '0' and '1', most significant first.
        struct BitString
        {
            explicit BitString(std::uint32_t in_byte)
            {
                for (int i = 0; i < 8; ++i)
                {
                    m_text[i] = (0 != (in_byte & (0x80U >> i))) ? '1' : '0';
                }
                m_text[8] = '\0';
            }

            const char* Get() const
            {
                return m_text;
            }

            char m_text[9];
        };

        /// Step lines are written only when the trace asks for details; the test is made
        /// once per call so that the loops stay free of it otherwise.
        bool TraceSteps()
        {
            return KELVO_TRACE_ENABLED() && (kelvo_trace_level() >= KELVO_TRACE_DETAIL);
        }
    }

    ISortKeyGetter::~ISortKeyGetter() = default;

    bool ISortKeyGetter::GetSortKeyProperty(std::int32_t /* in_property */)
    {
        return false;
    }

    bool ISortKeyGetter::RetrieveData(
        const std::uint8_t* /* in_key */,
        std::uint32_t /* in_keyLength */,
        SqlData* /* out_data */,
        std::int32_t /* in_offset */,
        std::int32_t /* in_maxSize */)
    {
        KELVO_THROW(ErrorException(DIAG_GENERAL_ERROR, SUPPORT_ERROR, kelvo_wstring("NotImplYet")));
    }

    std::uint32_t ISortKeyGetter::GetEncodeNullsBufferLength(
        const std::uint8_t* in_variableSortKeyBuffer,
        std::uint32_t in_length)
    {
        KELVO_ASSERT(in_variableSortKeyBuffer);
        const std::uint64_t length = in_length;
        return static_cast<std::uint32_t>((length * 8) / 7 + ((0 != (length % 7)) ? 1 : 0));
    }

    std::uint32_t ISortKeyGetter::EncodeNulls(
        const std::uint8_t* in_variableSortKeyBuffer,
        std::uint32_t in_length,
        std::uint8_t* out_nonNullSortKeyBuffer,
        std::uint32_t in_nonNullSortKeyBufferLength)
    {
        KELVO_ASSERT(in_variableSortKeyBuffer);
        KELVO_ASSERT(out_nonNullSortKeyBuffer);
        KELVO_ASSERT(in_length != 0 && in_nonNullSortKeyBufferLength != 0);
        KELVO_ASSERT(
            in_nonNullSortKeyBufferLength >= ISortKeyGetter::GetEncodeNullsBufferLength(in_variableSortKeyBuffer, in_length));

        const bool traceSteps = TraceSteps();
        const std::uint8_t* currByte = in_variableSortKeyBuffer;
        const std::uint8_t* const endByte = in_variableSortKeyBuffer + in_length;
        std::uint8_t* currNonNullBuff = out_nonNullSortKeyBuffer;
        std::uint8_t* const endNonNullBuff = out_nonNullSortKeyBuffer + in_nonNullSortKeyBufferLength;

        // The bits not written yet, left-aligned in the byte, and how many there are.
        std::uint8_t residue = 0;
        int residueSize = 0;
        while ((currByte < endByte) || (0 != residueSize))
        {
            KELVO_ASSERT(residueSize >= 0 && residueSize <= 7);
            KELVO_ASSERT(currNonNullBuff < endNonNullBuff);
            if ((7 == residueSize) || (currByte == endByte))
            {
                *currNonNullBuff = static_cast<std::uint8_t>((residue >> 1) | 0x80U);
                if (traceSteps)
                {
                    kelvo_trace(KELVO_TRACE_DETAIL, __func__, __FILE__, __LINE__,
                        "Curr Byte [%s], Residue [%s], ResidueLength[%d], NonNullByte[%s]",
                        "", BitString(residue).Get(), residueSize, BitString(*currNonNullBuff).Get());
                }
                residue = 0;
                residueSize = 0;
            }
            else
            {
                const std::uint8_t byte = *currByte++;
                const int newResidueSize = residueSize + 1;
                *currNonNullBuff = static_cast<std::uint8_t>((byte >> newResidueSize) | (residue >> 1) | 0x80U);
                if (traceSteps)
                {
                    kelvo_trace(KELVO_TRACE_DETAIL, __func__, __FILE__, __LINE__,
                        "Curr Byte [%s], Residue [%s], ResidueLength[%d], NonNullByte[%s]",
                        BitString(byte).Get(), BitString(residue).Get(), residueSize, BitString(*currNonNullBuff).Get());
                }
                residue = static_cast<std::uint8_t>(byte << (8 - newResidueSize));
                residueSize = newResidueSize;
            }
            ++currNonNullBuff;
        }
        return static_cast<std::uint32_t>(currNonNullBuff - out_nonNullSortKeyBuffer);
    }

    std::uint32_t ISortKeyGetter::GetDecodeNullsBufferLength(
        const std::uint8_t* in_nonNullSortKeyBuffer,
        std::uint32_t in_nonNullSortKeyBufferLength)
    {
        KELVO_ASSERT(in_nonNullSortKeyBuffer);
        return static_cast<std::uint32_t>((static_cast<std::uint64_t>(in_nonNullSortKeyBufferLength) * 7) / 8);
    }

    std::uint32_t ISortKeyGetter::DecodeNulls(
        const std::uint8_t* in_nonNullSortKeyBuffer,
        std::uint32_t in_nonNullSortKeyBufferLength,
        std::uint8_t* out_buffer,
        std::uint32_t in_length)
    {
        KELVO_ASSERT(in_nonNullSortKeyBuffer);
        KELVO_ASSERT(out_buffer);
        KELVO_ASSERT(
            in_length >= ISortKeyGetter::GetDecodeNullsBufferLength(in_nonNullSortKeyBuffer, in_nonNullSortKeyBufferLength));

        const bool traceSteps = TraceSteps();
        const std::uint8_t* currNonNullBuff = in_nonNullSortKeyBuffer;
        const std::uint8_t* const endNonNullBuff = in_nonNullSortKeyBuffer + in_nonNullSortKeyBufferLength;
        std::uint8_t* currByte = out_buffer;
        std::uint8_t* const endByte = out_buffer + in_length;

        // Bits read but not yet written, right-aligned, and how many there are.
        std::uint32_t residue = 0;
        int residueSize = 0;
        while (currNonNullBuff < endNonNullBuff)
        {
            KELVO_ASSERT(residueSize >= 0 && residueSize <= 6);
            if (0 == residueSize)
            {
                // Seven bits make no byte: this one needs the bits of the next encoded byte.
                const std::uint8_t first = *currNonNullBuff++;
                KELVO_ASSERT(currNonNullBuff != endNonNullBuff);
                const std::uint8_t second = *currNonNullBuff++;
                const std::uint32_t bits = ((first & 0x7FU) << 7) | (second & 0x7FU);
                residueSize = 6;
                residue = bits & 0x3FU;
                KELVO_ASSERT(currByte < endByte);
                *currByte = static_cast<std::uint8_t>(bits >> 6);
                if (traceSteps)
                {
                    kelvo_trace(KELVO_TRACE_DETAIL, __func__, __FILE__, __LINE__,
                        "Curr NonNullByte1 [%s], currNonNUllByte2[%s], Residue [%s], ResidueLength[%d], Byte[%s]",
                        BitString(first).Get(), BitString(second).Get(), BitString(residue).Get(), residueSize,
                        BitString(*currByte).Get());
                }
            }
            else
            {
                const std::uint8_t encoded = *currNonNullBuff++;
                const std::uint32_t bits = (residue << 7) | (encoded & 0x7FU);
                const int available = residueSize + 7;
                residueSize = available - 8;
                residue = bits & ((1U << residueSize) - 1U);
                KELVO_ASSERT(currByte < endByte);
                *currByte = static_cast<std::uint8_t>(bits >> residueSize);
                if (traceSteps)
                {
                    kelvo_trace(KELVO_TRACE_DETAIL, __func__, __FILE__, __LINE__,
                        "Curr NonNullByte [%s], Residue [%s], ResidueLength[%d], Byte[%s]",
                        BitString(encoded).Get(), BitString(residue).Get(), residueSize, BitString(*currByte).Get());
                }
            }
            ++currByte;
        }

        // What is left is the padding of the last group: it must be zero.
        KELVO_ASSERT(residueSize >= 0 && residueSize <= 6);
        if (0 != residue)
        {
            KELVO_TRACE(KELVO_TRACE_DETAIL, "Ignored Residue [%s], ResidueLength[%d]", BitString(residue).Get(), residueSize);
            KELVO_THROW(ErrorException(DIAG_GENERAL_ERROR, SUPPORT_ERROR, kelvo_wstring("InvalidArgument")));
        }
        if (traceSteps)
        {
            kelvo_trace(KELVO_TRACE_DETAIL, __func__, __FILE__, __LINE__, "%s", "Zero Residue!");
        }
        return static_cast<std::uint32_t>(currByte - out_buffer);
    }
}
