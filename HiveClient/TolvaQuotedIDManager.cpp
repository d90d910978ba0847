#include "HiveClient/TolvaQuotedIDManager.h"

#include <algorithm>
#include <vector>

#include "HiveClient/TolvaQueryExecutionContext.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/LocalizableString.h"
#include "Utils/TolvaUtils.h"

namespace Kelvo::Tolva
{
    namespace
    {
        constexpr const char* QUOTED_ID_LOG_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* QUOTED_ID_LOG_CLASS = "QOTolvaQuotedIDManager";

        kelvo_string QuotedIDName(const kelvo_string& in_name, bool in_isQuoted)
        {
            if (!in_isQuoted)
            {
                // The server pastes a bare name into its statement: anything but letters,
                // digits and underscores could change what the statement does.
                const bool isPlain =
                    !in_name.empty() && std::all_of(in_name.begin(), in_name.end(), [](char in_char) {
                        return (('a' <= in_char) && (in_char <= 'z')) || (('A' <= in_char) && (in_char <= 'Z')) ||
                               (('0' <= in_char) && (in_char <= '9')) || ('_' == in_char);
                    });
                if (!isPlain)
                {
                    throw Support::ErrorException(
                        Support::DIAG_GENERAL_ERROR, 100, Support::kelvo_wstring(u"TolvaUnquotedIdentifierError"),
                        {Support::LocalizableString(Support::kelvo_wstring::CreateFromUTF8(in_name))});
                }
                return in_name;
            }
            kelvo_string quoted;
            TolvaUtils::QuoteIdentifier(in_name, quoted);
            return quoted;
        }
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
        if (in_value.empty())
        {
            return;
        }
        std::vector<kelvo_string> pieces;
        Support::SplitString(in_value, ',', pieces);
        bool isNoQuotes = false;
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
        Support::CriticalSectionLock lock(m_valueLock);
        return m_isNoQuotes;
    }

    kelvo_string TolvaQuotedIDManager::BuildDescStatement(const kelvo_string& in_schema,
                                                          const kelvo_string& in_table,
                                                          bool in_isQuoted)
    {
        kelvo_string statement("DESC ");
        if (!Support::EqualsNoCase(in_schema, "#temp"))
        {
            statement += QuotedIDName(in_schema, in_isQuoted) + ".";
        }
        return statement + QuotedIDName(in_table, in_isQuoted);
    }

    bool TolvaQuotedIDManager::HandleExecBegin(TolvaQueryExecutionContext& io_context, ITolvaHiveClient* in_client)
    {
        if (!io_context.IsDescribeTable())
        {
            return false;
        }
        m_valueLock.Enter();
        try
        {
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
