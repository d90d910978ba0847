/*
 * Guards reads of the bookmark that derived sources set.
 */
#include "SQLEngine/DSIExt/DSIExtBookmarkSource.h"

#include "SQLEngine/Common/SEInvalidOperationException.h"

namespace Kelvo::SQLEngine
{
    DSIExtBookmarkSource::~DSIExtBookmarkSource() = default;

    const void* DSIExtBookmarkSource::GetBookmark() const
    {
        // Null until a source first sets a bookmark, and again after it sets null.
        if (nullptr == m_currentBookmark)
        {
            SETHROW_INVALID_OPR("GetBookmark");
        }
        return m_currentBookmark;
    }
}
