// SQLGetInfo's function masks on the engine road against what the engine really translates:
// every ODBC scalar function is called through a connection's data engine, and its bit is set
// exactly when the engine takes the call (a bit for a function the engine refuses tells an
// application to write a statement that fails; a missing bit hides one that works).
#include <sqlext.h>

#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/DSIConnProperties.h"
#include "DataEngine/TolvaDataEngineTestSupport.h"
#include "DataEngine/TolvaEngineFunctionMasks.h"
#include "Support/TypedDataWrapper/ValueTestHelpers.h"

namespace
{
    using KelvoTest::DataEngineFixture;
    using KelvoTest::ExecuteOutcomeOf;

    /// One ODBC scalar function: the mask that advertises it, its bit and a call of it.
    struct OdbcFunction
    {
        std::int32_t m_mask;
        std::uint32_t m_bit;
        const char* m_call;
    };

    constexpr std::int32_t STR = Kelvo::DSI::DSI_CONN_STRING_FUNCTIONS;
    constexpr std::int32_t NUM = Kelvo::DSI::DSI_CONN_NUMERIC_FUNCTIONS;
    constexpr std::int32_t TD = Kelvo::DSI::DSI_CONN_TIMEDATE_FUNCTIONS;
    constexpr std::int32_t SYS = Kelvo::DSI::DSI_CONN_SYSTEM_FUNCTIONS;
    constexpr std::int32_t CVT = Kelvo::DSI::DSI_CONN_CONVERT_FUNCTIONS;

