#pragma once

#include "HiveClient/TolvaSSPropertyManager.h"
#include "Support/KelvoStringUtils.h"

namespace Kelvo::Tolva
{
    /// Follows "hive.support.quoted.identifiers": whether the server accepts backtick-quoted
    /// identifiers. It writes the DESC statement the client describes a table with, quoting
    /// the names only while the server accepts quotes; such executions are serialised by the
    /// value lock from begin to end.
    class TolvaQuotedIDManager : public TolvaSSPropertyManager
    {
    public:
        using TolvaSSPropertyManager::TolvaSSPropertyManager;

        ~TolvaQuotedIDManager() override;

        std::string GetSSPKeyName() const override;

        /// An empty value changes nothing; otherwise quoting is off when one of the
        /// comma-separated, trimmed pieces is "none" (any case).
        void ApplySettingsFromSSPValue(const std::string& in_value) override;

        bool HandleExecBegin(TolvaQueryExecutionContext& io_context, ITolvaHiveClient* in_client) override;
        bool HandleExecEnd(TolvaQueryExecutionContext& io_context) override;

        bool IsSSPRefreshSupported() const override
        {
            return false;
        }

        /// "DESC " and the schema, a dot and the table ("#temp": the table alone), each
        /// between backticks with inner backticks doubled, or bare without quotes; bare, a
        /// name that is not a plain identifier raises "TolvaUnquotedIdentifierError".
        static kelvo_string BuildDescStatement(const kelvo_string& in_schema, const kelvo_string& in_table, bool in_isQuoted);

        bool IsNoQuotes();

    private:
        bool m_isNoQuotes = false;
    };
}
