#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Support/TypedDataWrapper/ConversionFunctors/FunctorTestHelpers.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWDaySecondInterval.h"
#include "Support/TypedDataWrapper/TDWSingleFieldInterval.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWGuid.h"
#include "Support/TypedDataWrapper/TDWTime.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"

// Every text and binary cell at every capacity from none to past the value's length, with
// a bound length that matches and one that is larger (a converter kept across a rebind):
// the helper hands the body an allocation of exactly the capacity, so the address
// sanitizer catches any byte written outside it, and no call may claim more bytes written
// than the buffer has.

namespace Kelvo::Support
{
    using namespace FunctorTest;

    namespace
    {
        template <TDWType S, TDWType C>
        void Sweep(const void* in_source, std::int32_t in_sourceLength, EncodingType in_encoding = ENC_UTF16_LE)
        {
            for (std::int32_t capacity = -1; capacity <= 80; ++capacity)
            {
                for (const std::int32_t bound : {capacity, 200})
                {
                    SqlToCFunctorSettings settings;
                    settings.m_bufferLength = (bound < 0) ? 200 : bound;
                    settings.m_targetEncoding = in_encoding;
                    settings.m_driverManagerEncoding = in_encoding;
                    settings.m_sourcePrecision = 9;
                    settings.m_targetPrecision = 9;
                    settings.m_leadingPrecision = 9;
                    settings.m_secondsPrecision = 6;
                    const Outcome out = Convert<S, C>(in_source, in_sourceLength, capacity, settings);
                    (void)out;
                }
            }
        }
    }

    namespace
    {
        void SweepText(EncodingType in_source, EncodingType in_target)
        {
            // "a", U+00E9, U+4E2D, U+1F600 and "z" in the source encoding (the single-byte
            // ones get their own bytes, which are valid there too).
            static const unsigned char utf8[] = {'a', 0xC3, 0xA9, 0xE4, 0xB8, 0xAD, 0xF0, 0x9F, 0x98, 0x80, 'z'};
            static const unsigned char utf16le[] = {'a', 0, 0xE9, 0, 0x2D, 0x4E, 0x3D, 0xD8, 0x00, 0xDE, 'z', 0};
            static const unsigned char utf32be[] = {0, 0, 0, 'a', 0, 0, 0, 0xE9, 0, 0, 0x4E, 0x2D, 0, 1, 0xF6, 0, 0, 0, 0, 'z'};
            const unsigned char* text = utf8;
            std::int32_t length = sizeof(utf8);
            if (ENC_UTF16_LE == in_source)
            {
                text = utf16le;
                length = sizeof(utf16le);
            }
            else if (ENC_UTF32_BE == in_source)
            {
                text = utf32be;
                length = sizeof(utf32be);
            }
            for (std::int32_t capacity = -1; capacity <= 48; ++capacity)
            {
                for (const std::int32_t bound : {capacity, 200})
                {
                    SqlToCFunctorSettings settings;
                    settings.m_sourceEncoding = in_source;
                    settings.m_targetEncoding = in_target;
                    settings.m_bufferLength = (bound < 0) ? 200 : bound;
                    const Outcome narrow = Convert<TDW_SQL_VARCHAR, TDW_C_CHAR>(text, length, capacity, settings);
                    const Outcome wide = Convert<TDW_SQL_WVARCHAR, TDW_C_WCHAR>(text, length, capacity, settings);
                    EXPECT_GE(narrow.m_length, 0);
                    EXPECT_GE(wide.m_length, 0);
                }
            }
        }
    }

    TEST(CapacitySweepTest, TextAndBinaryCellsStayInsideTheirBuffers)
    {
        const std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
        const std::uint64_t highest = std::numeric_limits<std::uint64_t>::max();
        const double doubles[] = {-1234.5678901234, 1.5e300, -2.5e-300, std::numeric_limits<double>::infinity(), std::nan("")};
        const float real = -3.25e20f;
        const TDWExactNumericType decimals[] = {
            TDWExactNumericType("-12345678901234567890.123456789", 31, true), TDWExactNumericType("0.000", 5, true),
            TDWExactNumericType("-0.0005", 7, true), TDWExactNumericType("1E+30", 5, true)};
        const unsigned char bytes[] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x10, 0x32, 0x54};
        const std::uint8_t bit = 0xFF;
        TDWDate date;
        date.Year = -44;
        TDWTime time;
        time.Hour = 23;
        time.Fraction = 123456789;
        TDWTimestamp stamp;
        stamp.Year = -9999;
        stamp.Fraction = 987654321;
        const TDWGuid guid("6ba7b810-9dad-11d1-80b4-00c04fd430c8", true);
        TDWDaySecondInterval daySecond;
        daySecond.Day = 4294967295u;
        daySecond.Hour = 23;
        daySecond.Fraction = 999999999;
        daySecond.IsNegative = true;
        TDWSingleFieldInterval months;
        months.Value = 4294967295u;
        months.IsNegative = true;

