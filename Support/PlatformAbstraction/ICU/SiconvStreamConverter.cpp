#include "Support/PlatformAbstraction/ICU/SiconvStreamConverter.h"

#include <algorithm>
#include <cstring>

#include "Support/Assertions.h"

namespace Kelvo::Support
{
    namespace
    {
        std::size_t Length(const PrintBuffer& in_buffer)
        {
            return in_buffer.put - in_buffer.get;
        }

        PrintBuffer MapView(const void* in_data, std::size_t in_size, std::size_t in_put)
        {
            PrintBuffer buffer;
            buf_map(&buffer, static_cast<char*>(const_cast<void*>(in_data)), in_size);
            buffer.put = in_put;
            return buffer;
        }

        void Empty(PrintBuffer& io_buffer)
        {
            io_buffer.get = 0;
            io_buffer.put = 0;
        }
    }

    SiconvStreamConverter::SiconvStreamConverter(
        EncodingType in_sourceEnc,
        EncodingType in_targetEnc,
        bool in_nulTerminate) :
        AbstractWideStreamConverter(in_sourceEnc, in_targetEnc, in_nulTerminate),
        m_siconvConv(siconv_proc(siconv_encoding(in_sourceEnc), siconv_encoding(in_targetEnc)))
    {
        KELVO_ASSERT(m_siconvConv);
        KELVO_ASSERT(static_cast<std::size_t>(m_maxBytesInTargetCodePoint) <= sizeof(m_convertedArea));
        buf_map(&m_unconvertedBuff, m_unconvertedArea, sizeof(m_unconvertedArea));
        // One character at most is converted here at a time.
        buf_map(&m_convertedBuff, m_convertedArea, static_cast<std::size_t>(m_maxBytesInTargetCodePoint));
    }

    int SiconvStreamConverter::GetFlags() const
    {
        return SICONV_STRICT_UTF8 | (m_isLastChunk ? SICONV_FINAL : 0);
    }

    bool SiconvStreamConverter::DoSiconvConvert(PrintBuffer& io_output)
    {
        const int flags = GetFlags();
        const std::ptrdiff_t sourceRemaining = GetSourceEnd() - m_sourcePtr;
        KELVO_ASSERT(0 <= sourceRemaining);

        if (Length(m_unconvertedBuff) > 0)
        {
            // Complete the held character with the first bytes of this chunk.
            buf_compact(&m_unconvertedBuff);
            const std::size_t appended =
                std::min(buf_left(&m_unconvertedBuff), static_cast<std::size_t>(sourceRemaining));
            std::memcpy(m_unconvertedBuff.buf + m_unconvertedBuff.put, m_sourcePtr, appended);
            m_unconvertedBuff.put += appended;

            // Only bytes that reach the end of the last chunk are final: a character cut at
            // the end of the held area continues in the chunk.
            const bool heldReachesEnd = (appended == static_cast<std::size_t>(sourceRemaining));
            const int status =
                m_siconvConv(&m_unconvertedBuff, &io_output, heldReachesEnd ? flags : (flags & ~SICONV_FINAL));
            const std::size_t unused = Length(m_unconvertedBuff);
            if (SICONV_FULL == status)
            {
                // Appended bytes not converted go back to the source.
                const std::size_t giveBack = std::min(appended, unused);
                m_unconvertedBuff.put -= giveBack;
                m_sourcePtr += appended - giveBack;
                buf_compact(&m_unconvertedBuff);
                if (m_sourcePtr == GetSourceEnd())
                {
                    m_finishedSource = true;
                }
                return true;
            }
            if ((SICONV_PARTIAL == status) && (unused > appended))
            {
                // Still not a whole character: the chunk was too short and is used up.
                m_sourcePtr += appended;
                KELVO_ASSERT_MSG(m_sourcePtr == GetSourceEnd(), "%s", "!buf_len(&source)");
                if (m_isLastChunk)
                {
                    // A lone byte of a UTF-16 source at the very end: never a character.
                    Empty(m_unconvertedBuff);
                }
                else
                {
                    buf_compact(&m_unconvertedBuff);
                }
                m_finishedSource = true;
                return false;
            }
            // Everything converted, or a new incomplete character made only of appended
            // bytes: those stay in the source and are handled below.
            const std::size_t giveBack = (SICONV_PARTIAL == status) ? unused : 0;
            m_sourcePtr += appended - giveBack;
            Empty(m_unconvertedBuff);
        }

        PrintBuffer source = MapView(
            m_sourcePtr, static_cast<std::size_t>(GetSourceEnd() - m_sourcePtr),
            static_cast<std::size_t>(GetSourceEnd() - m_sourcePtr));
        const int status = m_siconvConv(&source, &io_output, flags);
        if (SICONV_PARTIAL == status)
        {
            const std::size_t srcLeft = Length(source);
            if (!m_isLastChunk)
            {
                KELVO_ASSERT(srcLeft < buf_left(&m_unconvertedBuff));
                buf_append(&m_unconvertedBuff, source.buf + source.get, srcLeft);
            }
            // In the last chunk this is a lone byte of a UTF-16 source, which can never
            // become a character: it is dropped so that nothing stays pending for ever.
            source.get = source.put;
        }
        m_sourcePtr += source.get;
        if (SICONV_FULL == status)
        {
            return true;
        }
        m_finishedSource = true;
        return false;
    }

