// The error emulation settings of the service client's test decorator: emulated HTTP
// answers, emulated fetch errors, injected transport errors, rewritten statements and forced
// metadata paths. They act only when the driver-wide configuration allows test hooks and
// "EnableErrorEmulation" is on: a connection string alone must never make a DELETE run as
// something else.

#include <vector>

#include "Core/TolvaConnectKeyReader.h"
#include "Core/TolvaConnection.h"
#include "Support/KelvoLogging.h"
#include "Support/KelvoStringUtils.h"
#include "Support/TypedDataWrapper/NumberConverter.h"

namespace Kelvo::Tolva
{
    namespace
    {
        constexpr const char* EMULATION_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* EMULATION_CLASS = "QOConnection";

        /// The tuples of an emulation list: ',' between tuples, ':' between components.
        std::vector<std::vector<kelvo_string>> SplitEmulationTuples(const kelvo_string& in_text)
        {
            std::vector<kelvo_string> tuples;
            Support::SplitString(in_text, ',', tuples);
            std::vector<std::vector<kelvo_string>> result;
            for (const kelvo_string& tuple : tuples)
            {
                std::vector<kelvo_string> components;
                Support::SplitString(tuple, ':', components);
                result.push_back(components);
            }
            return result;
        }

        kelvo_string JoinEmulationTuple(const std::vector<kelvo_string>& in_components)
        {
            kelvo_string text;
            for (std::size_t i = 0; i < in_components.size(); ++i)
            {
                text += (0 == i) ? "" : ":";
                text += in_components[i];
            }
            return text;
        }
    }

    void TolvaConnection::ReadErrorEmulationSettings(const TolvaConnectKeyReader& in_read)
    {
        Support::ILogger* const log = in_read.m_logger;
        KELVO_LOG_FUNCTION_ENTRANCE(log, EMULATION_NAMESPACE, EMULATION_CLASS);
        TolvaTCLIServiceTestClientSettings& test = m_settings.m_testClientSettings;

        bool enabled = false;
        if (!ReadTestHook(in_read, Keys::EnableErrorEmulation, enabled))
        {
            return;
        }
        test.m_isErrorEmulationEnabled = true;
        KELVO_LOG_WARNING(log, EMULATION_NAMESPACE, EMULATION_CLASS, "%s",
                          "WARNING: Error emulation feature has been enabled according to the             "
                          "EnableErrorEmulation configuration. Error emulation should only be used for testing             "
                          "purposes.");

        kelvo_string httpRetry;
        if (in_read.Text(Keys::HTTPRetryRespEmulationInfo, httpRetry))
        {
            KELVO_LOG_WARNING(log, EMULATION_NAMESPACE, EMULATION_CLASS, "HTTPRetryEmulationInfo: %s", httpRetry.c_str());
            ParseHttpRetryRespEmulationInfo(httpRetry, log);
        }

        kelvo_string fetchErrors;
        const bool hasFetchErrors = in_read.Text(Keys::FetchErrEmulationInfo, fetchErrors);
        if (hasFetchErrors)
        {
            KELVO_LOG_WARNING(log, EMULATION_NAMESPACE, EMULATION_CLASS, "FetchErrEmulationInfo: %s", fetchErrors.c_str());
            ParseFetchErrEmulationInfo(fetchErrors, log);
            in_read.Bool(Keys::SuppressReconnect, test.m_isSuppressReconnect);
        }

        in_read.Bool(Keys::InsertStmtTTransportExceptionAtGetOperationStatus,
                     test.m_isInsertStmtTTransportExceptionAtGetOperationStatus);
        in_read.Bool(Keys::InsertStmtTTransportExceptionAtExecuteStatement,
                     test.m_isInsertStmtTTransportExceptionAtExecuteStatement);
        if (test.m_isInsertStmtTTransportExceptionAtGetOperationStatus ||
            test.m_isInsertStmtTTransportExceptionAtExecuteStatement)
        {
            in_read.Bool(Keys::SuppressReconnect, test.m_isSuppressReconnect);
            in_read.Bool(Keys::UseBlockingExecuteStatementFor1stInsert,
                         test.m_isUseBlockingExecuteStatementFor1stInsert);
        }
        in_read.Bool(Keys::ConvertDeleteStmtToSelect1, test.m_isConvertDeleteStmtToSelect1);

        struct PkFkSwitch
        {
            const TolvaSettingKey& m_key;
            bool TolvaTCLIServiceTestClientSettings::*m_member;
            const char* m_warning;
        };
        static constexpr PkFkSwitch PKFK_SWITCHES[] = {
            {Keys::EnableTestSetAsyncPkFk, &TolvaTCLIServiceTestClientSettings::m_isEnableTestSetAsyncPkFk,
             "WARNING!!! TestSetAsyncPkFk emulation is enabled. This is for testing purposes only!!!"},
            {Keys::EnableTestGetDirectResultsPkFk,
             &TolvaTCLIServiceTestClientSettings::m_isEnableTestGetDirectResultsPkFk,
             "WARNING!!! TestSetGetDirectResultsPkFk emulation is enabled. This is for testing purposes only!!!"},
            {Keys::EnableTestGetOperationStatusOnAsyncPkFk,
             &TolvaTCLIServiceTestClientSettings::m_isEnableTestGetOperationStatusOnAsyncPkFk,
             "WARNING!!! TestGetOperationStatusOnAyncPkFk emulation is enabled. This is for testing purposes only!!!"},
            {Keys::EnableTestSetMaxRowsInResult, &TolvaTCLIServiceTestClientSettings::m_isEnableTestSetMaxRowsInResult,
             "WARNING!!! TestSetMaxRowsInResult emulation is enabled. This is for testing purposes only!!!"},
        };
        for (const PkFkSwitch& entry : PKFK_SWITCHES)
        {
            if (in_read.Bool(entry.m_key, test.*entry.m_member) && (test.*entry.m_member))
            {
                KELVO_LOG_WARNING(log, EMULATION_NAMESPACE, EMULATION_CLASS, "%s", entry.m_warning);
            }
        }

        kelvo_string apiCall;
        if (in_read.Text(Keys::ApiCallForSqlStateEmulation, apiCall))
        {
            Support::TrimLeft(apiCall);
            Support::TrimRight(apiCall);
            test.m_apiCallForSqlStateEmulation = apiCall;
            if (apiCall.empty())
            {
                ThrowConnectError(u"TolvaInvalidApiCallForSqlStateEmulationError", {apiCall});
            }
            kelvo_string sqlState;
            in_read.Text(Keys::EmulatedSqlState, sqlState);
            Support::TrimLeft(sqlState);
            Support::TrimRight(sqlState);
            test.m_emulatedSqlState = sqlState;
            if (5 != sqlState.size())
            {
                ThrowConnectError(u"TolvaInvalidEmulatedSqlStateError", {sqlState});
            }
        }
        in_read.Bool(Keys::EnableTestServerReturnsEmptyCatalog, test.m_isEnableTestServerReturnsEmptyCatalog);
    }

