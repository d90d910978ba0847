/*
 * Records the outcome of each parameter set as an ODBC status value in an array indexed by
 * application row, and keeps counts of unused and successful sets beside it. The executor's
 * 1-based set numbers are mapped to rows through ParameterSets. SetStatus decides which
 * transitions apply, then updates the array, the counts and the highest row with an outcome
 * together. HasFailedSet and GetNumProcessed answer from these values without scanning the rows.
 */
#include "ODBC/DataProcessing/ParameterSetStatusSet.h"

#include <algorithm>

#include "ODBC/DataProcessing/ParameterSets.h"
#include "DSI/ODBCSemantics.h"
#include "ODBC/Descriptor/AppDescriptor.h"
#include "ODBC/Descriptor/ImplParamDescriptor.h"
#include "ODBC/Driver/Driver.h"
#include "ODBC/Statement/Statement.h"
#include "Support/Assertions.h"
#include "Support/Exceptions/CallbackException.h"
#include "Support/MessageComponents.h"
#include "tools/kelvo_trace.h"
#include "ODBC/MessageKeys.h"

namespace Kelvo::ODBC
{
    namespace
    {
        [[noreturn]] void ThrowInvalidExecStatusCode()
        {
            KELVO_THROW(Support::CallbackException(Support::ODBC_ERROR, Support::kelvo_wstring(MessageKeys::InvalidExecStatusCode)));
        }

        // The index is the DSI status and the element its ODBC value. GetStatus searches for the
        // value and returns the index, so the order must follow the DSI codes and the length must
        // match its loop bound.
        constexpr SQLUSMALLINT STORED_STATUS[] = {
            SQL_PARAM_SUCCESS,              // DSI 0 success
            SQL_PARAM_SUCCESS_WITH_INFO,    // DSI 1 success with information
            SQL_PARAM_UNUSED,               // DSI 2 unused
            SQL_PARAM_DIAG_UNAVAILABLE,     // DSI 3 diagnostics unavailable
            SQL_PARAM_ERROR                 // DSI 4 error
        };

        // A set without diagnostics counts as successful. HasFailedSet relies on this, because it
        // takes a sent set that is neither unused nor successful as failed.
        bool IsSuccessfulStatus(SQLUSMALLINT in_value)
        {
            return (SQL_PARAM_SUCCESS == in_value) || (SQL_PARAM_SUCCESS_WITH_INFO == in_value) ||
                (SQL_PARAM_DIAG_UNAVAILABLE == in_value);
        }
    }

    SQLUSMALLINT* ParameterSetStatusSet::ChooseStatusArray(
        Statement& in_statement,
        DSI::IQueryExecutor& in_executor,
        const ParameterSets& in_paramSets)
    {
        SQLUSMALLINT* const ipdStatus = in_statement.GetImplicitIPD().GetHeader().GetArrayStatusPtr();
        // The same descriptor field has two roles in ODBC: in the IPD it points to the statuses
        // written for the application, in the APD to the operations that say which rows to ignore.
        SQLUSMALLINT* const apdOperations = in_statement.GetCurrentAPD().GetHeader().GetArrayStatusPtr();
        const bool ownArray = DriverSingleton::GetInstanceUnlocked()->GetSemantics().UseOwnParamStatusArray(
            &in_executor, ipdStatus, apdOperations, in_paramSets.GetTotalNumParameterSets());
        // Null leads to an own array, whether the semantics asked for one or the application set
        // no status pointer.
        return ownArray ? nullptr : ipdStatus;
    }

    ParameterSetStatusSet::ParameterSetStatusSet(Statement& in_statement, DSI::IQueryExecutor& in_executor, const ParameterSets& in_paramSets)
        : ParameterSetStatusSet(ChooseStatusArray(in_statement, in_executor, in_paramSets), in_paramSets)
    {
    }

    ParameterSetStatusSet::ParameterSetStatusSet(SQLUSMALLINT* in_statusArray, const ParameterSets& in_paramSets)
        : m_paramSets(in_paramSets), m_numUnusedSets(in_paramSets.GetNumParameterSets())
    {
        UseArray(in_statusArray);
        KELVO_ASSERT_MSG(nullptr != m_statusArray, "%s", "in_ipdArrayStatusPtr");
        // The fill covers the total, not the sent sets, because the array is indexed by
        // application row. With five rows of which two are ignored, five entries are written while
        // m_numUnusedSets starts at 3.
        std::fill(m_statusArray, m_statusArray + m_paramSets.GetTotalNumParameterSets(), static_cast<SQLUSMALLINT>(SQL_PARAM_UNUSED));
    }

