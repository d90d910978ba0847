/*
 * Converts numbers on four threads at once and checks each result inside the thread that made it.
 * Every worker sends an integer and a double through text and back, parses a bad text in between,
 * and looks up a type name through one shared factory. Wrong results only raise an atomic counter,
 * which the main thread compares with zero after joining all workers.
 */
#include "Support/TypedDataWrapper/NumberConverter.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Support/Exceptions/NumberConversionException.h"
#include "Support/TypedDataWrapper/SqlDataTypeUtilities.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TypeConversionInfo.h"
#include "Support/SingletonWrapperT.h"

namespace Kelvo::Support
{
    namespace
    {
        // The conversions share only read-only tables, and the floating-point parse reports
        // through errno, which is per thread: threads converting at once must not disturb
        // one another.
        TEST(NumberConverterConcurrentTest, ConversionsOnManyThreads)
        {
            // Installed before the first thread starts, so no worker can run while the shared
            // instance is being replaced.
            SingletonWrapperT<SqlDataTypeUtilities>::SetInstance(new SqlDataTypeUtilities());
            SqlTypeMetadataFactory factory(ENC_UTF8, ENC_UTF16_LE);
            std::atomic<int> failures{0};
            std::vector<std::thread> threads;
            for (int t = 0; t < 4; ++t)
            {
                // The loop counter t is captured by copy because the loop goes on changing it; the
                // rest is shared by reference and must outlive the threads.
                threads.emplace_back([&, t] {
                    for (int i = 0; i < 2000; ++i)
                    {
                        // Each thread starts at -5000000 and climbs past zero, the last one up to
                        // 1999 * 7919 * 4 - 5000000 = 58320324, so both signs are converted.
                        const std::int64_t value = static_cast<std::int64_t>(i) * 7919 * (t + 1) - 5000000;
                        if (value != NumberConverter::ConvertStringToInt64(NumberConverter::ConvertInt64ToString(value), true))
                        {
                            ++failures;
                        }
                        const double number = static_cast<double>(value) / 3.0;
                        const std::string text = NumberConverter::ConvertDoubleToString(number);
                        bool failed = false;
                        // Good and bad texts interleaved: the failure of one thread must not
                        // leak into another's result.
                        const char* bad = "12x";
                        NumberConverter::Float_only_Impl<double>::ConvertStringToFloatingPoint(bad, 3, false, &failed);
                        if (!failed ||
                            (number != NumberConverter::Float_only_Impl<double>::ConvertStringToFloatingPoint(text.data(), text.size(), true)))
                        {
                            ++failures;
                        }
                        const auto metadata = factory.CreateNewSqlTypeMetadata(4, 0 != (i & 1));
                        const kelvo_wstring name =
                            TypeConversionInfo::s_defaultTypeConversionInfo.GetNameStringForTypeMetadata(metadata.get());
                        if (u"SQL_INTEGER" != name.GetAsPlatformWString())
                        {
                            ++failures;
                        }
                    }
                });
            }
            // Joining must come before the counter is read and before the factory and the counter
            // go out of scope; destroying a joinable std::thread would end the process.
            for (std::thread& thread : threads)
            {
                thread.join();
            }
            EXPECT_EQ(0, failures.load());
        }
    }
}