    void SiconvStreamConverter::DoSiconvConvertWithPartials(unsigned char* in_targetEndPtr)
    {
        KELVO_ASSERT(in_targetEndPtr >= m_targetPtr);

        if (Length(m_convertedBuff) > 0)
        {
            const std::size_t count =
                std::min(Length(m_convertedBuff), static_cast<std::size_t>(in_targetEndPtr - m_targetPtr));
            std::memcpy(m_targetPtr, m_convertedBuff.buf + m_convertedBuff.get, count);
            buf_lose(&m_convertedBuff, count);
            AdvanceTarget(static_cast<std::int32_t>(count));
            m_pendingOutput = Length(m_convertedBuff) > 0;
            if (m_targetPtr == in_targetEndPtr)
            {
                m_finishedTarget = true;
                return;
            }
        }

        PrintBuffer output = MapView(m_targetPtr, static_cast<std::size_t>(in_targetEndPtr - m_targetPtr), 0);
        const bool full = DoSiconvConvert(output);
        AdvanceTarget(static_cast<std::int32_t>(output.put));
        if (!full)
        {
            m_pendingOutput = false;
            m_finishedTarget = (m_targetPtr == in_targetEndPtr);
            return;
        }
        m_finishedTarget = true;
        m_pendingOutput = true;
        const std::ptrdiff_t targetRemaining = in_targetEndPtr - m_targetPtr;
        if (0 == targetRemaining)
        {
            return;
        }

        // The next character does not fit: convert it aside and fill the output with its
        // first bytes; the rest goes first into the next buffer.
        KELVO_ASSERT(targetRemaining < m_maxBytesInTargetCodePoint);
        Empty(m_convertedBuff);
        DoSiconvConvert(m_convertedBuff);
        KELVO_ASSERT(Length(m_convertedBuff) > static_cast<std::size_t>(targetRemaining));
        std::memcpy(m_targetPtr, m_convertedBuff.buf, static_cast<std::size_t>(targetRemaining));
        buf_lose(&m_convertedBuff, static_cast<std::size_t>(targetRemaining));
        AdvanceTarget(static_cast<std::int32_t>(targetRemaining));
    }

    void SiconvStreamConverter::DoConvert()
    {
        DoSiconvConvertWithPartials(GetTargetEnd());
    }

    void SiconvStreamConverter::DoConvertWithNul()
    {
        if ((GetTargetEnd() - m_targetPtr) < m_targetCodeUnitWidth)
        {
            m_finishedTarget = true;
            m_pendingOutput = true;
            return;
        }
        unsigned char* const textEnd = GetNulTextEnd();
        if (SplitsSurrogatePairs())
        {
            // Filled to the last unit: the end of text is unit-aligned, so only a pair's low
            // half can be held back for the next buffer.
            DoSiconvConvertWithPartials(textEnd);
            WriteNul();
            return;
        }
        PrintBuffer output = MapView(m_targetPtr, static_cast<std::size_t>(textEnd - m_targetPtr), 0);
        const bool full = DoSiconvConvert(output);
        AdvanceTarget(static_cast<std::int32_t>(output.put));
        m_pendingOutput = full;
        m_finishedTarget = full || (m_targetPtr == textEnd);
        WriteNul();
    }

    void SiconvStreamConverter::Reset()
    {
        AbstractWideStreamConverter::Reset();
        Empty(m_unconvertedBuff);
        Empty(m_convertedBuff);
    }

    bool SiconvStreamConverter::HasPendingSource() const
    {
        return Length(m_unconvertedBuff) > 0;
    }
}