    ParameterSetStatusSet::~ParameterSetStatusSet() = default;

    void ParameterSetStatusSet::UseArray(SQLUSMALLINT* in_statusArray)
    {
        if (nullptr != in_statusArray)
        {
            m_statusArray = in_statusArray;
            return;
        }
        // The own array is made once and kept, so a later switch back to it finds its earlier
        // entries.
        if (nullptr == m_ownArray)
        {
            // At least one entry, so that the array pointer is never null.
            const std::size_t size = std::max<std::size_t>(m_paramSets.GetTotalNumParameterSets(), 1);
            m_ownArray = std::make_unique<SQLUSMALLINT[]>(size);
            std::fill(m_ownArray.get(), m_ownArray.get() + size, static_cast<SQLUSMALLINT>(SQL_PARAM_UNUSED));
        }
        m_statusArray = m_ownArray.get();
    }

    void ParameterSetStatusSet::AttachStatusArray(ImplParamDescriptor& in_ipd)
    {
        UseArray(in_ipd.GetHeader().GetArrayStatusPtr());
    }

    DSI::ParameterSetStatus ParameterSetStatusSet::GetStatus(std::uint32_t in_statusIndex)
    {
        KELVO_ASSERT_MSG(0 != in_statusIndex, "%s", "in_statusIndex is 1-based, and must be non-zero");
        // Ignored rows shift the index: if the second of three rows is ignored, set 2 is
        // application row 3, and its status is at index 2.
        const std::uint32_t row = m_paramSets.MapDSIIParameterSetToApplicationParameterSetStrict(in_statusIndex) - 1;
        const SQLUSMALLINT value = m_statusArray[row];
        for (std::int32_t status = 0; status < 5; ++status)
        {
            if (STORED_STATUS[status] == value)
            {
                return static_cast<DSI::ParameterSetStatus>(status);
            }
        }
        ThrowInvalidExecStatusCode();
    }

