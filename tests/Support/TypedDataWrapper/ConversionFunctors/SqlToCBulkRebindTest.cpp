/*
 * Runs bulk converters over columns whose elements are smaller than the buffer length the
 * converter was built with, and checks that a row's output stays inside its own element. A shared
 * helper template builds the converter with a fixed capacity, converts a value, a NULL and the
 * value again, then inspects the NULL row's bytes and indicator. The test drives that helper with
 * numeric, date, time, GUID and interval values, each over the same list of element sizes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Support/TypedDataWrapper/ConversionFunctors/BulkColumnTestHelpers.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlGuidToCBulkFunctors.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCBulkConverter.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWGuid.h"
#include "Support/TypedDataWrapper/TDWSingleFieldInterval.h"
#include "Support/TypedDataWrapper/TDWTime.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"
#include "Support/TypedDataWrapper/TDWYearMonthInterval.h"

namespace Kelvo::Support
{
    namespace
    {
        // Must stay above the largest element size in the test's loop, now 36, or the captured
        // capacity would no longer be the larger of the two lengths.
        constexpr std::int32_t REBIND_CAPTURED = 200;

        /// Built for a large buffer, run over elements of in_element bytes (the application
        /// bound a smaller buffer since): the first row converts, the NULL row after it must
        /// still hold its poison, so no row wrote past its element.
        template <typename TConverter, typename T>
        void ExpectNoOverrunAfterRebind(const T& in_value, std::int32_t in_element, const char* in_cell)
        {
            SqlToCFunctorSettings settings;
            settings.m_bufferLength = REBIND_CAPTURED;
            // A UTF-32 character takes four bytes, so in the wide cells an element of 5 or 17
            // bytes ends inside a character and an element of 1 byte cannot hold one.
            settings.m_targetEncoding = ENC_UTF32_LE;
            settings.m_driverManagerEncoding = ENC_UTF32_LE;
            settings.m_sourcePrecision = 9;
            settings.m_sourceLeadingPrecision = 9;
            settings.m_keepFractionZero = true;
            TConverter converter(settings);
            const FunctorTest::BulkColumnRun run =
                FunctorTest::RunBulkColumn(converter, std::vector<T>{in_value, in_value, in_value}, {false, true, false}, in_element);
            // The whole element is compared, so a single changed byte fails the check.
            EXPECT_EQ(std::vector<unsigned char>(static_cast<std::size_t>(in_element), FunctorTest::POISON), run.m_elements[1])
                << in_cell << " at " << in_element;
            // The indicator shows that the row really was handled as NULL, which is what makes
            // untouched poison the right content for it.
            EXPECT_EQ(SQL_NULL_DATA, run.m_slots[1]) << in_cell;
        }

        template <TDWType S, TDWType C>
        using RebindCell = SqlToCBulkConverter<SqlToCFunctor<S, C>, 0>;
    }

    // The capacity a converter captured when it was built acts as the smaller of it and the
    // element length: a smaller rebind is never overrun, narrow, wide or binary.
    TEST(SqlToCBulkRebindTest, ASmallerElementIsNeverOverrun)
    {
        // The text form has 36 characters, so the largest element in the loop is one byte short of
        // the narrow text plus a terminator.
        const TDWGuid guid("6ba7b810-9dad-11d1-80b4-00c04fd430c8", true);
        // Written out in full with nine fraction digits this is 29 characters, so narrow text
        // exceeds 17 bytes and fits in 36.
        const TDWTimestamp stamp(2024, 2, 29, 23, 59, 58, 123456789);
        const TDWTime time(23, 59, 58, 123456789);
        const TDWDate date(2024, 2, 29);
        const TDWSingleFieldInterval months(1234, true);
        const TDWYearMonthInterval yearsMonths(123456, 7, true);
        for (const std::int32_t element : {1, 5, 12, 17, 36})
        {
            ExpectNoOverrunAfterRebind<RebindCell<TDW_SQL_REAL, TDW_C_CHAR>>(-1.234567e-20f, element, "real char");
            ExpectNoOverrunAfterRebind<RebindCell<TDW_SQL_DOUBLE, TDW_C_WCHAR>>(-123456.789012345, element, "double wchar");
            ExpectNoOverrunAfterRebind<RebindCell<TDW_SQL_FLOAT, TDW_C_BINARY>>(2.5, element, "float binary");
            ExpectNoOverrunAfterRebind<RebindCell<TDW_SQL_TYPE_DATE, TDW_C_WCHAR>>(date, element, "date wchar");
            ExpectNoOverrunAfterRebind<RebindCell<TDW_SQL_TYPE_TIME, TDW_C_CHAR>>(time, element, "time char");
            ExpectNoOverrunAfterRebind<RebindCell<TDW_SQL_TYPE_TIMESTAMP, TDW_C_CHAR>>(stamp, element, "timestamp char");
            ExpectNoOverrunAfterRebind<RebindCell<TDW_SQL_TYPE_TIMESTAMP, TDW_C_WCHAR>>(stamp, element, "timestamp wchar");
            ExpectNoOverrunAfterRebind<RebindCell<TDW_SQL_TYPE_TIMESTAMP, TDW_C_BINARY>>(stamp, element, "timestamp binary");
            ExpectNoOverrunAfterRebind<RebindCell<TDW_SQL_GUID, TDW_C_CHAR>>(guid, element, "guid char");
            ExpectNoOverrunAfterRebind<SqlToCBulkConverter<SqlGuidToCBulkFunctor<TDW_C_WCHAR>, 0>>(guid, element, "guid wchar");
            ExpectNoOverrunAfterRebind<SqlToCBulkConverter<SqlGuidToCBulkFunctor<TDW_C_BINARY>, 0>>(guid, element, "guid binary");
            ExpectNoOverrunAfterRebind<RebindCell<TDW_SQL_INTERVAL_MONTH, TDW_C_CHAR>>(months, element, "month char");
            ExpectNoOverrunAfterRebind<RebindCell<TDW_SQL_INTERVAL_YEAR_TO_MONTH, TDW_C_WCHAR>>(yearsMonths, element, "year-month wchar");
            ExpectNoOverrunAfterRebind<RebindCell<TDW_SQL_INTERVAL_YEAR_TO_MONTH, TDW_C_BINARY>>(yearsMonths, element, "year-month binary");
        }
    }
}