    // Every function of the ODBC masks, as an application calls it.
    constexpr OdbcFunction ODBC_FUNCTIONS[] = {
        {STR, SQL_FN_STR_ASCII, "{fn ASCII('a')}"},
        {STR, SQL_FN_STR_BIT_LENGTH, "{fn BIT_LENGTH('ab')}"},
        {STR, SQL_FN_STR_CHAR, "{fn CHAR(65)}"},
        {STR, SQL_FN_STR_CHAR_LENGTH, "{fn CHAR_LENGTH('ab')}"},
        {STR, SQL_FN_STR_CHARACTER_LENGTH, "{fn CHARACTER_LENGTH('ab')}"},
        {STR, SQL_FN_STR_CONCAT, "{fn CONCAT('a', 'b')}"},
        {STR, SQL_FN_STR_DIFFERENCE, "{fn DIFFERENCE('Robert', 'Rupert')}"},
        {STR, SQL_FN_STR_INSERT, "{fn INSERT('abc', 1, 1, 'x')}"},
        {STR, SQL_FN_STR_LCASE, "{fn LCASE('A')}"},
        {STR, SQL_FN_STR_LEFT, "{fn LEFT('abc', 1)}"},
        {STR, SQL_FN_STR_LENGTH, "{fn LENGTH('ab')}"},
        {STR, SQL_FN_STR_LOCATE, "{fn LOCATE('b', 'abc', 1)}"},
        {STR, SQL_FN_STR_LOCATE_2, "{fn LOCATE('b', 'abc')}"},
        {STR, SQL_FN_STR_LTRIM, "{fn LTRIM(' a')}"},
        {STR, SQL_FN_STR_OCTET_LENGTH, "{fn OCTET_LENGTH('ab')}"},
        {STR, SQL_FN_STR_POSITION, "{fn POSITION('b' IN 'abc')}"},
        {STR, SQL_FN_STR_REPEAT, "{fn REPEAT('a', 2)}"},
        {STR, SQL_FN_STR_REPLACE, "{fn REPLACE('abc', 'b', 'x')}"},
        {STR, SQL_FN_STR_RIGHT, "{fn RIGHT('abc', 1)}"},
        {STR, SQL_FN_STR_RTRIM, "{fn RTRIM('a ')}"},
        {STR, SQL_FN_STR_SOUNDEX, "{fn SOUNDEX('a')}"},
        {STR, SQL_FN_STR_SPACE, "{fn SPACE(2)}"},
        {STR, SQL_FN_STR_SUBSTRING, "{fn SUBSTRING('abc', 1, 2)}"},
        {STR, SQL_FN_STR_UCASE, "{fn UCASE('a')}"},
        {NUM, SQL_FN_NUM_ABS, "{fn ABS(-1)}"},
        {NUM, SQL_FN_NUM_ACOS, "{fn ACOS(0.5)}"},
        {NUM, SQL_FN_NUM_ASIN, "{fn ASIN(0.5)}"},
        {NUM, SQL_FN_NUM_ATAN, "{fn ATAN(1.0)}"},
        {NUM, SQL_FN_NUM_ATAN2, "{fn ATAN2(1.0, 1.0)}"},
        {NUM, SQL_FN_NUM_CEILING, "{fn CEILING(1.5)}"},
        {NUM, SQL_FN_NUM_COS, "{fn COS(0.0)}"},
        {NUM, SQL_FN_NUM_COT, "{fn COT(1.0)}"},
        {NUM, SQL_FN_NUM_DEGREES, "{fn DEGREES(1.0)}"},
        {NUM, SQL_FN_NUM_EXP, "{fn EXP(1.0)}"},
        {NUM, SQL_FN_NUM_FLOOR, "{fn FLOOR(1.5)}"},
        {NUM, SQL_FN_NUM_LOG, "{fn LOG(2.0)}"},
        {NUM, SQL_FN_NUM_LOG10, "{fn LOG10(10.0)}"},
        {NUM, SQL_FN_NUM_MOD, "{fn MOD(5, 2)}"},
        {NUM, SQL_FN_NUM_PI, "{fn PI()}"},
        {NUM, SQL_FN_NUM_POWER, "{fn POWER(2, 3)}"},
        {NUM, SQL_FN_NUM_RADIANS, "{fn RADIANS(1.0)}"},
        {NUM, SQL_FN_NUM_RAND, "{fn RAND()}"},
        {NUM, SQL_FN_NUM_ROUND, "{fn ROUND(1.25, 1)}"},
        {NUM, SQL_FN_NUM_SIGN, "{fn SIGN(-2)}"},
        {NUM, SQL_FN_NUM_SIN, "{fn SIN(0.0)}"},
        {NUM, SQL_FN_NUM_SQRT, "{fn SQRT(4.0)}"},
        {NUM, SQL_FN_NUM_TAN, "{fn TAN(0.0)}"},
        {NUM, SQL_FN_NUM_TRUNCATE, "{fn TRUNCATE(1.25, 1)}"},
        {TD, SQL_FN_TD_CURDATE, "{fn CURDATE()}"},
        {TD, SQL_FN_TD_CURRENT_DATE, "{fn CURRENT_DATE()}"},
        {TD, SQL_FN_TD_CURRENT_TIME, "{fn CURRENT_TIME()}"},
        {TD, SQL_FN_TD_CURRENT_TIMESTAMP, "{fn CURRENT_TIMESTAMP()}"},
        {TD, SQL_FN_TD_CURTIME, "{fn CURTIME()}"},
        {TD, SQL_FN_TD_DAYNAME, "{fn DAYNAME({d '2020-01-02'})}"},
        {TD, SQL_FN_TD_DAYOFMONTH, "{fn DAYOFMONTH({d '2020-01-02'})}"},
        {TD, SQL_FN_TD_DAYOFWEEK, "{fn DAYOFWEEK({d '2020-01-02'})}"},
        {TD, SQL_FN_TD_DAYOFYEAR, "{fn DAYOFYEAR({d '2020-01-02'})}"},
        {TD, SQL_FN_TD_EXTRACT, "{fn EXTRACT(YEAR FROM {d '2020-01-02'})}"},
        {TD, SQL_FN_TD_HOUR, "{fn HOUR({t '10:11:12'})}"},
        {TD, SQL_FN_TD_MINUTE, "{fn MINUTE({t '10:11:12'})}"},
        {TD, SQL_FN_TD_MONTH, "{fn MONTH({d '2020-01-02'})}"},
        {TD, SQL_FN_TD_MONTHNAME, "{fn MONTHNAME({d '2020-01-02'})}"},
        {TD, SQL_FN_TD_NOW, "{fn NOW()}"},
        {TD, SQL_FN_TD_QUARTER, "{fn QUARTER({d '2020-01-02'})}"},
        {TD, SQL_FN_TD_SECOND, "{fn SECOND({t '10:11:12'})}"},
        {TD, SQL_FN_TD_TIMESTAMPADD, "{fn TIMESTAMPADD(SQL_TSI_DAY, 1, {ts '2020-01-02 10:11:12'})}"},
        {TD, SQL_FN_TD_TIMESTAMPDIFF,
         "{fn TIMESTAMPDIFF(SQL_TSI_DAY, {ts '2020-01-02 10:11:12'}, {ts '2020-01-03 10:11:12'})}"},
        {TD, SQL_FN_TD_WEEK, "{fn WEEK({d '2020-01-02'})}"},
        {TD, SQL_FN_TD_YEAR, "{fn YEAR({d '2020-01-02'})}"},
        {SYS, SQL_FN_SYS_DBNAME, "{fn DATABASE()}"},
        {SYS, SQL_FN_SYS_IFNULL, "{fn IFNULL(NULL, 1)}"},
        {SYS, SQL_FN_SYS_USERNAME, "{fn USER()}"},
        {CVT, SQL_FN_CVT_CAST, "CAST(id AS VARCHAR(5))"},
        {CVT, SQL_FN_CVT_CONVERT, "{fn CONVERT(id, SQL_VARCHAR)}"},
    };

