// Input parameter conversion: how the bound length and indicator classify a value, how the
// source is measured, and what reaches the parameter source.

#include <sql.h>
#include <sqlext.h>

#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ODBC/DataProcessing/ParamValueConverter.h"
#include "ODBC/Descriptor/DescriptorTestSupport.h"
#include "ODBC/Descriptor/ExecuteParamSource.h"
#include "ODBC/Descriptor/ImplParamDescriptorRecord.h"
#include "Support/TypedDataWrapper/SqlCData.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/ValueTestHelpers.h"

namespace
{
    using Kelvo::ODBC::ParamValueConverter;

    // Supplies the connection's factories and a recording listener. Each case gets a converter,
    // record and parameter source of its own, so no state passes from one case to the next.
    class ParamValueConverterTest : public KelvoTest::DescriptorFixture
    {
    protected:
        ParamValueConverter MakeConverter()
        {
            // The converter is given a pointer to the fixture's listener, so it must not be kept
            // longer than the fixture.
            return ParamValueConverter(&m_listener, m_connection->GetSqlConverterFactory(), m_connection->GetTypeConversionInfo());
        }

        Kelvo::Support::Testing::RecordingWarningListener m_listener;
    };

    // One binding of a parameter and the result it must have. The flags choose between a real
    // pointer and nullptr; where a flag is false, the value beside it is ignored.
    struct LengthCase
    {
        const char* m_name;
        SQLSMALLINT m_cType;
        SQLSMALLINT m_sqlType;
        bool m_hasData;
        bool m_hasLengthBuffer;
        SQLLEN m_length;
        bool m_hasIndicator;
        SQLLEN m_indicator;
        const char* m_outcome; ///< "value:<text>", "NULL", "DEFAULT", "DATA-AT-EXEC" or the SQLSTATE
    };

