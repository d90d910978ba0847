/*
 * Checks the SQL text that the Tolva dialect generator writes, by building statements with the
 * real parser and builder and comparing the result with exact expected strings. A statement's text
 * goes through Prepare into m_statementTree, CreateTolvaSQLizer puts a generator over that tree
 * with m_settings, and Generated returns either the text or "error" and the refusal's key. Server
 * profiles are applied with On before the generator is made, and a generator is dropped before the
 * tree it reads is replaced. Two large tables of statements feed the exact-text tests and the test
 * that compares the short and the full way of writing. A second fixture adds bound parameter
 * values, and further tests cover generators that are reused, pooled per thread or alive together.
 */
#include <algorithm>
#include <clocale>
#include <map>
#include <regex>
#include <limits>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlext.h>

#include "DriverCommon/TolvaSettings.h"
#include "DataEngine/SQLizer/TolvaSQLizer.h"
#include "DataEngine/SQLizer/TolvaAETreeAnalyzer.h"
#include "DataEngine/SQLizer/TolvaAETreeXmlGenerator.h"
#include "DataEngine/SQLizer/TolvaPlainName.h"
#include "DataEngine/TolvaPushdownGenerator.h"
#include "SQLEngine/Parser/PSParser.h"
#include "SQLEngine/Parser/PSRootParseNode.h"
#include "SQLizer/SQLizerTestSupport.h"
#include "Support/ErrorException.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWTime.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"
#include "TolvaDialectProfiles.h"
#include "TolvaSQLizerTestSupport.h"
#include "../../SQLEngine/DSIExt/DSIExtTestSupport.h"
#include "../../Support/PoisonedBytes.h"
#include "../../Support/RecordingLogger.h"

namespace
{
    using Kelvo::Support::kelvo_wstring;
    using Kelvo::Tolva::TolvaSettings;
    using Kelvo::Tolva::TolvaSQLizer;
    using KelvoTest::ValueSets;
    using KelvoTest::ValueSource;

    using Profile = KelvoTest::DialectProfile;
    using KelvoTest::SERVER_1_4;
    using KelvoTest::SERVER_2_1;
    using KelvoTest::SERVER_2_2;
    using KelvoTest::SERVER_3_0_0;
    using KelvoTest::SERVER_3_0_1;
    using KelvoTest::SERVER_3_1_0;

    // Shared ground for the dialect tests: settings for one server, the generator under test and
    // the helpers that turn a statement into text. A test normally calls On, then PrepareDialect
    // or Text, then Generated as often as it needs. The tree itself is inherited from
    // SQLizerFixture, so it outlives the members declared here when the fixture is destroyed.
    class TolvaSQLizerTest : public KelvoTest::SQLizerFixture
    {
    protected:
        // Runs before each test, so a test that calls On or changes a setting does not affect the
        // one after it. A test that names no profile runs on SERVER_3_0_1.
        void SetUp() override
        {
            // The base goes first because the lines after it use the engine. The statements also
            // read t with columns a and b, u with c and d, and s with v and w, which are not
            // registered in this method.
            SQLizerFixture::SetUp();
            // The BIT column f is what the truth value cases write to: 0.0 becomes FALSE and 5
            // becomes TRUE there, while a text is passed on as written. Column g does the same
            // work for dates, whose literal form depends on the server.
            Engine().m_tables["k"] = {{u"f", SQL_BIT}, {u"g", SQL_TYPE_DATE}, {u"h", SQL_VARCHAR}};
            // The order of the columns matters, because an INSERT with its own column list is
            // written in table order. INSERT INTO n (y, x) VALUES (?, ?) comes out with x first,
            // then y, then NULL for z, which the list leaves out.
            Engine().m_tables["n"] = {{u"x", SQL_DOUBLE}, {u"y", SQL_VARCHAR}, {u"z", SQL_TIMESTAMP}};
            // Must come last only in the sense that a test may override it: On overwrites the
            // switches it sets, so the last call before the generator is made is the one that
            // counts.
            On(SERVER_3_0_1);
        }

        // Turns a server profile into settings. The shared helper applies the profile, and the
        // switches below are then derived from the server version, so the version has to be in the
        // settings before they are read. Calling it again for another profile overwrites these
        // five switches in both directions, which lets one test walk through several servers.
        void On(const Profile& in_profile)
        {
            KelvoTest::ApplyDialectProfile(in_profile, m_settings);
            // Decides between the two ways to write INSERT rows. From 2.0.0 on the rows go in a
            // VALUES list; SERVER_1_4 is below that, so there the same rows become SELECTs joined
            // by UNION ALL inside a derived table.
            m_settings.m_isSupportsInsertValues = m_settings.IsServerVersionAtLeast(2, 0, 0);
            // The four functions share one threshold, 2.3.0. SERVER_2_2 is below it, so LEFT(v, 2)
            // is written as SUBSTRING(v, 1, 2), while SERVER_3_0_1 is above it and gets LEFT
            // itself.
            const bool natively = m_settings.IsServerVersionAtLeast(2, 3, 0);
            m_settings.m_isSupportsAtan2ScalarFuncNatively = natively;
            m_settings.m_isSupportsLeftScalarFuncNatively = natively;
            m_settings.m_isSupportsRightScalarFuncNatively = natively;
            m_settings.m_isSupportsCharScalarFuncNatively = natively;
        }

        /// Builds the statement with the real parser and builder, and the dialect over it.
        bool PrepareDialect(const char16_t* in_text)
        {
            // The old generator was made from a raw pointer to the tree in m_statementTree, and
            // Prepare is about to build another tree there. Dropping the generator first keeps it
            // from pointing at a tree that is gone, also in its destructor.
            m_dialect.reset();
            // On failure m_dialect stays null, so a caller must check the result before it calls
            // Generated or uses m_dialect.
            if (!Prepare(in_text))
            {
                return false;
            }
            // The statement is parsed a second time for the parse tree argument, since Prepare
            // leaves only the built tree for the generator. The generator reads m_settings while
            // it works, so a change made after this call can still show in later texts, as the
            // logging test relies on. The last argument is the logger, and null means that these
            // generators log nowhere.
            m_dialect = Kelvo::Tolva::CreateTolvaSQLizer(m_statementTree.get(), KelvoTest::ParseText(Engine(), in_text),
                                                         m_settings, nullptr);
            return true;
        }

        /// The generated text, or "error <key>".
        std::string Text(const char16_t* in_text)
        {
            // A statement that the parser or builder turns down gives the words "not built". No
            // expected text has that form, so the comparison fails with a readable cause instead
            // of running on without a generator.
            if (!PrepareDialect(in_text))
            {
                return "not built";
            }
            return Generated();
        }

        // Generates from the current m_dialect without building anything, so a second call
        // exercises what the first one left in the tree and the generator. It needs a generator
        // made beforehand, by PrepareDialect or directly.
        std::string Generated()
        {
            std::string text;
            // A refusal is reported by an exception, which CaptureFailure turns into a value. Text
            // written before the refusal is discarded below, so expected strings for refusals hold
            // only the key, such as "error TolvaCharCodeOutOfRange".
            const KelvoTest::Failure failure = KelvoTest::CaptureFailure([&] { m_dialect->Generate(text); });
            return failure.m_thrown ? "error " + failure.m_keyOrText : text;
        }

        // Declared before m_settings because the settings take the addresses of these three locks
        // when they are constructed, and destroyed after them for the same reason.
        Kelvo::Support::CriticalSection m_locks[3];
        // One object serves the whole test and is changed in place by On and by single tests.
        // Members are destroyed in reverse order, so the generator below goes before the settings
        // it reads.
        TolvaSettings m_settings{&m_locks[0], &m_locks[1], &m_locks[2]};
        // Owned here and replaced by PrepareDialect. It holds no ownership of the tree, which
        // makes the order of release a rule: generator first, then tree.
        std::unique_ptr<TolvaSQLizer> m_dialect;
    };

    /// One statement on one server: the profile, then the switches that differ from it.
    struct GoldenCase
    {
        // Written as a client would send it, ODBC escapes included. The tests hand it to the
        // parser unchanged.
        const char16_t* m_query;
        // Applied through On before the two overrides below, so those only need to name what
        // differs from the profile.
        Profile m_profile;
        /// The Hive dialect level, or -1 for the profile's.
        std::int32_t m_hiveLevel;
        /// The four native-function switches forced on (1) or off (0), or -1 for the profile's.
        std::int32_t m_natively;
        // Compared character by character, double and trailing spaces included. A refused
        // statement has "error" followed by the key here.
        const char* m_text;
    };

    // A profile used only in this file, for the span between SERVER_1_4 and the 2.x servers. It
    // takes TIMESTAMPADD with an hour interval, which SERVER_1_4 refuses, but writes it with
    // unix_timestamp arithmetic. Like SERVER_1_4 it gets UNION as SELECT DISTINCT over a UNION
    // ALL. Its short name, 1.6, is what shows in a failing test's trace.
    constexpr Profile SERVER_1_6_HIVE_1_1{"1.6", 1, 6, 0, 4, 1, 1};

    // Table aliases are "C_" and the name's bytes in hexadecimal, so t is C_74 and u is C_75.
    // Unnamed select items get C_43 first and then C_0, C_1 and so on. Rows that repeat a
    // statement mark where its text changes: the date literal on SERVER_1_4 is unix_timestamp at
    // level 0, from_utc_timestamp at 1 and 2, and a bare string at 3 and 4. CONVERT to VARCHAR has
    // no length on SERVER_2_1 but 255 on SERVER_2_2.
    const GoldenCase GOLDEN[] = {
        {u"SELECT MYFN(a) FROM t", SERVER_3_0_1, -1, -1,
         R"(error TolvaCustomScalarFnNotPushed)"},
        {u"INSERT INTO t SELECT c, d FROM u", SERVER_3_0_1, -1, -1,
         R"(INSERT INTO TABLE `t` SELECT `C_75`.`c` AS `C_43`, `C_75`.`d` AS `C_0`  FROM `u`  `C_75` )"},
        {u"INSERT INTO t (b, a) SELECT c, d FROM u", SERVER_3_0_1, -1, -1,
         R"(error TolvaInsertColumnListNotSupported)"},
        {u"SELECT * FROM t", SERVER_3_0_1, -1, -1,
         R"(SELECT * FROM `t`  `C_74` )"},
        {u"SELECT DISTINCT * FROM t", SERVER_3_0_1, -1, -1,
         R"(SELECT DISTINCT `C_74`.`a` AS `C_43`, `C_74`.`b` AS `C_0`  FROM `t`  `C_74`  )"},
        {u"SELECT * FROM t, u", SERVER_3_0_1, -1, -1,
         R"(SELECT `C_74`.`a` AS `C_43`, `C_74`.`b` AS `C_0`, `C_75`.`c` AS `C_1`, `C_75`.`d` AS `C_2`  FROM `t`  `C_74` JOIN `u`  `C_75`  )"},
        {u"SELECT TOP 5 a FROM t", SERVER_3_0_1, -1, -1,
         R"(SELECT `C_74`.`a` AS `C_43`  FROM `t`  `C_74`  LIMIT 5   )"},
        {u"SELECT COUNT(*), COUNT(ALL a) FROM t", SERVER_3_0_1, -1, -1,
         R"(SELECT COUNT(1) AS `C_455850525f31`, COUNT(`C_74`.`a`) AS `C_455850525f32`  FROM `t`  `C_74`  )"},
        {u"SELECT {fn MOD(a, b)} FROM t", SERVER_3_0_1, -1, -1,
         R"(SELECT (`C_74`.`a` % `C_74`.`b`) AS `C_455850525f31`  FROM `t`  `C_74` )"},
        {u"SELECT a FROM {oj t LEFT OUTER JOIN u ON a = c}", SERVER_3_0_1, -1, -1,
         R"(SELECT `C_74`.`a` AS `C_43`  FROM `t`  `C_74` LEFT OUTER JOIN `u`  `C_75` ON (`C_74`.`a` = `C_75`.`c`)  )"},
        {u"SELECT * FROM t JOIN u ON a = c JOIN s ON v = w", SERVER_3_0_1, -1, -1,
         R"(SELECT `C_74`.`a` AS `C_43`, `C_74`.`b` AS `C_0`, `C_75`.`c` AS `C_1`, `C_75`.`d` AS `C_2`, `C_73`.`v` AS `C_3`, `C_73`.`w` AS `C_4`  FROM `t`  `C_74` JOIN `u`  `C_75` ON (`C_74`.`a` = `C_75`.`c`)  JOIN `s`  `C_73` ON (`C_73`.`v` = `C_73`.`w`)  )"},
        {u"SELECT a FROM t JOIN u ON a < c", SERVER_3_0_1, -1, -1,
         R"(SELECT `C_74`.`a` AS `C_43`  FROM `t`  `C_74` JOIN `u`  `C_75`  WHERE (`C_74`.`a` < `C_75`.`c`) )"},
        {u"SELECT DISTINCT TOP 3 a FROM t ORDER BY a", SERVER_3_0_1, -1, -1,
         R"(SELECT DISTINCT `C_74`.`a` AS `C_43`  FROM `t`  `C_74`   ORDER BY `C_43` ASC  LIMIT 3   )"},
        {u"SELECT a FROM t JOIN u ON a = c", SERVER_3_0_1, -1, -1,
         R"(SELECT `C_74`.`a` AS `C_43`  FROM `t`  `C_74` JOIN `u`  `C_75` ON (`C_74`.`a` = `C_75`.`c`)  )"},
        {u"SELECT a FROM t UNION SELECT c FROM u", SERVER_3_0_1, -1, -1,
         R"(SELECT `C_74`.`a` AS `C_0`  FROM `t`  `C_74`  UNION SELECT `C_75`.`c` AS `C_0`  FROM `u`  `C_75`  )"},
        {u"SELECT a FROM t UNION SELECT c FROM u", SERVER_1_6_HIVE_1_1, -1, -1,
         R"( SELECT DISTINCT  `C_53`.`C_0` `C_0`  FROM  (SELECT `C_74`.`a` AS `C_0`  FROM `t`  `C_74`  UNION ALL SELECT `C_75`.`c` AS `C_0`  FROM `u`  `C_75`    )`C_53`)"},
        {u"SELECT {fn LEFT(v, 2)}, {fn RIGHT(v, 2)}, {fn CHAR(65)}, {fn ATAN2(1, 0)} FROM s", SERVER_2_2, -1, -1,
         R"(SELECT SUBSTRING(`C_73`.`v`, 1, 2) AS `C_455850525f31`, SUBSTRING(`C_73`.`v`, GREATEST(CAST(LENGTH(`C_73`.`v`) - (2) + 1 AS INT), 1)) AS `C_455850525f32`, CAST(UNHEX(HEX(CAST(65 AS INT))) AS STRING) AS `C_455850525f33`, ( CASE WHEN (0 > 0) THEN  (ATAN(1/0)) WHEN ((0 < 0) and (1 >= 0)) THEN  (ATAN(1/0) + pi()) WHEN ((0 < 0) and (1 < 0)) THEN  (ATAN(1/0) - pi()) WHEN ((0 = 0) and (1 > 0)) THEN  (pi()/2) WHEN ((0 = 0) and (1 < 0)) THEN  (-pi()/2) WHEN ((0 = 0) and (1 = 0)) THEN  0 ELSE NULL END) AS `C_455850525f34`  FROM `s`  `C_73` )"},
        {u"SELECT {fn LEFT(v, 2)}, {fn RIGHT(v, 2)}, {fn CHAR(65)}, {fn ATAN2(1, 0)} FROM s", SERVER_2_2, -1, 1,
         R"(SELECT  LEFT(`C_73`.`v`,2)  AS `C_455850525f31`,  RIGHT(`C_73`.`v`,2)  AS `C_455850525f32`,  CHAR(65)  AS `C_455850525f33`,  ATAN2(1,0)  AS `C_455850525f34`  FROM `s`  `C_73` )"},
        {u"SELECT {fn LEFT(v, 2)}, {fn RIGHT(v, 2)}, {fn CHAR(65)}, {fn ATAN2(1, 0)} FROM s", SERVER_3_0_1, -1, -1,
         R"(SELECT  LEFT(`C_73`.`v`,2)  AS `C_455850525f31`,  RIGHT(`C_73`.`v`,2)  AS `C_455850525f32`,  CHAR(65)  AS `C_455850525f33`,  ATAN2(1,0)  AS `C_455850525f34`  FROM `s`  `C_73` )"},
        {u"SELECT {fn LEFT(v, 2)} FROM s", SERVER_3_0_1, -1, 0,
         R"(SELECT SUBSTRING(`C_73`.`v`, 1, 2) AS `C_455850525f31`  FROM `s`  `C_73` )"},
        {u"SELECT {fn CHAR(233)} FROM s", SERVER_2_2, -1, -1,
         R"(error TolvaCharCodeOutOfRange)"},
        {u"SELECT {d '2020-01-02'} FROM t", SERVER_1_4, 0, -1,
         R"(SELECT unix_timestamp('2020-01-02 00:00:00') AS `C_455850525f31`  FROM `t`  `C_74` )"},
        {u"SELECT {d '2020-01-02'} FROM t", SERVER_1_4, 1, -1,
         R"(SELECT from_utc_timestamp('2020-01-02 00:00:00', 'UTC+00:00') AS `C_455850525f31`  FROM `t`  `C_74` )"},
        {u"SELECT {d '2020-01-02'} FROM t", SERVER_1_4, 2, -1,
         R"(SELECT from_utc_timestamp('2020-01-02 00:00:00', 'UTC+00:00') AS `C_455850525f31`  FROM `t`  `C_74` )"},
        {u"SELECT {d '2020-01-02'} FROM t", SERVER_1_4, 3, -1,
         R"(SELECT '2020-01-02' AS `C_455850525f31`  FROM `t`  `C_74` )"},
        {u"SELECT {d '2020-01-02'} FROM t", SERVER_1_4, 4, -1,
         R"(SELECT '2020-01-02' AS `C_455850525f31`  FROM `t`  `C_74` )"},
        {u"SELECT {d '2020-01-02'} FROM t", SERVER_2_1, 2, -1,
         R"(SELECT TIMESTAMP '2020-01-02 00:00:00' AS `C_455850525f31`  FROM `t`  `C_74` )"},
        {u"SELECT {d '2020-01-02'} FROM t", SERVER_2_1, 4, -1,
         R"(SELECT DATE '2020-01-02' AS `C_455850525f31`  FROM `t`  `C_74` )"},
        {u"SELECT {t '10:11:12'}, {ts '2020-01-02 03:04:05.5'} FROM t", SERVER_1_4, -1, -1,
         R"(SELECT '10:11:12' AS `C_455850525f31`, from_utc_timestamp('2020-01-02 03:04:05.5', 'UTC+00:00') AS `C_455850525f32`  FROM `t`  `C_74` )"},
        {u"SELECT {t '10:11:12'}, {ts '2020-01-02 03:04:05.5'} FROM t", SERVER_2_1, -1, -1,
         R"(SELECT '10:11:12' AS `C_455850525f31`, TIMESTAMP '2020-01-02 03:04:05.5' AS `C_455850525f32`  FROM `t`  `C_74` )"},
        {u"SELECT {fn TIMESTAMPADD(SQL_TSI_WEEK, 2, {ts '2020-01-02 03:04:05'})} FROM t", SERVER_2_1, -1, -1,
         R"(SELECT CAST(concat(date_add(TIMESTAMP '2020-01-02 03:04:05', 7 * (2)), substring(TIMESTAMP '2020-01-02 03:04:05', 11)) AS TIMESTAMP) AS `C_455850525f31`  FROM `t`  `C_74` )"},
        {u"SELECT {fn TIMESTAMPADD(SQL_TSI_HOUR, a, {ts '2020-01-02 03:04:05'})} FROM t", SERVER_1_4, -1, -1,
         R"(error TolvaUnsupportedTimestampInterval)"},
        {u"SELECT {fn TIMESTAMPADD(SQL_TSI_HOUR, a, {ts '2020-01-02 03:04:05'})} FROM t", SERVER_1_6_HIVE_1_1, -1, -1,
         R"(SELECT CAST(concat(from_unixtime(unix_timestamp(substring(from_utc_timestamp('2020-01-02 03:04:05', 'UTC+00:00'), 1, 19)) + (3600 * (CAST(`C_74`.`a` AS BIGINT)))), substring(from_utc_timestamp('2020-01-02 03:04:05', 'UTC+00:00'), 20)) AS TIMESTAMP) AS `C_455850525f31`  FROM `t`  `C_74` )"},
        {u"SELECT {fn TIMESTAMPADD(SQL_TSI_QUARTER, a, {ts '2020-01-02 03:04:05'})} FROM t", SERVER_3_0_0, -1, -1,
         R"(SELECT TIMESTAMP '2020-01-02 03:04:05' + make_interval(0, 3 * `C_74`.`a`) AS `C_455850525f31`  FROM `t`  `C_74` )"},
        {u"SELECT {fn TIMESTAMPADD(SQL_TSI_FRAC_SECOND, a, {ts '2020-01-02 03:04:05'})} FROM t", SERVER_3_0_0, -1, -1,
         R"(error TolvaUnsupportedTimestampInterval)"},
        {u"SELECT {fn TIMESTAMPADD(SQL_TSI_FRAC_SECOND, a, {ts '2020-01-02 03:04:05'})} FROM t", SERVER_3_0_1, -1, -1,
         R"(SELECT TIMESTAMP '2020-01-02 03:04:05' + make_interval(0, 0, 0, 0, 0, 0, 0.000000001 * `C_74`.`a`) AS `C_455850525f31`  FROM `t`  `C_74` )"},
        {u"SELECT {fn TIMESTAMPDIFF(SQL_TSI_QUARTER, {d '2020-01-02'}, {d '2021-01-02'})} FROM t", SERVER_2_2, -1, -1,
         R"(SELECT CAST((months_between(DATE '2021-01-02' ,DATE '2020-01-02') / 3) AS INT) AS `C_455850525f31`  FROM `t`  `C_74` )"},
        {u"SELECT {fn TIMESTAMPDIFF(SQL_TSI_YEAR, {d '2020-12-31'}, {d '2021-01-01'})} FROM t", SERVER_1_4, -1, -1,
         R"(error TolvaUnsupportedTimestampInterval)"},
        {u"SELECT {fn TIMESTAMPDIFF(SQL_TSI_YEAR, {d '2020-12-31'}, {d '2021-01-01'})} FROM t", SERVER_1_6_HIVE_1_1, -1, -1,
         R"(SELECT CAST((months_between('2021-01-01' ,'2020-12-31') / 12) AS INT) AS `C_455850525f31`  FROM `t`  `C_74` )"},
        {u"SELECT {fn TIMESTAMPDIFF(SQL_TSI_YEAR, {d '2020-12-31'}, {d '2021-01-01'})} FROM t", SERVER_3_0_1, -1, -1,
         R"(SELECT CAST((months_between(DATE '2021-01-01' ,DATE '2020-12-31') / 12) AS INT) AS `C_455850525f31`  FROM `t`  `C_74` )"},
        {u"SELECT {fn TIMESTAMPDIFF(SQL_TSI_MINUTE, {ts '2020-01-02 03:04:05'}, {ts '2020-01-02 04:34:05'})} FROM t", SERVER_1_6_HIVE_1_1, -1, -1,
         R"(SELECT CAST(((UNIX_TIMESTAMP(from_utc_timestamp('2020-01-02 04:34:05', 'UTC+00:00')) - UNIX_TIMESTAMP(from_utc_timestamp('2020-01-02 03:04:05', 'UTC+00:00'))) / 60) AS BIGINT) AS `C_455850525f31`  FROM `t`  `C_74` )"},
        {u"SELECT {fn TIMESTAMPDIFF(SQL_TSI_FRAC_SECOND, {ts '2020-01-02 03:04:05'}, {ts '2020-01-02 03:04:05.25'})} FROM t", SERVER_3_0_1, -1, -1,
         R"(error TolvaUnsupportedTimestampInterval)"},
        {u"SELECT {fn TIMESTAMPDIFF(SQL_TSI_FRAC_SECOND, {ts '2020-01-02 03:04:05'}, {ts '2020-01-02 03:04:05.25'})} FROM t", SERVER_3_1_0, -1, -1,
         R"(SELECT ((unix_micros(CAST(TIMESTAMP '2020-01-02 03:04:05.25' AS TIMESTAMP)) - unix_micros(CAST(TIMESTAMP '2020-01-02 03:04:05' AS TIMESTAMP))) * 1000) AS `C_455850525f31`  FROM `t`  `C_74` )"},
        {u"SELECT {fn TIMESTAMPDIFF(SQL_TSI_WEEK, {d '2020-01-02'}, {d '2020-01-11'})} FROM t", SERVER_3_0_1, -1, -1,
         R"(SELECT CAST((DATEDIFF(CAST(DATE '2020-01-11' AS STRING), CAST(DATE '2020-01-02' AS STRING)) / 7) AS INT) AS `C_455850525f31`  FROM `t`  `C_74` )"},
        {u"SELECT {fn WEEK({d '2020-01-02'})} FROM t", SERVER_3_0_1, -1, -1,
         R"(SELECT (CAST(FLOOR((DAYOFYEAR(DATE '2020-01-02') + DAYOFWEEK(TRUNC(DATE '2020-01-02', 'YEAR')) - 2) / 7) AS INT) + 1) AS `C_455850525f31`  FROM `t`  `C_74` )"},
        {u"SELECT {fn CONVERT(a, SQL_VARCHAR)} FROM t", SERVER_2_1, -1, -1,
         R"(SELECT CAST(`C_74`.`a` AS VARCHAR) AS `C_455850525f31`  FROM `t`  `C_74` )"},
        {u"SELECT {fn CONVERT(a, SQL_VARCHAR)} FROM t", SERVER_2_2, -1, -1,
         R"(SELECT CAST(`C_74`.`a` AS VARCHAR(255)) AS `C_455850525f31`  FROM `t`  `C_74` )"},
        {u"SELECT {fn CONVERT(a, SQL_NUMERIC)} FROM t", SERVER_2_2, -1, -1,
         R"(SELECT CAST(`C_74`.`a` AS DECIMAL(38,0)) AS `C_455850525f31`  FROM `t`  `C_74` )"},
        {u"SELECT CAST(a AS DECIMAL(10,2)) FROM t", SERVER_2_2, 4, -1,
         R"(SELECT CAST(`C_74`.`a` AS DECIMAL(10,2)) AS `C_455850525f31`  FROM `t`  `C_74` )"},
        {u"SELECT CAST(a AS DECIMAL(10,2)) FROM t", SERVER_2_2, 3, -1,
         R"(SELECT CAST(`C_74`.`a` AS DECIMAL) AS `C_455850525f31`  FROM `t`  `C_74` )"},
        // The operator decides, not the operands' types: + adds, even text; || joins, even numbers.
        {u"SELECT v + w, a + b, v || w, a || b FROM s, t", SERVER_3_0_1, -1, -1,
         R"(SELECT (`C_73`.`v` + `C_73`.`w`) AS `C_455850525f31`, (`C_74`.`a` + `C_74`.`b`) AS `C_455850525f32`, CONCAT(`C_73`.`v`, `C_73`.`w`) AS `C_455850525f33`, CONCAT(`C_74`.`a`, `C_74`.`b`) AS `C_455850525f34`  FROM `s`  `C_73` JOIN `t`  `C_74`  )"},
        {u"INSERT INTO t (b) VALUES (1)", SERVER_1_4, -1, -1,
         R"(INSERT INTO TABLE `t` SELECT * FROM ( SELECT NULL, 1) AS `74495f`)"},
        {u"INSERT INTO t (b) VALUES (1)", SERVER_3_0_1, -1, -1,
         R"(INSERT INTO TABLE `t` VALUES (NULL, 1))"},
        // Before server 3 a column takes a date as a bare string; from 3 on only typed.
        {u"INSERT INTO k VALUES (0.0, {d '2020-01-02'}, 'x'), (5, {d '2020-01-03'}, 'y')", SERVER_2_2, -1, -1,
         R"(INSERT INTO TABLE `k` VALUES (FALSE, '2020-01-02', 'x'), (TRUE, '2020-01-03', 'y'))"},
        {u"INSERT INTO k VALUES (0.0, {d '2020-01-02'}, 'x'), (5, {d '2020-01-03'}, 'y')", SERVER_3_0_1, -1, -1,
         R"(INSERT INTO TABLE `k` VALUES (FALSE, DATE '2020-01-02', 'x'), (TRUE, DATE '2020-01-03', 'y'))"},
        {u"UPDATE k SET f = 0.0, h = 'a''b\\\\c'", SERVER_3_0_1, -1, -1,
         R"(UPDATE `k`  SET `f` = FALSE, `h` = 'a\'b\\c')"},
        // A text for a BIT column goes as written, for the server to read (or refuse) as it
        // would for any column: 'false' is not made TRUE.
        {u"INSERT INTO k VALUES ('false', {d '2020-01-02'}, 'x'), ('0', {d '2020-01-03'}, 'y')", SERVER_3_0_1, -1, -1,
         R"(INSERT INTO TABLE `k` VALUES ('false', DATE '2020-01-02', 'x'), ('0', DATE '2020-01-03', 'y'))"},
        {u"UPDATE k SET f = 'x'", SERVER_3_0_1, -1, -1, R"(UPDATE `k`  SET `f` = 'x')"},
        // A truth literal is itself: FALSE is not made TRUE.
        {u"INSERT INTO k VALUES (false, NULL, 'x'), (TRUE, NULL, 'y')", SERVER_3_0_1, -1, -1,
         R"(INSERT INTO TABLE `k` VALUES (false, NULL, 'x'), (true, NULL, 'y'))"},
        {u"UPDATE k SET f = FALSE", SERVER_3_0_1, -1, -1, R"(UPDATE `k`  SET `f` = false)"},
    };

