#pragma once

#include <cstdint>
#include <vector>

namespace Kelvo::Support
{
    class ErrorException;
}

namespace Kelvo::DSI
{
    /// What IBatchResult::MoveNext found.
    enum BatchEntryKind : std::int32_t
    {
        BATCH_ENTRY_ROW_COUNT = 0, ///< a text that ran: its row count, known or not
        BATCH_ENTRY_ERRORS = 1,    ///< a text that failed: its errors
        BATCH_ENTRY_NONE = 2       ///< no entry left
    };

    /// The outcome of a batch of statement texts, one entry per text that was run, in
    /// order: a row count (possibly unknown) or the errors the text raised. Starts before
    /// the first entry. Used by one thread at a time.
    class IBatchResult
    {
    public:
        virtual ~IBatchResult() = default;

        /// Steps to the next entry; BATCH_ENTRY_NONE when there is none (and stays there).
        virtual BatchEntryKind MoveNext() = 0;

        /// On a row-count entry: writes a known count and answers true; false when the
        /// count is unknown.
        virtual bool GetCurrentRowCount(std::uint64_t& out_rowCount) = 0;

        /// On an errors entry its errors; on any other entry an empty list.
        virtual const std::vector<Support::ErrorException>& GetCurrentErrors() = 0;
    };
}
