/*
 * Loads small fixture libraries and looks up symbols in them and in the test program itself,
 * checking both the results and the exact errors. Failing calls go through FailureOf, which turns
 * the exception into a message key and a list of parameters that can be compared. The tests depend
 * on build settings: the fixture paths come from macros, and the executable has to export its own
 * symbol.
 */
#include "Support/SharedLibrary.h"

#include "Support/CapturingLogger.h"
#include "Support/Exceptions/SupportException.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Kelvo::Support;

// Exported by this test program (see tests/fixtures): the executable's own symbol.
extern "C"
{
    // C linkage keeps the name unmangled, so it can be looked up as written, and default
    // visibility keeps it exported even when the build hides symbols by default.
    __attribute__((visibility("default"))) int kelvo_test_exported_by_executable = 5;
}

namespace
{
    const kelvo_wstring s_fixturePath = kelvo_wstring::CreateFromUTF8(KELVO_TEST_SHARED_LIBRARY);

    struct Failure
    {
        std::string key;
        std::vector<std::string> params;
    };

    // Runs the call and returns what its SupportException carries. An exception of another type
    // passes through and fails the test; no exception at all is recorded as a failure and gives an
    // empty result, so the caller's comparisons fail too.
    Failure FailureOf(const std::function<void()>& in_call)
    {
        try
        {
            in_call();
        }
        catch (const SupportException& e)
        {
            Failure failure{e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8(), {}};
            EXPECT_EQ(DIAG_GENERAL_ERROR, e.GetDiagState());
            for (const kelvo_wstring& param : e.GetMessageParameters())
            {
                failure.params.push_back(param.GetAsUTF8());
            }
            return failure;
        }
        ADD_FAILURE() << "no SupportException";
        return {};
    }

    // Adds the outer quotes only. It suits paths without a quote character; the escaping test
    // spells out its expected text instead.
    std::string Quoted(const std::string& in_path)
    {
        return "\"" + in_path + "\"";
    }
}

TEST(SharedLibraryTest, LoadsALibraryAndFindsItsSymbols)
{
    KelvoTest::CapturingLogger logger;
    // Declared after the logger, so it is destroyed first and its logger pointer stays valid
    // throughout.
    SharedLibrary library(s_fixturePath, &logger);

    using Answer = int (*)();
    using Add = int (*)(int, int);
    // The second argument says whether the symbol is required: true throws when it is missing,
    // false returns null. For a symbol that exists both behave alike.
    const auto answer = reinterpret_cast<Answer>(library.GetSymbol("kelvo_fixture_answer", true));
    const auto add = reinterpret_cast<Add>(library.GetSymbol("kelvo_fixture_add", false));
    ASSERT_NE(nullptr, answer);
    ASSERT_NE(nullptr, add);
    EXPECT_EQ(42, answer());
    EXPECT_EQ(5, add(2, 3));
    // A data symbol yields the variable's address, so it is cast to an object pointer and read.
    EXPECT_EQ(7, *static_cast<int*>(library.GetSymbol("kelvo_fixture_counter", true)));

    // The whole list is compared, so the lookups above must add no debug message of their own.
    EXPECT_EQ(std::vector<std::string>{Quoted(KELVO_TEST_SHARED_LIBRARY) + " has been loaded"},
              logger.Messages(LOG_DEBUG));
}

TEST(SharedLibraryTest, MissingSymbols)
{
    SharedLibrary library(s_fixturePath, nullptr);
    EXPECT_EQ(nullptr, library.GetSymbol("kelvo_fixture_missing", false));
    // Not exported from the library: as good as missing.
    EXPECT_EQ(nullptr, library.GetSymbol("kelvo_fixture_hidden", false));

    const Failure failure = FailureOf([&] { library.GetSymbol("kelvo_fixture_missing", true); });
    EXPECT_EQ("LibFunctLoadErr", failure.key);
    // The parameters are the quoted path, the symbol and the loader's own text. The size is
    // asserted first because the lines below index into the list. The loader's wording varies
    // between systems, so only the symbol's name is searched for in it.
    ASSERT_EQ(3u, failure.params.size());
    EXPECT_EQ(Quoted(KELVO_TEST_SHARED_LIBRARY), failure.params[0]);
    EXPECT_EQ("kelvo_fixture_missing", failure.params[1]);
    EXPECT_NE(std::string::npos, failure.params[2].find("kelvo_fixture_missing")) << failure.params[2];

    // The library stays loaded and usable after a failed lookup.
    EXPECT_NE(nullptr, library.GetSymbol("kelvo_fixture_answer", true));
}

TEST(SharedLibraryTest, LoadFailuresNameTheEscapedPath)
{
    // Each quote inside the path is doubled and the whole is then wrapped in quotes, so "quoted"
    // becomes ""quoted"" in the message.
    const std::string path = "/nonexistent/kelvo \"quoted\" lib.so";
    const Failure missing = FailureOf([&] { SharedLibrary(kelvo_wstring::CreateFromUTF8(path), nullptr); });
    EXPECT_EQ("LibLoadErr", missing.key);
    ASSERT_EQ(2u, missing.params.size());
    EXPECT_EQ("\"/nonexistent/kelvo \"\"quoted\"\" lib.so\"", missing.params[0]);
    EXPECT_NE(std::string::npos, missing.params[1].find("No such file")) << missing.params[1];

    // Every symbol is bound at load time: a library needing an undefined function fails
    // here, not at its first call.
    const Failure unresolved =
        FailureOf([] { SharedLibrary(kelvo_wstring::CreateFromUTF8(KELVO_TEST_UNRESOLVED_LIBRARY), nullptr); });
    EXPECT_EQ("LibLoadErr", unresolved.key);
    ASSERT_EQ(2u, unresolved.params.size());
    // The text names the undefined function, which shows that the file was found and that binding
    // it was what failed.
    EXPECT_NE(std::string::npos, unresolved.params[1].find("kelvo_fixture_nowhere_defined")) << unresolved.params[1];
}

TEST(SharedLibraryTest, ProcessSymbolsComeFromTheExecutableOnly)
{
    // The addresses are compared, so a symbol of the same name from elsewhere would not pass.
    EXPECT_EQ(&kelvo_test_exported_by_executable,
              SharedLibrary::GetProcessSymbol("kelvo_test_exported_by_executable", true, nullptr));
    EXPECT_EQ(nullptr, SharedLibrary::GetProcessSymbol("kelvo_no_such_symbol", false, nullptr));
    // Exported by the C library, which the executable's handle also reaches.
    EXPECT_EQ(nullptr, SharedLibrary::GetProcessSymbol("getpid", false, nullptr));

    // A symbol that exists only in a dependency is reported just like one that exists nowhere.
    for (const char* symbol : {"kelvo_no_such_symbol", "getpid"})
    {
        const Failure failure = FailureOf([&] { SharedLibrary::GetProcessSymbol(symbol, true, nullptr); });
        EXPECT_EQ("MainProcFunctLoadErr", failure.key);
        ASSERT_EQ(2u, failure.params.size());
        EXPECT_EQ(symbol, failure.params[0]);
        EXPECT_NE(std::string::npos, failure.params[1].find(symbol)) << failure.params[1];
    }
}