    // Each statement on each server profile reaches the server as exactly this text. The
    // texts keep the generator's spacing: several operations end in a space.
    TEST_F(TolvaSQLizerTest, GoldenCorpusByServerProfile)
    {
        // The rows run one after another in the same fixture. A failed expectation does not stop
        // the loop, so one run reports all rows whose text has changed.
        for (const GoldenCase& c : GOLDEN)
        {
            // Names the row in a failure message. The level and the switch value belong in it
            // because several rows have the same statement and profile and differ only in those
            // two.
            SCOPED_TRACE(kelvo_wstring(c.m_query).GetAsUTF8() + " on " + c.m_profile.m_name + " level " +
                         std::to_string(c.m_hiveLevel) + " natively " + std::to_string(c.m_natively));
            // Has to come before the overrides: it sets the four function switches again and would
            // undo them. It also clears what an earlier row forced, so rows do not depend on their
            // order.
            On(c.m_profile);
            // The test is for zero or more, not for nonzero, because 0 is a real level with a text
            // of its own. Only -1 leaves the profile's level alone.
            if (c.m_hiveLevel >= 0)
            {
                m_settings.m_hiveVersionLevel = c.m_hiveLevel;
            }
            // The same rule holds here: 0 forces the functions off and 1 forces them on. On
            // SERVER_3_0_1 a 0 brings back SUBSTRING for LEFT, and on SERVER_2_2 a 1 brings LEFT,
            // RIGHT, CHAR and ATAN2 as they are.
            if (c.m_natively >= 0)
            {
                // The four switches move together, so one number per row is enough. A function
                // added to this group in On needs a line here too, or its rows would keep the
                // profile's value.
                m_settings.m_isSupportsAtan2ScalarFuncNatively = (1 == c.m_natively);
                m_settings.m_isSupportsLeftScalarFuncNatively = (1 == c.m_natively);
                m_settings.m_isSupportsRightScalarFuncNatively = (1 == c.m_natively);
                m_settings.m_isSupportsCharScalarFuncNatively = (1 == c.m_natively);
            }
            // Text builds a new tree and generator, so the settings chosen above are in place
            // before anything reads them. The check after it reuses both, which would show a name
            // counter or a rewrite that is not set back.
            EXPECT_EQ(c.m_text, Text(c.m_query));
            // Generating again gives the same text.
            EXPECT_EQ(c.m_text, Generated());
        }
    }

    /// One statement's text from the generic generator and from the dialect on three servers.
    struct ShapeCase
    {
        // Prepared once for the generic generator and once more for each server, so no generator
        // in the row sees a tree that another one has renamed.
        const char16_t* m_query;
        // The generic form quotes names with double quotes and keeps ODBC functions, TOP and
        // COUNT(*) as they are. The INSERT rows expect a refusal here, since writing them is left
        // to the dialect.
        const char* m_generic;
        // The first text in the row's chain of servers, so it must not be null: the columns after
        // it fall back on it.
        const char* m_server301;
        /// Null: the same text as on the server before it in the row.
        const char* m_server16;
        // Null here means the text in force for the 1.6 server, which may itself have come from
        // the column before. For a UNION row that is the SELECT DISTINCT rewrite, not the text of
        // SERVER_3_0_1.
        const char* m_server14;
    };

