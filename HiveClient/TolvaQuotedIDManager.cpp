/*
 * Tracks whether the server accepts quoted identifiers and writes table-describing statements to
 * match. For such an execution the begin handler takes the value lock, refreshes the property and
 * replaces the statement text; the end handler releases the lock. Each begin that returns true
 * therefore needs exactly one end, or later describes block.
 */
#include "HiveClient/TolvaQuotedIDManager.h"

#include <algorithm>
#include <vector>

#include "HiveClient/TolvaQueryExecutionContext.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/LocalizableString.h"
#include "Utils/TolvaSQLStatementTexts.h"

namespace Kelvo::Tolva
{
    namespace
    {
        constexpr const char* QUOTED_ID_LOG_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* QUOTED_ID_LOG_CLASS = "QOTolvaQuotedIDManager";
    }

    TolvaQuotedIDManager::~TolvaQuotedIDManager()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, QUOTED_ID_LOG_NAMESPACE, QUOTED_ID_LOG_CLASS);
    }

    std::string TolvaQuotedIDManager::GetSSPKeyName() const
    {
        return "hive.support.quoted.identifiers";
    }

    void TolvaQuotedIDManager::ApplySettingsFromSSPValue(const std::string& in_value)
    {
        // The last known setting stays in force.
        if (in_value.empty())
        {
            return;
        }
        std::vector<kelvo_string> pieces;
        Support::SplitString(in_value, ',', pieces);
        bool isNoQuotes = false;
        // For example, "column, None" splits and trims to "column" and "None", which turns quoting
        // off; "column" alone turns it on again.
        for (kelvo_string& piece : pieces)
        {
            Support::TrimLeft(piece);
            Support::TrimRight(piece);
            if (!piece.empty() && Support::EqualsNoCase(piece, "none"))
            {
                isNoQuotes = true;
            }
        }
        m_isNoQuotes = isNoQuotes;
    }

    bool TolvaQuotedIDManager::IsNoQuotes()
    {
        // Waits while another thread's describe execution is between begin and end, as that holds
        // the same lock.
        Support::CriticalSectionLock lock(m_valueLock);
        return m_isNoQuotes;
    }

    kelvo_string TolvaQuotedIDManager::BuildDescStatement(const kelvo_string& in_schema,
                                                          const kelvo_string& in_table,
                                                          bool in_isQuoted)
    {
        return GenerateDescribeTable(in_schema, in_table, in_isQuoted);
    }

    bool TolvaQuotedIDManager::HandleExecBegin(TolvaQueryExecutionContext& io_context, ITolvaHiveClient* in_client)
    {
        // The end handler repeats this test to know whether the lock is held, so the describe
        // names must not change in between.
        if (!io_context.IsDescribeTable())
        {
            return false;
        }
        m_valueLock.Enter();
        try
        {
            // Must precede building the text, which reads m_isNoQuotes to choose between quoted
            // and bare names.
            RefreshSSProperty(in_client);
            io_context.SetStatementText(
                BuildDescStatement(*io_context.GetDescribeSchema(), *io_context.GetDescribeTable(), !m_isNoQuotes));
        }
        catch (...)
        {
            // The end of this execution will not be told to this manager: release now.
            m_valueLock.Leave();
            throw;
        }
        // Returns with the lock still held; HandleExecEnd lets it go.
        return true;
    }

    bool TolvaQuotedIDManager::HandleExecEnd(TolvaQueryExecutionContext& io_context)
    {
        if (!io_context.IsDescribeTable())
        {
            return false;
        }
        m_valueLock.Leave();
        return true;
    }
}