    TEST_F(ParamValueConverterTest, LengthsAndIndicatorsDecideWhatTheValueIs)
    {
        // SQL_LEN_DATA_AT_EXEC(n) is -100 - n, so 0 gives -100 and 50 gives -150; -99 lies just
        // outside that range and is refused as an invalid length. A missing data pointer is
        // accepted only with an indicator bound. The integer case reads the bytes of "abc" and a
        // zero as little-endian 0x00636261, which is 6513249.
        const LengthCase cases[] = {
            {"text of a given length", SQL_C_CHAR, SQL_VARCHAR, true, true, 2, false, 0, "value:ab"},
            {"SQL_NTS measures the text", SQL_C_CHAR, SQL_VARCHAR, true, true, SQL_NTS, false, 0, "value:abc"},
            {"no length buffer measures the text", SQL_C_CHAR, SQL_VARCHAR, true, false, 0, false, 0, "value:abc"},
            {"SQL_NULL_DATA", SQL_C_CHAR, SQL_VARCHAR, true, true, 3, true, SQL_NULL_DATA, "NULL"},
            {"the indicator wins over a default", SQL_C_CHAR, SQL_VARCHAR, true, true, SQL_DEFAULT_PARAM, true, SQL_NULL_DATA, "NULL"},
            {"SQL_DEFAULT_PARAM", SQL_C_CHAR, SQL_VARCHAR, true, true, SQL_DEFAULT_PARAM, false, 0, "DEFAULT"},
            {"SQL_DATA_AT_EXEC", SQL_C_CHAR, SQL_VARCHAR, true, true, SQL_DATA_AT_EXEC, false, 0, "DATA-AT-EXEC"},
            {"SQL_LEN_DATA_AT_EXEC(0)", SQL_C_CHAR, SQL_VARCHAR, true, true, SQL_LEN_DATA_AT_EXEC(0), false, 0, "DATA-AT-EXEC"},
            {"SQL_LEN_DATA_AT_EXEC(50)", SQL_C_CHAR, SQL_VARCHAR, true, true, SQL_LEN_DATA_AT_EXEC(50), false, 0, "DATA-AT-EXEC"},
            {"-99 is no marker", SQL_C_CHAR, SQL_VARCHAR, true, true, -99, false, 0, "HY090"},
            {"-4 is no marker", SQL_C_CHAR, SQL_VARCHAR, true, true, SQL_NO_TOTAL, false, 0, "HY090"},
            {"a length without data", SQL_C_CHAR, SQL_VARCHAR, false, true, 3, true, 3, "NULL"},
            {"no data and no indicator", SQL_C_CHAR, SQL_VARCHAR, false, true, 3, false, 0, "HY009"},
            {"binary text of a given length", SQL_C_BINARY, SQL_VARBINARY, true, true, 3, false, 0, "value:abc"},
            {"SQL_NTS on binary data is refused", SQL_C_BINARY, SQL_VARBINARY, true, true, SQL_NTS, false, 0, "HY090"},
            {"longer than the declared size", SQL_C_CHAR, SQL_VARCHAR, true, true, 9, false, 0, "22001"},
            {"a fixed-size C type needs no length", SQL_C_SLONG, SQL_INTEGER, true, false, 0, false, 0, "value:6513249"},
        };
        for (const LengthCase& test : cases)
        {
            SCOPED_TRACE(test.m_name);
            Kelvo::ODBC::ImplParamDescriptorRecord record(*m_connection, 1);
            // The type comes first, as the size set next belongs to the metadata of that type.
            record.SetConciseType(test.m_sqlType);
            // A declared column size of 8 (a new record's character size is 1).
            record.GetMetadata().SetLength(8);
            Kelvo::ODBC::ExecuteParamSource source(record, true, false);
            Kelvo::Support::SqlCData cData(m_connection->GetSqlCTypeMetadataFactory(), test.m_cType);
            // The rest of the array is zero, so SQL_NTS measures 3 characters, and the case with
            // length 9 stays inside the array while exceeding the column size of 8.
            char data[16] = "abc";
            cData.SetDataPointer(test.m_hasData ? data : nullptr);
            // Starts as not null, so that an outcome of NULL has to come from the conversion.
            source.GetValue().SetNull(false);
            // Copies of the case's values, because the converter takes pointers to them and the
            // cases are const.
            SQLLEN length = test.m_length;
            SQLLEN indicator = test.m_indicator;
            ParamValueConverter converter = MakeConverter();
            std::string outcome;
            try
            {
                // False means that the value is supplied later, at execution; nothing can be read
                // from the source then, so this is checked before all else.
                const bool converted = converter.ConvertParam(test.m_hasLengthBuffer ? &length : nullptr,
                                                              test.m_hasIndicator ? &indicator : nullptr, cData, 3, 1, source);
                if (!converted)
                {
                    outcome = "DATA-AT-EXEC";
                }
                else if (source.IsInputDefaultValue())
                {
                    // Checked before NULL, as a default parameter carries no value of its own to
                    // look at.
                    outcome = "DEFAULT";
                }
                else if (source.IsNull())
                {
                    outcome = "NULL";
                }
                else if (SQL_INTEGER == test.m_sqlType)
                {
                    std::int32_t number = 0;
                    // Copied rather than read through a cast pointer, which avoids relying on the
                    // alignment and type of the buffer.
                    std::memcpy(&number, source.GetValue().GetBuffer(), sizeof(number));
                    outcome = "value:" + std::to_string(number);
                }
                else
                {
                    // Filled in by GetInputData. The text is built from this size, as the bytes
                    // need not end in a terminator.
                    std::uint32_t size = 0;
                    const void* const bytes = source.GetInputData(size);
                    outcome = "value:" + std::string(static_cast<const char*>(bytes), size);
                }
            }
            catch (const Kelvo::Support::ErrorException& e)
            {
                // A refusal becomes an outcome like the others, so an unexpected error shows up as
                // a mismatch that names its SQLSTATE.
                outcome = Kelvo::Support::SQLState(e.GetDiagState()).GetCString();
                // The set is the row and the parameter the column of the diagnostic.
                EXPECT_EQ(3, e.GetRowNumber());
                // Matches the 3 and 1 passed to ConvertParam; a swapped pair would fail here.
                EXPECT_EQ(1, e.GetColumnNumber());
            }
            // Compared as std::string, since two char pointers would be compared by address.
            EXPECT_EQ(std::string(test.m_outcome), outcome);
        }
    }
}