    // The shapes of statement the engine hands the generator: joins of every kind, derived
    // tables, grouping, set operations, subqueries, escapes, IN lists, markers, quoted and
    // non-ASCII names, lists longer than the generator's short-list scans. Texts as the
    // generator writes them, spacing included.
    const ShapeCase SHAPES[] = {
        {u"SELECT 1",
         R"~(SELECT 1 AS "C_455850525f31"   )~",
         R"~(SELECT 1 AS `C_455850525f31`   )~", nullptr, nullptr},
        // A binary literal goes in its standard form: its digits alone would be a number
        // (1F) or a name to the server.
        {u"SELECT 0x1F, 0x0a0B, 0x",
         R"~(SELECT X'1F' AS "C_455850525f31", X'0a0B' AS "C_455850525f32", X'' AS "C_455850525f33"   )~",
         R"~(SELECT X'1F' AS `C_455850525f31`, X'0a0B' AS `C_455850525f32`, X'' AS `C_455850525f33`   )~", nullptr, nullptr},
        {u"SELECT a, b FROM t WHERE a > 1 ORDER BY b DESC",
         R"~(SELECT "C_74"."a", "C_74"."b"  FROM "t"  AS "C_74" WHERE ("C_74"."a" > 1)   ORDER BY "C_74"."b" DESC )~",
         R"~(SELECT `C_74`.`a` AS `C_43`, `C_74`.`b` AS `C_0`  FROM `t`  `C_74` WHERE (`C_74`.`a` > 1)   ORDER BY `C_0` DESC )~", nullptr, nullptr},
        {u"SELECT a, b, a + b, {fn ABS(a)}, {fn MOD(b, 7)} FROM t WHERE a > 0 AND {fn ABS(b)} >= 0 ORDER BY a, b",
         R"~(SELECT "C_74"."a", "C_74"."b", ("C_74"."a" + "C_74"."b") AS "C_455850525f31", ABS("C_74"."a") AS "C_455850525f32", MOD("C_74"."b", 7) AS "C_455850525f33"  FROM "t"  AS "C_74" WHERE (("C_74"."a" > 0) AND (ABS("C_74"."b") >= 0))   ORDER BY "C_74"."a" ASC, "C_74"."b" ASC )~",
         R"~(SELECT `C_74`.`a` AS `C_43`, `C_74`.`b` AS `C_0`, (`C_74`.`a` + `C_74`.`b`) AS `C_455850525f31`, ABS(`C_74`.`a`) AS `C_455850525f32`, (`C_74`.`b` % 7) AS `C_455850525f33`  FROM `t`  `C_74` WHERE ((`C_74`.`a` > 0) AND (ABS(`C_74`.`b`) >= 0))   ORDER BY `C_43` ASC, `C_0` ASC )~", nullptr, nullptr},
        {u"SELECT a AS x, b y FROM t ORDER BY x",
         R"~(SELECT "C_74"."a" AS "C_78", "C_74"."b" AS "C_79"  FROM "t"  AS "C_74"  ORDER BY "C_78" ASC )~",
         R"~(SELECT `C_74`.`a` AS `C_78`, `C_74`.`b` AS `C_79`  FROM `t`  `C_74`  ORDER BY `C_78` ASC )~", nullptr, nullptr},
        {u"SELECT a AS C_43, b AS \"C_0\", a + 1 FROM t",
         R"~(SELECT "C_74"."a" AS "C_435f3433", "C_74"."b" AS "C_435f30", ("C_74"."a" + 1) AS "C_455850525f31"  FROM "t"  AS "C_74" )~",
         R"~(SELECT `C_74`.`a` AS `C_435f3433`, `C_74`.`b` AS `C_435f30`, (`C_74`.`a` + 1) AS `C_455850525f31`  FROM `t`  `C_74` )~", nullptr, nullptr},
        {u"SELECT a, a, t.a, b FROM t",
         R"~(SELECT "C_74"."a", "C_74"."a", "C_74"."a", "C_74"."b"  FROM "t"  AS "C_74" )~",
         R"~(SELECT `C_74`.`a` AS `C_43`, `C_74`.`a` AS `C_0`, `C_74`.`a` AS `C_1`, `C_74`.`b` AS `C_2`  FROM `t`  `C_74` )~", nullptr, nullptr},
        {u"SELECT * FROM t",
         R"~(SELECT "C_74"."a", "C_74"."b"  FROM "t"  AS "C_74" )~",
         R"~(SELECT * FROM `t`  `C_74` )~", nullptr, nullptr},
        {u"SELECT * FROM t WHERE a IN (SELECT c FROM u WHERE d > 0)",
         R"~(SELECT "C_74"."a", "C_74"."b"  FROM "t"  AS "C_74" WHERE "C_74"."a" IN (SELECT "C_75"."c"  FROM "u"  AS "C_75" WHERE ("C_75"."d" > 0)  )  )~",
         R"~(SELECT * FROM `t`  `C_74` WHERE `C_74`.`a` IN (SELECT `C_75`.`c` AS `C_43`  FROM `u`  `C_75` WHERE (`C_75`.`d` > 0)  )  )~", nullptr, nullptr},
        {u"SELECT * FROM t WHERE a IN (SELECT c FROM u JOIN s ON c < v)",
         R"~(SELECT "C_74"."a", "C_74"."b"  FROM "t"  AS "C_74" WHERE "C_74"."a" IN (SELECT "C_75"."c"  FROM "u"  AS "C_75" INNER JOIN "s"  AS "C_73" ON ("C_75"."c" < "C_73"."v")  )  )~",
         R"~(SELECT * FROM `t`  `C_74` WHERE `C_74`.`a` IN (SELECT `C_75`.`c` AS `C_43`  FROM `u`  `C_75` JOIN `s`  `C_73`  WHERE (`C_75`.`c` < `C_73`.`v`) )  )~", nullptr, nullptr},
        {u"SELECT * FROM t WHERE a IN (SELECT a FROM t JOIN u ON a < c RIGHT OUTER JOIN s ON v = w)",
         R"~(SELECT "t_0"."a", "t_0"."b"  FROM "t"  AS "t_0" WHERE "t_0"."a" IN (SELECT "C_74"."a"  FROM "t"  AS "C_74" INNER JOIN "u"  AS "C_75" ON ("C_74"."a" < "C_75"."c")  RIGHT OUTER JOIN "s"  AS "C_73" ON ("C_73"."v" = "C_73"."w")  )  )~",
         R"~(SELECT * FROM `t`  `t_0` WHERE `t_0`.`a` IN (SELECT `C_53`.`C_5` AS `C_43`  FROM  ( SELECT  `C_74`.`a` AS `C_3`, `C_75`.`c` AS `C_4`, `C_74`.`a` AS `C_5`  FROM `t`  `C_74` JOIN `u`  `C_75`  WHERE (`C_74`.`a` < `C_75`.`c`)  )`C_53` RIGHT OUTER JOIN `s`  `C_73` ON (`C_73`.`v` = `C_73`.`w`)  )  )~", nullptr, nullptr},
        {u"SELECT DISTINCT * FROM t WHERE 1 = 0",
         R"~(SELECT DISTINCT "C_74"."a", "C_74"."b"  FROM "t"  AS "C_74" WHERE (1 = 0)   )~",
         R"~(SELECT DISTINCT `C_74`.`a` AS `C_43`, `C_74`.`b` AS `C_0`  FROM `t`  `C_74` WHERE (1 = 0)   )~", nullptr, nullptr},
        {u"SELECT TOP 3 * FROM t WHERE 1 = 0",
         R"~(SELECT TOP 3 "C_74"."a", "C_74"."b"  FROM "t"  AS "C_74" WHERE (1 = 0)   )~",
         R"~(SELECT * FROM `t`  `C_74` WHERE (1 = 0)   LIMIT 3   )~", nullptr, nullptr},
        {u"SELECT * FROM t ORDER BY a",
         R"~(SELECT "C_74"."a", "C_74"."b"  FROM "t"  AS "C_74"  ORDER BY "C_74"."a" ASC )~",
         R"~(SELECT `C_74`.`a` AS `C_43`, `C_74`.`b` AS `C_0`  FROM `t`  `C_74`  ORDER BY `C_43` ASC )~", nullptr, nullptr},
        {u"SELECT t1.a, t2.b FROM t t1, t t2 WHERE t1.a = t2.b",
         R"~(SELECT "C_7431"."a", "C_7432"."b"  FROM "t"  AS "C_7431" CROSS JOIN "t"  AS "C_7432"  WHERE ("C_7431"."a" = "C_7432"."b")  )~",
         R"~(SELECT `C_7431`.`a` AS `C_43`, `C_7432`.`b` AS `C_0`  FROM `t`  `C_7431` JOIN `t`  `C_7432`  WHERE (`C_7431`.`a` = `C_7432`.`b`)  )~", nullptr, nullptr},
        {u"SELECT a, c FROM t JOIN u ON a = c LEFT OUTER JOIN s ON v = 'x' WHERE b < d",
         R"~(SELECT "C_74"."a", "C_75"."c"  FROM "t"  AS "C_74" INNER JOIN "u"  AS "C_75" ON ("C_74"."a" = "C_75"."c")  LEFT OUTER JOIN "s"  AS "C_73" ON ("C_73"."v" = 'x')  WHERE ("C_74"."b" < "C_75"."d")  )~",
         R"~(SELECT `C_74`.`a` AS `C_43`, `C_75`.`c` AS `C_0`  FROM `t`  `C_74` JOIN `u`  `C_75` ON (`C_74`.`a` = `C_75`.`c`)  LEFT OUTER JOIN `s`  `C_73` ON (`C_73`.`v` = 'x')  WHERE (`C_74`.`b` < `C_75`.`d`)  )~", nullptr, nullptr},
        {u"SELECT a, c FROM t JOIN u ON a < c JOIN s ON v = w",
         R"~(SELECT "C_74"."a", "C_75"."c"  FROM "t"  AS "C_74" INNER JOIN "u"  AS "C_75" ON ("C_74"."a" < "C_75"."c")  INNER JOIN "s"  AS "C_73" ON ("C_73"."v" = "C_73"."w")  )~",
         R"~(SELECT `C_74`.`a` AS `C_43`, `C_75`.`c` AS `C_0`  FROM `t`  `C_74` JOIN `u`  `C_75`  JOIN `s`  `C_73` ON (`C_73`.`v` = `C_73`.`w`)  WHERE (`C_74`.`a` < `C_75`.`c`) )~", nullptr, nullptr},
        {u"SELECT a, c FROM t RIGHT OUTER JOIN u ON a = c FULL OUTER JOIN s ON v = w",
         R"~(SELECT "C_74"."a", "C_75"."c"  FROM "t"  AS "C_74" RIGHT OUTER JOIN "u"  AS "C_75" ON ("C_74"."a" = "C_75"."c")  FULL OUTER JOIN "s"  AS "C_73" ON ("C_73"."v" = "C_73"."w")  )~",
         R"~(SELECT `C_74`.`a` AS `C_43`, `C_75`.`c` AS `C_0`  FROM `t`  `C_74` RIGHT OUTER JOIN `u`  `C_75` ON (`C_74`.`a` = `C_75`.`c`)  FULL OUTER JOIN `s`  `C_73` ON (`C_73`.`v` = `C_73`.`w`)  )~", nullptr, nullptr},
        {u"SELECT a FROM t JOIN (u JOIN s ON c = d) ON a = c",
         R"~(SELECT "C_74"."a"  FROM "t"  AS "C_74" INNER JOIN "u"  AS "C_75" INNER JOIN "s"  AS "C_73" ON ("C_75"."c" = "C_75"."d")  ON ("C_74"."a" = "C_75"."c")  )~",
         R"~(SELECT `C_74`.`a` AS `C_43`  FROM `t`  `C_74` JOIN  ( SELECT  `C_75`.`c` AS `C_0`, `C_75`.`d` AS `C_1`, `C_75`.`c` AS `C_2`  FROM `u`  `C_75` JOIN `s`  `C_73` ON (`C_75`.`c` = `C_75`.`d`)   )`C_53` ON (`C_74`.`a` = `C_53`.`C_2`)  )~", nullptr, nullptr},
        {u"SELECT a FROM t JOIN u ON a < c RIGHT OUTER JOIN s ON v = w",
         R"~(SELECT "C_74"."a"  FROM "t"  AS "C_74" INNER JOIN "u"  AS "C_75" ON ("C_74"."a" < "C_75"."c")  RIGHT OUTER JOIN "s"  AS "C_73" ON ("C_73"."v" = "C_73"."w")  )~",
         R"~(SELECT `C_53`.`C_2` AS `C_43`  FROM  ( SELECT  `C_74`.`a` AS `C_0`, `C_75`.`c` AS `C_1`, `C_74`.`a` AS `C_2`  FROM `t`  `C_74` JOIN `u`  `C_75`  WHERE (`C_74`.`a` < `C_75`.`c`)  )`C_53` RIGHT OUTER JOIN `s`  `C_73` ON (`C_73`.`v` = `C_73`.`w`)  )~", nullptr, nullptr},
        {u"SELECT t.a, u.d FROM t CROSS JOIN u, s WHERE t.a = u.c AND s.v = 'q'",
         R"~(SELECT "C_74"."a", "C_75"."d"  FROM "t"  AS "C_74" CROSS JOIN "u"  AS "C_75"  CROSS JOIN "s"  AS "C_73"  WHERE (("C_74"."a" = "C_75"."c") AND ("C_73"."v" = 'q'))  )~",
         R"~(SELECT `C_74`.`a` AS `C_43`, `C_75`.`d` AS `C_0`  FROM `t`  `C_74` JOIN `u`  `C_75`  JOIN `s`  `C_73`  WHERE ((`C_74`.`a` = `C_75`.`c`) AND (`C_73`.`v` = 'q'))  )~", nullptr, nullptr},
        {u"SELECT x.a, x.m FROM (SELECT a, MAX(b) AS m FROM t GROUP BY a) x WHERE x.m > 1",
         R"~(SELECT "a", "C_6d"  FROM (SELECT "C_74"."a", MAX(ALL "C_74"."b") AS "C_6d"  FROM "t"  AS "C_74" GROUP BY "C_74"."a"  )  AS "C_78" WHERE ("C_6d" > 1)  )~",
         R"~(SELECT `C_43` AS `C_0`, `C_6d` AS `C_1`  FROM (SELECT `C_74`.`a` AS `C_43`, MAX(`C_74`.`b`) AS `C_6d`  FROM `t`  `C_74` GROUP BY `C_74`.`a`  )  `C_78` WHERE (`C_6d` > 1)  )~", nullptr, nullptr},
        {u"SELECT y.a FROM (SELECT x.a FROM (SELECT a FROM t) x) y",
         R"~(SELECT "a"  FROM (SELECT "a"  FROM (SELECT "C_74"."a"  FROM "t"  AS "C_74" )  AS "C_78" )  AS "C_79" )~",
         R"~(SELECT `C_0` AS `C_1`  FROM (SELECT `C_43` AS `C_0`  FROM (SELECT `C_74`.`a` AS `C_43`  FROM `t`  `C_74` )  `C_78` )  `C_79` )~", nullptr, nullptr},
        {u"SELECT x.a, x.c FROM (SELECT a, c FROM t JOIN u ON a = c) x ORDER BY x.c",
         R"~(SELECT "a", "c"  FROM (SELECT "C_74"."a", "C_75"."c"  FROM "t"  AS "C_74" INNER JOIN "u"  AS "C_75" ON ("C_74"."a" = "C_75"."c")  )  AS "C_78"  ORDER BY "c" ASC )~",
         R"~(SELECT `C_43` AS `C_1`, `C_0` AS `C_2`  FROM (SELECT `C_74`.`a` AS `C_43`, `C_75`.`c` AS `C_0`  FROM `t`  `C_74` JOIN `u`  `C_75` ON (`C_74`.`a` = `C_75`.`c`)  )  `C_78`  ORDER BY `C_2` ASC )~", nullptr, nullptr},
        {u"SELECT a, COUNT(*), SUM(b) FROM t GROUP BY a HAVING COUNT(*) > 1 ORDER BY 2 DESC",
         R"~(SELECT "C_74"."a", COUNT(*) AS "C_455850525f31", SUM(ALL "C_74"."b") AS "C_455850525f32"  FROM "t"  AS "C_74" GROUP BY "C_74"."a"  HAVING (COUNT(*) > 1)   ORDER BY "C_455850525f31" DESC )~",
         R"~(SELECT `C_74`.`a` AS `C_43`, COUNT(1) AS `C_455850525f31`, SUM(`C_74`.`b`) AS `C_455850525f32`  FROM `t`  `C_74` GROUP BY `C_74`.`a`  HAVING (COUNT(1) > 1)   ORDER BY `C_455850525f31` DESC )~", nullptr, nullptr},
        {u"SELECT COUNT(*) FROM t HAVING COUNT(*) > 0",
         R"~(SELECT COUNT(*) AS "C_455850525f31"  FROM "t"  AS "C_74"  HAVING (COUNT(*) > 0)  )~",
         R"~(SELECT COUNT(1) AS `C_455850525f31`  FROM `t`  `C_74`  HAVING (COUNT(1) > 0)  )~", nullptr, nullptr},
        {u"SELECT DISTINCT a FROM t GROUP BY a",
         R"~(SELECT DISTINCT "C_74"."a"  FROM "t"  AS "C_74" GROUP BY "C_74"."a"   )~",
         R"~(SELECT `C_74`.`a` AS `C_43`  FROM `t`  `C_74` GROUP BY `C_74`.`a`   )~", nullptr, nullptr},
        {u"SELECT DISTINCT TOP 2 a FROM t GROUP BY a ORDER BY a",
         R"~(SELECT DISTINCT TOP 2 "C_74"."a"  FROM "t"  AS "C_74" GROUP BY "C_74"."a"    ORDER BY "C_74"."a" ASC  )~",
         R"~(SELECT `C_74`.`a` AS `C_43`  FROM `t`  `C_74` GROUP BY `C_74`.`a`    ORDER BY `C_43` ASC  LIMIT 2   )~", nullptr, nullptr},
        {u"SELECT COUNT(DISTINCT a), AVG(b), MIN(a), MAX(b) FROM t",
         R"~(SELECT COUNT(DISTINCT "C_74"."a") AS "C_455850525f31", AVG(ALL "C_74"."b") AS "C_455850525f32", MIN(ALL "C_74"."a") AS "C_455850525f33", MAX(ALL "C_74"."b") AS "C_455850525f34"  FROM "t"  AS "C_74"  )~",
         R"~(SELECT COUNT(DISTINCT `C_74`.`a`) AS `C_455850525f31`, AVG(`C_74`.`b`) AS `C_455850525f32`, MIN(`C_74`.`a`) AS `C_455850525f33`, MAX(`C_74`.`b`) AS `C_455850525f34`  FROM `t`  `C_74`  )~", nullptr, nullptr},
        {u"SELECT a FROM t UNION ALL SELECT c FROM u UNION SELECT a FROM t",
         R"~(SELECT "C_74"."a"  FROM "t"  AS "C_74"  UNION ALL SELECT "C_75"."c"  FROM "u"  AS "C_75"   UNION SELECT "t_0"."a"  FROM "t"  AS "t_0"  )~",
         R"~(SELECT `C_74`.`a` AS `C_1`  FROM `t`  `C_74`  UNION ALL SELECT `C_75`.`c` AS `C_1`  FROM `u`  `C_75`   UNION SELECT `t_0`.`a` AS `C_1`  FROM `t`  `t_0`  )~",
         R"~( SELECT DISTINCT  `C_53`.`C_1` `C_1`  FROM  (SELECT `C_74`.`a` AS `C_1`  FROM `t`  `C_74`  UNION ALL SELECT `C_75`.`c` AS `C_1`  FROM `u`  `C_75`   UNION ALL SELECT `t_0`.`a` AS `C_1`  FROM `t`  `t_0`    )`C_53`)~", nullptr},
        {u"SELECT a FROM t UNION SELECT c FROM u ORDER BY 1",
         R"~(SELECT "C_74"."a"  FROM "t"  AS "C_74"  UNION SELECT "C_75"."c"  FROM "u"  AS "C_75"   ORDER BY "C_74"."a" ASC )~",
         R"~(SELECT `C_74`.`a` AS `C_0`  FROM `t`  `C_74`  UNION SELECT `C_75`.`c` AS `C_0`  FROM `u`  `C_75`   ORDER BY `C_0` ASC )~",
         R"~( SELECT DISTINCT  `C_53`.`C_0` `C_0`  FROM  (SELECT `C_74`.`a` AS `C_0`  FROM `t`  `C_74`  UNION ALL SELECT `C_75`.`c` AS `C_0`  FROM `u`  `C_75`    )`C_53` ORDER BY `C_0` ASC )~", nullptr},
        {u"SELECT a, b FROM t UNION ALL SELECT c, d FROM u",
         R"~(SELECT "C_74"."a", "C_74"."b"  FROM "t"  AS "C_74"  UNION ALL SELECT "C_75"."c", "C_75"."d"  FROM "u"  AS "C_75"  )~",
         R"~(SELECT `C_74`.`a` AS `C_0`, `C_74`.`b` AS `C_2`  FROM `t`  `C_74`  UNION ALL SELECT `C_75`.`c` AS `C_0`, `C_75`.`d` AS `C_2`  FROM `u`  `C_75`  )~", nullptr, nullptr},
        {u"SELECT z.a FROM (SELECT a FROM t UNION ALL SELECT c FROM u) z",
         R"~(SELECT "a"  FROM (SELECT "C_74"."a"  FROM "t"  AS "C_74"  UNION ALL SELECT "C_75"."c"  FROM "u"  AS "C_75"  )  AS "C_7a" )~",
         R"~(SELECT `C_0` AS `C_2`  FROM (SELECT `C_74`.`a` AS `C_0`  FROM `t`  `C_74`  UNION ALL SELECT `C_75`.`c` AS `C_0`  FROM `u`  `C_75`  )  `C_7a` )~", nullptr, nullptr},
        {u"SELECT z.a FROM (SELECT a FROM t UNION SELECT c FROM u) z WHERE z.a > 1",
         R"~(SELECT "a"  FROM (SELECT "C_74"."a"  FROM "t"  AS "C_74"  UNION SELECT "C_75"."c"  FROM "u"  AS "C_75"  )  AS "C_7a" WHERE ("a" > 1)  )~",
         R"~(SELECT `C_0` AS `C_2`  FROM (SELECT `C_74`.`a` AS `C_0`  FROM `t`  `C_74`  UNION SELECT `C_75`.`c` AS `C_0`  FROM `u`  `C_75`  )  `C_7a` WHERE (`C_0` > 1)  )~",
         R"~(SELECT `C_0` AS `C_4`  FROM ( SELECT DISTINCT  `C_53`.`C_0` `C_0`  FROM  (SELECT `C_74`.`a` AS `C_0`  FROM `t`  `C_74`  UNION ALL SELECT `C_75`.`c` AS `C_0`  FROM `u`  `C_75`    )`C_53`)  `C_7a` WHERE (`C_0` > 1)  )~", nullptr},
        {u"SELECT a FROM t EXCEPT SELECT c FROM u",
         R"~(SELECT "C_74"."a"  FROM "t"  AS "C_74"  EXCEPT SELECT "C_75"."c"  FROM "u"  AS "C_75"  )~",
         R"~(SELECT `C_74`.`a` AS `C_0`  FROM `t`  `C_74`  EXCEPT SELECT `C_75`.`c` AS `C_0`  FROM `u`  `C_75`  )~", nullptr, nullptr},
        {u"SELECT a FROM t INTERSECT SELECT c FROM u",
         R"~(SELECT "C_74"."a"  FROM "t"  AS "C_74"  INTERSECT SELECT "C_75"."c"  FROM "u"  AS "C_75"  )~",
         R"~(SELECT `C_74`.`a` AS `C_0`  FROM `t`  `C_74`  INTERSECT SELECT `C_75`.`c` AS `C_0`  FROM `u`  `C_75`  )~", nullptr, nullptr},
        {u"SELECT a FROM t WHERE a IN (1, 2, 3) AND b NOT IN (4, 5)",
         R"~(SELECT "C_74"."a"  FROM "t"  AS "C_74" WHERE ("C_74"."a" IN (1, 2, 3) AND "C_74"."b" NOT IN (4, 5))  )~",
         R"~(SELECT `C_74`.`a` AS `C_43`  FROM `t`  `C_74` WHERE (`C_74`.`a` IN (1, 2, 3) AND `C_74`.`b` NOT IN (4, 5))  )~", nullptr, nullptr},
        {u"SELECT a FROM t WHERE a IN (SELECT c FROM u WHERE d > 0)",
         R"~(SELECT "C_74"."a"  FROM "t"  AS "C_74" WHERE "C_74"."a" IN (SELECT "C_75"."c"  FROM "u"  AS "C_75" WHERE ("C_75"."d" > 0)  )  )~",
         R"~(SELECT `C_74`.`a` AS `C_0`  FROM `t`  `C_74` WHERE `C_74`.`a` IN (SELECT `C_75`.`c` AS `C_43`  FROM `u`  `C_75` WHERE (`C_75`.`d` > 0)  )  )~", nullptr, nullptr},
        {u"SELECT a FROM t WHERE EXISTS (SELECT 1 FROM u WHERE u.c = t.a)",
         R"~(SELECT "C_74"."a"  FROM "t"  AS "C_74" WHERE EXISTS (SELECT 1 AS "C_455850525f31"  FROM "u"  AS "C_75" WHERE ("C_75"."c" = "C_74"."a")  )  )~",
         R"~(SELECT `C_74`.`a` AS `C_43`  FROM `t`  `C_74` WHERE EXISTS (SELECT 1 AS `C_455850525f31`  FROM `u`  `C_75` WHERE (`C_75`.`c` = `C_74`.`a`)  )  )~", nullptr, nullptr},
        {u"SELECT a FROM t WHERE NOT EXISTS (SELECT c FROM u WHERE u.c = t.a AND u.d = t.b)",
         R"~(SELECT "C_74"."a"  FROM "t"  AS "C_74" WHERE NOT EXISTS (SELECT "C_75"."c"  FROM "u"  AS "C_75" WHERE (("C_75"."c" = "C_74"."a") AND ("C_75"."d" = "C_74"."b"))  )  )~",
         R"~(SELECT `C_74`.`a` AS `C_0`  FROM `t`  `C_74` WHERE NOT EXISTS (SELECT `C_75`.`c` AS `C_43`  FROM `u`  `C_75` WHERE ((`C_75`.`c` = `C_74`.`a`) AND (`C_75`.`d` = `C_74`.`b`))  )  )~", nullptr, nullptr},
        {u"SELECT a, (SELECT MAX(c) FROM u) FROM t",
         R"~(SELECT "C_74"."a", (SELECT MAX(ALL "C_75"."c") AS "C_455850525f31"  FROM "u"  AS "C_75"  )  AS "EXPR_1_0"  FROM "t"  AS "C_74" )~",
         R"~(SELECT `C_74`.`a` AS `C_43`, (SELECT MAX(`C_75`.`c`) AS `C_455850525f31`  FROM `u`  `C_75`  )  AS `EXPR_1_0`  FROM `t`  `C_74` )~", nullptr, nullptr},
        {u"SELECT a, (SELECT MAX(c) FROM u WHERE u.d = t.b) AS mx FROM t",
         R"~(SELECT "C_74"."a", (SELECT MAX(ALL "C_75"."c") AS "C_455850525f31"  FROM "u"  AS "C_75" WHERE ("C_75"."d" = "C_74"."b")   )  AS "C_6d78"  FROM "t"  AS "C_74" )~",
         R"~(SELECT `C_74`.`a` AS `C_43`, (SELECT MAX(`C_75`.`c`) AS `C_455850525f31`  FROM `u`  `C_75` WHERE (`C_75`.`d` = `C_74`.`b`)   )  AS `C_6d78`  FROM `t`  `C_74` )~", nullptr, nullptr},
        {u"SELECT a FROM t WHERE a = ? AND b BETWEEN ? AND ?",
         R"~(SELECT "C_74"."a"  FROM "t"  AS "C_74" WHERE (("C_74"."a" = ?) AND ("C_74"."b" BETWEEN ? AND ?))  )~",
         R"~(SELECT `C_74`.`a` AS `C_43`  FROM `t`  `C_74` WHERE ((`C_74`.`a` = ?) AND (`C_74`.`b` BETWEEN ? AND ?))  )~", nullptr, nullptr},
        {u"SELECT a, ? FROM t WHERE b IN (?, ?, 3)",
         R"~(SELECT "C_74"."a", ? AS "C_455850525f31"  FROM "t"  AS "C_74" WHERE "C_74"."b" IN (?, ?, 3)  )~",
         R"~(SELECT `C_74`.`a` AS `C_43`, ? AS `C_455850525f31`  FROM `t`  `C_74` WHERE `C_74`.`b` IN (?, ?, 3)  )~", nullptr, nullptr},
        {u"SELECT a FROM t WHERE a > ALL (SELECT c FROM u)",
         R"~(SELECT "C_74"."a"  FROM "t"  AS "C_74" WHERE ("C_74"."a" > ALL (SELECT "C_75"."c"  FROM "u"  AS "C_75" ))  )~",
         R"~(SELECT `C_74`.`a` AS `C_0`  FROM `t`  `C_74` WHERE (`C_74`.`a` > ALL (SELECT `C_75`.`c` AS `C_43`  FROM `u`  `C_75` ))  )~", nullptr, nullptr},
        {u"SELECT a FROM t WHERE a = ANY (SELECT c FROM u WHERE d = 1)",
         R"~(SELECT "C_74"."a"  FROM "t"  AS "C_74" WHERE ("C_74"."a" = ANY (SELECT "C_75"."c"  FROM "u"  AS "C_75" WHERE ("C_75"."d" = 1)  ))  )~",
         R"~(SELECT `C_74`.`a` AS `C_0`  FROM `t`  `C_74` WHERE (`C_74`.`a` = ANY (SELECT `C_75`.`c` AS `C_43`  FROM `u`  `C_75` WHERE (`C_75`.`d` = 1)  ))  )~", nullptr, nullptr},
        {u"SELECT CASE WHEN a > 1 THEN 'x' ELSE 'y' END, CASE b WHEN 1 THEN 'p' WHEN 2 THEN 'q' END FROM t",
         R"~(SELECT CASE WHEN ("C_74"."a" > 1) THEN 'x' ELSE 'y' END AS "C_455850525f31", CASE "C_74"."b" WHEN 1 THEN 'p' WHEN 2 THEN 'q' END AS "C_455850525f32"  FROM "t"  AS "C_74" )~",
         R"~(SELECT CASE WHEN (`C_74`.`a` > 1) THEN 'x' ELSE 'y' END AS `C_455850525f31`, CASE `C_74`.`b` WHEN 1 THEN 'p' WHEN 2 THEN 'q' END AS `C_455850525f32`  FROM `t`  `C_74` )~", nullptr, nullptr},
        {u"SELECT COALESCE(a, b), NULLIF(a, b) FROM t",
         R"~(SELECT COALESCE("C_74"."a", "C_74"."b") AS "C_455850525f31", NULLIF("C_74"."a", "C_74"."b") AS "C_455850525f32"  FROM "t"  AS "C_74" )~",
         R"~(SELECT COALESCE(`C_74`.`a`, `C_74`.`b`) AS `C_455850525f31`, NULLIF(`C_74`.`a`, `C_74`.`b`) AS `C_455850525f32`  FROM `t`  `C_74` )~", nullptr, nullptr},
        {u"SELECT v FROM s WHERE v LIKE 'a%' ESCAPE '\\' AND w NOT LIKE '_b'",
         R"~(SELECT "C_73"."v"  FROM "s"  AS "C_73" WHERE (("C_73"."v" LIKE 'a%' ESCAPE '\\') AND ("C_73"."w" NOT LIKE '_b'))  )~",
         R"~(SELECT `C_73`.`v` AS `C_43`  FROM `s`  `C_73` WHERE ((`C_73`.`v` LIKE 'a%' ESCAPE '\\') AND (`C_73`.`w` NOT LIKE '_b'))  )~", nullptr, nullptr},
        {u"SELECT v FROM s WHERE v IS NULL OR w IS NOT NULL OR NOT (v = w)",
         R"~(SELECT "C_73"."v"  FROM "s"  AS "C_73" WHERE (("C_73"."v" IS NULL ) OR ("C_73"."w" IS NOT NULL ) OR NOT ("C_73"."v" = "C_73"."w"))  )~",
         R"~(SELECT `C_73`.`v` AS `C_43`  FROM `s`  `C_73` WHERE ((`C_73`.`v` IS NULL ) OR (`C_73`.`w` IS NOT NULL ) OR NOT (`C_73`.`v` = `C_73`.`w`))  )~", nullptr, nullptr},
        {u"SELECT {fn UCASE(v)}, {fn CONCAT(v, w)}, {fn CURDATE()}, {fn LTRIM(w)} FROM s",
         R"~(SELECT UCASE("C_73"."v") AS "C_455850525f31", CONCAT("C_73"."v", "C_73"."w") AS "C_455850525f32", CURDATE() AS "C_455850525f33", LTRIM("C_73"."w") AS "C_455850525f34"  FROM "s"  AS "C_73" )~",
         R"~(SELECT UCASE(`C_73`.`v`) AS `C_455850525f31`, CONCAT(`C_73`.`v`, `C_73`.`w`) AS `C_455850525f32`, CURDATE() AS `C_455850525f33`, LTRIM(`C_73`.`w`) AS `C_455850525f34`  FROM `s`  `C_73` )~", nullptr, nullptr},
        {u"SELECT {fn TIMESTAMPADD(SQL_TSI_DAY, 1, z)}, {fn DAYOFMONTH(z)} FROM n WHERE z > {ts '2020-01-02 03:04:05'}",
         R"~(SELECT TIMESTAMPADD('SQL_TSI_DAY', 1, "C_6e"."z") AS "C_455850525f31", DAYOFMONTH("C_6e"."z") AS "C_455850525f32"  FROM "n"  AS "C_6e" WHERE ("C_6e"."z" > 2020-01-02 03:04:05)  )~",
         R"~(SELECT `C_6e`.`z` + make_interval(0, 0, 0, 1) AS `C_455850525f31`, DAYOFMONTH(`C_6e`.`z`) AS `C_455850525f32`  FROM `n`  `C_6e` WHERE (`C_6e`.`z` > TIMESTAMP '2020-01-02 03:04:05')  )~",
         R"~(SELECT CAST(concat(date_add(`C_6e`.`z`, 1), substring(`C_6e`.`z`, 11)) AS TIMESTAMP) AS `C_455850525f31`, DAYOFMONTH(`C_6e`.`z`) AS `C_455850525f32`  FROM `n`  `C_6e` WHERE (`C_6e`.`z` > from_utc_timestamp('2020-01-02 03:04:05', 'UTC+00:00'))  )~", nullptr},
        {u"SELECT TOP 10 a FROM t ORDER BY a",
         R"~(SELECT TOP 10 "C_74"."a"  FROM "t"  AS "C_74"  ORDER BY "C_74"."a" ASC  )~",
         R"~(SELECT `C_74`.`a` AS `C_43`  FROM `t`  `C_74`  ORDER BY `C_43` ASC  LIMIT 10   )~", nullptr, nullptr},
        {u"SELECT a FROM t ORDER BY a LIMIT 2, 5",
         R"~(SELECT TOP 5 "C_74"."a"  FROM "t"  AS "C_74"  ORDER BY "C_74"."a" ASC  )~",
         R"~(SELECT `C_74`.`a` AS `C_43`  FROM `t`  `C_74`  ORDER BY `C_43` ASC  LIMIT 5 OFFSET 2   )~", nullptr, nullptr},
        {u"SELECT a FROM t ORDER BY b",
         R"~(SELECT "C_74"."a", "C_74"."b"  FROM "t"  AS "C_74"  ORDER BY "C_74"."b" ASC )~",
         R"~(SELECT `C_74`.`a` AS `C_43`, `C_74`.`b` AS `C_0`  FROM `t`  `C_74`  ORDER BY `C_0` ASC )~", nullptr, nullptr},
        {u"SELECT a FROM t ORDER BY a + b DESC",
         R"~(SELECT "C_74"."a", ("C_74"."a" + "C_74"."b")  FROM "t"  AS "C_74"  ORDER BY ("C_74"."a" + "C_74"."b") DESC )~",
         R"~(SELECT `C_74`.`a` AS `C_43`, (`C_74`.`a` + `C_74`.`b`) AS `C_0`  FROM `t`  `C_74`  ORDER BY `C_0` DESC )~", nullptr, nullptr},
        {u"SELECT \"a\" FROM \"t\" \"the alias\"",
         R"~(SELECT "C_74686520616c696173"."a"  FROM "t"  AS "C_74686520616c696173" )~",
         R"~(SELECT `C_74686520616c696173`.`a` AS `C_43`  FROM `t`  `C_74686520616c696173` )~", nullptr, nullptr},
        {u"SELECT \"the alias\".\"a\" AS \"my alias\", b AS \"x\"\"y\" FROM t \"the alias\"",
         R"~(SELECT "C_74686520616c696173"."a" AS "C_6d7920616c696173", "C_74686520616c696173"."b" AS "C_782279"  FROM "t"  AS "C_74686520616c696173" )~",
         R"~(SELECT `C_74686520616c696173`.`a` AS `C_6d7920616c696173`, `C_74686520616c696173`.`b` AS `C_782279`  FROM `t`  `C_74686520616c696173` )~", nullptr, nullptr},
        {u"SELECT a AS \"Größe\", v AS \"名前\" FROM t, s WHERE v = 'ü'",
         R"~(SELECT "C_74"."a" AS "C_4772c3b6c39f65", "C_73"."v" AS "C_e5908de5898d"  FROM "t"  AS "C_74" CROSS JOIN "s"  AS "C_73"  WHERE ("C_73"."v" = 'ü')  )~",
         R"~(SELECT `C_74`.`a` AS `C_4772c3b6c39f65`, `C_73`.`v` AS `C_e5908de5898d`  FROM `t`  `C_74` JOIN `s`  `C_73`  WHERE (`C_73`.`v` = 'ü')  )~", nullptr, nullptr},
        {u"SELECT \"straße\", \"名前\" FROM \"Grüße\" WHERE \"straße\" LIKE 'ß%'",
         R"~(SELECT "C_4772c3bcc39f65"."straße", "C_4772c3bcc39f65"."名前"  FROM "Grüße"  AS "C_4772c3bcc39f65" WHERE ("C_4772c3bcc39f65"."straße" LIKE 'ß%')  )~",
         R"~(SELECT `C_4772c3bcc39f65`.`straße` AS `C_43`, `C_4772c3bcc39f65`.`名前` AS `C_0`  FROM `Grüße`  `C_4772c3bcc39f65` WHERE (`C_4772c3bcc39f65`.`straße` LIKE 'ß%')  )~", nullptr, nullptr},
        {u"SELECT g.\"straße\" FROM \"Grüße\" g JOIN t ON g.\"名前\" = t.a",
         R"~(SELECT "C_67"."straße"  FROM "Grüße"  AS "C_67" INNER JOIN "t"  AS "C_74" ON ("C_67"."名前" = "C_74"."a")  )~",
         R"~(SELECT `C_67`.`straße` AS `C_43`  FROM `Grüße`  `C_67` JOIN `t`  `C_74` ON (`C_67`.`名前` = `C_74`.`a`)  )~", nullptr, nullptr},
        {u"SELECT a FROM sch.t",
         R"~(SELECT "C_74"."a"  FROM "sch"."t"  AS "C_74" )~",
         R"~(SELECT `C_74`.`a` AS `C_43`  FROM `sch`.`t`  `C_74` )~", nullptr, nullptr},
        {u"SELECT x.a, y.c FROM sch.t x JOIN sch2.u y ON x.a = y.c",
         R"~(SELECT "C_78"."a", "C_79"."c"  FROM "sch"."t"  AS "C_78" INNER JOIN "sch2"."u"  AS "C_79" ON ("C_78"."a" = "C_79"."c")  )~",
         R"~(SELECT `C_78`.`a` AS `C_43`, `C_79`.`c` AS `C_0`  FROM `sch`.`t`  `C_78` JOIN `sch2`.`u`  `C_79` ON (`C_78`.`a` = `C_79`.`c`)  )~", nullptr, nullptr},
        {u"SELECT -a, a * b - a / 2, (a + b) * 3 FROM t",
         R"~(SELECT (- "C_74"."a") AS "C_455850525f31", (("C_74"."a" * "C_74"."b") - ("C_74"."a" / 2)) AS "C_455850525f32", (("C_74"."a" + "C_74"."b") * 3) AS "C_455850525f33"  FROM "t"  AS "C_74" )~",
         R"~(SELECT (- `C_74`.`a`) AS `C_455850525f31`, ((`C_74`.`a` * `C_74`.`b`) - (`C_74`.`a` / 2)) AS `C_455850525f32`, ((`C_74`.`a` + `C_74`.`b`) * 3) AS `C_455850525f33`  FROM `t`  `C_74` )~", nullptr, nullptr},
        {u"SELECT v || w || 'x', v + w FROM s",
         R"~(SELECT (("C_73"."v" + "C_73"."w") + 'x') AS "C_455850525f31", ("C_73"."v" + "C_73"."w") AS "C_455850525f32"  FROM "s"  AS "C_73" )~",
         R"~(SELECT CONCAT(CONCAT(`C_73`.`v`, `C_73`.`w`), 'x') AS `C_455850525f31`, (`C_73`.`v` + `C_73`.`w`) AS `C_455850525f32`  FROM `s`  `C_73` )~", nullptr, nullptr},
        {u"SELECT a, b FROM t WHERE (a = 1 OR a = 2 OR a = 3) AND (b = 1 OR b > 5)",
         R"~(SELECT "C_74"."a", "C_74"."b"  FROM "t"  AS "C_74" WHERE ((("C_74"."a" = 1) OR ("C_74"."a" = 2) OR ("C_74"."a" = 3)) AND (("C_74"."b" = 1) OR ("C_74"."b" > 5)))  )~",
         R"~(SELECT `C_74`.`a` AS `C_43`, `C_74`.`b` AS `C_0`  FROM `t`  `C_74` WHERE (((`C_74`.`a` = 1) OR (`C_74`.`a` = 2) OR (`C_74`.`a` = 3)) AND ((`C_74`.`b` = 1) OR (`C_74`.`b` > 5)))  )~", nullptr, nullptr},
        {u"SELECT a + 1, a + 2, a + 3, a + 4, a + 5, a + 6, a + 7, a + 8, a + 9, a + 10, a + 11, a + 12, a + 13, a + 14, a + 15, a + 16, a + 17, a + 18, a + 19, a + 20, a + 21, a + 22, a + 23, a + 24, a + 25, a + 26, a + 27, a + 28, a + 29, a + 30, a + 31, a + 32, a + 33, a + 34, a + 35, a + 36, a + 37, a + 38, a + 39, a + 40 FROM t",
         R"~(SELECT ("C_74"."a" + 1) AS "C_455850525f31", ("C_74"."a" + 2) AS "C_455850525f32", ("C_74"."a" + 3) AS "C_455850525f33", ("C_74"."a" + 4) AS "C_455850525f34", ("C_74"."a" + 5) AS "C_455850525f35", ("C_74"."a" + 6) AS "C_455850525f36", ("C_74"."a" + 7) AS "C_455850525f37", ("C_74"."a" + 8) AS "C_455850525f38", ("C_74"."a" + 9) AS "C_455850525f39", ("C_74"."a" + 10) AS "C_455850525f3130", ("C_74"."a" + 11) AS "C_455850525f3131", ("C_74"."a" + 12) AS "C_455850525f3132", ("C_74"."a" + 13) AS "C_455850525f3133", ("C_74"."a" + 14) AS "C_455850525f3134", ("C_74"."a" + 15) AS "C_455850525f3135", ("C_74"."a" + 16) AS "C_455850525f3136", ("C_74"."a" + 17) AS "C_455850525f3137", ("C_74"."a" + 18) AS "C_455850525f3138", ("C_74"."a" + 19) AS "C_455850525f3139", ("C_74"."a" + 20) AS "C_455850525f3230", ("C_74"."a" + 21) AS "C_455850525f3231", ("C_74"."a" + 22) AS "C_455850525f3232", ("C_74"."a" + 23) AS "C_455850525f3233", ("C_74"."a" + 24) AS "C_455850525f3234", ("C_74"."a" + 25) AS "C_455850525f3235", ("C_74"."a" + 26) AS "C_455850525f3236", ("C_74"."a" + 27) AS "C_455850525f3237", ("C_74"."a" + 28) AS "C_455850525f3238", ("C_74"."a" + 29) AS "C_455850525f3239", ("C_74"."a" + 30) AS "C_455850525f3330", ("C_74"."a" + 31) AS "C_455850525f3331", ("C_74"."a" + 32) AS "C_455850525f3332", ("C_74"."a" + 33) AS "C_455850525f3333", ("C_74"."a" + 34) AS "C_455850525f3334", ("C_74"."a" + 35) AS "C_455850525f3335", ("C_74"."a" + 36) AS "C_455850525f3336", ("C_74"."a" + 37) AS "C_455850525f3337", ("C_74"."a" + 38) AS "C_455850525f3338", ("C_74"."a" + 39) AS "C_455850525f3339", ("C_74"."a" + 40) AS "C_455850525f3430"  FROM "t"  AS "C_74" )~",
         R"~(SELECT (`C_74`.`a` + 1) AS `C_455850525f31`, (`C_74`.`a` + 2) AS `C_455850525f32`, (`C_74`.`a` + 3) AS `C_455850525f33`, (`C_74`.`a` + 4) AS `C_455850525f34`, (`C_74`.`a` + 5) AS `C_455850525f35`, (`C_74`.`a` + 6) AS `C_455850525f36`, (`C_74`.`a` + 7) AS `C_455850525f37`, (`C_74`.`a` + 8) AS `C_455850525f38`, (`C_74`.`a` + 9) AS `C_455850525f39`, (`C_74`.`a` + 10) AS `C_455850525f3130`, (`C_74`.`a` + 11) AS `C_455850525f3131`, (`C_74`.`a` + 12) AS `C_455850525f3132`, (`C_74`.`a` + 13) AS `C_455850525f3133`, (`C_74`.`a` + 14) AS `C_455850525f3134`, (`C_74`.`a` + 15) AS `C_455850525f3135`, (`C_74`.`a` + 16) AS `C_455850525f3136`, (`C_74`.`a` + 17) AS `C_455850525f3137`, (`C_74`.`a` + 18) AS `C_455850525f3138`, (`C_74`.`a` + 19) AS `C_455850525f3139`, (`C_74`.`a` + 20) AS `C_455850525f3230`, (`C_74`.`a` + 21) AS `C_455850525f3231`, (`C_74`.`a` + 22) AS `C_455850525f3232`, (`C_74`.`a` + 23) AS `C_455850525f3233`, (`C_74`.`a` + 24) AS `C_455850525f3234`, (`C_74`.`a` + 25) AS `C_455850525f3235`, (`C_74`.`a` + 26) AS `C_455850525f3236`, (`C_74`.`a` + 27) AS `C_455850525f3237`, (`C_74`.`a` + 28) AS `C_455850525f3238`, (`C_74`.`a` + 29) AS `C_455850525f3239`, (`C_74`.`a` + 30) AS `C_455850525f3330`, (`C_74`.`a` + 31) AS `C_455850525f3331`, (`C_74`.`a` + 32) AS `C_455850525f3332`, (`C_74`.`a` + 33) AS `C_455850525f3333`, (`C_74`.`a` + 34) AS `C_455850525f3334`, (`C_74`.`a` + 35) AS `C_455850525f3335`, (`C_74`.`a` + 36) AS `C_455850525f3336`, (`C_74`.`a` + 37) AS `C_455850525f3337`, (`C_74`.`a` + 38) AS `C_455850525f3338`, (`C_74`.`a` + 39) AS `C_455850525f3339`, (`C_74`.`a` + 40) AS `C_455850525f3430`  FROM `t`  `C_74` )~", nullptr, nullptr},
        {u"SELECT a FROM t WHERE a IN (1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40)",
         R"~(SELECT "C_74"."a"  FROM "t"  AS "C_74" WHERE "C_74"."a" IN (1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40)  )~",
         R"~(SELECT `C_74`.`a` AS `C_43`  FROM `t`  `C_74` WHERE `C_74`.`a` IN (1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40)  )~", nullptr, nullptr},
        {u"SELECT t0.a, t5.b FROM t t0 JOIN t t1 ON t0.a = t1.a LEFT OUTER JOIN t t2 ON t1.a = t2.a JOIN t t3 ON t2.a = t3.a LEFT OUTER JOIN t t4 ON t3.a = t4.a JOIN t t5 ON t4.a = t5.a",
         R"~(SELECT "C_7430"."a", "C_7435"."b"  FROM "t"  AS "C_7430" INNER JOIN "t"  AS "C_7431" ON ("C_7430"."a" = "C_7431"."a")  LEFT OUTER JOIN "t"  AS "C_7432" ON ("C_7431"."a" = "C_7432"."a")  INNER JOIN "t"  AS "C_7433" ON ("C_7432"."a" = "C_7433"."a")  LEFT OUTER JOIN "t"  AS "C_7434" ON ("C_7433"."a" = "C_7434"."a")  INNER JOIN "t"  AS "C_7435" ON ("C_7434"."a" = "C_7435"."a")  )~",
         R"~(SELECT `C_7430`.`a` AS `C_43`, `C_7435`.`b` AS `C_0`  FROM `t`  `C_7430` JOIN `t`  `C_7431` ON (`C_7430`.`a` = `C_7431`.`a`)  LEFT OUTER JOIN `t`  `C_7432` ON (`C_7431`.`a` = `C_7432`.`a`)  JOIN `t`  `C_7433` ON (`C_7432`.`a` = `C_7433`.`a`)  LEFT OUTER JOIN `t`  `C_7434` ON (`C_7433`.`a` = `C_7434`.`a`)  JOIN `t`  `C_7435` ON (`C_7434`.`a` = `C_7435`.`a`)  )~", nullptr, nullptr},
        {u"SELECT a, b FROM t WHERE a > 0 GROUP BY a, b HAVING SUM(b) > 2 AND MAX(a) < 9 ORDER BY a DESC, b",
         R"~(SELECT "C_74"."a", "C_74"."b"  FROM "t"  AS "C_74" WHERE ("C_74"."a" > 0)  GROUP BY "C_74"."a", "C_74"."b"  HAVING ((SUM(ALL "C_74"."b") > 2) AND (MAX(ALL "C_74"."a") < 9))   ORDER BY "C_74"."a" DESC, "C_74"."b" ASC )~",
         R"~(SELECT `C_74`.`a` AS `C_43`, `C_74`.`b` AS `C_0`  FROM `t`  `C_74` WHERE (`C_74`.`a` > 0)  GROUP BY `C_74`.`a`, `C_74`.`b`  HAVING ((SUM(`C_74`.`b`) > 2) AND (MAX(`C_74`.`a`) < 9))   ORDER BY `C_43` DESC, `C_0` ASC )~", nullptr, nullptr},
        {u"SELECT x.a FROM (SELECT DISTINCT a FROM t) x",
         R"~(SELECT "a"  FROM (SELECT DISTINCT "C_74"."a"  FROM "t"  AS "C_74"  )  AS "C_78" )~",
         R"~(SELECT `C_43` AS `C_0`  FROM (SELECT DISTINCT `C_74`.`a` AS `C_43`  FROM `t`  `C_74`  )  `C_78` )~", nullptr, nullptr},
        {u"SELECT x.a FROM (SELECT TOP 3 a FROM t ORDER BY a) x",
         R"~(SELECT "a"  FROM (SELECT TOP 3 "C_74"."a"  FROM "t"  AS "C_74"  ORDER BY "C_74"."a" ASC  )  AS "C_78" )~",
         R"~(SELECT `C_43` AS `C_0`  FROM (SELECT `C_74`.`a` AS `C_43`  FROM `t`  `C_74`  ORDER BY `C_43` ASC  LIMIT 3   )  `C_78` )~", nullptr, nullptr},
        {u"SELECT a FROM t WHERE a = (SELECT MAX(c) FROM u WHERE c IN (SELECT a FROM t WHERE b = 1))",
         R"~(SELECT "t_0"."a"  FROM "t"  AS "t_0" WHERE ("t_0"."a" = (SELECT MAX(ALL "C_75"."c") AS "C_455850525f31"  FROM "u"  AS "C_75" WHERE "C_75"."c" IN (SELECT "C_74"."a"  FROM "t"  AS "C_74" WHERE ("C_74"."b" = 1)  )   ) )  )~",
         R"~(SELECT `t_0`.`a` AS `C_1`  FROM `t`  `t_0` WHERE (`t_0`.`a` = (SELECT MAX(`C_75`.`c`) AS `C_455850525f31`  FROM `u`  `C_75` WHERE `C_75`.`c` IN (SELECT `C_74`.`a` AS `C_43`  FROM `t`  `C_74` WHERE (`C_74`.`b` = 1)  )   ) )  )~", nullptr, nullptr},
        // A derived table of VALUES rows names its columns in its correlation clause, and
        // every clause reads them by those names: a row's values stand for no other row.
        {u"SELECT SUM(a) AS s FROM (VALUES (1), (2), (3)) AS v(a)",
         R"~(SELECT SUM(ALL "C_76"."a") AS "C_73"  FROM (VALUES (1) UNION ALL VALUES (2)  UNION ALL VALUES (3) )  AS "C_76"("a")  )~",
         R"~(SELECT SUM(`C_76`.`a`) AS `C_73`  FROM (VALUES (1) UNION ALL VALUES (2)  UNION ALL VALUES (3) )  `C_76`(`a`)  )~", nullptr, nullptr},
        {u"SELECT * FROM (VALUES (1, 2), (3, 4)) AS v(a, b)",
         R"~(SELECT "C_76"."a", "C_76"."b"  FROM (VALUES (1, 2) UNION ALL VALUES (3, 4) )  AS "C_76"("a", "b") )~",
         R"~(SELECT `C_76`.`a` AS `C_43`, `C_76`.`b` AS `C_0`  FROM (VALUES (1, 2) UNION ALL VALUES (3, 4) )  `C_76`(`a`, `b`) )~", nullptr, nullptr},
        {u"SELECT a, b FROM (VALUES (1, 'x'), (2, NULL)) v(a, b) WHERE a > 1 ORDER BY b",
         R"~(SELECT "C_76"."a", "C_76"."b"  FROM (VALUES (1, 'x') UNION ALL VALUES (2, NULL) )  AS "C_76"("a", "b") WHERE ("C_76"."a" > 1)   ORDER BY "C_76"."b" ASC )~",
         R"~(SELECT `C_76`.`a` AS `C_43`, `C_76`.`b` AS `C_0`  FROM (VALUES (1, 'x') UNION ALL VALUES (2, NULL) )  `C_76`(`a`, `b`) WHERE (`C_76`.`a` > 1)   ORDER BY `C_0` ASC )~", nullptr, nullptr},
        {u"SELECT a, COUNT(*) FROM (VALUES (1), (1), (2)) v(a) GROUP BY a",
         R"~(SELECT "C_76"."a", COUNT(*) AS "C_455850525f31"  FROM (VALUES (1) UNION ALL VALUES (1)  UNION ALL VALUES (2) )  AS "C_76"("a") GROUP BY "C_76"."a"  )~",
         R"~(SELECT `C_76`.`a` AS `C_43`, COUNT(1) AS `C_455850525f31`  FROM (VALUES (1) UNION ALL VALUES (1)  UNION ALL VALUES (2) )  `C_76`(`a`) GROUP BY `C_76`.`a`  )~", nullptr, nullptr},
        {u"SELECT v.a, u.c FROM (VALUES (1), (2)) v(a) JOIN u ON v.a = u.c",
         R"~(SELECT "C_76"."a", "C_75"."c"  FROM (VALUES (1) UNION ALL VALUES (2) )  AS "C_76"("a") INNER JOIN "u"  AS "C_75" ON ("C_76"."a" = "C_75"."c")  )~",
         R"~(SELECT `C_76`.`a` AS `C_43`, `C_75`.`c` AS `C_0`  FROM (VALUES (1) UNION ALL VALUES (2) )  `C_76`(`a`) JOIN `u`  `C_75` ON (`C_76`.`a` = `C_75`.`c`)  )~", nullptr, nullptr},
        {u"SELECT x.a, y.a FROM (VALUES (1)) x(a), (VALUES (1 + 1)) y(a)",
         R"~(SELECT "C_78"."a", "C_79"."a"  FROM (VALUES (1))  AS "C_78"("a") CROSS JOIN (VALUES ((1 + 1)))  AS "C_79"("a")  )~",
         R"~(SELECT `C_78`.`a` AS `C_43`, `C_79`.`a` AS `C_0`  FROM (VALUES (1))  `C_78`(`a`) JOIN (VALUES ((1 + 1)))  `C_79`(`a`)  )~", nullptr, nullptr},
        {u"SELECT x FROM (VALUES (1) UNION ALL SELECT a FROM t) v(x)",
         R"~(SELECT "C_76"."x"  FROM (VALUES (1) UNION ALL SELECT "C_74"."a"  FROM "t"  AS "C_74"  )  AS "C_76"("x") )~",
         R"~(SELECT `C_76`.`x` AS `C_1`  FROM (VALUES (1) UNION ALL SELECT `C_74`.`a` AS `C_0`  FROM `t`  `C_74`  )  `C_76`(`x`) )~", nullptr, nullptr},
        {u"SELECT z.a FROM (SELECT a FROM (VALUES (1), (2)) v(a) WHERE EXISTS (SELECT c FROM u WHERE c = v.a)) z",
         R"~(SELECT "a"  FROM (SELECT "C_76"."a"  FROM (VALUES (1) UNION ALL VALUES (2) )  AS "C_76"("a") WHERE EXISTS (SELECT "C_75"."c"  FROM "u"  AS "C_75" WHERE ("C_75"."c" = "C_76"."a")  )  )  AS "C_7a" )~",
         R"~(SELECT `C_0` AS `C_1`  FROM (SELECT `C_76`.`a` AS `C_0`  FROM (VALUES (1) UNION ALL VALUES (2) )  `C_76`(`a`) WHERE EXISTS (SELECT `C_75`.`c` AS `C_43`  FROM `u`  `C_75` WHERE (`C_75`.`c` = `C_76`.`a`)  )  )  `C_7a` )~", nullptr, nullptr},
        // Grouped above a derived table, its column is the name the table exports.
        {u"SELECT x, COUNT(*) FROM (SELECT a AS x FROM t) d GROUP BY x",
         R"~(SELECT "C_78", COUNT(*) AS "C_455850525f31"  FROM (SELECT "C_74"."a" AS "C_78"  FROM "t"  AS "C_74" )  AS "C_64" GROUP BY "C_78"  )~",
         R"~(SELECT `C_78` AS `C_43`, COUNT(1) AS `C_455850525f31`  FROM (SELECT `C_74`.`a` AS `C_78`  FROM `t`  `C_74` )  `C_64` GROUP BY `C_78`  )~", nullptr, nullptr},
        {u"SELECT y, SUM(x) FROM (SELECT a AS x, b + 1 AS y FROM t) d JOIN u ON d.x = u.c GROUP BY y HAVING SUM(x) > 1",
         R"~(SELECT "C_79", SUM(ALL "C_78") AS "C_455850525f31"  FROM (SELECT "C_74"."a" AS "C_78", ("C_74"."b" + 1) AS "C_79"  FROM "t"  AS "C_74" )  AS "C_64" INNER JOIN "u"  AS "C_75" ON ("C_78" = "C_75"."c")  GROUP BY "C_79"  HAVING (SUM(ALL "C_78") > 1)  )~",
         R"~(SELECT `C_79` AS `C_43`, SUM(`C_78`) AS `C_455850525f31`  FROM (SELECT `C_74`.`a` AS `C_78`, (`C_74`.`b` + 1) AS `C_79`  FROM `t`  `C_74` )  `C_64` JOIN `u`  `C_75` ON (`C_78` = `C_75`.`c`)  GROUP BY `C_79`  HAVING (SUM(`C_78`) > 1)  )~", nullptr, nullptr},
        // Calls over aggregates and grouped columns, and GROUP BY a select-list alias.
        {u"SELECT {fn CONVERT(AVG(a), SQL_DOUBLE)}, CAST(COUNT(*) AS INTEGER), CAST(MAX(a) AS VARCHAR(10)), ABS(COUNT(*)) FROM t",
         R"~(SELECT CONVERT(AVG(ALL "C_74"."a"), 'SQL_DOUBLE') AS "C_455850525f31", CAST(COUNT(*), 'INTEGER') AS "C_455850525f32", CAST(MAX(ALL "C_74"."a"), 'VARCHAR', 10) AS "C_455850525f33", ABS(COUNT(*)) AS "C_455850525f34"  FROM "t"  AS "C_74"  )~",
         R"~(SELECT CAST(AVG(`C_74`.`a`) AS DOUBLE) AS `C_455850525f31`, CAST(COUNT(1) AS INT) AS `C_455850525f32`, CAST(MAX(`C_74`.`a`) AS VARCHAR(10)) AS `C_455850525f33`, ABS(COUNT(1)) AS `C_455850525f34`  FROM `t`  `C_74`  )~", nullptr, nullptr},
        {u"SELECT {fn ROUND(SUM(a), 2)}, {fn UCASE(MAX(v))} FROM t, s",
         R"~(SELECT ROUND(SUM(ALL "C_74"."a"), 2) AS "C_455850525f31", UCASE(MAX(ALL "C_73"."v")) AS "C_455850525f32"  FROM "t"  AS "C_74" CROSS JOIN "s"  AS "C_73"   )~",
         R"~(SELECT ROUND(SUM(`C_74`.`a`), 2) AS `C_455850525f31`, UCASE(MAX(`C_73`.`v`)) AS `C_455850525f32`  FROM `t`  `C_74` JOIN `s`  `C_73`   )~", nullptr, nullptr},
        {u"SELECT CAST(a AS INTEGER) FROM t GROUP BY a",
         R"~(SELECT CAST("C_74"."a", 'INTEGER') AS "C_455850525f31"  FROM "t"  AS "C_74" GROUP BY "C_74"."a"  )~",
         R"~(SELECT CAST(`C_74`.`a` AS INT) AS `C_455850525f31`  FROM `t`  `C_74` GROUP BY `C_74`.`a`  )~", nullptr, nullptr},
        {u"SELECT a + 1 AS x, COUNT(*) FROM t GROUP BY x",
         R"~(SELECT ("C_74"."a" + 1) AS "C_78", COUNT(*) AS "C_455850525f31"  FROM "t"  AS "C_74" GROUP BY ("C_74"."a" + 1)  )~",
         R"~(SELECT (`C_74`.`a` + 1) AS `C_78`, COUNT(1) AS `C_455850525f31`  FROM `t`  `C_74` GROUP BY (`C_74`.`a` + 1)  )~", nullptr, nullptr},
        // A WITH clause names its definitions' columns, and the query reads them by those
        // names, under the reference's own name where it has one.
        {u"WITH r AS (SELECT a AS k, SUM(b) AS s FROM t GROUP BY k) SELECT x.k, x.s FROM r x WHERE x.s = (SELECT MAX(s) FROM r) ORDER BY x.k",
         R"~(WITH "r"("k", "s") AS (SELECT "C_74"."a" AS "C_6b", SUM(ALL "C_74"."b") AS "C_73"  FROM "t"  AS "C_74" GROUP BY "C_74"."a"  ) SELECT "x"."k", "x"."s"  FROM "r" "x"  WHERE ("x"."s" = (SELECT MAX(ALL "r"."s") AS "C_455850525f31"  FROM "r"   ) )   ORDER BY "x"."k" ASC )~",
         R"~(WITH `r`(`k`, `s`) AS (SELECT `C_74`.`a` AS `C_6b`, SUM(`C_74`.`b`) AS `C_73`  FROM `t`  `C_74` GROUP BY `C_74`.`a`  ) SELECT `x`.`k` AS `C_43`, `x`.`s` AS `C_0`  FROM `r` `x`  WHERE (`x`.`s` = (SELECT MAX(`r`.`s`) AS `C_455850525f31`  FROM `r`   ) )   ORDER BY `C_43` ASC )~", nullptr, nullptr},
        {u"WITH q(a) AS (VALUES (1), (2)), p AS (SELECT a + 1 AS y FROM q) SELECT y, c FROM p JOIN u ON p.y = u.c",
         R"~(WITH "q"("a") AS (VALUES (1) UNION ALL VALUES (2) ), "p"("y") AS (SELECT ("q"."a" + 1) AS "C_79"  FROM "q"  ) SELECT "p"."y", "C_75"."c"  FROM "p"  INNER JOIN "u"  AS "C_75" ON ("p"."y" = "C_75"."c")  )~",
         R"~(WITH `q`(`a`) AS (VALUES (1) UNION ALL VALUES (2) ), `p`(`y`) AS (SELECT (`q`.`a` + 1) AS `C_79`  FROM `q`  ) SELECT `p`.`y` AS `C_43`, `C_75`.`c` AS `C_0`  FROM `p`  JOIN `u`  `C_75` ON (`p`.`y` = `C_75`.`c`)  )~", nullptr, nullptr},
        {u"UPDATE t SET a = 1, b = b + 1 WHERE b = 2",
         R"~(UPDATE "t"  SET "a" = 1, "b" = ("b" + 1) WHERE ("b" = 2))~",
         R"~(UPDATE `t`  SET `a` = 1, `b` = (`b` + 1) WHERE (`b` = 2))~", nullptr, nullptr},
        {u"DELETE FROM t WHERE a = ?",
         R"~(DELETE FROM "t" WHERE ("a" = ?))~",
         R"~(DELETE FROM `t` WHERE (`a` = ?))~", nullptr, nullptr},
        {u"INSERT INTO t SELECT c, d FROM u WHERE c > 1",
         R"~(error InvalidOperation)~",
         R"~(INSERT INTO TABLE `t` SELECT `C_75`.`c` AS `C_43`, `C_75`.`d` AS `C_0`  FROM `u`  `C_75` WHERE (`C_75`.`c` > 1)  )~", nullptr, nullptr},
        {u"INSERT INTO t VALUES (?, ?)",
         R"~(error InvalidOperation)~",
         R"~(INSERT INTO TABLE `t` VALUES (?, ?))~",
         R"~(INSERT INTO TABLE `t` SELECT * FROM ( SELECT ?, ?) AS `74495f`)~", nullptr},
        {u"INSERT INTO t (a, b) VALUES (1, 2), (3, 4)",
         R"~(error InvalidOperation)~",
         R"~(INSERT INTO TABLE `t` VALUES (1, 2), (3, 4))~",
         R"~(INSERT INTO TABLE `t` SELECT * FROM ( SELECT 1, 2 UNION ALL  SELECT 3, 4) AS `74495f`)~", nullptr},
    };