    TEST(TolvaEngineFunctionMasksTest, AFunctionIsAdvertisedExactlyWhenTheEngineTranslatesIt)
    {
        DataEngineFixture fixture(DataEngineFixture::Keys{{"UseNativeQuery", "0"}}, KelvoTest::EngineCatalogServerOptions());
        fixture.m_server.SetCatalog(KelvoTest::EngineTableCatalog({"name"}));
        // As the ODBC statement does: a cast's target type is read with the statement's listener.
        Kelvo::Support::Testing::RecordingWarningListener warnings;
        fixture.m_statement->RegisterWarningListener(&warnings);
        // The translated executor's tree reads its engine's tables: the engines live on.
        std::vector<std::unique_ptr<Kelvo::Tolva::TolvaDataEngine>> engines;
        std::uint32_t listed[5] = {};
        for (const OdbcFunction& function : ODBC_FUNCTIONS)
        {
            const std::string text = std::string("SELECT ") + function.m_call + " FROM t";
            std::unique_ptr<Kelvo::DSI::IQueryExecutor> executor;
            const KelvoTest::ExecuteOutcome outcome = ExecuteOutcomeOf([&] {
                engines.push_back(fixture.Engine());
                executor = engines.back()->Prepare(Kelvo::Support::kelvo_wstring::CreateFromUTF8(text), true);
            });
            // Taken is translated: the server never reads an escape.
            const auto* const sent = dynamic_cast<const Kelvo::Tolva::TolvaQueryExecutor*>(executor.get());
            const bool translated = outcome.m_key.empty() && (nullptr != sent) &&
                                    (std::string::npos == sent->GetStatementString().find('{'));
            const std::uint32_t mask = fixture.m_connection->GetProperty(function.m_mask)->GetUInt32Value();
            EXPECT_EQ(translated, 0 != (mask & function.m_bit)) << text << ": " << outcome.m_key;
            const std::int32_t masks[] = {STR, NUM, TD, SYS, CVT};
            for (std::size_t i = 0; i < std::size(masks); ++i)
            {
                listed[i] |= (masks[i] == function.m_mask) ? function.m_bit : 0U;
            }
        }
        engines.clear();
        fixture.m_statement->RegisterWarningListener(nullptr);
        // The table above knows every bit the driver may advertise, so none goes untried.
        const Kelvo::Tolva::TolvaEngineFunctionMasks& engine = Kelvo::Tolva::GetTolvaEngineFunctionMasks();
        EXPECT_EQ(0U, engine.m_string & ~listed[0]);
        EXPECT_EQ(0U, engine.m_numeric & ~listed[1]);
        EXPECT_EQ(0U, engine.m_timeDate & ~listed[2]);
        EXPECT_EQ(0U, engine.m_system & ~listed[3]);
        EXPECT_EQ(0U, engine.m_convert & ~listed[4]);
    }

