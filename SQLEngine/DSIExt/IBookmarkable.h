#pragma once

#include <cstdint>

namespace Kelvo::SQLEngine
{
    /// What a result offers to be visited by bookmark. A result whose bookmark size is 0 has
    /// no bookmarks; one that supports them overrides all three operations.
    class IBookmarkable
    {
    public:
        virtual ~IBookmarkable();

        /// The size in bytes of one bookmark; 0 in the base (no bookmarks).
        virtual std::uint32_t GetBookmarkSize();

        /// The current row's bookmark. The base refuses ("GetBookmark").
        virtual const void* GetBookmark();

        /// Positions on the row of the bookmark; false when it no longer exists. The base
        /// refuses ("GotoBookmark").
        virtual bool GotoBookmark(const void* in_bookmark);
    };
}