        for (const EncodingType encoding : {ENC_UTF16_LE, ENC_UTF32_BE, ENC_UTF8})
        {
            SCOPED_TRACE(encoding);
            Sweep<TDW_SQL_SBIGINT, TDW_C_CHAR>(&lowest, 8);
            Sweep<TDW_SQL_SBIGINT, TDW_C_WCHAR>(&lowest, 8, encoding);
            Sweep<TDW_SQL_UBIGINT, TDW_C_CHAR>(&highest, 8);
            Sweep<TDW_SQL_UBIGINT, TDW_C_BINARY>(&highest, 8);
            for (const double& value : doubles)
            {
                Sweep<TDW_SQL_DOUBLE, TDW_C_CHAR>(&value, 8);
                Sweep<TDW_SQL_DOUBLE, TDW_C_WCHAR>(&value, 8, encoding);
            }
            Sweep<TDW_SQL_REAL, TDW_C_CHAR>(&real, 4);
            Sweep<TDW_SQL_REAL, TDW_C_WCHAR>(&real, 4, encoding);
            for (const TDWExactNumericType& value : decimals)
            {
                Sweep<TDW_SQL_DECIMAL, TDW_C_CHAR>(&value, 68);
                Sweep<TDW_SQL_DECIMAL, TDW_C_WCHAR>(&value, 68, encoding);
                Sweep<TDW_SQL_DECIMAL, TDW_C_BINARY>(&value, 68);
            }
            for (const std::int32_t length : {11, -11, 0, -2147483647 - 1})
            {
                Sweep<TDW_SQL_VARBINARY, TDW_C_CHAR>(bytes, length);
                Sweep<TDW_SQL_VARBINARY, TDW_C_WCHAR>(bytes, length, encoding);
                Sweep<TDW_SQL_VARBINARY, TDW_C_BINARY>(bytes, length);
                Sweep<TDW_SQL_CHAR, TDW_C_BINARY>(bytes, length);
            }
            Sweep<TDW_SQL_BIT, TDW_C_CHAR>(&bit, 1);
            Sweep<TDW_SQL_BIT, TDW_C_WCHAR>(&bit, 1, encoding);
            Sweep<TDW_SQL_BIT, TDW_C_BINARY>(&bit, 1);
            Sweep<TDW_SQL_TYPE_DATE, TDW_C_CHAR>(&date, 6);
            Sweep<TDW_SQL_TYPE_DATE, TDW_C_WCHAR>(&date, 6, encoding);
            Sweep<TDW_SQL_TYPE_TIME, TDW_C_CHAR>(&time, 12);
            Sweep<TDW_SQL_TYPE_TIME, TDW_C_WCHAR>(&time, 12, encoding);
            Sweep<TDW_SQL_TYPE_TIME, TDW_C_BINARY>(&time, 12);
            Sweep<TDW_SQL_TYPE_TIMESTAMP, TDW_C_CHAR>(&stamp, 16);
            Sweep<TDW_SQL_TYPE_TIMESTAMP, TDW_C_WCHAR>(&stamp, 16, encoding);
            Sweep<TDW_SQL_GUID, TDW_C_CHAR>(&guid, 20);
            Sweep<TDW_SQL_GUID, TDW_C_WCHAR>(&guid, 20, encoding);
            Sweep<TDW_SQL_GUID, TDW_C_BINARY>(&guid, 20);
            for (const EncodingType source : {ENC_UTF8, ENC_UTF16_LE, ENC_UTF32_BE, ENC_CP1252})
            {
                // Copies, direct and general re-encodings of text with multi-unit characters.
                SweepText(source, encoding);
            }
            Sweep<TDW_SQL_INTERVAL_DAY_TO_SECOND, TDW_C_CHAR>(&daySecond, 24);
            Sweep<TDW_SQL_INTERVAL_DAY_TO_SECOND, TDW_C_WCHAR>(&daySecond, 24, encoding);
            Sweep<TDW_SQL_INTERVAL_MONTH, TDW_C_CHAR>(&months, 8);
            Sweep<TDW_SQL_INTERVAL_MONTH, TDW_C_WCHAR>(&months, 8, encoding);
        }
    }
}
