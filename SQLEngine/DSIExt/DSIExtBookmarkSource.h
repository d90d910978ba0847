#pragma once

namespace Kelvo::SQLEngine
{
    /// The base of the objects that feed bookmarks to a simple result set, so that its rows
    /// are visited in the order the source chooses (an index walk, say).
    class DSIExtBookmarkSource
    {
    public:
        DSIExtBookmarkSource() = default;
        DSIExtBookmarkSource(const DSIExtBookmarkSource&) = delete;
        DSIExtBookmarkSource& operator=(const DSIExtBookmarkSource&) = delete;

        virtual ~DSIExtBookmarkSource();

        /// Whether the bookmarks come in ascending bookmark order.
        virtual bool IsSorted() const = 0;

        /// Advances to the next bookmark; false at the end, where the current one is cleared.
        virtual bool MoveNext() = 0;

        /// Goes back before the first bookmark; true when the bookmarks may differ from the
        /// last pass (so that what caches them refills).
        virtual bool Reset() = 0;

        /// The current bookmark; none raises SEInvalidOperationException ("GetBookmark").
        const void* GetBookmark() const;

    protected:
        void SetCurrentBookmark(const void* in_bookmark)
        {
            m_currentBookmark = in_bookmark;
        }

    private:
        const void* m_currentBookmark = nullptr;
    };
}