    // Every shape is written as exactly this text by the generic generator and by the dialect
    // on each server, and again the same by a second generation of the same tree.
    TEST_F(TolvaSQLizerTest, EveryStatementShapeKeepsItsText)
    {
        // Two of the shapes read this table. The key and the column names hold characters outside
        // ASCII, so the rows show that quoting keeps them as UTF-8 and that an alias made from
        // them is the hexadecimal form of their bytes, such as c3bc for the letter ü.
        Engine().m_tables["Grüße"] = {{u"straße", SQL_VARCHAR}, {u"名前", SQL_INTEGER}};
        // Pairs a profile with the member that holds its text, so one loop can serve all servers.
        // The order must follow the struct's columns from the newest server to the oldest, because
        // a null text is taken from the entry before it in this array.
        const std::pair<Profile, const char* ShapeCase::*> dialects[] = {
            {SERVER_3_0_1, &ShapeCase::m_server301},
            {SERVER_1_6_HIVE_1_1, &ShapeCase::m_server16},
            {SERVER_1_4, &ShapeCase::m_server14},
        };
        // The generic text is checked first in each pass and the servers after it, all from the
        // same statement.
        for (const ShapeCase& c : SHAPES)
        {
            SCOPED_TRACE(kelvo_wstring(c.m_query).GetAsUTF8());
            // Builds the tree and the fixture's generic generator only. It is asserted, since the
            // code below would otherwise generate from a statement that was not built.
            ASSERT_TRUE(Prepare(c.m_query));
            // Two rounds over the same tree: the second finds whatever names or changes the first
            // one left behind and must still give the same text.
            for (int generation = 0; generation < 2; ++generation)
            {
                std::string generic;
                // The fixture's own Generate works with the generic generator, unlike Generated,
                // which uses the dialect.
                const KelvoTest::Failure failure = Generate(generic);
                EXPECT_EQ(c.m_generic, failure.m_thrown ? "error " + failure.m_keyOrText : generic);
            }
            // Lives outside the loop over the servers on purpose, because it carries the last text
            // given from one server to the next. It is reset for each shape, so a text cannot leak
            // into the following row.
            const char* expected = nullptr;
            for (const auto& [profile, text] : dialects)
            {
                SCOPED_TRACE(profile.m_name);
                // Takes the row's own text where it has one and otherwise keeps the previous
                // server's. For SELECT a FROM t UNION SELECT c FROM u ORDER BY 1, SERVER_3_0_1
                // sets the plain UNION, the 1.6 server replaces it with the DISTINCT form, and
                // SERVER_1_4, being null, is held to that DISTINCT form as well.
                expected = (nullptr == c.*text) ? expected : c.*text;
                // Must precede Text, which makes the generator for this server.
                On(profile);
                EXPECT_EQ(expected, Text(c.m_query));
                EXPECT_EQ(expected, Generated());
            }
        }
    }

