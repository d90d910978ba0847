/*
 * Gives the defaults of a result without bookmarks: the size is 0, and the two operations a caller
 * should then avoid throw.
 */
#include "SQLEngine/DSIExt/IBookmarkable.h"

#include "SQLEngine/Common/SEInvalidOperationException.h"

namespace Kelvo::SQLEngine
{
    IBookmarkable::~IBookmarkable() = default;

    std::uint32_t IBookmarkable::GetBookmarkSize()
    {
        return 0;
    }

    const void* IBookmarkable::GetBookmark()
    {
        SETHROW_INVALID_OPR("GetBookmark");
    }

    bool IBookmarkable::GotoBookmark(const void*)
    {
        SETHROW_INVALID_OPR("GotoBookmark");
    }
}
