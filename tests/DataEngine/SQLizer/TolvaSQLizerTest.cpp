#include <clocale>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlext.h>

#include "Core/TolvaSettings.h"
#include "DataEngine/SQLizer/TolvaSQLizer.h"
#include "DataEngine/SQLizer/TolvaAETreeAnalyzer.h"
#include "SQLEngine/Parser/PSParser.h"
#include "SQLEngine/Parser/PSRootParseNode.h"
#include "SQLizer/SQLizerTestSupport.h"
#include "Support/ErrorException.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"
#include "TolvaDialectProfiles.h"
#include "../../SQLEngine/DSIExt/DSIExtTestSupport.h"

namespace
{
    using Kelvo::Support::kelvo_wstring;
    using Kelvo::Tolva::TolvaSettings;
    using Kelvo::Tolva::TolvaSQLizer;

    using Profile = KelvoTest::DialectProfile;
    using KelvoTest::SERVER_1_4;
    using KelvoTest::SERVER_2_1;
    using KelvoTest::SERVER_2_2;
    using KelvoTest::SERVER_3_0_0;
    using KelvoTest::SERVER_3_0_1;

    /// One parameter value as the ODBC layer hands it over.
    class ValueSource : public KelvoTest::TestParameterSource
    {
    public:
        ValueSource(std::uint16_t in_number, Kelvo::Support::SqlData* in_value) :
            TestParameterSource(in_number, false), m_value(in_value)
        {
        }

        bool IsNull() override
        {
            return (nullptr == m_value) || m_value->IsNull();
        }

        Kelvo::Support::SqlData* GetInputSqlData() override
        {
            return m_value;
        }

    private:
        Kelvo::Support::SqlData* m_value;
    };

    class TolvaSQLizerTest : public KelvoTest::SQLizerFixture
    {
    protected:
        void SetUp() override
        {
            SQLizerFixture::SetUp();
            Engine().m_tables["k"] = {{u"f", SQL_BIT}, {u"g", SQL_TYPE_DATE}, {u"h", SQL_VARCHAR}};
            Engine().m_tables["n"] = {{u"x", SQL_DOUBLE}, {u"y", SQL_VARCHAR}, {u"z", SQL_TIMESTAMP}};
            On(SERVER_3_0_1);
        }

        void On(const Profile& in_profile)
        {
            KelvoTest::ApplyDialectProfile(in_profile, m_settings);
            m_settings.m_isSupportsInsertValues = m_settings.IsServerVersionAtLeast(2, 0, 0);
            const bool natively = m_settings.IsServerVersionAtLeast(2, 3, 0);
            m_settings.m_isSupportsAtan2ScalarFuncNatively = natively;
            m_settings.m_isSupportsLeftScalarFuncNatively = natively;
            m_settings.m_isSupportsRightScalarFuncNatively = natively;
            m_settings.m_isSupportsCharScalarFuncNatively = natively;
        }

        /// Builds the statement with the real parser and builder, and the dialect over it.
        bool PrepareDialect(const char16_t* in_text)
        {
            m_dialect.reset();
            if (!Prepare(in_text))
            {
                return false;
            }
            m_dialect = Kelvo::Tolva::CreateTolvaSQLizer(m_statementTree.get(), KelvoTest::ParseText(Engine(), in_text),
                                                         m_settings, nullptr);
            return true;
        }

        /// The generated text, or "error <key>".
        std::string Text(const char16_t* in_text)
        {
            if (!PrepareDialect(in_text))
            {
                return "not built";
            }
            return Generated();
        }

        std::string Generated()
        {
            std::string text;
            const KelvoTest::Failure failure = KelvoTest::CaptureFailure([&] { m_dialect->Generate(text); });
            return failure.m_thrown ? "error " + failure.m_keyOrText : text;
        }

        Kelvo::Support::CriticalSection m_locks[3];
        TolvaSettings m_settings{&m_locks[0], &m_locks[1], &m_locks[2]};
        std::unique_ptr<TolvaSQLizer> m_dialect;
    };

    TEST_F(TolvaSQLizerTest, DumpOptions)
    {
        for (int option : {0, 2, 3, 5})
        {
            for (const char16_t* query : {u"SELECT * FROM t JOIN u ON a = c JOIN s ON v = w"})
            {
                ASSERT_TRUE(Prepare(query));
                m_generator = std::make_unique<Kelvo::SQLizer::SQLizerBase>(nullptr, m_statementTree.get(),
                                                        std::make_unique<Kelvo::Tolva::TolvaAETreeAnalyzer>(m_settings), nullptr,
                                                        &m_settings, "");
                m_generator->GetOptions().Enable(option);
                std::string text;
                Generate(text);
                std::cout << option << " " << text << "\n";
            }
        }
    }

    TEST_F(TolvaSQLizerTest, Dump)
    {
        const char16_t* queries[] = {
            u"SELECT * FROM t",
            u"SELECT a FROM t",
            u"SELECT DISTINCT * FROM t",
            u"SELECT * FROM t, u",
            u"SELECT TOP 5 a FROM t",
            u"SELECT COUNT(*) FROM t",
            u"SELECT MOD(a, b) FROM t",
            u"SELECT a FROM t JOIN u ON a = c",
            u"SELECT a FROM t UNION SELECT c FROM u",
            u"SELECT {fn LEFT(v, 2)}, {fn RIGHT(v, 2)}, {fn CHAR(65)}, {fn ATAN2(a, b)} FROM s, t",
            u"SELECT {d '2020-01-02'}, {t '10:11:12'}, {ts '2020-01-02 03:04:05'} FROM t",
            u"SELECT {fn TIMESTAMPADD(SQL_TSI_DAY, 2, {ts '2020-01-02 03:04:05'})} FROM t",
            u"SELECT {fn TIMESTAMPDIFF(SQL_TSI_QUARTER, {ts '2020-01-02 03:04:05'}, {ts '2021-01-02 03:04:05'})} FROM t",
            u"SELECT {fn WEEK({d '2020-01-02'})} FROM t",
            u"SELECT {fn CONVERT(a, SQL_VARCHAR)}, CAST(a AS DECIMAL(10,2)) FROM t",
            u"SELECT v + w FROM s",
            u"SELECT a FROM t LEFT OUTER JOIN u ON a = c",
            u"SELECT a FROM t WHERE a = ?",
            u"INSERT INTO t VALUES (1, 2)",
            u"INSERT INTO t (b) VALUES (1)",
            u"INSERT INTO k VALUES (1, {d '2020-01-02'}, 'x')",
            u"UPDATE k SET f = 0",
            u"SELECT x FROM (SELECT a AS x FROM t) q",
            u"SELECT a, b FROM t ORDER BY b DESC",
            u"SELECT a AS x FROM t ORDER BY x DESC",
            u"SELECT a + 1, COUNT(*) FROM t GROUP BY a + 1",
            u"SELECT a FROM t WHERE a IN (SELECT c FROM u)",
            u"SELECT DISTINCT a FROM t GROUP BY a",
            u"SELECT a FROM t JOIN u ON a < c",
            u"SELECT * FROM t JOIN u ON a = c JOIN s ON v = w",
            u"SELECT TOP 3 a FROM t ORDER BY a",
            u"SELECT DISTINCT TOP 3 a FROM t ORDER BY a",
        };
        for (const char16_t* query : queries)
        {
            std::cout << kelvo_wstring(query).GetAsUTF8() << "\n    " << Text(query) << "\n";
        }
    }
}