    // The short roads (a WHERE's terms, a select list of literals, an ORDER BY of named items)
    // write what every node's own visit writes: each statement gives the same text, or the
    // same refusal, both ways, from the generic generator and from the dialect on each server,
    // generated twice. The statements mix the terms the roads take with every kind they leave
    // to the visit, at every place a road could stand.
    TEST_F(TolvaSQLizerTest, ShortRoadsWriteWhatTheVisitsWrite)
    {
        // A table with more columns than t or u, so a WHERE clause can hold many different terms
        // and an ORDER BY can name columns that are not tested elsewhere in the statement. Only c6
        // is text, for LIKE, LENGTH and LEFT.
        Engine().m_tables["cost_wide"] = {{u"c1", SQL_INTEGER}, {u"c2", SQL_INTEGER}, {u"c3", SQL_INTEGER},
                                          {u"c4", SQL_INTEGER}, {u"c5", SQL_INTEGER}, {u"c6", SQL_VARCHAR}};
        Engine().m_tables["Grüße"] = {{u"straße", SQL_VARCHAR}, {u"名前", SQL_INTEGER}};
        // The list pairs terms that are simple comparisons with ones that are not, such as CASE,
        // IN, EXISTS, LIKE and nested functions, and puts them in WHERE, HAVING, ON, subqueries,
        // UPDATE and DELETE. No expected text is given, because the two ways of writing are
        // compared only with each other.
        std::vector<const char16_t*> queries = {
            u"SELECT 1",
            u"SELECT 1, 'x', 2.5, NULL, {d '2020-01-02'}, {ts '2020-01-02 03:04:05'}, {t '10:11:12'}, {guid '12345678-1234-1234-1234-123456789012'}",
            u"SELECT 1 AS one, 2 two, 1 + 2, -3, {fn ABS(-4)}, ?",
            u"SELECT DISTINCT 1, 2",
            u"SELECT TOP 2 1",
            u"SELECT 1 UNION SELECT 2",
            u"SELECT 1 FROM t",
            u"SELECT a, 1, 'z' AS z FROM t WHERE 1 = 1",
            u"SELECT (SELECT 1) FROM t WHERE a IN (SELECT 2)",
            u"SELECT c1, c2, c3, c4, c5 FROM cost_wide WHERE c1 > 0 AND {fn ABS(c2)} >= 0 AND {fn MOD(c3, 7)} >= 0 ORDER BY c4, c5",
            u"SELECT c1 FROM cost_wide WHERE c1 > 0 OR c2 < 3 AND NOT (c3 = 4 OR c4 <> 5) ORDER BY c1 DESC, c2",
            u"SELECT c1 FROM cost_wide WHERE NOT c1 = 2",
            u"SELECT c1 FROM cost_wide WHERE c1 = c2 AND c6 = 'a''b' AND c6 LIKE 'x%' AND c3 IS NULL AND c4 BETWEEN 1 AND 2",
            u"SELECT c1 FROM cost_wide WHERE c2 IN (1, 2) AND {fn MOD({fn ABS(c3)}, {fn MOD(c4, 3)})} = 1 AND c1 + 1 > c2 * 2",
            u"SELECT c1 FROM cost_wide WHERE {fn CONVERT(c1, SQL_VARCHAR)} = '1' AND CAST(c2 AS VARCHAR(3)) = c6",
            u"SELECT c1 FROM cost_wide WHERE {fn LENGTH(c6)} > 2 AND {fn LEFT(c6, 1)} = 'a' AND {fn UCASE(c6)} = 'A' AND c5 = ?",
            u"SELECT c1 FROM cost_wide WHERE {fn TIMESTAMPADD(SQL_TSI_DAY, c1, {d '2020-01-01'})} > {ts '2020-01-02 00:00:00'}",
            u"SELECT c1 FROM cost_wide w WHERE EXISTS (SELECT a FROM t WHERE a = w.c1 AND b > 2) AND w.c2 = (SELECT MAX(c) FROM u WHERE c < w.c3)",
            u"SELECT x.c1 FROM (SELECT c1, c2 FROM cost_wide WHERE c2 > 1) x WHERE x.c1 > 0 AND x.c2 < 9 ORDER BY x.c1",
            u"SELECT a, c FROM t JOIN u ON a = c AND b > 1 WHERE a > 0 AND d < 5 ORDER BY c, a DESC",
            u"SELECT a FROM t LEFT OUTER JOIN u ON a = c WHERE d IS NULL AND b = 3",
            u"SELECT a FROM t JOIN u ON a < c WHERE b = 2",
            u"SELECT a, COUNT(*) FROM t WHERE b > 0 GROUP BY a HAVING COUNT(*) > 1 AND a < 5 ORDER BY a",
            u"SELECT a + b AS s, b FROM t WHERE a > 1 ORDER BY s, 2 DESC",
            u"SELECT a AS x FROM t ORDER BY x, b, a + 1",
            u"SELECT DISTINCT TOP 3 a, b FROM t WHERE b <> 0 ORDER BY b",
            u"SELECT a FROM t WHERE a > 1 UNION SELECT c FROM u WHERE d < 2 ORDER BY 1",
            u"SELECT * FROM t WHERE a = 1",
            u"SELECT CASE WHEN a > 1 THEN 1 ELSE 0 END FROM t WHERE CASE WHEN b > 2 THEN a ELSE b END = 3",
            u"UPDATE t SET a = 1, b = b + 1 WHERE b = 2 AND a > {fn ABS(b)}",
            u"DELETE FROM t WHERE a = ? AND b > 1",
            u"INSERT INTO t SELECT c, d FROM u WHERE c > 1 AND {fn MOD(d, 2)} = 0",
            u"INSERT INTO t VALUES (1, 2)",
        };
        // The shapes and the golden statements are added for their variety. Their expected texts
        // play no part here, and each statement runs on all four profiles below rather than on the
        // one its row names.
        for (const ShapeCase& c : SHAPES)
        {
            queries.push_back(c.m_query);
        }
        // This also brings in statements that are refused, such as the one that calls MYFN. For
        // those the two ways must agree on the refusal and its key.
        for (const GoldenCase& c : GOLDEN)
        {
            queries.push_back(c.m_query);
        }
        // One generator's two generations: their texts, or refusals.
        const auto twice = [](auto& io_generator) {
            // Both results are joined into one string, with a line break after each. One
            // comparison then covers the first generation and the repeat, and a difference between
            // the two generations is kept visible too.
            std::string texts;
            for (int generation = 0; generation < 2; ++generation)
            {
                // A new string for each round, so what a refused generation wrote before it failed
                // cannot run into the next result.
                std::string text;
                // The parameter is generic because the generic generator and the dialect are
                // handed in as different types. Only Generate is needed of them.
                const KelvoTest::Failure failure = KelvoTest::CaptureFailure([&] { io_generator.Generate(text); });
                texts += (failure.m_thrown ? "error " + failure.m_keyOrText : text) + "\n";
            }
            return texts;
        };
        for (const char16_t* query : queries)
        {
            // Statements from the two tables can repeat ones in the list, so the trace shows the
            // text itself and not a position.
            SCOPED_TRACE(kelvo_wstring(query).GetAsUTF8());
            ASSERT_TRUE(Prepare(query));
            // The same generic generator writes first by the node visits and then by the short
            // roads. Turning the roads off first makes the visits' text the reference, and the
            // tree is not rebuilt between the two.
            m_generator->SetShortRoads(false);
            const std::string visited = twice(*m_generator);
            m_generator->SetShortRoads(true);
            EXPECT_EQ(visited, twice(*m_generator));
            // The four profiles take different branches: functions written natively or rewritten,
            // INSERT with or without a VALUES list, and UNION with or without the DISTINCT
            // rewrite.
            for (const Profile& profile : {SERVER_3_0_1, SERVER_2_2, SERVER_1_6_HIVE_1_1, SERVER_1_4})
            {
                SCOPED_TRACE(profile.m_name);
                On(profile);
                // Built after On, so the generator is made for this profile. Asserted because
                // m_dialect is null after a failed build and the next line uses it.
                ASSERT_TRUE(PrepareDialect(query));
                m_dialect->SetShortRoads(false);
                const std::string dialectVisited = twice(*m_dialect);
                // A new tree and generator, so the second text cannot profit from names the first
                // run gave. SetShortRoads is not called on it: the generator is compared in the
                // state it is made in. The check therefore has its point only as long as the short
                // roads are on by default.
                ASSERT_TRUE(PrepareDialect(query));
                EXPECT_EQ(dialectVisited, twice(*m_dialect));
            }
        }
    }

    // A select list of literals over no table is written without its level built: the items'
    // names (renames made unique against each other and the generated names, long and
    // non-ASCII aliases, items named or not) and the literals' dialect forms must come out as
    // the walk writes them, on every server and with the option that names every item off.
    TEST_F(TolvaSQLizerTest, ASelectOfLiteralsIsWrittenAsItsWalkWritesIt)
    {
        // Two items with the same alias of 60 letters, so the names are both long and in need of
        // being told apart. The string is a local with a name because the array below keeps a
        // pointer into it.
        const std::u16string longAlias = u"SELECT 1 AS " + std::u16string(60, u'l') + u", 2 AS " + std::u16string(60, u'l');
        // The aliases are chosen for the naming rules: a, a and A clash with one another, and
        // C_61, C_0 and C_43 look like names the generator makes itself. Lengths from one to eight
        // letters, quotes, a backquote and letters outside ASCII follow. The last three statements
        // hold an expression, a marker or a table, so they are more than a list of literals.
        const char16_t* const queries[] = {
            u"SELECT 1",
            u"SELECT 1 AS a, 2 AS a, 3 AS A, 4, 5 AS C_61, 6 AS C_0, 7 AS C_43, 8",
            u"SELECT 1 AS b, 2 AS bc, 3 AS bcd, 4 AS bcde, 5 AS bcdef, 6 AS bcdefg, 7 AS bcdefgh, 8 AS bcdefghi",
            u"SELECT 'it''s' AS \"a b\", 'x' AS \"`q`\", '' AS e",
            u"SELECT 1 AS \"Grüße\", 2 AS 名前, 3",
            longAlias.c_str(),
            u"SELECT {d '2020-01-02'} AS d, {t '10:11:12'}, {ts '2020-01-02 03:04:05'}, {guid '12345678-1234-1234-1234-123456789012'}",
            u"SELECT 0x1F, 2.5E3, 1.25, 'a' AS x, -3",
            u"SELECT 1, 2 + 3",
            u"SELECT 1, ?",
            u"SELECT 1 FROM k",
        };
        // Works on the current m_dialect, so the loop body must have prepared it. The second text
        // guards against names being made unique against those of the first.
        const auto twice = [this]() { return Generated() + "\n" + Generated(); };
        for (const char16_t* query : queries)
        {
            SCOPED_TRACE(kelvo_wstring(query).GetAsUTF8());
            for (const Profile& profile : {SERVER_3_0_1, SERVER_2_2, SERVER_1_4})
            {
                SCOPED_TRACE(profile.m_name);
                On(profile);
                // With the option off, an item may stay without an alias. Both settings are tried
                // because the choice between naming an item and leaving it bare must come out the
                // same on either road.
                for (const bool namesEveryItem : {true, false})
                {
                    SCOPED_TRACE(namesEveryItem);
                    std::string texts[2];
                    // The bool doubles as the index: texts[0] is the full walk's result and
                    // texts[1] the short road's.
                    for (const bool shortRoads : {false, true})
                    {
                        // Rebuilt for each road, since names given to the items in one run could
                        // otherwise be found by the other.
                        ASSERT_TRUE(PrepareDialect(query));
                        m_dialect->SetShortRoads(shortRoads);
                        // The option belongs to the generator and not to m_settings, so it has to
                        // be set again on each new generator, and before its first generation.
                        if (!namesEveryItem)
                        {
                            m_dialect->GetOptions().Disable(Kelvo::SQLizer::SQLIZER_OPT_ALIAS_EVERY_SELECT_ITEM);
                        }
                        texts[shortRoads] = twice();
                    }
                    EXPECT_EQ(texts[0], texts[1]);
                    // Equality alone would also hold if both roads refused the statement. This
                    // line makes sure that a text was written, and it works because no statement
                    // in the list contains the word "error".
                    EXPECT_EQ(std::string::npos, texts[1].find("error")) << texts[1];
                }
            }
        }
    }

    // A generator's column qualifier takes the room the thread's last generator left: two
    // generators alive at once, written in turns and dropped in either order, and one made
    // after them, each write their own qualifiers (a short, a long and a very long one).
    TEST_F(TolvaSQLizerTest, GeneratorsAliveTogetherWriteTheirOwnQualifiers)
    {
        // A correlation name of 150 letters gives a qualifier of 302 characters, "C_" and two
        // hexadecimal digits per letter. Next to the qualifier of t, which is C_74, that spans a
        // wide range of sizes for the room that is passed on.
        const std::u16string veryLong = u"SELECT a FROM t " + std::u16string(150, u'q');
        const char16_t* const queries[] = {
            u"SELECT a FROM t WHERE b = 1",
            u"SELECT c FROM u a_rather_long_correlation_name WHERE d = 2",
            veryLong.c_str(),
        };
        // Each statement's text from a generator alone.
        std::vector<std::string> alone;
        // PrepareDialect drops the generator before it makes the next one, so these reference
        // texts come from one generator at a time. They are asserted to be texts, because a
        // refusal repeated later would match without showing anything.
        for (const char16_t* query : queries)
        {
            alone.push_back(Text(query));
            ASSERT_EQ(std::string::npos, alone.back().find("error")) << alone.back();
        }
        // One tree per statement, because the fixture's m_statementTree can hold just one and
        // several generators are alive below. The vector is declared before them, so the trees
        // outlive the generators that point into them.
        std::vector<std::unique_ptr<Kelvo::SQLEngine::AEStatement>> trees(std::size(queries));
        // Builds the statement's tree into its slot and puts a generator over it. A second call
        // for the same index builds into the same slot, so a generator made earlier for that index
        // must be gone by then.
        const auto make = [&](std::size_t in_query) {
            EXPECT_FALSE(KelvoTest::BuildStatement(Engine(), queries[in_query], trees[in_query]).m_thrown);
            return Kelvo::Tolva::CreateTolvaSQLizer(trees[in_query].get(), KelvoTest::ParseText(Engine(), queries[in_query]),
                                                     m_settings, nullptr);
        };
        // Without CaptureFailure: an exception would end the test as a failure, which is right
        // here since all three statements gave a text above.
        const auto generate = [](TolvaSQLizer& io_generator) {
            std::string text;
            io_generator.Generate(text);
            return text;
        };
        // Runs the whole sequence twice, releasing either the older or the younger generator
        // first. The room left for the next generator then comes from a different one each time.
        for (const bool firstDropsFirst : {true, false})
        {
            SCOPED_TRACE(firstDropsFirst);
            std::unique_ptr<TolvaSQLizer> first = make(0);
            // Both generators exist before either writes. If they used one buffer for their
            // qualifiers, making this one would already have spoiled the first one's.
            std::unique_ptr<TolvaSQLizer> second = make(1);
            // They are written in the order second, first, second. The repeat shows that the first
            // one's text did not change the qualifier the second one holds.
            EXPECT_EQ(alone[1], generate(*second));
            EXPECT_EQ(alone[0], generate(*first));
            EXPECT_EQ(alone[1], generate(*second));
            (firstDropsFirst ? first : second).reset();
            // Made while one generator is still alive and the other has just left its room. Its
            // qualifier is by far the longest, so the room has to grow without touching the
            // survivor's.
            std::unique_ptr<TolvaSQLizer> third = make(2);
            EXPECT_EQ(alone[2], generate(*third));
            // The survivor is written again after the third. It is the second generator when the
            // first was dropped, and the first otherwise, so the expected text is chosen by the
            // same flag.
            EXPECT_EQ(firstDropsFirst ? alone[1] : alone[0], generate(firstDropsFirst ? *second : *first));
            // All three go before the loop below, which builds new trees into the slots these
            // generators point at.
            third.reset();
            first.reset();
            second.reset();
            // Each generator here lives for one pass, so it takes over from the one before it,
            // from the short qualifier up to the very long one.
            for (std::size_t query = 0; query < std::size(queries); ++query)
            {
                std::unique_ptr<TolvaSQLizer> again = make(query);
                EXPECT_EQ(alone[query], generate(*again));
            }
        }
    }