    /// The interval masks of TIMESTAMPADD and TIMESTAMPDIFF say the same of each interval:
    /// its bit is set exactly when the engine translates the call with it, on servers with and
    /// without seconds arithmetic, make_interval (and its seconds) and unix_micros.
    TEST(TolvaEngineFunctionMasksTest, AnIntervalIsAdvertisedExactlyWhenTheEngineTranslatesIt)
    {
        const std::pair<std::uint32_t, const char*> intervals[] = {
            {SQL_FN_TSI_FRAC_SECOND, "SQL_TSI_FRAC_SECOND"}, {SQL_FN_TSI_SECOND, "SQL_TSI_SECOND"},
            {SQL_FN_TSI_MINUTE, "SQL_TSI_MINUTE"},           {SQL_FN_TSI_HOUR, "SQL_TSI_HOUR"},
            {SQL_FN_TSI_DAY, "SQL_TSI_DAY"},                 {SQL_FN_TSI_WEEK, "SQL_TSI_WEEK"},
            {SQL_FN_TSI_MONTH, "SQL_TSI_MONTH"},             {SQL_FN_TSI_QUARTER, "SQL_TSI_QUARTER"},
            {SQL_FN_TSI_YEAR, "SQL_TSI_YEAR"},
        };
        for (const char* version : {"1.4.0", "2.4.0", "3.0.0", "3.0.1", "3.1.0", "3.5.0"})
        {
            SCOPED_TRACE(version);
            KelvoTest::ServiceServerOptions options = KelvoTest::EngineCatalogServerOptions();
            options.m_infos[KelvoTest::thrift_cli::TGetInfoType::CLI_DBMS_VER] = version;
            DataEngineFixture fixture(DataEngineFixture::Keys{{"UseNativeQuery", "0"}}, options);
            fixture.m_server.SetCatalog(KelvoTest::EngineTableCatalog({"name"}));
            std::vector<std::unique_ptr<Kelvo::Tolva::TolvaDataEngine>> engines;
            const std::pair<std::int32_t, const char*> functions[] = {
                {Kelvo::DSI::DSI_CONN_TIMEDATE_ADD_INTERVALS, "{fn TIMESTAMPADD(%s, 1, {ts '2020-01-02 10:11:12'})}"},
                {Kelvo::DSI::DSI_CONN_TIMEDATE_DIFF_INTERVALS,
                 "{fn TIMESTAMPDIFF(%s, {ts '2020-01-02 10:11:12'}, {ts '2020-01-03 10:11:12.5'})}"},
            };
            for (const auto& [property, form] : functions)
            {
                const std::uint32_t mask = fixture.m_connection->GetProperty(property)->GetUInt32Value();
                for (const auto& [bit, name] : intervals)
                {
                    std::string call = form;
                    call.replace(call.find("%s"), 2, name);
                    const std::string text = "SELECT " + call + " FROM t";
                    std::unique_ptr<Kelvo::DSI::IQueryExecutor> executor;
                    const KelvoTest::ExecuteOutcome outcome = ExecuteOutcomeOf([&] {
                        engines.push_back(fixture.Engine());
                        executor = engines.back()->Prepare(Kelvo::Support::kelvo_wstring::CreateFromUTF8(text), true);
                    });
                    const auto* const sent = dynamic_cast<const Kelvo::Tolva::TolvaQueryExecutor*>(executor.get());
                    const bool translated = outcome.m_key.empty() && (nullptr != sent) &&
                                            (std::string::npos == sent->GetStatementString().find('{'));
                    EXPECT_EQ(translated, 0 != (mask & bit)) << text << ": " << outcome.m_key;
                }
                // No bit beyond the intervals ODBC knows.
                EXPECT_EQ(0U, mask & ~0x1FFU);
            }
            engines.clear();
        }
    }
}
