#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "SQLEngine/AEProcessor/AEBuilder/AEScalarFnMetadataFactory.h"
#include "SQLEngine/Common/AEScalarFnTable.h"
#include "SQLEngine/Common/SEUtilities.h"

extern char** environ;

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;

    namespace
    {
        constexpr std::int32_t EXTRACT_ID = 30;

        std::string Lower(std::string_view in_text)
        {
            std::string out(in_text);
            for (char& c : out)
            {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            return out;
        }

        // Every row resolves from its name (in any case) and its own argument count, and its
        // name agrees with the engine's message name of the id.
        TEST(AEScalarFnTableTest, EveryIdResolvesFromItsNameAndCount)
        {
            for (const AEScalarFnInfo& row : AE_SCALAR_FNS)
            {
                SCOPED_TRACE(row.m_id);
                // EXTRACT's syntax of its own reaches the builder as a call of that name; the
                // engine's message names have no text for it.
                if (EXTRACT_ID != row.m_id)
                {
                    const std::string message = SEGetStringForScalarFn(row.m_id).GetAsUTF8();
                    EXPECT_EQ(0u, message.rfind(std::string(row.m_name), 0)) << message;
                }
                // The server's form of an ODBC name is reached from a bare call of that name
                // (AEServerFormOfBareName), the lookup finding ODBC's row.
                const bool serverForm = (SE_FN_SERVER_LENGTH == row.m_id) || (SE_FN_SERVER_LOCATE == row.m_id) ||
                                        (SE_FN_SERVER_LOCATE3 == row.m_id) || (SE_FN_SERVER_CHAR == row.m_id) ||
                                        (SE_FN_SERVER_REPEAT == row.m_id) || (SE_FN_SERVER_SOUNDEX == row.m_id) ||
                                        (SE_FN_SERVER_SIGN == row.m_id);
                for (std::size_t count = row.m_minArgs; !serverForm && (count <= row.m_maxArgs); ++count)
                {
                    EXPECT_EQ(row.m_id, AELookupScalarFn(row.m_name, count));
                    EXPECT_EQ(row.m_id, AEScalarOrAggrFnBuilder::GetScalarFnID(kelvo_wstring(Lower(row.m_name)), count));
                }
            }
        }

        TEST(AEScalarFnTableTest, VariantsByCountAndUnknownNames)
        {
            struct Case
            {
                const char* m_name;
                std::size_t m_count;
                std::int32_t m_id;
            };
            const Case cases[] = {
                {"LOCATE", 2, 7}, {"locate", 3, 8}, {"LOCATE", 5, 7},
                {"SUBSTRING", 3, 16}, {"Substring", 2, 17},
                {"RAND", 0, 60}, {"rand", 1, 61},
                {"CURRENT_TIME", 0, 22}, {"current_time", 1, 23},
                {"CURRENT_TIMESTAMP", 0, 24}, {"Current_Timestamp", 1, 25},
                {"minute", 1, 32}, {"now", 0, 35}, {"week_iso", 1, 41}, {"Trim", 1, 76},
                // A wrong count of a single-form function still finds it: the count check reports.
                {"ABS", 3, 43},
                {"no_such_fn", 1, AE_SCALAR_FN_COUNT}, {"", 0, AE_SCALAR_FN_COUNT}, {"ABSX", 1, AE_SCALAR_FN_COUNT}, {"AB", 1, AE_SCALAR_FN_COUNT},
                {"LOCATE2", 2, AE_SCALAR_FN_COUNT}, {"hex", 1, SE_FN_HEX}, {"UnHex", 1, SE_FN_UNHEX}, {"div", 2, SE_FN_DIV}, {"bround", 1, SE_FN_BROUND}, {"BRound", 2, SE_FN_BROUND},
                // The grammar's EXTRACT (x FROM y) arrives as a call of that name.
                {"EXTRACT", 2, 30}, {"extract", 2, 30},
            };
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.m_name);
                EXPECT_EQ(c.m_id, AELookupScalarFn(c.m_name, c.m_count));
            }
            EXPECT_EQ(AE_SCALAR_FN_BY_NAME, AEScalarOrAggrFnBuilder::GetScalarFnID(kelvo_wstring(), 0));
        }

        // A bare call is the server's function where its meaning differs from ODBC's; an
        // escaped one keeps ODBC's row. Each server form has ODBC's name and counts.
        TEST(AEScalarFnTableTest, BareNamesTakeTheServersForm)
        {
            const std::pair<std::int32_t, std::int32_t> forms[] = {
                {SE_FN_LENGTH, SE_FN_SERVER_LENGTH}, {SE_FN_LOCATE, SE_FN_SERVER_LOCATE}, {SE_FN_LOCATE3, SE_FN_SERVER_LOCATE3},
                {SE_FN_SUBSTRING2, SE_FN_SUBSTR},    {SE_FN_SUBSTRING, SE_FN_SUBSTR3},
                {SE_FN_CHAR, SE_FN_SERVER_CHAR},     {SE_FN_REPEAT, SE_FN_SERVER_REPEAT}, {SE_FN_SOUNDEX, SE_FN_SERVER_SOUNDEX},
                {SE_FN_SIGN, SE_FN_SERVER_SIGN},
                // Those that answer alike on both keep their one row.
                {SE_FN_LEFT, SE_FN_LEFT}, {SE_FN_RIGHT, SE_FN_RIGHT}, {SE_FN_LTRIM, SE_FN_LTRIM}, {SE_FN_RTRIM, SE_FN_RTRIM},
                {SE_FN_ASCII, SE_FN_ASCII}, {SE_FN_IFNULL, SE_FN_IFNULL}, {SE_FN_SUBSTR, SE_FN_SUBSTR},
            };
            for (const auto& [odbc, server] : forms)
            {
                SCOPED_TRACE(odbc);
                EXPECT_EQ(server, AEServerFormOfBareName(odbc));
                EXPECT_EQ(AE_SCALAR_FNS[odbc].m_minArgs, AE_SCALAR_FNS[server].m_minArgs);
                EXPECT_EQ(AE_SCALAR_FNS[odbc].m_maxArgs, AE_SCALAR_FNS[server].m_maxArgs);
            }
            EXPECT_EQ(SE_FN_SUBSTR, AELookupScalarFn("substr", 2));
            EXPECT_EQ(SE_FN_SUBSTR3, AELookupScalarFn("SUBSTR", 3));
            EXPECT_EQ(SE_FN_NVL, AELookupScalarFn("Nvl", 2));
            EXPECT_EQ(SE_FN_DATE_FORMAT, AELookupScalarFn("date_format", 2));
            EXPECT_EQ(SE_FN_LENGTH, AELookupScalarFn("length", 1));
        }

        // The server's other names are the functions they stand for, in any case, and through
        // the builder's lookup of a written name too.
        TEST(AEScalarFnTableTest, OtherNamesOfTheServerAreTheirFunctions)
        {
            const std::pair<const char*, std::int32_t> names[] = {
                {"ceil", SE_FN_CEILING}, {"CEIL", SE_FN_CEILING}, {"Pow", SE_FN_POWER},    {"ln", SE_FN_LOG},
                {"chr", SE_FN_CHAR},     {"signum", SE_FN_SIGN},  {"day", SE_FN_DAYOFMONTH}, {"ceiling", SE_FN_CEILING},
                {"len", SE_FN_LENGTH},   {"WeekOfYear", SE_FN_WEEK_ISO}, {"random", SE_FN_RAND}, {"RANDOM", SE_FN_RAND1},
            };
            for (const auto& [name, id] : names)
            {
                SCOPED_TRACE(name);
                EXPECT_EQ(id, AELookupScalarFn(name, AE_SCALAR_FNS[id].m_minArgs));
                EXPECT_EQ(id, AEScalarOrAggrFnBuilder::GetScalarFnID(kelvo_wstring(name), AE_SCALAR_FNS[id].m_minArgs));
            }
            EXPECT_EQ(AE_SCALAR_FN_BY_NAME, AELookupScalarFn("cei", 1));
            EXPECT_EQ(AE_SCALAR_FN_BY_NAME, AELookupScalarFn("lnx", 1));
        }

        // The builder's lookup of a written (UTF-16) name agrees with the lookup of its narrow
        // form: names of every length about the short forms' limits, in mixed case, with a NUL
        // or a character beyond ASCII, and names a letter away from a function's.
        TEST(AEScalarFnTableTest, WrittenNamesResolveAsTheirNarrowForms)
        {
            std::vector<std::string> names = {"", "a", "AB", "abs", "ABSX", "Current_Timestamp", "current_timestamp_",
                                              "LOCATE2", "no_such_fn", "week_iso", "week_isp", "Extract", "timestampdiff"};
            for (const AEScalarFnInfo& row : AE_SCALAR_FNS)
            {
                names.emplace_back(row.m_name);
            }
            // About 24 and 32 characters, where the lowering on the stack changes form.
            for (const std::size_t length : {23u, 24u, 25u, 31u, 32u, 33u, 40u})
            {
                std::string name = "current_timestamp";
                name.resize(length, 'x');
                names.push_back(name);
            }
            for (const std::string& name : names)
            {
                SCOPED_TRACE(name);
                std::u16string written(name.begin(), name.end());
                for (std::size_t count = 0; count <= 4; ++count)
                {
                    EXPECT_EQ(AELookupScalarFn(name, count), AEScalarOrAggrFnBuilder::GetScalarFnID(kelvo_wstring(written), count));
                }
                if (!name.empty())
                {
                    // With a NUL after it, or its last letter beyond ASCII, the name is another.
                    EXPECT_EQ(AE_SCALAR_FN_BY_NAME, AEScalarOrAggrFnBuilder::GetScalarFnID(kelvo_wstring(written + u'\0'), 1));
                    written.back() = u'\u00e9';
                    EXPECT_EQ(AE_SCALAR_FN_BY_NAME, AEScalarOrAggrFnBuilder::GetScalarFnID(kelvo_wstring(written), 1));
                }
            }
        }

        // Runs in a child started with a Turkish locale: there a locale-aware upper-casing turns
        // "i" into a dotted capital, which must not hide a function name.
        TEST(AEScalarFnTableTest, ChildNamesResolveUnderTurkishLocale)
        {
            if (nullptr == std::getenv("KELVO_SCALAR_FN_LOCALE_CHILD"))
            {
                GTEST_SKIP() << "runs only in the child of NamesResolveUnderTurkishLocale";
            }
            EXPECT_EQ(32, AEScalarOrAggrFnBuilder::GetScalarFnID(kelvo_wstring(u"minute"), 1));
            EXPECT_EQ(35, AEScalarOrAggrFnBuilder::GetScalarFnID(kelvo_wstring(u"now"), 0));
            EXPECT_EQ(44, AEScalarOrAggrFnBuilder::GetScalarFnID(kelvo_wstring(u"acos"), 1));
            EXPECT_EQ(29, AEScalarOrAggrFnBuilder::GetScalarFnID(kelvo_wstring(u"dayofyear"), 1));
            EXPECT_EQ(41, AEScalarOrAggrFnBuilder::GetScalarFnID(kelvo_wstring(u"week_iso"), 1));
        }

        TEST(AEScalarFnTableTest, NamesResolveUnderTurkishLocale)
        {
            std::vector<std::string> env;
            for (char** e = environ; *e != nullptr; ++e)
            {
                const std::string entry(*e);
                if (entry.rfind("LANG=", 0) != 0 && entry.rfind("LC_", 0) != 0 && entry.rfind("GTEST_", 0) != 0)
                {
                    env.push_back(entry);
                }
            }
            env.push_back("LANG=tr_TR.UTF-8");
            env.push_back("LC_ALL=tr_TR.UTF-8");
            env.push_back("KELVO_SCALAR_FN_LOCALE_CHILD=1");
            std::vector<char*> envp;
            for (std::string& entry : env)
            {
                envp.push_back(entry.data());
            }
            envp.push_back(nullptr);
            std::string self = "/proc/self/exe";
            std::string filter = "--gtest_filter=AEScalarFnTableTest.ChildNamesResolveUnderTurkishLocale";
            char* argv[] = {self.data(), filter.data(), nullptr};
            pid_t child = 0;
            ASSERT_EQ(0, posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp.data()));
            int status = 0;
            ASSERT_EQ(child, waitpid(child, &status, 0));
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(0, WEXITSTATUS(status));
        }
    }
}