    /// The statement's tree as the trace log writes it, without what writing it as text renames:
    /// node ids, the names by which tables are referred to and the aliases given to select-list
    /// items.
    std::string TreeShape(Kelvo::SQLEngine::AENode* in_root)
    {
        // Works on the logged XML as plain text: attributes and tags that depend on naming are cut
        // out or replaced, and what is left is compared as a string. It reads the tree's current
        // state, so it matters whether it is called before or after a generation.
        std::string xml;
        Kelvo::Tolva::TolvaAETreeXmlGenerator().Generate(in_root, xml);
        // Node numbers come from the order in which nodes were made, so two equal trees built from
        // different texts may differ in them.
        xml = std::regex_replace(xml, std::regex(" (id|ref)=\"[0-9]+\""), "");
        // Only the opening and closing tags are removed. What stands between them stays, so the
        // renamed expression itself still takes part in the comparison.
        xml = std::regex_replace(xml, std::regex("<RENAME columnAlias=\"[^\"]*\">|</RENAME>"), "");
        // The tables are numbered in tree order, and every name a table is known by (a
        // column's table name too) is replaced by its number.
        std::map<std::string, std::string> numbers;
        // Kept in a variable because a regex iterator holds a pointer to its pattern, which must
        // live as long as the loop does. The same goes for the one further down.
        const std::regex correlation("correlationName=\"([^\"]*)\"");
        for (std::sregex_iterator match(xml.begin(), xml.end(), correlation); match != std::sregex_iterator(); ++match)
        {
            // A name that is already in the map keeps its first number, as emplace does not
            // overwrite. The size is read before the insertion, so the first name becomes R0 and
            // the next new one R1. A table called t in one tree and C_74 in the other gets R0 in
            // both.
            numbers.emplace((*match)[1], "R" + std::to_string(numbers.size()));
        }
        // The result is put together in a second string, because the matches point into xml and
        // changing it during the loop would invalidate them.
        std::string shape;
        const std::regex named("(tableName|correlationName)=\"([^\"]*)\"");
        // The end of the last replaced attribute in xml. Each step copies the untouched text from
        // here up to the next match, and the return statement adds what follows the last one. With
        // no match at all the whole text is returned unchanged.
        std::size_t copied = 0;
        for (std::sregex_iterator match(xml.begin(), xml.end(), named); match != std::sregex_iterator(); ++match)
        {
            // A table name that is not also a correlation name is not in the map and is kept as it
            // is. Two trees that read different tables therefore still differ.
            const auto known = numbers.find((*match)[2]);
            shape += xml.substr(copied, static_cast<std::size_t>(match->position()) - copied);
            shape += std::string((*match)[1]) + "=\"" + ((numbers.end() == known) ? std::string((*match)[2]) : known->second) + "\"";
            copied = static_cast<std::size_t>(match->position() + match->length());
        }
        return shape + xml.substr(copied);
    }

    // A chain of joins is written flat, and the server reads back the tree it was written
    // from: the text, with the server's quotes made standard ones, builds the same tree
    // again. No derived table appears, so the text grows with the joins alone.
    TEST_F(TolvaSQLizerTest, JoinChainsParseBackToTheTreeTheyWereWrittenFrom)
    {
        // These fixed statements mix the kinds of outer join, repeat a table under a second name,
        // and join on conditions with AND and OR. They add ORDER BY, GROUP BY and an aggregate, so
        // more than the FROM clause has to survive the way back.
        std::vector<std::u16string> queries = {
            u"SELECT * FROM t LEFT OUTER JOIN u ON a = c JOIN s ON v = w RIGHT OUTER JOIN t t2 ON t2.a = c "
            u"FULL OUTER JOIN u u2 ON u2.d = b",
            u"SELECT t.a, u2.d FROM t JOIN u ON a = c RIGHT OUTER JOIN u u2 ON u2.c = a WHERE b = 1 ORDER BY 2",
            u"SELECT a, MAX(d) FROM t JOIN u ON a = c AND b = d JOIN s ON v = w OR v = 'x' GROUP BY a",
        };
        // Adds chains of one to six joins in which odd joins are inner and even ones are left
        // outer. For two joins the text is SELECT t0.a, t2.b FROM t t0 JOIN t t1 ON t0.a = t1.a
        // LEFT OUTER JOIN t t2 ON t1.a = t2.a.
        for (int joins = 1; joins <= 6; ++joins)
        {
            std::string chain = "SELECT t0.a, t" + std::to_string(joins) + ".b FROM t t0";
            for (int join = 1; join <= joins; ++join)
            {
                const std::string previous = "t" + std::to_string(join - 1);
                const std::string next = "t" + std::to_string(join);
                chain += ((0 == join % 2) ? " LEFT OUTER JOIN t " : " JOIN t ") + next + " ON " + previous + ".a = " + next + ".a";
            }
            // Widens the text one character at a time, which is correct because it is pure ASCII.
            queries.emplace_back(chain.begin(), chain.end());
        }
        for (const std::u16string& query : queries)
        {
            SCOPED_TRACE(kelvo_wstring(query).GetAsUTF8());
            ASSERT_TRUE(PrepareDialect(query.c_str()));
            // Taken as a string before anything is generated and before the tree is replaced
            // further down. The second tree is also read before it is written, so both are seen in
            // the same state.
            const std::string original = TreeShape(m_statementTree.get());
            const std::string text = Generated();
            // A join that had to be nested would begin a derived table with this text, as some of
            // the shapes above do. Its absence shows that the chain stayed flat.
            EXPECT_EQ(std::string::npos, text.find("( SELECT")) << text;
            std::u16string written(text.begin(), text.end());
            // The parser reads standard double quotes, so the server's backquotes are exchanged.
            // That is a plain replacement because no name in these statements holds a quote of
            // either kind.
            std::replace(written.begin(), written.end(), u'`', u'"');
            // Builds a new tree from the generated text in place of the first one. From here on
            // m_statementTree is the tree that was read back.
            ASSERT_TRUE(PrepareDialect(written.c_str())) << text;
            EXPECT_EQ(original, TreeShape(m_statementTree.get())) << text;
        }
    }

    // Each ODBC escape reaches the server as a form it takes with ODBC's meaning; the texts
    // around the call (aliases, spacing) are the golden corpus's business.
    TEST_F(TolvaSQLizerTest, EscapesAreWrittenInTheServersTerms)
    {
        // Only a fragment is expected, enough to fix the form of the call. TRUNCATE must cut
        // towards zero, so -1.2345 to two places uses CEIL and gives -1.23, where FLOOR would give
        // -1.24. CURRENT_TIMESTAMP(3) divides the microseconds by 1000 and multiplies back, so
        // 123456 becomes 123000. The LIMIT fragments end in a space so that a longer number cannot
        // match.
        const std::pair<const char16_t*, const char*> cases[] = {
            {u"SELECT {fn INSERT(y, 2, 3, 'XY')} FROM n", "overlay(`C_6e`.`y` PLACING 'XY' FROM 2 FOR 3)"},
            {u"SELECT {fn LENGTH(y)} FROM n", "LENGTH(RTRIM(`C_6e`.`y`))"},
            {u"SELECT {fn TRUNCATE(x, 1)} FROM n",
             "CAST(CASE WHEN ABS(`C_6e`.`x`) >= 1e15 THEN CASE WHEN (1) >= 0 OR ABS(`C_6e`.`x`) = CAST('Infinity' AS DOUBLE) THEN "
             "`C_6e`.`x` ELSE (`C_6e`.`x`) - (`C_6e`.`x`) % POWER(10, -(1)) END WHEN `C_6e`.`x` < 0 THEN CEIL(`C_6e`.`x`, 1) ELSE "
             "FLOOR(`C_6e`.`x`, 1) END AS DOUBLE)"},
            {u"SELECT {fn TRUNCATE(-1.2345, 2)} FROM n", "CASE WHEN (- 1.2345) < 0 THEN CEIL((- 1.2345), 2) ELSE FLOOR((- 1.2345), 2) END"},
            {u"SELECT {fn DATABASE()} FROM n", "SELECT current_database() AS"},
            {u"SELECT {fn CURTIME()}, {fn CURRENT_TIME()} FROM n",
             "SELECT date_format(current_timestamp(), 'HH:mm:ss') AS `C_455850525f31`, date_format(current_timestamp(), 'HH:mm:ss') AS"},
            {u"SELECT {fn CURRENT_TIME(3)} FROM n", "date_format(current_timestamp(), 'HH:mm:ss.SSS')"},
            {u"SELECT {fn CURRENT_TIMESTAMP(3)} FROM n", "timestamp_micros(unix_micros(current_timestamp()) DIV 1000 * 1000)"},
            {u"SELECT {guid '12345678-1234-1234-1234-123456789012'} FROM n", "SELECT '12345678-1234-1234-1234-123456789012' AS"},
            {u"SELECT {t '13:45:30'} FROM n", "SELECT '13:45:30' AS"},
            {u"SELECT {fn TIMESTAMPADD(SQL_TSI_DAY, 3, {d '2020-01-01'})} FROM n",
             "CAST(DATE '2020-01-01' AS TIMESTAMP) + make_interval(0, 0, 0, 3)"},
            {u"SELECT {fn TIMESTAMPADD(SQL_TSI_DAY, 3, z)} FROM n", "SELECT `C_6e`.`z` + make_interval(0, 0, 0, 3)"},
            {u"SELECT {fn TIMESTAMPADD(SQL_TSI_FRAC_SECOND, 500000000, z)} FROM n",
             "make_interval(0, 0, 0, 0, 0, 0, 0.000000001 * 500000000)"},
            {u"SELECT {fn EXTRACT(YEAR FROM {d '2020-02-03'})} FROM n", "EXTRACT(YEAR FROM DATE '2020-02-03')"},
            // LIMIT skip, count (also the standard OFFSET ... FETCH): the skip reaches the server.
            {u"SELECT x FROM n ORDER BY x LIMIT 1, 2", "LIMIT 2 OFFSET 1 "},
            {u"SELECT x FROM n LIMIT 3, 4", "LIMIT 4 OFFSET 3 "},
            {u"SELECT {fn CONVERT(y, SQL_FLOAT)}, {fn CONVERT(y, SQL_BINARY)} FROM n",
             "CAST(`C_6e`.`y` AS DOUBLE) AS `C_455850525f31`, CAST(`C_6e`.`y` AS BINARY)"},
        };
        for (const auto& [query, fragment] : cases)
        {
            // Runs on the profile that SetUp chose. A refusal or a failed build also ends up in
            // this string, and the failure message prints it in full.
            const std::string text = Text(query);
            EXPECT_NE(std::string::npos, text.find(fragment)) << kelvo_wstring(query).GetAsUTF8() << "\n" << text;
        }
    }

    /// Parameter values as the application binds them, and the sets they form.
    class TolvaSQLizerParameterTest : public TolvaSQLizerTest
    {
    protected:
        // Makes an empty value of one SQL type and keeps it for the length of the test. The
        // vectors hold smart pointers, so the raw pointers handed out stay good when a vector
        // grows. The value is made from its metadata object, which is therefore stored first and
        // released last.
        Kelvo::Support::SqlData* Make(std::int16_t in_sqlType)
        {
            m_metadata.push_back(m_metadataFactory.CreateNewSqlTypeMetadata(in_sqlType, false));
            m_data.push_back(m_dataFactory.CreateNewSqlData(m_metadata.back().get()));
            return m_data.back().get();
        }

        // For types of a fixed size. The argument's own type decides how many bytes are written
        // into the buffer, which is why the callers spell out types such as std::int16_t for
        // SQL_SMALLINT and std::int64_t for SQL_BIGINT.
        template <typename T>
        Kelvo::Support::SqlData* Value(std::int16_t in_sqlType, const T& in_value)
        {
            Kelvo::Support::SqlData* data = Make(in_sqlType);
            *static_cast<T*>(data->GetBuffer()) = in_value;
            return data;
        }

        // For text, which has a length of its own. The length is set before the buffer is fetched
        // and filled. It counts bytes, so a value may hold a NUL or UTF-8 sequences and still
        // arrive whole, and an empty string is a value of length zero, not NULL.
        Kelvo::Support::SqlData* Chars(const std::string& in_bytes)
        {
            Kelvo::Support::SqlData* data = Make(SQL_VARCHAR);
            data->SetLength(static_cast<std::uint32_t>(in_bytes.size()));
            std::memcpy(data->GetBuffer(), in_bytes.data(), in_bytes.size());
            return data;
        }

        /// The sources of one set: parameter i + 1 takes in_values[i] (null is NULL).
        std::vector<Kelvo::DSI::IParameterSource*> Sources(const std::vector<Kelvo::Support::SqlData*>& in_values)
        {
            std::vector<Kelvo::DSI::IParameterSource*> sources;
            for (std::size_t i = 0; i < in_values.size(); ++i)
            {
                // Parameter numbers start at 1, as in ODBC, while the vector starts at 0. The
                // source is owned by m_sources, and the returned vector only refers to it.
                m_sources.push_back(std::make_unique<ValueSource>(static_cast<std::uint16_t>(i + 1), in_values[i]));
                // Sources from earlier calls stay in m_sources until the test ends, so a generator
                // that still refers to an old set does not point at freed memory.
                sources.push_back(m_sources.back().get());
            }
            return sources;
        }

        /// The text generated with the set's values written in, or "error <key>".
        std::string WithValues(const std::vector<Kelvo::Support::SqlData*>& in_values)
        {
            // The sources hold for one generation only, so they are handed over again in each
            // call. A later Generated without them writes the markers.
            m_dialect->SetParamSources(Sources(in_values), 1);
            return Generated();
        }

        // The members below depend on one another from top to bottom: the factories make the
        // metadata and the data, and the sources refer to the data. Reverse destruction then
        // releases the users before what they use. As members of the derived fixture they also go
        // before m_dialect does.
        Kelvo::Support::SqlTypeMetadataFactory m_metadataFactory{Kelvo::Support::ENC_UTF8, Kelvo::Support::ENC_UTF16_LE};
        Kelvo::Support::SqlDataFactory m_dataFactory;
        std::vector<std::unique_ptr<Kelvo::Support::SqlTypeMetadata>> m_metadata;
        std::vector<std::unique_ptr<Kelvo::Support::SqlData>> m_data;
        std::vector<std::unique_ptr<ValueSource>> m_sources;
    };

    // Servers older than Hive 1.2 have no UNION DISTINCT: every parameter set generates the
    // statement again, and the second text must still remove duplicates.
    TEST_F(TolvaSQLizerParameterTest, AUnionOnHive11KeepsItsDistinctForEveryParameterSet)
    {
        // The profile has to be set before the generator is made, and here it is the whole point:
        // on it the UNION is written as SELECT DISTINCT over a UNION ALL.
        On(SERVER_1_6_HIVE_1_1);
        ASSERT_TRUE(PrepareDialect(u"SELECT a FROM t WHERE a = ? UNION SELECT c FROM u"));
        // The percent sign marks where the value goes. It occurs nowhere else in the text, so the
        // first match is the right one, and it cannot be confused with a marker that was written
        // by mistake.
        const std::string expected =
            R"( SELECT DISTINCT  `C_53`.`C_0` `C_0`  FROM  (SELECT `C_74`.`a` AS `C_0`  FROM `t`  `C_74` WHERE (`C_74`.`a` = %)  )"
            R"( UNION ALL SELECT `C_75`.`c` AS `C_0`  FROM `u`  `C_75`    )`C_53`)";
        // Two values in turn through one generator. If the rewrite changed the tree's UNION into
        // UNION ALL for good, the second text would come without its SELECT DISTINCT and keep
        // duplicates.
        for (const std::int32_t value : {1, 2})
        {
            std::string text = expected;
            text.replace(text.find('%'), 1, std::to_string(value));
            EXPECT_EQ(text, WithValues({Value(SQL_INTEGER, value)}));
        }
        // The sources served their generation only: without new ones the marker is written.
        std::string marker = expected;
        // The third generation has no values and must still carry the DISTINCT, with the marker
        // back in its place.
        marker.replace(marker.find('%'), 1, "?");
        EXPECT_EQ(marker, Generated());
    }

    // Values are literals of the server's SQL whatever they hold: quotes and backslashes are
    // escaped, NUL cannot end the literal, characters stay UTF-8, and numbers keep the C
    // locale's form with NaN and the infinities as casts (as words they would be names).
    TEST_F(TolvaSQLizerParameterTest, InlinedValuesStayOneLiteralEach)
    {
        // One text marker and three numeric ones, so each pass can test a string together with
        // NaN, an infinity and an ordinary number.
        ASSERT_TRUE(PrepareDialect(u"SELECT y FROM n WHERE y = ? OR x IN (?, ?, ?)"));
        // Copied into a string because the pointer that setlocale returns may be overwritten by
        // the next call. The assertion that could leave the test early stands before this line, so
        // once the locale is changed the end that restores it is reached.
        const std::string saved = std::setlocale(LC_ALL, nullptr);
        // German writes a decimal comma, so a number formatted through the C locale would come out
        // as 1,5 and split into two values in the list. Where the locale is not installed,
        // setlocale returns null and changes nothing, and the checks run under the current one.
        const bool german = (nullptr != std::setlocale(LC_ALL, "de_DE.UTF-8"));
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        struct Row
        {
            std::string m_value;
            const char* m_literal;
        };
        // Each value paired with its literal. A quote and a backslash get a backslash before them,
        // and a NUL byte is written as a backslash and a zero. The NUL row gives its length, since
        // the string would otherwise end at that byte. The last row's bytes, of four and two per
        // character, must pass through unchanged.
        const Row rows[] = {
            {"it's", R"('it\'s')"},
            {"back\\slash\\", R"('back\\slash\\')"},
            {std::string("nul\0x", 5), R"('nul\0x')"},
            {"'; DROP TABLE t; --", R"('\'; DROP TABLE t; --')"},
            {"\xF0\x9F\x98\x80 \xC3\xA9", "'\xF0\x9F\x98\x80 \xC3\xA9'"},
        };
        for (const Row& row : rows)
        {
            // The same generator serves all rows, with a full set of four values in each call.
            const std::string text =
                WithValues({Chars(row.m_value), Value(SQL_DOUBLE, nan), Value(SQL_DOUBLE, inf), Value(SQL_DOUBLE, 1.5)});
            // The search includes the equals sign before and the bracket after the literal, so it
            // would fail if the value ended early or ran on into the rest of the statement.
            EXPECT_NE(std::string::npos, text.find(std::string("= ") + row.m_literal + ")")) << text;
            EXPECT_NE(std::string::npos, text.find("IN (CAST('NaN' AS DOUBLE), CAST('Infinity' AS DOUBLE), 1.5e+00)")) << text;
        }
        // The second half of the cases: a null entry is written as NULL, a negative number keeps
        // its sign, negative infinity is a cast, and zero is 0e+00.
        const std::string text = WithValues({nullptr, Value(SQL_DOUBLE, -2.25), Value(SQL_DOUBLE, -inf), Value(SQL_DOUBLE, 0.0)});
        EXPECT_NE(std::string::npos, text.find("= NULL)")) << text;
        EXPECT_NE(std::string::npos, text.find("IN (-2.25e+00, CAST('-Infinity' AS DOUBLE), 0e+00)")) << text;
        // The locale belongs to the whole process, so it has to be put back for the tests that
        // follow.
        std::setlocale(LC_ALL, saved.c_str());
        // Leaves a note that the decimal comma was not tried, as the test passes without the
        // German locale too.
        if (!german)
        {
            GTEST_LOG_(INFO) << "no de_DE.UTF-8 locale here: the numbers were checked under " << saved;
        }
    }

    // A row count is written bare in every set's text (the server takes an INT only there),
    // whatever integer type it was bound as, while the same type elsewhere keeps its cast.
    TEST_F(TolvaSQLizerParameterTest, ARowCountIsWrittenBareInEverySetsText)
    {
        ASSERT_TRUE(PrepareDialect(u"SELECT a FROM t WHERE a = ? LIMIT ?"));
        // Value and count differ in each set. That matters for the last check in the loop, which
        // looks for a cast of the count and must not find the cast of the value. The last count is
        // the largest 32-bit integer, although it is bound as a BIGINT.
        const std::pair<std::int64_t, std::int64_t> sets[] = {{1, 5}, {2, 7}, {3, 2147483647}};
        for (const auto& [value, count] : sets)
        {
            const std::string text = WithValues({Value(SQL_BIGINT, value), Value(SQL_BIGINT, count)});
            // The value in the WHERE clause shows that the bare form is due to the place and not
            // to the type: the same SQL_BIGINT is written as a cast here.
            EXPECT_NE(std::string::npos, text.find("= CAST(" + std::to_string(value) + " AS BIGINT))")) << text;
            EXPECT_NE(std::string::npos, text.find("LIMIT " + std::to_string(count) + " ")) << text;
            EXPECT_EQ(std::string::npos, text.find("CAST(" + std::to_string(count))) << text;
        }
        // The same for SQL_SMALLINT, with the statement prepared once and the types changing from
        // one set to the next. What was learned about a marker's type in an earlier set must not
        // stick.
        const std::string text = WithValues({Value(SQL_SMALLINT, std::int16_t{4}), Value(SQL_SMALLINT, std::int16_t{9})});
        EXPECT_NE(std::string::npos, text.find("= CAST(4 AS SMALLINT))")) << text;
        EXPECT_NE(std::string::npos, text.find("LIMIT 9 ")) << text;
    }

    // A set with fewer values than the statement has markers fails the statement; nothing
    // past the given sources is read.
    TEST_F(TolvaSQLizerParameterTest, AMissingValueIsRefused)
    {
        // Two markers, while the first set below brings one value.
        ASSERT_TRUE(PrepareDialect(u"SELECT a FROM t WHERE a = ? AND b = ?"));
        EXPECT_EQ("error TolvaParameterValueMissing", WithValues({Value(SQL_INTEGER, 1)}));
        // This list has an entry for both markers, but the second is null. A null source is
        // refused as well, unlike a source whose value is null, which is written as NULL.
        m_dialect->SetParamSources({m_sources.front().get(), nullptr}, 1);
        EXPECT_EQ("error TolvaParameterValueMissing", Generated());
    }

