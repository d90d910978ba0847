#include "Support/PlatformAbstraction/ICU/WideStreamConverter.h"

#include <algorithm>
#include <cstring>

#include <unicode/ucnv.h>

#include "Support/Assertions.h"
#include "Support/ErrorException.h"
#include "Support/LocalizableStringVecBuilder.h"
#include "Support/MessageComponents.h"
#include "Support/PlatformAbstraction/ICU/ConverterErrors.h"
#include "Support/PlatformAbstraction/ICU/ICUUtils.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::Support
{
    WideStreamConverter::WideStreamConverter(
        EncodingType in_sourceEnc,
        EncodingType in_targetEnc,
        bool in_nulTerminate) :
        AbstractWideStreamConverter(in_sourceEnc, in_targetEnc, in_nulTerminate),
        m_pivotRead(m_pivot),
        m_pivotWrite(m_pivot)
    {
        try
        {
            m_sourceConverter = OpenConverter(m_sourceEnc);
            m_targetConverter = OpenConverter(m_targetEnc);
        }
        catch (...)
        {
            if (nullptr != m_sourceConverter)
            {
                ucnv_close(m_sourceConverter);
            }
            KELVO_RETHROW();
        }
        // One step may write more than one character's bytes: in a stateful encoding a
        // character can come with the escape sequence that selects its set and, at the end
        // of the text, the one back to the initial state (8 bytes for one kanji in
        // ISO-2022-JP). A step encodes one UTF-16 unit, which may complete a surrogate
        // pair held from the step before, and may flush: ICU's bound for two units with
        // the flush is the most it can write.
        const std::int32_t stepBound = UCNV_GET_MAX_BYTES_FOR_STRING(2, ucnv_getMaxCharSize(m_targetConverter));
        m_takeBackLimit = std::max(m_maxBytesInTargetCodePoint, stepBound);
        try
        {
            m_targetPartialBuffer.resize(static_cast<std::size_t>(m_takeBackLimit));
        }
        catch (...)
        {
            ucnv_close(m_sourceConverter);
            ucnv_close(m_targetConverter);
            KELVO_RETHROW();
        }
    }

    WideStreamConverter::~WideStreamConverter()
    {
        ucnv_close(m_sourceConverter);
        ucnv_close(m_targetConverter);
    }

    void WideStreamConverter::CheckError(int in_status) const
    {
        const UErrorCode status = static_cast<UErrorCode>(in_status);
        if ((U_ZERO_ERROR == status) || (U_BUFFER_OVERFLOW_ERROR == status))
        {
            return;
        }
        if ((U_INVALID_CHAR_FOUND == status) || (U_TRUNCATED_CHAR_FOUND == status) || (U_ILLEGAL_CHAR_FOUND == status))
        {
            char hex[5] = {};
            const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(m_sourceLength), 2);
            if (count > 0)
            {
                FormatBytesAsHex(m_sourceStart, count, hex);
            }
            KELVO_THROW(ErrorException(
                DIAG_GENERAL_ERROR,
                SUPPORT_ERROR,
                kelvo_wstring("ICUEncodingError"),
                LocalizableStringVecBuilder(5)
                    .AddParameter(static_cast<std::int64_t>(status))
                    .AddParameter(u_errorName(status))
                    .AddParameter(ICUUtils::GetEncoding(m_sourceEnc))
                    .AddParameter(ICUUtils::GetEncoding(m_targetEnc))
                    .AddParameter(static_cast<const char*>(hex))
                    .GetParameters()));
        }
        ThrowICUConvError(status);
    }

    bool WideStreamConverter::CanRefill() const
    {
        return !m_finishedSource || (m_isLastChunk && !m_sourceFlushed);
    }

    bool WideStreamConverter::IsEndOfText(const char16_t* in_sourceLimit) const
    {
        return m_isLastChunk && m_finishedSource && m_sourceFlushed && (in_sourceLimit == m_pivotWrite);
    }

    void WideStreamConverter::FillPivot()
    {
        char16_t* pivotEnd = m_pivot;
        const char* source = reinterpret_cast<const char*>(m_sourcePtr);
        UErrorCode status = U_ZERO_ERROR;
        ucnv_toUnicode(
            m_sourceConverter,
            &pivotEnd,
            m_pivot + PIVOT_SIZE,
            &source,
            reinterpret_cast<const char*>(GetSourceEnd()),
            nullptr,
            m_isLastChunk,
            &status);
        m_sourceFlushed = m_isLastChunk;
        m_sourcePtr = reinterpret_cast<const unsigned char*>(source);
        m_pivotRead = m_pivot;
        m_pivotWrite = pivotEnd;
        if (U_ZERO_ERROR == status)
        {
            m_finishedSource = true;
            return;
        }
        CheckError(status);
    }

    int WideStreamConverter::EncodePivot(const char16_t* in_sourceLimit, unsigned char* in_limit)
    {
        char* target = reinterpret_cast<char*>(m_targetPtr);
        const char16_t* source = m_pivotRead;
        UErrorCode status = U_ZERO_ERROR;
        // Flushing only at the real end of the text: the pivot may end inside a surrogate
        // pair, and stateful encodings must not close their state between pivot loads.
        ucnv_fromUnicode(
            m_targetConverter,
            &target,
            reinterpret_cast<const char*>(in_limit),
            &source,
            in_sourceLimit,
            nullptr,
            IsEndOfText(in_sourceLimit),
            &status);
        AdvanceTarget(static_cast<std::int32_t>(reinterpret_cast<unsigned char*>(target) - m_targetPtr));
        m_pivotRead = const_cast<char16_t*>(source);
        return status;
    }

    bool WideStreamConverter::ConvertPivot(unsigned char* in_limit)
    {
        for (;;)
        {
            const int status = EncodePivot(m_pivotWrite, in_limit);
            if (U_BUFFER_OVERFLOW_ERROR == status)
            {
                return true;
            }
            CheckError(status);
            if (m_pivotRead < m_pivotWrite)
            {
                return true;
            }
            if (!CanRefill())
            {
                return false;
            }
            FillPivot();
        }
    }

    void WideStreamConverter::TakeBackPartial(unsigned char* in_stepStart)
    {
        const std::ptrdiff_t count = m_targetPtr - in_stepStart;
        if (count > m_takeBackLimit)
        {
            ThrowConverterError("InvalidNumCodePtInBuffer");
        }
        std::memcpy(m_targetPartialBuffer.data(), in_stepStart, static_cast<std::size_t>(count));
        m_targetPartialCount = static_cast<std::int32_t>(count);
        std::memset(in_stepStart, 0, static_cast<std::size_t>(count));
        m_targetPtr = in_stepStart;
        m_bytesWritten -= static_cast<std::int32_t>(count);
    }

    void WideStreamConverter::ConvertCarefully(unsigned char* in_limit)
    {
        // The first call takes no new input: it writes what the converter still holds.
        const char16_t* sourceLimit = m_pivotRead;
        for (;;)
        {
            unsigned char* const callStart = m_targetPtr;
            const bool flushing = IsEndOfText(sourceLimit);
            const int status = EncodePivot(sourceLimit, in_limit);
            if (U_BUFFER_OVERFLOW_ERROR == status)
            {
                // A UTF-16 buffer keeps the units that fit (its end is unit-aligned): the
                // converter holds the low half of a split pair for the next buffer.
                if (!SplitsSurrogatePairs())
                {
                    TakeBackPartial(callStart);
                }
                m_finishedTarget = true;
                m_pendingOutput = true;
                return;
            }
            CheckError(status);
            if (!flushing && (m_pivotRead == m_pivotWrite) && CanRefill())
            {
                FillPivot();
            }
            if (flushing || ((m_pivotRead == m_pivotWrite) && !CanRefill() && !m_isLastChunk))
            {
                // Everything is written: the text ended, or this chunk is used up.
                m_pendingOutput = false;
                m_finishedTarget = (m_targetPtr == in_limit);
                return;
            }
            sourceLimit = std::min(m_pivotRead + 1, m_pivotWrite);
        }
    }

    void WideStreamConverter::DoConvert()
    {
        if (ConvertPivot(GetTargetEnd()))
        {
            m_finishedTarget = true;
            m_pendingOutput = true;
            return;
        }
        m_pendingOutput = false;
        m_finishedTarget = (m_targetPtr == GetTargetEnd());
    }

    void WideStreamConverter::DoConvertWithNul()
    {
        if ((GetTargetEnd() - m_targetPtr) < m_targetCodeUnitWidth)
        {
            m_finishedTarget = true;
            m_pendingOutput = true;
            return;
        }
        unsigned char* const textEnd = GetNulTextEnd();

        bool bufferDone = false;
        if (m_targetPartialCount > 0)
        {
            if (m_targetPartialCount > (textEnd - m_targetPtr))
            {
                m_finishedTarget = true;
                m_pendingOutput = true;
                bufferDone = true;
            }
            else
            {
                // The character held back from the previous buffer, then the rest of it
                // that the converter still holds.
                unsigned char* const stepStart = m_targetPtr;
                std::memcpy(m_targetPtr, m_targetPartialBuffer.data(), static_cast<std::size_t>(m_targetPartialCount));
                AdvanceTarget(m_targetPartialCount);
                m_targetPartialCount = 0;
                const int status = EncodePivot(m_pivotRead, textEnd);
                if (U_BUFFER_OVERFLOW_ERROR == status)
                {
                    TakeBackPartial(stepStart);
                    m_finishedTarget = true;
                    m_pendingOutput = true;
                    bufferDone = true;
                }
                else
                {
                    CheckError(status);
                }
            }
        }

        if (!bufferDone)
        {
            bool careful = true;
            if ((textEnd - m_targetPtr) > m_maxBytesInTargetCodePoint)
            {
                careful = ConvertPivot(textEnd - m_maxBytesInTargetCodePoint);
            }
            if (careful)
            {
                ConvertCarefully(textEnd);
            }
            else
            {
                m_pendingOutput = false;
                m_finishedTarget = (m_targetPtr == textEnd);
            }
        }

        WriteNul();
    }

    void WideStreamConverter::Reset()
    {
        AbstractWideStreamConverter::Reset();
        m_targetPartialCount = 0;
        // Both converters start clean: an abandoned value may have left a pending
        // surrogate, held-back output or a shift state in either of them.
        ucnv_resetToUnicode(m_sourceConverter);
        ucnv_resetFromUnicode(m_targetConverter);
        m_sourceFlushed = false;
        m_pivotRead = m_pivot;
        m_pivotWrite = m_pivot;
    }

    bool WideStreamConverter::HasPendingSource() const
    {
        UErrorCode status = U_ZERO_ERROR;
        return ucnv_toUCountPending(m_sourceConverter, &status) > 0;
    }
}
