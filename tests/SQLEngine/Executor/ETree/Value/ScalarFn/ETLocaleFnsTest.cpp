#include <sqlext.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../../../../Support/BuiltLocale.h"
#include "../../../../../Support/TypedDataWrapper/TDWTestHelpers.h"
#include "../../ETreeTestSupport.h"
#include "SQLEngine/Executor/ETree/Value/ETLiteral.h"
#include "SQLEngine/Executor/ETree/Value/ScalarFn/ETScalarFnFactory.h"
#include "SQLEngine/Executor/ETree/Value/ScalarFn/ETText.h"
#include "ScalarFnTestSupport.h"

// The locales of these tests are built in a private folder named by LOCPATH; the C library's
// newlocale keeps the search list it makes from LOCPATH (a known leak of that library, not of
// the driver, whose newlocale/freelocale calls pair up). Only that allocation is ignored.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:__argz_add_sep\n";
}

namespace Kelvo::SQLEngine
{
    namespace
    {
        using ETTesting::Metadata;

        /// A one-argument function over in_argument with a VARCHAR result, read as UTF-8.
        std::string TextOf(SEScalarFnId in_id, std::int16_t in_argumentType, ETValueExprPtr in_argument)
        {
            std::unique_ptr<Support::SqlTypeMetadata> result = Metadata(SQL_VARCHAR);
            result->SetLength(1000);
            std::unique_ptr<Support::SqlTypeMetadata> argument = Metadata(in_argumentType);
            argument->SetLength(1000);
            ETScalarFnCall call;
            call.m_id = in_id;
            call.m_result = result.get();
            call.m_expected.push_back(argument.get());
            std::vector<ETValueExprPtr> nodes{in_argument};
            ETValueExprPtr fn(ETScalarFnFactory::MakeNewScalarFn(call, std::make_unique<ETValueList>(std::move(nodes))));
            fn->Open();
            ETDataRequest request(result.get(), true);
            request.SetMaxSize(-1);
            fn->RetrieveData(request);
            return std::string(static_cast<const char*>(request.GetSqlData()->GetBuffer()), request.GetSqlData()->GetLength());
        }

        TEST(ETLocaleFns, SoundExUpperCasesAsciiOnlyUnderATurkishLocale)
        {
            KelvoTest::BuiltLocale turkish("tr_TR", "ISO-8859-9");
            if (!turkish.IsActive())
            {
                GTEST_SKIP() << "tr_TR.ISO-8859-9 cannot be built here";
            }
            // The locale's toupper maps 'i' to a dotted capital outside ASCII.
            ASSERT_NE('I', std::toupper('i'));
            EXPECT_EQ("I620", TextOf(SE_FN_SOUNDEX, SQL_VARCHAR, ETValueExprPtr(new ScalarFnTesting::BytesValue("iris"))));
            EXPECT_EQ("S320", TextOf(SE_FN_SOUNDEX, SQL_VARCHAR, ETValueExprPtr(new ScalarFnTesting::BytesValue("sidik"))));
        }

        TEST(ETLocaleFns, DayAndMonthNamesAreTheServersWhateverTheLocale)
        {
            KelvoTest::BuiltLocale turkish("tr_TR", "ISO-8859-9");
            if (!turkish.IsActive())
            {
                GTEST_SKIP() << "tr_TR.ISO-8859-9 cannot be built here";
            }
            ::setenv("LC_ALL", turkish.GetName().c_str(), 1);
            // 2024-08-29 was a Thursday, in August; 2024-02-29 a Thursday in February.
            const Support::TDWTimestamp day = Support::Testing::RawTimestamp(2024, 8, 29, 0, 0, 0, 0);
            const Support::TDWTimestamp leap = Support::Testing::RawTimestamp(2024, 2, 29, 0, 0, 0, 0);
            const std::string dayName =
                TextOf(SE_FN_DAYNAME, SQL_TYPE_TIMESTAMP, ETValueExprPtr(new ETFixedLiteral<Support::TDWTimestamp>(day)));
            const std::string monthName =
                TextOf(SE_FN_MONTHNAME, SQL_TYPE_TIMESTAMP, ETValueExprPtr(new ETFixedLiteral<Support::TDWTimestamp>(day)));
            const std::string leapMonth =
                TextOf(SE_FN_MONTHNAME, SQL_TYPE_TIMESTAMP, ETValueExprPtr(new ETFixedLiteral<Support::TDWTimestamp>(leap)));
            ::unsetenv("LC_ALL");
            EXPECT_EQ("Thu", dayName);
            EXPECT_EQ("Aug", monthName);
            EXPECT_EQ("Feb", leapMonth);
        }
    }
}