    void ParameterSetStatusSet::SetStatus(std::uint32_t in_statusIndex, DSI::ParameterSetStatus in_status)
    {
        KELVO_ASSERT_MSG(0 != in_statusIndex, "%s", "in_statusIndex is 1-based, and must be non-zero");
        const std::uint32_t row = m_paramSets.MapDSIIParameterSetToApplicationParameterSetStrict(in_statusIndex) - 1;
        if ((in_status < DSI::PARAM_SET_SUCCESS) || (in_status > DSI::PARAM_SET_ERROR))
        {
            ThrowInvalidExecStatusCode();
        }
        const SQLUSMALLINT before = m_statusArray[row];
        // Starting from the old value means that a transition not allowed below leaves the entry
        // as it is. Error is final, for example: no case replaces it with another status.
        SQLUSMALLINT after = before;
        const bool wasUnused = (SQL_PARAM_UNUSED == before);
        const bool wasSuccessful = IsSuccessfulStatus(before);
        KELVO_ASSERT_MSG(wasUnused || wasSuccessful || (SQL_PARAM_ERROR == before), "%s", "Should never happen.");
        switch (in_status)
        {
            case DSI::PARAM_SET_SUCCESS:
                // Only a fresh set or one without diagnostics becomes plainly successful.
                if (wasUnused || (SQL_PARAM_DIAG_UNAVAILABLE == before))
                {
                    after = SQL_PARAM_SUCCESS;
                }
                break;
            case DSI::PARAM_SET_SUCCESS_WITH_INFO:
                if (SQL_PARAM_ERROR != before)
                {
                    after = SQL_PARAM_SUCCESS_WITH_INFO;
                }
                break;
            case DSI::PARAM_SET_UNUSED:
                // Only a successful outcome can be withdrawn; a failed set stays failed.
                if (wasSuccessful)
                {
                    after = SQL_PARAM_UNUSED;
                }
                break;
            case DSI::PARAM_SET_DIAG_UNAVAILABLE:
                if (wasUnused || (SQL_PARAM_SUCCESS == before) || (SQL_PARAM_SUCCESS_WITH_INFO == before))
                {
                    after = SQL_PARAM_DIAG_UNAVAILABLE;
                }
                break;
            case DSI::PARAM_SET_ERROR:
                after = SQL_PARAM_ERROR;
                break;
        }
        const bool isUnused = (SQL_PARAM_UNUSED == after);
        const bool isSuccessful = IsSuccessfulStatus(after);
        // The counts follow the stored change, not the requested status. Going from unused to
        // success moves one set from the unused to the successful count; going from success to
        // error only lowers the successful count, and the gap to the number of sent sets is what
        // marks a failure.
        if (wasUnused && !isUnused)
        {
            KELVO_ASSERT_MSG(m_numUnusedSets > 0, "%s", "m_numUnusedSets");
            --m_numUnusedSets;
        }
        if (!wasUnused && isUnused)
        {
            ++m_numUnusedSets;
        }
        if (wasSuccessful && !isSuccessful)
        {
            KELVO_ASSERT_MSG(m_numSuccessfulSets > 0, "%s", "m_numSuccessfulSets");
            --m_numSuccessfulSets;
        }
        if (!wasSuccessful && isSuccessful)
        {
            ++m_numSuccessfulSets;
        }
        KELVO_ASSERT_MSG(
            m_numUnusedSets + m_numSuccessfulSets <= m_paramSets.GetNumParameterSets(),
            "%s",
            "m_numUnusedSets + m_numSuccessfulSets <= m_paramSets.GetNumParameterSets()");
        // The entry must be written before the search below, which would otherwise still see the
        // old outcome in this row and stop there.
        m_statusArray[row] = after;
        if (wasUnused && !isUnused)
        {
            m_highestSetSet = std::max(m_highestSetSet, row);
        }
        else if (!wasUnused && isUnused)
        {
            KELVO_ASSERT_MSG(row <= m_highestSetSet, "%s", "paramSetIndexBaseZero <= m_highestSetSet");
            // Steps down over unused rows, ignored ones included, to the next row with an outcome.
            // If rows 0 and 4 had one and row 4 loses it, the result is 0. The search also ends at
            // 0 when no outcome is left, so 0 alone does not prove that row 0 was used.
            while ((m_highestSetSet > 0) && (SQL_PARAM_UNUSED == m_statusArray[m_highestSetSet]))
            {
                --m_highestSetSet;
            }
        }
    }

    std::uint32_t ParameterSetStatusSet::GetStatusSetCount()
    {
        return m_paramSets.GetNumParameterSets();
    }

    bool ParameterSetStatusSet::IsEmpty()
    {
        return 0 == m_paramSets.GetNumParameterSets();
    }

    bool ParameterSetStatusSet::HasFailedSet() const
    {
        // With five sent sets, three successful and one unused, 4 is less than 5, so one has
        // failed.
        return m_numUnusedSets + m_numSuccessfulSets < m_paramSets.GetNumParameterSets();
    }

    std::uint32_t ParameterSetStatusSet::GetNumProcessed() const
    {
        const auto& chunks = m_paramSets.GetChunks();
        // No chunk means that there was nothing to send, either because the array size is zero or
        // because every row is ignored; the whole total then counts as processed.
        if (chunks.empty())
        {
            return m_paramSets.GetTotalNumParameterSets();
        }
        if (SQL_PARAM_UNUSED == m_statusArray[m_highestSetSet])
        {
            // No set has an outcome: nothing was processed (the highest row reads 0 then too).
            return 0;
        }
        const std::uint32_t end = chunks.back().StartOffset + chunks.back().Length;
        const std::uint32_t last = end - 1;
        // Execution got no further than the highest row with an outcome: if that is row 3 and
        // later rows were to be sent, the count is 4, including ignored rows before it.
        if (m_highestSetSet != last)
        {
            return m_highestSetSet + 1;
        }
        // Ignored rows after the last sent one count as processed unless that one failed. With ten
        // rows and the last sent row at index 7, the result is 8 after an error and 10 otherwise.
        return (SQL_PARAM_ERROR == m_statusArray[last]) ? end : m_paramSets.GetTotalNumParameterSets();
    }
}
