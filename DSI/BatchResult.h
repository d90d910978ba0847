#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "DSI/IBatchResult.h"
#include "Support/ErrorException.h"

namespace Kelvo::DSI
{
    /// The outcome of one text of a batch.
    enum BatchResultKind : std::int32_t
    {
        KNOWN_ROWCOUNT = 0,
        UNKNOWN_ROWCOUNT = 1,
        ERRORS = 2
    };

    /// The batch result that IStatement::ExecuteBatch fills while the batch runs (ADDING),
    /// then finishes and hands to the caller to read entry by entry.
    class BatchResult : public IBatchResult
    {
    public:
        enum AddState : std::int32_t
        {
            ADDING = 0,    ///< the batch is running
            READY = 1,     ///< finished; before the first entry or past the last
            RETURNING = 2  ///< on an entry
        };

        /// Room for one entry per text of the batch.
        explicit BatchResult(std::size_t in_expectedEntries);

        ~BatchResult() override;

        /// The name of a kind, for logs.
        static const char* ResultToString(BatchResultKind in_kind);

        /// Appends a row-count entry (the count is stored as 0 when unknown).
        void AddRowCount(BatchResultKind in_kind, std::uint64_t in_rowCount);

        /// Appends an errors entry holding the given errors (moved in).
        void AddErrors(std::vector<Support::ErrorException>&& io_errors);

        /// Ends adding; the result then stands before its first entry.
        void Finish();

        BatchEntryKind MoveNext() override;

        bool GetCurrentRowCount(std::uint64_t& out_rowCount) override;

        const std::vector<Support::ErrorException>& GetCurrentErrors() override;

        AddState GetAddState() const
        {
            return m_addState;
        }

    private:
        void CheckCurrentEntry() const;

        std::vector<std::pair<BatchResultKind, std::uint64_t>> m_results;

        /// One list per ERRORS entry of m_results, in the same order.
        std::vector<std::vector<Support::ErrorException>> m_errors;

        /// Positions in m_results and m_errors.
        std::size_t m_resultItr;
        std::size_t m_errorItr;

        AddState m_addState;
    };
}
