/*
 * Copies source bytes unchanged into the target buffer, as many per call as are left and fit, then
 * moves both positions and sets the flags that tell whether source or target ran out.
 */
#include "Support/PlatformAbstraction/ICU/WideStreamBlitter.h"

#include <algorithm>

#include "Support/PlatformAbstraction/ICU/ConverterErrors.h"
#include "tools/PrintBuffer.h"

namespace Kelvo::Support
{
    WideStreamBlitter::WideStreamBlitter(EncodingType in_sourceEnc, EncodingType in_targetEnc, bool in_nulTerminate) :
        AbstractWideStreamConverter(in_sourceEnc, in_targetEnc, in_nulTerminate)
    {
    }

    void WideStreamBlitter::DoConvert()
    {
        Copy(false);
    }

    void WideStreamBlitter::DoConvertWithNul()
    {
        Copy(true);
    }

    void WideStreamBlitter::Copy(bool in_withNul)
    {
        std::ptrdiff_t room = GetTargetEnd() - m_targetPtr;
        // Checked before the differences are cast to std::size_t, where a negative one would
        // become a huge length.
        if ((room < 0) || (m_sourcePtr > GetSourceEnd()))
        {
            ThrowConverterError("InvalidBuffPos");
        }
        if (in_withNul)
        {
            // Not even the terminator fits, so this returns with nothing copied or written.
            if (room < m_targetCodeUnitWidth)
            {
                m_finishedTarget = true;
                m_pendingOutput = true;
                return;
            }
            // The text ends on a whole code unit: an odd byte left in a UTF-16 buffer
            // stays unused rather than hold half a unit.
            room = std::max<std::ptrdiff_t>(GetNulTextEnd() - m_targetPtr, 0);
        }

        std::ptrdiff_t count = GetSourceEnd() - m_sourcePtr;
        // With 10 bytes left and room for 6, 6 are copied and 4 wait for the next buffer.
        if (count > room)
        {
            count = room;
            m_finishedTarget = true;
            m_pendingOutput = true;
            m_finishedSource = false;
        }
        else
        {
            m_finishedSource = true;
            m_pendingOutput = false;
            // An exact fit finishes source and target together, with no output pending.
            m_finishedTarget = (count == room);
        }

        kelvo_memcpy(m_targetPtr, static_cast<std::size_t>(room), m_sourcePtr, static_cast<std::size_t>(count));
        m_sourcePtr += count;
        AdvanceTarget(static_cast<std::int32_t>(count));
        if (in_withNul)
        {
            // Reached with a count of 0 too, so an empty source still gets its terminator.
            WriteNul();
        }
    }
}