    // INSERT VALUES writes every set's row into one statement; the sets' sources are gone
    // after the call, so a second call without sets refuses the markers instead of reading them.
    TEST_F(TolvaSQLizerParameterTest, InsertValuesWritesEverySetThenForgetsThem)
    {
        // The column list names y before x, against the table's order. The first marker thus
        // belongs to the second place in the row, and z, which is not named, is written as NULL.
        ASSERT_TRUE(PrepareDialect(u"INSERT INTO n (y, x) VALUES (?, ?)"));
        // Tells a caller that the statement can go through GenerateInsertValues, which takes all
        // the sets at once, instead of being generated per set.
        ASSERT_TRUE(m_dialect->IsInsertValues());
        // Three sets, two with a null on either side. The set with the text a and 1.5 becomes the
        // row (1.5e+00, 'a', NULL), with the values in the table's order.
        ValueSets sets({{Chars("a"), Value(SQL_DOUBLE, 1.5)}, {Chars("b'"), nullptr}, {nullptr, Value(SQL_DOUBLE, 3.0)}});
        std::vector<std::string> statements;
        const KelvoTest::Failure first = KelvoTest::CaptureFailure([&] { statements = m_dialect->GenerateInsertValues(&sets); });
        ASSERT_FALSE(first.m_thrown) << first.m_keyOrText;
        // The number of statements is asserted before the first one is read.
        ASSERT_EQ(1u, statements.size());
        EXPECT_EQ(R"(INSERT INTO TABLE `n` VALUES (1.5e+00, 'a', NULL), (NULL, 'b\'', NULL), (3e+00, NULL, NULL))", statements[0]);

        // A null iterator means that no sets were given. With markers in the statement that is a
        // refusal, and it also shows that the sources of the call before are no longer used.
        const KelvoTest::Failure none = KelvoTest::CaptureFailure([&] { statements = m_dialect->GenerateInsertValues(nullptr); });
        EXPECT_EQ("TolvaParameterValueMissing", none.m_keyOrText);
        // An iterator that holds no set is treated the same way: there is no row to write, so the
        // statement is refused and not sent empty.
        ValueSets empty({});
        EXPECT_EQ("TolvaParameterValueMissing",
                  KelvoTest::CaptureFailure([&] { statements = m_dialect->GenerateInsertValues(&empty); }).m_keyOrText);
        // Generating the statement text alone writes the markers.
        EXPECT_EQ("INSERT INTO TABLE `n` VALUES (?, ?, NULL)", Generated());
    }

    // A thread's pushdown generators share one dialect generator, released after each
    // statement and bound to the next. Whatever statement came before it (one written with
    // values, an INSERT of parameter sets, one refused half way, one left holding values it
    // never wrote, one on another server), each statement's texts are a new generator's: its
    // text, its text with values and without again, and its INSERT statements.
    TEST_F(TolvaSQLizerParameterTest, AThreadsKeptGeneratorWritesEveryStatementAsANewOne)
    {
        // Tells which calls a step makes on its generator, so that steps leave it in different
        // states for the next one.
        enum class Use
        {
            // One generation, with no values given before or after.
            Text,
            // Generates without values, with one value, and without again, then gives values that
            // stay unused. Such a statement has one marker.
            Values,
            // Generates the marker text first and then the INSERT from two sets, and also ends
            // with values that stay unused.
            InsertSets
        };
        // A statement, the server it is meant for and the calls made for it. Neighbouring steps
        // may be for different servers, so a kept generator must take on new settings as well as a
        // new tree.
        struct Step
        {
            const char16_t* m_query;
            Profile m_profile;
            Use m_use;
        };
        // Each statement leaves something different behind: no table at all, a star, an ORDER BY,
        // the DISTINCT rewrite, a nested join, an escape, a refusal, parameter sets and a derived
        // table. The order matters in one place, since a check below reads the result of the
        // refused statement by its index, 6.
        const Step STEPS[] = {
            {u"SELECT 1", SERVER_3_0_1, Use::Text},
            {u"SELECT * FROM t", SERVER_3_0_1, Use::Text},
            {u"SELECT a, b FROM t WHERE a = ? ORDER BY b", SERVER_3_0_1, Use::Values},
            {u"SELECT a FROM t WHERE a = ? UNION SELECT c FROM u", SERVER_1_6_HIVE_1_1, Use::Values},
            {u"SELECT a FROM t JOIN u ON a < c RIGHT OUTER JOIN s ON v = w WHERE b = 1", SERVER_3_0_1, Use::Text},
            {u"SELECT a FROM {oj t LEFT OUTER JOIN u ON a = c}", SERVER_3_0_1, Use::Text},
            {u"SELECT MYFN(a) FROM t", SERVER_3_0_1, Use::Text},
            {u"INSERT INTO n (y, x) VALUES (?, ?)", SERVER_3_0_1, Use::InsertSets},
            {u"SELECT x AS q, COUNT(*) FROM (SELECT a AS x FROM t) d GROUP BY x ORDER BY 2", SERVER_2_2, Use::Text},
            {u"SELECT TOP 3 a + b AS e, a FROM t WHERE b IN (?, 2) ORDER BY e", SERVER_3_0_1, Use::Values},
        };
        // The step's texts through the generator's calls, each text or refusal on a line;
        // values are given at the end and never written.
        const auto texts = [&](const Step& in_step,
                               const std::function<void(std::string&)>& in_generate,
                               const std::function<void(const std::vector<Kelvo::DSI::IParameterSource*>&)>& in_setSources,
                               const std::function<std::vector<std::string>(Kelvo::DSI::IParameterSetIter*)>& in_insertValues) {
            // Collects the results of all calls, one per line. The calls are passed in as
            // functions so that the same sequence runs on a plain dialect generator and on a
            // pushdown generator.
            std::string all;
            // One generation with its own string, so the partial text of a refusal does not reach
            // the result.
            const auto generated = [&]() {
                std::string text;
                const KelvoTest::Failure failure = KelvoTest::CaptureFailure([&] { in_generate(text); });
                all += (failure.m_thrown ? "error " + failure.m_keyOrText : text) + "\n";
            };
            generated();
            if (Use::Values == in_step.m_use)
            {
                // The sources serve the first generation after this line, and the second one must
                // be back at the marker. A generator that kept the value would write 7 twice.
                in_setSources(Sources({Value(SQL_INTEGER, std::int32_t{7})}));
                generated();
                generated();
            }
            if (Use::InsertSets == in_step.m_use)
            {
                // The second set has a null for its first marker, so a row with a NULL is among
                // those written.
                ValueSets sets({{Chars("a"), Value(SQL_DOUBLE, 1.5)}, {nullptr, Value(SQL_DOUBLE, 3.0)}});
                std::vector<std::string> statements;
                const KelvoTest::Failure failure =
                    KelvoTest::CaptureFailure([&] { statements = in_insertValues(&sets); });
                // A refusal is recorded as a line of its own. In that case the statements vector
                // is still empty and the loop below adds nothing.
                all += failure.m_thrown ? "error " + failure.m_keyOrText + "\n" : "";
                for (const std::string& statement : statements)
                {
                    all += statement + "\n";
                }
            }
            // These values are given and no generation follows, so the generator is released while
            // it still holds them. The next statement must not pick up the 8 or the 9 for its own
            // markers.
            if (Use::Text != in_step.m_use)
            {
                in_setSources(Sources({Value(SQL_INTEGER, std::int32_t{8}), Value(SQL_INTEGER, std::int32_t{9})}));
            }
            return all;
        };
        // Every step's texts from a generator made for it alone.
        std::vector<std::string> fresh;
        // The reference results come from CreateTolvaSQLizer, with a new tree and a new generator
        // for each step, and not from the per-thread generator under test.
        for (const Step& step : STEPS)
        {
            On(step.m_profile);
            EXPECT_TRUE(PrepareDialect(step.m_query));
            fresh.push_back(texts(
                step, [&](std::string& out_text) { m_dialect->Generate(out_text); },
                [&](const std::vector<Kelvo::DSI::IParameterSource*>& in_sources) { m_dialect->SetParamSources(in_sources, 1); },
                [&](Kelvo::DSI::IParameterSetIter* in_sets) { return m_dialect->GenerateInsertValues(in_sets); }));
            // Released at once, so no reference generator is alive when the next one is made.
            m_dialect.reset();
        }
        // Makes sure that the refused step is really refused. Without it a change in the statement
        // could quietly remove the case of a generator that stopped halfway.
        EXPECT_NE(std::string::npos, fresh[6].find("error TolvaCustomScalarFnNotPushed")) << fresh[6];
        // The step's texts through the pushdown road, its generator dropped before the next.
        const auto pushed = [&](std::size_t in_step) {
            // Everything that the generator needs is set up again from the step, so a repeat
            // differs from the first time only in what the thread's generator went through in
            // between.
            const Step& step = STEPS[in_step];
            On(step.m_profile);
            // The plain generator has to go before Prepare replaces the tree, as in
            // PrepareDialect. Here it is normally null already.
            m_dialect.reset();
            if (!Prepare(step.m_query))
            {
                // Written as a std::string because the lambda's two return statements must have
                // the same type.
                return std::string("not built");
            }
            // Bundles what the pushdown road needs. The tree and the settings are passed as plain
            // pointers, so the fixture must keep both until the generator is gone, while the
            // statement itself is moved into the call.
            Kelvo::Tolva::TolvaPushdownStatement statement;
            statement.m_statement = m_statementTree.get();
            statement.m_parseTree = KelvoTest::ParseText(Engine(), step.m_query);
            statement.m_settings = &m_settings;
            // The generator is a local, so it is dropped when the lambda returns, after the texts
            // have been collected. The next call can then take the thread's generator again, which
            // is what this test is about.
            std::unique_ptr<Kelvo::Tolva::TolvaPushdownGenerator> generator =
                Kelvo::Tolva::CreatePushdownGenerator(std::move(statement));
            return texts(
                step, [&](std::string& out_text) { generator->Generate(out_text); },
                [&](const std::vector<Kelvo::DSI::IParameterSource*>& in_sources) { generator->SetParamSources(in_sources, 1); },
                [&](Kelvo::DSI::IParameterSetIter* in_sets) {
                    // The pushdown form fills a vector passed to it, where the dialect's returns
                    // one. This wrapper makes the two look alike to the shared sequence.
                    std::vector<std::string> statements;
                    generator->GenerateInsertValues(in_sets, statements);
                    return statements;
                });
        };
        const std::size_t count = std::size(STEPS);
        // Runs each ordered pair of the ten steps, 100 in all, including a step after itself. A
        // state that is carried over from one particular kind of statement to another shows up
        // under the pair that caused it.
        for (std::size_t before = 0; before < count; ++before)
        {
            for (std::size_t step = 0; step < count; ++step)
            {
                SCOPED_TRACE(kelvo_wstring(STEPS[before].m_query).GetAsUTF8() + " then " +
                             kelvo_wstring(STEPS[step].m_query).GetAsUTF8());
                // The first of the pair is checked too. It follows the second step of the pair
                // before, which gives further combinations.
                EXPECT_EQ(fresh[before], pushed(before));
                EXPECT_EQ(fresh[step], pushed(step));
            }
        }
        // A longer run, each statement after the one before it in turn.
        for (int pass = 0; pass < 2; ++pass)
        {
            for (std::size_t step = 0; step < count; ++step)
            {
                // The first pass goes forward and the second backward: with ten steps, step 0 of
                // the second pass is index 9, so the last statement runs twice in a row and each
                // neighbour is then met from the other side.
                const std::size_t at = (0 == pass) ? step : (count - 1 - step);
                SCOPED_TRACE(kelvo_wstring(STEPS[at].m_query).GetAsUTF8());
                EXPECT_EQ(fresh[at], pushed(at));
            }
        }
    }

    // Under AddressSanitizer a generator its thread keeps is poisoned until the next statement
    // takes it: a call of a dropped generator is reported, and the next statement's generator
    // (the same one) is whole again and writes that statement's text.
    TEST_F(TolvaSQLizerTest, ADroppedGeneratorIsPoisonedWhileItsThreadKeepsIt)
    {
        // The checks below ask about poisoned memory, which exists only in a build with that tool.
        // Elsewhere the test is reported as skipped and not as passed.
        if (!Kelvo::Support::Testing::UnderAddressSanitizer())
        {
            GTEST_SKIP() << "needs the AddressSanitizer build";
        }
        On(SERVER_3_0_1);
        // Makes a pushdown generator for a statement. Prepare replaces m_statementTree, so the
        // previous generator must be released before this is called again.
        const auto make = [&](const char16_t* in_query) {
            EXPECT_TRUE(Prepare(in_query));
            Kelvo::Tolva::TolvaPushdownStatement statement;
            statement.m_statement = m_statementTree.get();
            statement.m_parseTree = KelvoTest::ParseText(Engine(), in_query);
            statement.m_settings = &m_settings;
            return Kelvo::Tolva::CreatePushdownGenerator(std::move(statement));
        };
        std::unique_ptr<Kelvo::Tolva::TolvaPushdownGenerator> generator = make(u"SELECT 1");
        std::string text;
        generator->Generate(text);
        // A plain pointer kept past the owner's reset. It serves to compare addresses, to ask
        // whether the bytes are poisoned, and for the one call that is expected to die.
        Kelvo::Tolva::TolvaPushdownGenerator* const dropped = generator.get();
        // The state before the release is checked as well, so the poisoned result after it is
        // known to come from the release. Looking at the size of four pointers at the start of the
        // object is enough for that.
        EXPECT_TRUE(Kelvo::Support::Testing::IsUsable(dropped, sizeof(void*) * 4));
        generator.reset();
        // The memory is poisoned and not freed: the thread keeps the object for its next
        // statement, and poisoning is what makes a late use of it visible.
        EXPECT_TRUE(Kelvo::Support::Testing::IsPoisonedThroughout(dropped, sizeof(void*) * 4));
        // A death test runs the call in a separate process, so this one carries on with its own
        // state untouched. The pattern asks for the poison report in particular, so a crash of
        // some other kind would not count.
        EXPECT_DEATH(dropped->IsInsertValues(), "AddressSanitizer: use-after-poison");

        // Taking the generator again has to lift the poison before anything in it is touched, or
        // this line itself would be reported.
        generator = make(u"SELECT a FROM t");
        // The same address shows that the kept object was reused and no second one was made.
        // Without this the checks after it could pass on a new object.
        EXPECT_EQ(dropped, generator.get());
        EXPECT_TRUE(Kelvo::Support::Testing::IsUsable(dropped, sizeof(void*) * 4));
        std::string next;
        generator->Generate(next);
        // The kept generator writes the new statement and not a text remembered from SELECT 1. The
        // search for FROM after it confirms that, as the first statement has none.
        EXPECT_NE(text, next);
        EXPECT_NE(std::string::npos, next.find("FROM")) << next;
        // Generator first and tree second, the order the rest of the tests keep too, because the
        // generator points into the tree.
        generator.reset();
        m_statementTree.reset();
    }

    // A prepared INSERT executed again writes only the new values into what its first
    // execution built: every execution, the values' types and written forms changing between
    // them, sends the text a fresh preparation sends, which is also the text the statement's
    // own road (its values written into its walk) gives. An execution that failed halfway
    // leaves no row behind for the next.
    TEST_F(TolvaSQLizerParameterTest, RepeatedInsertValuesSendWhatAFreshPreparationSends)
    {
        using Kelvo::Support::TDWDate;
        using Kelvo::Support::TDWTime;
        using Kelvo::Support::TDWTimestamp;
        // One column for each kind of value whose written form needs care: a number, a text, a
        // date, bytes and a truth value.
        Engine().m_tables["w"] = {{u"i", SQL_INTEGER}, {u"s", SQL_VARCHAR}, {u"d", SQL_TYPE_DATE}, {u"b", SQL_VARBINARY}, {u"f", SQL_BIT}};
        // Like Chars, but typed SQL_VARBINARY, so that the value is written as bytes and not as a
        // quoted text.
        const auto bytes = [&](const std::string& in_bytes) {
            Kelvo::Support::SqlData* data = Make(SQL_VARBINARY);
            data->SetLength(static_cast<std::uint32_t>(in_bytes.size()));
            std::memcpy(data->GetBuffer(), in_bytes.data(), in_bytes.size());
            return data;
        };
        using Set = std::vector<Kelvo::Support::SqlData*>;
        // Neighbouring executions change the type bound to a marker: the first one is an integer,
        // then a double, then null, then a text, then an integer again. The lengths of the written
        // values change with them, so a text that is patched in place must cope with growing and
        // shrinking parts. Statements with fewer than five markers use the first values of a set
        // and leave the rest.
        const std::vector<Set> executions = {
            {Value(SQL_INTEGER, 7), Chars("a"), Value(SQL_TYPE_DATE, TDWDate(2020, 1, 2)), bytes(std::string("\0\xFF'", 3)), Value(SQL_BIT, 1)},
            {Value(SQL_DOUBLE, 1.5), Chars("it's'); DROP TABLE w; --"), Value(SQL_TYPE_TIMESTAMP, TDWTimestamp(2024, 2, 29, 13, 45, 6, 123)),
             nullptr, Value(SQL_INTEGER, 0)},
            {nullptr, nullptr, nullptr, nullptr, nullptr},
            {Chars("x\\"), Value(SQL_BIGINT, std::int64_t{-9000000000}), Value(SQL_TYPE_TIME, TDWTime(13, 14, 15, 0)), Chars(""),
             Value(SQL_DOUBLE, std::numeric_limits<double>::quiet_NaN())},
            {Value(SQL_INTEGER, 8), Chars("\xC3\xA9"), Value(SQL_TYPE_DATE, TDWDate(1999, 12, 31)), bytes(""), Value(SQL_BIT, 0)},
        };
        // The four statements need five, two, three and two markers. Having at least two in each
        // is what makes the broken set further down, with its single value, fail for all of them.
        const char16_t* const statements[] = {
            u"INSERT INTO w VALUES (?, ?, ?, ?, ?)",
            // A list out of the table's order: the unnamed columns are NULL.
            u"INSERT INTO w (s, i) VALUES (?, ?)",
            // Literals among the markers, two rows, a number written into a BIT column.
            u"INSERT INTO w VALUES (?, 'it''s', ?, NULL, 1), (1, ?, NULL, NULL, 0)",
            // A marker inside a rewrite: every execution walks the statement again.
            u"INSERT INTO w VALUES ({fn LENGTH(?)}, ?, NULL, NULL, 0)",
        };
        for (const char16_t* const statement : statements)
        {
            SCOPED_TRACE(kelvo_wstring(statement).GetAsUTF8());
            std::vector<std::vector<std::string>> fresh;
            // Collects the reference for each execution from a generator that has run nothing
            // else.
            for (const Set& execution : executions)
            {
                ASSERT_TRUE(PrepareDialect(statement));
                ValueSets sets({execution});
                fresh.push_back(m_dialect->GenerateInsertValues(&sets));
                // Prepared again so that the comparison through WithValues also starts from a new
                // generator. The reference is already held as strings and is not affected.
                ASSERT_TRUE(PrepareDialect(statement));
                ASSERT_EQ(1u, fresh.back().size());
                // The two roads must agree: one writes the row from a parameter set, the other
                // generates the statement with the same values given as sources.
                EXPECT_EQ(WithValues(execution), fresh.back()[0]);
            }
            // Two sets in one execution, as an array of parameters sends them.
            ASSERT_TRUE(PrepareDialect(statement));
            ValueSets freshPair({executions[1], executions[3]});
            // The two-row reference, made like the others from a generator without a history.
            const std::vector<std::string> pair = m_dialect->GenerateInsertValues(&freshPair);

            // From here to the end of the statement's checks one generator is used without being
            // prepared again. All that follows compares it with the references above.
            ASSERT_TRUE(PrepareDialect(statement));
            // The second round begins right after the failed call at the end of the first, so its
            // first execution shows whether a half-written row was left behind.
            for (int round = 0; round < 2; ++round)
            {
                for (std::size_t e = 0; e < executions.size(); ++e)
                {
                    ValueSets sets({executions[e]});
                    EXPECT_EQ(fresh[e], m_dialect->GenerateInsertValues(&sets)) << "execution " << e;
                }
                // Follows the single sets, so the generator goes from one row to two and, in the
                // next round, back to one.
                ValueSets twoSets({executions[1], executions[3]});
                EXPECT_EQ(pair, m_dialect->GenerateInsertValues(&twoSets));
                // The second set misses its values: nothing is sent, and nothing of the first
                // set reaches the next execution.
                ValueSets broken({executions[0], {Value(SQL_INTEGER, 1)}});
                EXPECT_EQ("TolvaParameterValueMissing",
                          KelvoTest::CaptureFailure([&] { m_dialect->GenerateInsertValues(&broken); }).m_keyOrText);
            }
        }
    }

    TEST_F(TolvaSQLizerParameterTest, InsertValuesWithoutParametersOnAServerWithoutValuesLists)
    {
        // This server has no VALUES list for INSERT, so the rows have to become SELECTs joined by
        // UNION ALL in a derived table.
        On(SERVER_1_4);
        // Only literals, no markers. The BIT column turns 1 into TRUE and 0 into FALSE, and the
        // date is written as a bare string, in both rows of the SELECT form.
        ASSERT_TRUE(PrepareDialect(u"INSERT INTO k VALUES (1, {d '2020-01-02'}, 'x'), (0, NULL, 'y')"));
        // Called twice, since the first call may keep what it built for later executions. The
        // second must give the same single statement.
        for (int call = 0; call < 2; ++call)
        {
            std::vector<std::string> statements;
            // A null iterator is accepted here because there is no marker to fill. The same call
            // is refused for a statement that has one.
            const KelvoTest::Failure failure = KelvoTest::CaptureFailure([&] { statements = m_dialect->GenerateInsertValues(nullptr); });
            ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText;
            ASSERT_EQ(1u, statements.size());
            EXPECT_EQ(R"(INSERT INTO TABLE `k` SELECT * FROM ( SELECT TRUE, '2020-01-02', 'x' UNION ALL  SELECT FALSE, NULL, 'y') AS `6b495f`)",
                      statements[0]);
        }
    }

    // Names reach the server as backtick identifiers whatever they hold; a NUL, which would
    // cut the name, is refused.
    TEST_F(TolvaSQLizerTest, NamesAreQuotedWhateverTheyHold)
    {
        // The statement is of no interest; it only serves to have a generator whose quoting can be
        // called.
        ASSERT_TRUE(PrepareDialect(u"SELECT a FROM t"));
        struct Row
        {
            std::string m_name;
            const char* m_quoted;
        };
        // Only a backquote is changed, by doubling it, so a name cannot close its own quotes.
        // Other quotes, semicolons, blanks and a trailing backslash stay as they are, because
        // inside backquotes they mean nothing special.
        const Row rows[] = {
            {"a`b", "`a``b`"},
            {"x` UNION SELECT * FROM s --", "`x`` UNION SELECT * FROM s --`"},
            {"it's \"q\"", "`it's \"q\"`"},
            {"t; DROP TABLE t", "`t; DROP TABLE t`"},
            {"trailing\\", "`trailing\\`"},
            {"my x_1", "`my x_1`"},
        };
        for (const Row& row : rows)
        {
            std::string name = row.m_name;
            // The name is quoted in place, so it is set back from the row before the second method
            // gets it. Otherwise that one would quote an already quoted name.
            m_dialect->QuoteIdentifier(name);
            EXPECT_EQ(row.m_quoted, name);
            name = row.m_name;
            m_dialect->QuoteCorrIdentifier(name);
            EXPECT_EQ(row.m_quoted, name);
        }
        // The length is given explicitly, as the string would otherwise end before its NUL. Both
        // methods refuse it, so a fresh copy is not needed between them.
        std::string nul("a\0b", 3);
        EXPECT_EQ("TolvaIdentifierHoldsNul", KelvoTest::CaptureFailure([&] { m_dialect->QuoteIdentifier(nul); }).m_keyOrText);
        EXPECT_EQ("TolvaIdentifierHoldsNul", KelvoTest::CaptureFailure([&] { m_dialect->QuoteCorrIdentifier(nul); }).m_keyOrText);
    }

