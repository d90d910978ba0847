/*
 * Runs a conversion piece by piece: the caller hands over a source chunk and an output buffer, and
 * Convert passes them to the subclass and turns the flags it leaves into a result. A byte count
 * means the output buffer is complete or the last chunk was processed; -1 asks for another source
 * chunk. Source and target are replaced independently, so one chunk can fill several buffers and
 * one buffer can collect several chunks.
 */
#include "Support/PlatformAbstraction/ICU/AbstractWideStreamConverter.h"

#include <cstring>

#include "Support/Assertions.h"
#include "Support/EncodingInfo.h"

namespace Kelvo::Support
{
    AbstractWideStreamConverter::AbstractWideStreamConverter(
        EncodingType in_sourceEnc,
        EncodingType in_targetEnc,
        bool in_nulTerminate) :
        m_sourceEnc(in_sourceEnc),
        m_targetEnc(in_targetEnc),
        m_nulTerminate(in_nulTerminate),
        m_targetCodeUnitWidth(EncodingInfo::GetNumBytesInCodeUnit(in_targetEnc)),
        m_maxBytesInTargetCodePoint(
            EncodingInfo::GetNumBytesInCodeUnit(in_targetEnc) * EncodingInfo::GetMaxCodeUnitsPerCharacter(in_targetEnc))
    {
    }

    void AbstractWideStreamConverter::SetBuffer(
        const void* in_buffer,
        std::int32_t in_length,
        EncodingType in_encoding,
        const unsigned char*& out_start,
        std::int32_t& out_length)
    {
        // The marker is resolved first, so the checks below see a real byte count.
        if (KELVO_NTS == in_length)
        {
            in_length = EncodingInfo::GetNullTerminatedStringLength(in_buffer, in_encoding);
        }
        KELVO_ASSERT(in_buffer || !in_length);
        KELVO_ASSERT(0 <= in_length);
        // The end of the buffer must not wrap past the top of the address space, because positions
        // are compared with start + length.
        KELVO_ASSERT_MSG(
            (UINTPTR_MAX - reinterpret_cast<std::uintptr_t>(in_buffer)) >= static_cast<std::uintptr_t>(in_length),
            "%s",
            "(KELVO_UNSIGNED_NATIVE_MAX - reinterpret_cast<kelvo_unsigned_native>(in_buffer)) >= "
            "static_cast<kelvo_unsigned_native>(in_length)");
        out_start = static_cast<const unsigned char*>(in_buffer);
        out_length = in_length;
    }

    void AbstractWideStreamConverter::SetSourceBuffer(const void* in_buffer, std::int32_t in_length)
    {
        SetBuffer(in_buffer, in_length, m_sourceEnc, m_sourceStart, m_sourceLength);
        m_sourcePtr = m_sourceStart;
        // Even an empty chunk counts as unfinished until a conversion has looked at it.
        m_finishedSource = false;
    }

    void AbstractWideStreamConverter::SetTargetBuffer(void* in_buffer, std::int32_t in_length)
    {
        const unsigned char* start = nullptr;
        SetBuffer(in_buffer, in_length, m_targetEnc, start, m_targetLength);
        m_targetStart = static_cast<unsigned char*>(in_buffer);
        m_targetPtr = m_targetStart;
        // m_pendingOutput stays as it is, so output held back from the previous buffer still goes
        // into this one.
        m_bytesWritten = 0;
        m_finishedTarget = false;
    }

    bool AbstractWideStreamConverter::HasEncodings(EncodingType in_source, EncodingType in_target) const
    {
        return (m_sourceEnc == in_source) && (m_targetEnc == in_target);
    }

    std::int32_t AbstractWideStreamConverter::Convert(bool in_isLastChunk)
    {
        // Stored before HasDataToConvert runs, which reads it to decide whether pending source
        // counts.
        m_isLastChunk = in_isLastChunk;
        // A complete buffer reports the same count again until SetTargetBuffer supplies a new one.
        if (m_finishedTarget)
        {
            return m_bytesWritten;
        }
        if (HasDataToConvert() || in_isLastChunk)
        {
            if (m_nulTerminate)
            {
                DoConvertWithNul();
            }
            else
            {
                DoConvert();
            }
        }
        if (m_finishedTarget || in_isLastChunk)
        {
            return m_bytesWritten;
        }
        if (m_finishedSource)
        {
            // The count is kept for the next call: a chunk that yields 6 bytes returns -1, and a
            // last chunk that adds 4 returns 10.
            return -1;
        }
        // A conversion that neither fills the output nor uses up its source does not happen.
        KELVO_ASSERT(m_finishedSource);
        return -1;
    }

    bool AbstractWideStreamConverter::HasDataToConvert() const
    {
        return !m_finishedSource || m_pendingOutput || (m_isLastChunk && HasPendingSource());
    }

    void AbstractWideStreamConverter::Reset()
    {
        m_pendingOutput = false;
        m_finishedSource = true;
    }

    bool AbstractWideStreamConverter::HasPendingSource() const
    {
        return false;
    }

    void AbstractWideStreamConverter::WriteNul()
    {
        std::memset(m_targetPtr, 0, static_cast<std::size_t>(m_targetCodeUnitWidth));
    }

    unsigned char* AbstractWideStreamConverter::GetNulTextEnd() const
    {
        // Whole units counted from the buffer's start, which a piece may have filled part way.
        const std::int32_t room = m_targetLength - m_targetCodeUnitWidth;
        if (room < 0)
        {
            return GetTargetEnd() - m_targetCodeUnitWidth;
        }
        // With 9 bytes and 2-byte units, room is 7 and the text ends at offset 6; the NUL takes
        // bytes 6 and 7, and byte 8 stays unused.
        return m_targetStart + (room - (room % m_targetCodeUnitWidth));
    }
}
