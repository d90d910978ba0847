/*
 * Concatenates two character values byte by byte for the + operator. Both functors settle NULL
 * first, then measure the left operand without its trailing terminator and hand over to
 * WriteConcatenation, which sizes the result before copying. The narrow and wide forms differ just
 * in the size of the code unit taken as terminator.
 */
#include "SQLEngine/Executor/ETree/Value/ArithmeticAlgorithms/ETAddCharFunctor.h"

#include <cstring>
#include <limits>

#include "SQLEngine/Common/SESqlErrorException.h"
#include "Support/Assertions.h"
#include "Support/LocalizableStringVecBuilder.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        // Bytes per code unit; an encoding not listed counts as single-byte.
        std::uint32_t GetCodeUnitSize(Support::EncodingType in_encoding)
        {
            switch (in_encoding)
            {
                case Support::ENC_UTF16_LE:
                case Support::ENC_UTF16_BE:
                    return 2;
                case Support::ENC_UTF32_LE:
                case Support::ENC_UTF32_BE:
                    return 4;
                default:
                    return 1;
            }
        }

        /// The length less one trailing code unit that is all zero bytes.
        std::uint32_t DropTerminator(const Support::SqlData& in_data, std::uint32_t in_unitSize)
        {
            const std::uint32_t length = in_data.GetLength();
            // A value shorter than one unit has no terminator, and the unsigned subtraction below
            // would wrap.
            if (length < in_unitSize)
            {
                return length;
            }
            // The whole last unit must be zero, not just its last byte: in UTF-16LE the bytes 41
            // 00 are a letter and stay, while 41 00 00 00 shrinks from 4 to 2. At most one unit is
            // dropped, so further zero units before it remain as data.
            const auto* last = static_cast<const unsigned char*>(in_data.GetBuffer()) + (length - in_unitSize);
            for (std::uint32_t i = 0; i < in_unitSize; ++i)
            {
                if (0 != last[i])
                {
                    return length;
                }
            }
            return length - in_unitSize;
        }

        // Runs before any length or buffer is read, so a NULL operand's contents are never
        // touched.
        bool EitherNull(ETDataRequest& in_left, ETDataRequest& in_right, ETDataRequest& io_dataRequest)
        {
            if (in_left.GetSqlData()->IsNull() || in_right.GetSqlData()->IsNull())
            {
                io_dataRequest.GetSqlData()->SetNull(true);
                return true;
            }
            return false;
        }
    }

    std::uint32_t GetConcatenatedLength(std::uint64_t in_leftLength, std::uint64_t in_rightLength)
    {
        const std::uint64_t total = in_leftLength + in_rightLength;
        // The first test catches a wrap of the 64-bit sum, the second a total beyond 32 bits:
        // 4294967295 + 0 passes, 4294967295 + 1 raises.
        if ((total < in_leftLength) || (total > std::numeric_limits<std::uint32_t>::max()))
        {
            Support::LocalizableStringVecBuilder parameters(1);
            parameters.AddParameter(total);
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_RANGE_OVERFLOW), parameters.GetParameters());
        }
        return static_cast<std::uint32_t>(total);
    }

    void WriteConcatenation(
        const Support::SqlData& in_left,
        std::uint32_t in_leftLength,
        const Support::SqlData& in_right,
        ETDataRequest& io_dataRequest)
    {
        const std::uint32_t rightLength = in_right.GetLength();
        // May raise, and does so before the result is resized.
        const std::uint32_t total = GetConcatenatedLength(in_leftLength, rightLength);
        Support::SqlData* output = io_dataRequest.GetSqlData();
        output->SetLength(total);
        // The holder grows on SetLength, so its buffer is read afterwards.
        auto* destination = static_cast<unsigned char*>(output->GetBuffer());
        KELVO_ASSERT(output->GetLength() == total);
        // An empty side is skipped because memcpy requires valid pointers even for a count of
        // zero.
        if (0 != in_leftLength)
        {
            std::memcpy(destination, in_left.GetBuffer(), in_leftLength);
        }
        if (0 != rightLength)
        {
            std::memcpy(destination + in_leftLength, in_right.GetBuffer(), rightLength);
        }
    }

    bool ETAddCharFunctor::operator()(ETDataRequest& io_dataRequest)
    {
        if (EitherNull(m_leftData, m_rightData, io_dataRequest))
        {
            return false;
        }
        const Support::SqlData& left = *m_leftData.GetSqlData();
        // Just the left side is trimmed, since its terminator would end up in the middle of the
        // text. The right one keeps its own: 3 bytes "ab" plus zero and 3 bytes "cd" plus zero
        // give 2 + 3 = 5 bytes.
        WriteConcatenation(left, DropTerminator(left, 1), *m_rightData.GetSqlData(), io_dataRequest);
        return false;
    }

    std::uint32_t ETAddWCharFunctor::GetWCharDataLength(const Support::SqlData* in_data)
    {
        KELVO_ASSERT(in_data);
        const std::uint32_t length = in_data->GetLength();
        // An empty value is answered without consulting its metadata.
        if (0 == length)
        {
            return 0;
        }
        const std::uint32_t encodingLength = GetCodeUnitSize(in_data->GetMetadata()->GetEncoding());
        // With a partial unit at the end, the last unit would be read from the wrong offset.
        KELVO_ASSERT(0 == (length % encodingLength));
        return DropTerminator(*in_data, encodingLength);
    }

    bool ETAddWCharFunctor::operator()(ETDataRequest& io_dataRequest)
    {
        if (EitherNull(m_leftData, m_rightData, io_dataRequest))
        {
            return false;
        }
        const Support::SqlData* left = m_leftData.GetSqlData();
        WriteConcatenation(*left, GetWCharDataLength(left), *m_rightData.GetSqlData(), io_dataRequest);
        return false;
    }
}