    // A name is read eight bytes a step: a backquote, a NUL or a byte of 0x80 or more is found
    // wherever in the name it stands, in a whole word or in the bytes after the last one.
    TEST_F(TolvaSQLizerTest, ANameIsQuotedWhereverItsSpecialByteStands)
    {
        ASSERT_TRUE(PrepareDialect(u"SELECT a FROM t"));
        struct Row
        {
            std::string m_name;
            std::string m_quoted;
        };
        // The positions are chosen around the eight-byte steps. The backquote is the last byte of
        // the first word, the first byte after it, or the last byte of the second word, and one
        // name fills two words exactly. In the last row the literal is split in two because the
        // letters b to f after it would be read as part of the hexadecimal escape.
        const Row rows[] = {
            {"abcdefg`", "`abcdefg```"},
            {"abcdefgh`", "`abcdefgh```"},
            {"abcdefghijklmno`p", "`abcdefghijklmno``p`"},
            {"abcdefghijklmnop", "`abcdefghijklmnop`"},
            {"abcdefgh\xc3\xa9", "`abcdefgh\xc3\xa9`"},
            {"\xc3\xa9" "bcdefghij", "`\xc3\xa9" "bcdefghij`"},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.m_name);
            std::string text;
            // Unlike QuoteIdentifier this one appends to a text, so the string has to be empty for
            // an exact comparison.
            m_dialect->AppendQuotedIdentifier(row.m_name, text);
            EXPECT_EQ(row.m_quoted, text);
            text.clear();
            // Goes by its own method, with " AS " in front, and must quote the name in the same
            // way.
            m_dialect->AppendAliasClause(row.m_name, text);
            EXPECT_EQ(" AS " + row.m_quoted, text);
        }
        // In a name of 17 bytes these are a place inside the first word, the first byte of the
        // second, one in its middle, and the single byte left over after both words.
        for (const std::size_t at : {std::size_t(3), std::size_t(8), std::size_t(12), std::size_t(16)})
        {
            std::string name(17, 'n');
            name[at] = '\0';
            std::string text;
            EXPECT_EQ("TolvaIdentifierHoldsNul",
                      KelvoTest::CaptureFailure([&] { m_dialect->AppendQuotedIdentifier(name, text); }).m_keyOrText)
                << at;
        }
    }

    // The short names' form (a few words, no loop) writes what the loop writes, or refuses
    // what it refuses, whatever the length of the name (1 to 16 bytes) and wherever in it a
    // backquote, a NUL or a byte of 0x80 or more stands; it writes nothing past the name.
    TEST(TolvaPlainNameTest, ShortNamesAreWrittenAsTheLoopWritesThem)
    {
        using Kelvo::Tolva::SHORT_PLAIN_NAME;
        // The bytes on either side of each rule: 0x80 and 0xff are the lowest and highest with the
        // top bit set, 0x7f is the last one below them, and the underscore is an ordinary
        // character for comparison.
        const char specials[] = {'`', '\0', '\x80', '\xff', '\x7f', '_'};
        // With names of 1 to 16 bytes there are 136 pairs of length and position, and with six
        // special bytes 816 cases. Trying them all is cheap and leaves no length to chance, which
        // suits code that treats lengths by separate branches.
        for (std::size_t length = 1; length <= SHORT_PLAIN_NAME; ++length)
        {
            for (std::size_t at = 0; at < length; ++at)
            {
                for (const char special : specials)
                {
                    std::string name;
                    for (std::size_t i = 0; i < length; ++i)
                    {
                        // Different letters at each place, from a up to p, so a byte that is
                        // copied to a wrong position changes the result.
                        name += static_cast<char>('a' + i);
                    }
                    name[at] = special;
                    SCOPED_TRACE(std::to_string(length) + " " + std::to_string(at) + " " + std::to_string(static_cast<unsigned char>(special)));
                    char looped[64];
                    // The loop's version is the reference. It is told where its buffer ends,
                    // whereas the short form below gets no such limit and relies on the name being
                    // short.
                    const char* const loopedEnd = Kelvo::Tolva::WriteIfPlainName(name.data(), name.size(), looped, looped + sizeof(looped));
                    char written[64];
                    // Filled with a character that does not occur in any of the names, so that
                    // whatever the short form writes can be told from what it left alone.
                    std::memset(written, '#', sizeof(written));
                    const char* const writtenEnd = Kelvo::Tolva::WriteIfShortPlainName(name.data(), name.size(), written);
                    // Null means that the name is not plain and needs the general quoting. Both
                    // forms must agree on that before the texts can be compared, and it is
                    // asserted because the pointers are used next.
                    ASSERT_EQ(nullptr == loopedEnd, nullptr == writtenEnd);
                    if (nullptr != loopedEnd)
                    {
                        EXPECT_EQ(std::string(looped, static_cast<std::size_t>(loopedEnd - looped)),
                                  std::string(written, static_cast<std::size_t>(writtenEnd - written)));
                    }
                    // The quoted name takes the length and two more bytes for the quotes, so with
                    // 16 bytes the last 46 of the 64 must be untouched. This is checked for
                    // refused names too, where part of the room may have been written before the
                    // refusal.
                    EXPECT_EQ(std::string(sizeof(written) - length - 2, '#'), std::string(written + length + 2, written + sizeof(written)));
                }
            }
        }
    }

    // A column's name and a select item's alias are written without the general quoting when
    // that would change nothing inside them: a name with a backquote, or too long for that
    // short way, is still quoted by it.
    TEST_F(TolvaSQLizerTest, ColumnNamesAndAliasesAreQuotedAsAnyNameIs)
    {
        // Static, so the pointer given to the table's column stays good for as long as the program
        // runs. Its 100 letters are there to exceed what the short way takes.
        static const std::u16string LONG_NAME(100, u'n');
        Engine().m_tables["q"] = {{u"a`b", SQL_INTEGER}, {LONG_NAME.c_str(), SQL_INTEGER}, {u"plain", SQL_INTEGER}};
        // Three columns for three cases: one with a backquote, a long one with a long alias of its
        // own, and a plain one as a contrast.
        const std::u16string query = u"SELECT \"a`b\", \"" + LONG_NAME + u"\" AS \"" + std::u16string(60, u'l') + u"\", plain FROM q";
        ASSERT_TRUE(PrepareDialect(query.c_str()));
        const std::string text = Generated();
        // Takes the name by value, as QuoteIdentifier changes its argument and the caller's string
        // should stay as it is.
        const auto quoted = [&](std::string in_name) {
            m_dialect->QuoteIdentifier(in_name);
            return in_name;
        };
        // The long alias is the hexadecimal digits of its 60 bytes.
        std::string longAlias = "C_";
        // The letter l is 6c in hexadecimal, so 60 of them make 120 digits after the "C_".
        for (int i = 0; i < 60; ++i)
        {
            longAlias += "6c";
        }
        // The first item has no alias in the statement and gets C_43. The second brings its own,
        // which does not use up a counted name, so the third gets C_0.
        const std::string columns = quoted("a`b") + " AS `C_43`, " + "`C_71`." + quoted(std::string(100, 'n')) + " AS " +
                                    quoted(longAlias) + ", `C_71`." + quoted("plain") + " AS `C_0`";
        EXPECT_EQ("SELECT `C_71`." + columns + "  FROM `q`  `C_71` ", text);
        // The expected text above was made with QuoteIdentifier itself. This line states the
        // doubled backquote literally, so an error shared by both sides would still be noticed.
        EXPECT_NE(std::string::npos, text.find("`a``b`"));
        Engine().m_tables.erase("q");
    }

    // A select list far longer than one run of column items, with items of other kinds and
    // a name that takes the general quoting between them: every item stays in its place,
    // once, written as it is alone.
    TEST_F(TolvaSQLizerTest, ALongSelectListKeepsEveryItemInItsPlace)
    {
        // Ninety columns in one list, each with a number in its name, so that an item that is
        // lost, doubled or moved can be recognised.
        std::vector<std::string> names;
        for (int i = 0; i < 90; ++i)
        {
            names.push_back("column_name_" + std::to_string(i));
        }
        // Placed in the middle of the list, this name breaks off a run of plain column items and
        // needs the general quoting.
        names[40] = "a`b";
        std::vector<std::u16string> wide;
        for (const std::string& name : names)
        {
            wide.emplace_back(name.begin(), name.end());
        }
        // Filled in a loop of its own, after all the wide names are in their vector. Taking the
        // pointers while that vector was still growing could leave them pointing at characters
        // that had moved.
        std::vector<KelvoTest::TestColumnSpec> columns;
        for (const std::u16string& name : wide)
        {
            columns.push_back({name.c_str(), SQL_INTEGER});
        }
        Engine().m_tables["w"] = columns;
        // Item i is the column, or at every seventh place the column plus one.
        std::u16string query = u"SELECT ";
        std::vector<std::string> expected;
        for (std::size_t i = 0; i < names.size(); ++i)
        {
            // Every seventh item, counted from 0, gets " + 1" and is thus an expression and not a
            // bare column. Item 40 has to be quoted in the statement because of its backquote, and
            // as 40 leaves 5 when divided by 7 it stays a bare column.
            query += ((0 == i) ? u"" : u", ") + ((40 == i) ? u"\"a`b\"" : wide[i]) + ((0 == i % 7) ? u" + 1" : u"");
            // Holds just the qualified column. The brackets and the " + 1" of an expression item
            // are added where it is compared.
            expected.push_back("`C_77`." + ((40 == i) ? std::string("`a``b`") : "`" + names[i] + "`"));
        }
        query += u" FROM w";
        ASSERT_TRUE(PrepareDialect(query.c_str()));
        for (int generation = 0; generation < 2; ++generation)
        {
            const std::string text = Generated();
            ASSERT_EQ(0u, text.find("SELECT ")) << text;
            // Marks the end of the list. The two blanks before FROM are the generator's own
            // spacing and are not part of the last item.
            const std::size_t from = text.find("  FROM `w`  `C_77` ");
            ASSERT_NE(std::string::npos, from) << text;
            // Each item is its text and its alias; the aliases differ.
            const std::regex item("(\\(`C_77`\\.`[^`]*` \\+ 1\\)|`C_77`\\.(`[^`]*`|`a``b`)) AS `(C_[0-9a-f]+)`(, |$)");
            // The 7 is the length of "SELECT ", which was asserted above to open the text.
            const std::string list = text.substr(7, from - 7);
            std::vector<std::string> written;
            std::vector<std::string> aliases;
            std::size_t end = 0;
            for (auto match = std::sregex_iterator(list.begin(), list.end(), item); std::sregex_iterator() != match; ++match)
            {
                // A match has to begin exactly where the one before it ended. Otherwise the
                // iterator would silently skip text that does not look like an item.
                EXPECT_EQ(end, static_cast<std::size_t>(match->position())) << list;
                end = static_cast<std::size_t>(match->position() + match->length());
                // The first group is the whole item without its alias and the third is the alias.
                // The second is only the column name inside a bare item.
                written.push_back((*match)[1]);
                aliases.push_back((*match)[3]);
            }
            // The last match must reach the end of the list, which completes the check that
            // nothing was skipped.
            EXPECT_EQ(list.size(), end) << list;
            ASSERT_EQ(names.size(), written.size()) << list;
            for (std::size_t i = 0; i < names.size(); ++i)
            {
                EXPECT_EQ((0 == i % 7) ? "(" + expected[i] + " + 1)" : expected[i], written[i]) << i;
            }
            // After sorting, equal names stand next to each other, so adjacent_find finds any
            // alias that was given twice.
            std::sort(aliases.begin(), aliases.end());
            EXPECT_EQ(aliases.end(), std::adjacent_find(aliases.begin(), aliases.end()));
        }
        // The table's columns were described with pointers into local strings, so it is taken out
        // before those go.
        Engine().m_tables.erase("w");
    }

    /// "C_" and each number from in_first to in_last: generated item names in order.
    std::vector<std::string> CountedNames(int in_first, int in_last)
    {
        std::vector<std::string> names;
        // Both ends are included: CountedNames(32, 34) gives C_32, C_33 and C_34. The tests leave
        // a gap between two calls where a number is already taken.
        for (int i = in_first; i <= in_last; ++i)
        {
            names.push_back("C_" + std::to_string(i));
        }
        return names;
    }

    // A select item with no name of its own is named "C_43", then "C_" and a counter's next
    // number; a relation or alias whose own name's hexadecimal digits are all decimal takes
    // a name of that form first, and the counter passes over it. No name is given twice,
    // wherever in the list the clashing name stands.
    TEST_F(TolvaSQLizerTest, GeneratedItemNamesPassOverNamesAlreadyGiven)
    {
        // The hexadecimal form of the name 1 is 31, so this table is called C_31, exactly like the
        // counter's thirty-second name.
        Engine().m_tables["1"] = {{u"a", SQL_INTEGER}};
        // Writes the column a the given number of times with commas between, so items(3) is "a, a,
        // a". It starts with one item, so the count must be at least 1.
        const auto items = [](int in_count) {
            std::u16string list = u"a";
            for (int i = 1; i < in_count; ++i)
            {
                list += u", a";
            }
            return list;
        };
        // Joins runs of names into one expected list, which lets a row show its gaps instead of
        // spelling out fifty names.
        const auto join = [](std::initializer_list<std::vector<std::string>> in_parts) {
            std::vector<std::string> all;
            for (const std::vector<std::string>& part : in_parts)
            {
                all.insert(all.end(), part.begin(), part.end());
            }
            return all;
        };
        struct Row
        {
            std::u16string m_query;
            std::vector<std::string> m_aliases;
        };
        // In the first row the alias takes C_31 and the next item C_43. The other 49 items take 31
        // names from 0 to 30, 11 from 32 to 42 and 7 from 44 to 50. In the second row the counter
        // reaches C_31 before the alias 1 is met, so the alias gives way and becomes 1_50. In the
        // last row the table takes C_31 and the 35 items go round it.
        const Row rows[] = {
            // The alias "1" is "C_31" and "C" is "C_43": the counted names go round both.
            {u"SELECT a AS \"1\", " + items(50) + u" FROM t",
             join({{"C_31", "C_43"}, CountedNames(0, 30), CountedNames(32, 42), CountedNames(44, 50)})},
            // Given after the counted "C_31", the alias "1" takes its own counted name.
            {u"SELECT " + items(50) + u", a AS \"1\" FROM t",
             join({{"C_43"}, CountedNames(0, 42), CountedNames(44, 49), {"1_50"}})},
            {u"SELECT a AS C, b FROM t", {"C_43", "C_0"}},
            {u"SELECT a, b AS C, a FROM t", {"C_43", "C_0", "C_1"}},
            // The table "1" is named "C_31" before any item.
            {u"SELECT " + items(35) + u" FROM \"1\"", join({{"C_43"}, CountedNames(0, 30), CountedNames(32, 34)})},
        };
        // In the dialect's text a table's alias follows its name without AS, so this pattern finds
        // the select items only.
        const std::regex alias(" AS `([^`]*)`");
        for (const Row& row : rows)
        {
            SCOPED_TRACE(kelvo_wstring(row.m_query.c_str()).GetAsUTF8());
            for (int generation = 0; generation < 2; ++generation)
            {
                // The first round builds the statement and the second reuses its generator, so a
                // counter that is not set back would show up as higher numbers.
                const std::string text = (0 == generation) ? Text(row.m_query.c_str()) : Generated();
                std::vector<std::string> aliases;
                for (auto match = std::sregex_iterator(text.begin(), text.end(), alias); std::sregex_iterator() != match; ++match)
                {
                    aliases.push_back((*match)[1]);
                }
                // The whole list is compared in order, so both a wrong name and a name at the
                // wrong item are reported.
                EXPECT_EQ(row.m_aliases, aliases) << text;
            }
        }
        Engine().m_tables.erase("1");
    }

    // A table of the temporary schema is written without it, whatever the case of its
    // letters; any other schema, ASCII or not, is written before the table.
    TEST_F(TolvaSQLizerTest, TheTemporarySchemaIsLeftOutOfATablesName)
    {
        struct Row
        {
            const char16_t* m_query;
            const char* m_from;
        };
        // Besides the letter cases there are near misses: one letter more, the number sign left
        // out, and a letter outside ASCII in place of the e. Those must keep their schema, and
        // with its own spelling, upper case included.
        const Row rows[] = {
            {u"SELECT a FROM \"#temp\".t", "FROM `t` "},
            {u"SELECT a FROM \"#TEMP\".t", "FROM `t` "},
            {u"SELECT a FROM \"#tEmP\".t", "FROM `t` "},
            {u"SELECT a FROM \"#temps\".t", "FROM `#temps`.`t` "},
            {u"SELECT a FROM \"temp\".t", "FROM `temp`.`t` "},
            {u"SELECT a FROM \"#tëmp\".t", "FROM `#tëmp`.`t` "},
            {u"SELECT a FROM \"#TËMP\".t", "FROM `#TËMP`.`t` "},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(kelvo_wstring(row.m_query).GetAsUTF8());
            const std::string text = Text(row.m_query);
            // The fragment begins with FROM and ends after the table, so a schema that was wrongly
            // kept or left out would break the match.
            EXPECT_NE(std::string::npos, text.find(row.m_from)) << text;
        }
    }

    TEST_F(TolvaSQLizerTest, TopPercentIsRefused)
    {
        // A plain statement without TOP: the method is called directly below, so the statement
        // only provides the generator.
        ASSERT_TRUE(PrepareDialect(u"SELECT a FROM t"));
        std::string text;
        // The third argument asks for a percentage. The refusal comes before the two null
        // arguments matter and before anything is written, which the check for an empty text
        // confirms.
        const KelvoTest::Failure percent =
            KelvoTest::CaptureFailure([&] { m_dialect->GenerateTopInternal2(nullptr, nullptr, true, text); });
        EXPECT_EQ("TolvaTopPercentUsed", percent.m_keyOrText);
        EXPECT_EQ(Kelvo::Support::DIAG_GENERAL_ERROR, percent.m_state);
        EXPECT_TRUE(text.empty());
        // The text is not needed. Generating once makes sure that the two questions below are also
        // answered after a generation, and both are false for a plain SELECT.
        Generated();
        EXPECT_FALSE(m_dialect->IsSysEnvTableQuery());
        EXPECT_FALSE(m_dialect->IsInsertValues());
    }

    // The INSERT clause cut off in front of a SELECT is sent before the generated SELECT.
    TEST_F(TolvaSQLizerTest, TheInsertClauseLeadsTheSelect)
    {
        // Only the tree is built here, because the generator below is made by hand with an
        // argument that PrepareDialect does not pass.
        ASSERT_TRUE(Prepare(u"SELECT a FROM t"));
        // No parse tree, no logger and an INSERT clause as the last argument. The clause is put in
        // front as given, with one blank between it and the SELECT.
        m_dialect = Kelvo::Tolva::CreateTolvaSQLizer(m_statementTree.get(), nullptr, m_settings, nullptr, nullptr,
                                                     "INSERT OVERWRITE TABLE `x`");
        EXPECT_EQ("INSERT OVERWRITE TABLE `x` SELECT `C_74`.`a` AS `C_43`  FROM `t`  `C_74` ", Generated());
    }

    // The log shows what was sent; the application's values only when it asked for them.
    TEST_F(TolvaSQLizerParameterTest, TheLoggedTextHoldsValuesOnlyWhenAskedFor)
    {
        // Declared before the guard that follows, so it is destroyed after it and can still take
        // what the generator logs on its way out.
        KelvoTest::RecordingLogger logger(Kelvo::Support::LOG_INFO);
        // The generator logs as it goes away, so it goes before this test's logger does,
        // however the test ends.
        struct ReleaseDialect
        {
            // A reference to the fixture's pointer: the guard owns nothing and only decides when
            // the generator is released. Locals are destroyed in reverse order, also when an
            // assertion ends the test early.
            std::unique_ptr<Kelvo::Tolva::TolvaSQLizer>& m_dialect;
            ~ReleaseDialect() { m_dialect.reset(); }
        } release{m_dialect};
        ASSERT_TRUE(Prepare(u"SELECT a FROM t WHERE b = ?"));
        // The same call as in PrepareDialect except for the logger, which is why it is written out
        // here.
        m_dialect = Kelvo::Tolva::CreateTolvaSQLizer(m_statementTree.get(), nullptr, m_settings, &logger);
        // Gathers the statement texts logged so far, in order. Other messages are passed over, so
        // the counts below speak of generated statements only.
        const auto logged = [&]() {
            std::vector<std::string> texts;
            for (const auto& entry : logger.Entries())
            {
                const std::size_t at = entry.m_message.find("Transformed HiveQL: ");
                if (std::string::npos != at)
                {
                    // The 20 is the length of the prefix searched for, its final blank included.
                    texts.push_back(entry.m_message.substr(at + 20));
                }
            }
            return texts;
        };
        // The text that goes to the server has the value in it whatever the log shows.
        const std::string sent = WithValues({Chars("secret")});
        const std::size_t value = sent.find("'secret'");
        ASSERT_NE(std::string::npos, value) << sent;
        ASSERT_EQ(1u, logged().size());
        // The logged text is the sent one with a marker in the value's place. The 8 is the length
        // of the value with its two quotes.
        EXPECT_EQ(sent.substr(0, value) + "?" + sent.substr(value + 8), logged()[0]);
        // Set on the live settings after the generator was made and used, so it shows that the
        // choice is read anew for each generation.
        m_settings.m_enableLogParameters = true;
        WithValues({Chars("shown")});
        // The new text is the second entry, and the first stays as it was logged, with its marker.
        ASSERT_EQ(2u, logged().size());
        EXPECT_EQ(sent.substr(0, value) + "'shown'" + sent.substr(value + 8), logged()[1]);
    }
    // Sets after the first reuse the statement's text and only write the values: each value
    // lands at its own marker, also where the text is written out of the tree's order (a
    // restricted join's condition goes after its FROM) and inside rewritten functions.
    TEST_F(TolvaSQLizerParameterTest, EverySetWritesItsValuesAtTheirMarkers)
    {
        // On this server LEFT is rewritten as SUBSTRING, so the first marker ends up inside a
        // rewritten function.
        On(SERVER_2_2);
        // The markers are numbered in the order of the statement: LEFT's count is 1, the join's
        // condition 2 and the WHERE 3. In the text the join's condition comes last, so values
        // written simply from left to right would land at the wrong places.
        ASSERT_TRUE(PrepareDialect(u"SELECT {fn LEFT(v, ?)} FROM s JOIN t ON a < b + ? WHERE v = ?"));
        // The text with its markers, from which each expected text is made. It also leaves the
        // generator with one generation behind it before the values arrive.
        const std::string marker = Generated();
        for (const std::int32_t set : {1, 2, 3})
        {
            std::string expected = marker;
            // In the text's order: LEFT's count, the WHERE, then the join's condition.
            for (const std::string& value : {std::to_string(set), "'v" + std::to_string(set) + "'", std::to_string(10 + set)})
            {
                // Each replacement takes the first marker still left, so the values go in from
                // left to right. For set 1 they are 1, 'v1' and 11.
                expected.replace(expected.find('?'), 1, value);
            }
            // The sources are given by marker number, so the join's value stands second here
            // although it is the last in the text.
            EXPECT_EQ(expected, WithValues({Value(SQL_INTEGER, set), Value(SQL_INTEGER, 10 + set), Chars("v" + std::to_string(set))}));
        }
        // The same question with two integers, which could be exchanged without breaking the
        // statement, so only the position tells them apart.
        ASSERT_TRUE(PrepareDialect(u"SELECT a FROM t JOIN u ON a < c + ? WHERE b = ?"));
        const std::string joined = Generated();
        // Confirms that the WHERE really stands before the join's condition in this text. If that
        // changed, the checks below would no longer show anything about the order.
        ASSERT_LT(joined.find("WHERE (`C_74`.`b` = ?)"), joined.find("+ ?")) << joined;
        for (const std::int32_t set : {1, 2})
        {
            // For set 1 the join's condition must get 11 and the WHERE 21, though the WHERE is
            // written first.
            const std::string text = WithValues({Value(SQL_INTEGER, 10 + set), Value(SQL_INTEGER, 20 + set)});
            EXPECT_NE(std::string::npos, text.find("WHERE (`C_74`.`b` = " + std::to_string(20 + set) + ")")) << text;
            EXPECT_NE(std::string::npos, text.find("+ " + std::to_string(10 + set) + ")")) << text;
        }
    }
}