    void TolvaConnection::ParseHttpRetryRespEmulationInfo(const kelvo_string& in_text, Support::ILogger* in_logger)
    {
        TolvaTCLIServiceTestClientSettings& test = m_settings.m_testClientSettings;
        for (const std::vector<kelvo_string>& tuple : SplitEmulationTuples(in_text))
        {
            if (tuple.empty() || (5 < tuple.size()))
            {
                KELVO_LOG_WARNING(in_logger, EMULATION_NAMESPACE, EMULATION_CLASS,
                                  "Malformed HTTPRetryRespEmulationInfo tuple \"%s\". It has %zu components but the "
                                  "number of components should be between 1 and 5 (inclusive).",
                                  JoinEmulationTuple(tuple).c_str(), tuple.size());
                continue;
            }
            try
            {
                using Support::NumberConverter;
                const std::uint32_t call = NumberConverter::ConvertStringToUInt32(tuple[0], true);
                TolvaHttpRetryRespEmulation entry;
                entry.m_httpStatus = 429;
                entry.m_repeatCount = 1;
                entry.m_isRetryAfterSent = true;
                entry.m_isEmulated = false;
                if ((1 < tuple.size()) && !tuple[1].empty())
                {
                    entry.m_httpStatus = NumberConverter::ConvertStringToInt64(tuple[1], true);
                }
                if ((2 < tuple.size()) && !tuple[2].empty())
                {
                    entry.m_repeatCount = NumberConverter::ConvertStringToInt16(tuple[2], true);
                }
                if ((3 < tuple.size()) && !tuple[3].empty())
                {
                    entry.m_isRetryAfterSent = (0 != NumberConverter::ConvertStringToInt16(tuple[3], true));
                }
                if ((4 < tuple.size()) && !tuple[4].empty())
                {
                    entry.m_isEmulated = (0 != NumberConverter::ConvertStringToInt16(tuple[4], true));
                }
                test.m_httpRetryRespEmulationInfo[call] = entry;
            }
            catch (const Support::ErrorException& e)
            {
                KELVO_LOG_WARNING(in_logger, EMULATION_NAMESPACE, EMULATION_CLASS,
                                  "Malformed HTTPRespEmulationInfo pair: %s", e.what());
                return;
            }
        }
    }

    void TolvaConnection::ParseFetchErrEmulationInfo(const kelvo_string& in_text, Support::ILogger* in_logger)
    {
        TolvaTCLIServiceTestClientSettings& test = m_settings.m_testClientSettings;
        for (const std::vector<kelvo_string>& tuple : SplitEmulationTuples(in_text))
        {
            if (tuple.empty() || (3 < tuple.size()))
            {
                KELVO_LOG_WARNING(in_logger, EMULATION_NAMESPACE, EMULATION_CLASS,
                                  "Malformed FetchErrEmulationInfo tuple \"%s\". It has %zu components but"
                                  "                             the number of components should be between 1 and 3 (inclusive).",
                                  JoinEmulationTuple(tuple).c_str(), tuple.size());
                continue;
            }
            try
            {
                using Support::NumberConverter;
                const std::uint32_t fetch = NumberConverter::ConvertStringToUInt32(tuple[0], true);
                bool isOn = false;
                std::int32_t mode = FETCH_ERR_EMULATION_SERVER;
                if ((1 < tuple.size()) && !tuple[1].empty())
                {
                    isOn = (1 == NumberConverter::ConvertStringToInt32(tuple[1], true));
                }
                if ((2 < tuple.size()) && !tuple[2].empty())
                {
                    const std::int32_t given = NumberConverter::ConvertStringToInt32(tuple[2], true);
                    mode = ((0 <= given) && (given <= 3)) ? given : FETCH_ERR_EMULATION_SERVER;
                }
                test.m_fetchErrEmulationInfo[fetch] = {isOn, static_cast<TolvaFetchErrEmulationMode>(mode)};
            }
            catch (const Support::ErrorException& e)
            {
                KELVO_LOG_WARNING(in_logger, EMULATION_NAMESPACE, EMULATION_CLASS,
                                  "Malformed FetchErrEmulationInfo pair: %s", e.what());
                return;
            }
        }
    }
}
