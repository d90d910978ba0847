/*
 * Inspects the built driver library from outside, running nm and readelf through a shell, and
 * compares what they print with the driver's own function table and bitmap. The first two tests
 * compare sets, so that an extra name fails as surely as an absent one. The last two search the
 * printed text for libraries and symbols that must not appear, and first make sure that the tool
 * printed something.
 */
#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ODBC/Common/ODBCFunctionTable.h"
#include "ODBC/Common/ODBCFunctionsHelper.h"

namespace
{
    /// The output of a command.
    std::string RunCommand(const std::string& in_command)
    {
        // Only standard output is collected. A command that cannot start and one that prints
        // nothing both give an empty string, so a caller that looks for the absence of something
        // must first check that there is output.
        std::string output;
        FILE* const pipe = ::popen(in_command.c_str(), "r");
        if (nullptr == pipe)
        {
            return output;
        }
        char buffer[4096];
        std::size_t read = 0;
        while ((read = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        {
            // Appends by count, since fread adds no terminating NUL and its last block is usually
            // short.
            output.append(buffer, read);
        }
        ::pclose(pipe);
        return output;
    }

    // Splits at any whitespace and drops order and repeats: "T SQLFetch T SQLFreeStmt" gives three
    // words.
    std::set<std::string> Words(const std::string& in_text)
    {
        std::set<std::string> words;
        std::istringstream stream(in_text);
        std::string word;
        while (stream >> word)
        {
            words.insert(word);
        }
        return words;
    }

    // The commands put this path in single quotes, so it may hold blanks but no single quote.
    const std::string LIBRARY = KELVO_DRIVER_LIBRARY;

    TEST(ExportedLibraryTest, ExportsExactlyTheFunctionsOfTheTable)
    {
        std::set<std::string> expected;
        for (const Kelvo::ODBC::ODBCFunctionEntry& entry : Kelvo::ODBC::GetODBCFunctions())
        {
            if (!entry.m_isExported)
            {
                continue;
            }
            expected.insert(entry.m_name);
            // One entry can stand for two exports: a name X with a wide form yields X and XW.
            if (entry.m_hasWideForm)
            {
                expected.insert(std::string(entry.m_name) + "W");
            }
        }
        // Counted before the setup names are added. It also catches a function dropped from table
        // and library together, which the comparison of the two sets would let pass.
        EXPECT_EQ(90u, expected.size());
        // And the installer's setup entry points.
        expected.insert("ConfigDSN");
        expected.insert("ConfigDSNW");
        // And the configuration program's body, which Setupdesk32 calls.
        expected.insert("QuarventisConfigureDriverWide");
        // nm prints address, type and name, so the third column is the name. The grep drops whole
        // names that the linker defines, such as _init and _end.
        const std::set<std::string> exported =
            Words(RunCommand("nm -D --defined-only '" + LIBRARY + "' | awk '{print $3}' | grep -v -E '^(_init|_fini|_edata|_end|__bss_start)$'"));
        EXPECT_EQ(expected, exported);
    }

    TEST(ExportedLibraryTest, TheODBC3BitmapMatchesTheExportsButForTheDriverManagersOwn)
    {
        SQLUSMALLINT bitmap[SQL_API_ODBC3_ALL_FUNCTIONS_SIZE] = {};
        Kelvo::ODBC::ODBCFunctionsHelper::GetFunctionsODBC3(bitmap);
        std::set<int> advertised;
        // Each word of the bitmap holds 16 ids, so this bound covers every bit. Id 1022, for
        // example, is bit 14 of word 63, as 63 * 16 + 14 = 1022.
        for (int id = 0; id < 16 * SQL_API_ODBC3_ALL_FUNCTIONS_SIZE; ++id)
        {
            if (SQL_FUNC_EXISTS(bitmap, id))
            {
                advertised.insert(id);
            }
        }
        std::set<int> exported;
        for (const Kelvo::ODBC::ODBCFunctionEntry& entry : Kelvo::ODBC::GetODBCFunctions())
        {
            const std::string name = entry.m_name;
            // Looks for the name without W, so a wide form alone would not count as an export.
            if (entry.m_isExported && Words(RunCommand("nm -D --defined-only '" + LIBRARY + "'")).count(name))
            {
                exported.insert(entry.m_functionId);
            }
        }
        // Exported but answered by the driver manager: SQLSetPos. Advertised but the
        // driver manager's: SQLDataSources, SQLDrivers; SQLCancelHandle under the number the
        // driver manager checks.
        exported.erase(SQL_API_SQLSETPOS);
        exported.insert(SQL_API_SQLDATASOURCES);
        exported.insert(SQL_API_SQLDRIVERS);
        exported.insert(1022);
        EXPECT_EQ(exported, advertised);
        // Equal sets could still have lost the same id on both sides; the count would show it.
        EXPECT_EQ(60u + 1u, advertised.size());
        EXPECT_TRUE(SQL_FUNC_EXISTS(bitmap, 1550));
        EXPECT_FALSE(SQL_FUNC_EXISTS(bitmap, SQL_API_SQLBULKOPERATIONS));
    }

    TEST(ExportedLibraryTest, NeedsNoDriverManagerLibrary)
    {
        const std::string needed = RunCommand("readelf -d '" + LIBRARY + "' | grep NEEDED");
        // Proves that readelf worked. With empty output the next check would pass without testing
        // anything.
        ASSERT_THAT(needed, ::testing::HasSubstr("libc.so"));
        EXPECT_THAT(needed, ::testing::Not(::testing::HasSubstr("libodbc")));
    }

    TEST(ExportedLibraryTest, CallsOfItsOwnExportsStayInside)
    {
        // A PLT slot against one of the library's own ODBC names would let the driver
        // manager's function of that name answer a call the driver makes to itself.
        const std::string relocations = RunCommand("readelf -rW '" + LIBRARY + "'");
        ASSERT_FALSE(relocations.empty());
        std::istringstream lines(relocations);
        std::string line;
        while (std::getline(lines, line))
        {
            // These two relocation kinds are bound by symbol name at load time, the first for
            // calls and the second for addresses.
            if ((line.find("JUMP_SLOT") != std::string::npos) || (line.find("GLOB_DAT") != std::string::npos))
            {
                // The blank before SQL ties the match to the start of a symbol name, so a name
                // with SQL further in does not count.
                EXPECT_EQ(std::string::npos, line.find(" SQL")) << line;
            }
        }
    }
}
