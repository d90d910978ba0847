/*
 * Records the outcomes of a batch in order, then plays them back through a forward-only cursor.
 * Entries are added until Finish, which sets the cursor before the first one; MoveNext must then
 * land on an entry before its row count or errors are read. Error lists sit in a vector of their
 * own, whose position moves on only when an ERRORS entry is left, so that the two stay in step.
 */
#include "DSI/BatchResult.h"

#include "Support/Assertions.h"

namespace Kelvo::DSI
{
    using Support::ErrorException;

    BatchResult::BatchResult(std::size_t in_expectedEntries) : m_resultItr(0), m_errorItr(0), m_addState(ADDING)
    {
        m_results.reserve(in_expectedEntries);
    }

    BatchResult::~BatchResult() = default;

    const char* BatchResult::ResultToString(BatchResultKind in_kind)
    {
        switch (in_kind)
        {
            case KNOWN_ROWCOUNT:
                return "KNOWN_ROWCOUNT";
            case UNKNOWN_ROWCOUNT:
                return "UNKNOWN_ROWCOUNT";
            case ERRORS:
                return "ERRORS";
        }
        return "UNKNOWN";
    }

    void BatchResult::AddRowCount(BatchResultKind in_kind, std::uint64_t in_rowCount)
    {
        KELVO_ASSERT(ADDING == m_addState);
        KELVO_ASSERT(ERRORS != in_kind);
        m_results.emplace_back(in_kind, (KNOWN_ROWCOUNT == in_kind) ? in_rowCount : 0);
    }

    void BatchResult::AddErrors(std::vector<ErrorException>&& io_errors)
    {
        KELVO_ASSERT(ADDING == m_addState);
        // Both vectors grow together, so that a failed append leaves them matching.
        m_errors.reserve(m_errors.size() + 1);
        m_results.emplace_back(ERRORS, 0);
        // Cannot throw: the room is reserved above and moving a vector allocates nothing, so no
        // ERRORS entry is left without its list.
        m_errors.push_back(std::move(io_errors));
    }

    void BatchResult::Finish()
    {
        KELVO_ASSERT(ADDING == m_addState);
        m_resultItr = 0;
        m_errorItr = 0;
        m_addState = READY;
    }

    BatchEntryKind BatchResult::MoveNext()
    {
        KELVO_ASSERT(ADDING != m_addState);
        // Covers an empty batch and further calls after the end. Past the last entry the state is
        // READY again, which the code below would otherwise take for the start.
        if (m_results.size() == m_resultItr)
        {
            m_addState = READY;
            return BATCH_ENTRY_NONE;
        }
        if (RETURNING == m_addState)
        {
            // Leaving an ERRORS entry uses up its list. For the entries row count, ERRORS, ERRORS,
            // m_errorItr is 0 on the second entry and 1 on the third.
            if (ERRORS == m_results[m_resultItr].first)
            {
                KELVO_ASSERT(m_errors.size() != m_errorItr);
                ++m_errorItr;
            }
            ++m_resultItr;
            if (m_results.size() == m_resultItr)
            {
                m_addState = READY;
                return BATCH_ENTRY_NONE;
            }
        }
        else
        {
            // The first entry.
            m_addState = RETURNING;
        }
        if (ERRORS == m_results[m_resultItr].first)
        {
            KELVO_ASSERT(m_errorItr != m_errors.size());
            return BATCH_ENTRY_ERRORS;
        }
        return BATCH_ENTRY_ROW_COUNT;
    }

    void BatchResult::CheckCurrentEntry() const
    {
        KELVO_ASSERT(RETURNING == m_addState);
        KELVO_ASSERT(m_results.size() != m_resultItr);
    }

    // False means the count is unknown, and out_rowCount is then left as it was. An ERRORS entry
    // fails the assertion, so look at MoveNext's answer first.
    bool BatchResult::GetCurrentRowCount(std::uint64_t& out_rowCount)
    {
        CheckCurrentEntry();
        const std::pair<BatchResultKind, std::uint64_t>& entry = m_results[m_resultItr];
        if (KNOWN_ROWCOUNT == entry.first)
        {
            out_rowCount = entry.second;
            return true;
        }
        KELVO_ASSERT(UNKNOWN_ROWCOUNT == entry.first);
        return false;
    }

    const std::vector<ErrorException>& BatchResult::GetCurrentErrors()
    {
        CheckCurrentEntry();
        // Unlike the row count, errors may be asked for on any entry; a row-count entry answers
        // with the shared empty list.
        if (ERRORS == m_results[m_resultItr].first)
        {
            return m_errors[m_errorItr];
        }
        // Never destroyed, so references handed out stay valid at any time.
        static const std::vector<ErrorException>* const s_noErrors = new std::vector<ErrorException>();
        return *s_noErrors;
    }
}
