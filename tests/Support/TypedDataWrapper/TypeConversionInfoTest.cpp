/*
 * Exercises the translation between ODBC type codes and the library's own type indexes, along with
 * type names, default C types and the checks for whether a conversion exists. A conversion check
 * first turns its codes into indexes, then puts the question to converter tables, which a
 * recording fake replaces here so that both the answer and the question can be verified. Most
 * tests read one shared default instance, and the utilities and tables it can reach are
 * process-wide singletons, so the fixture installs the utilities before each test and the last
 * test removes the tables it set.
 */
#include "Support/TypedDataWrapper/TypeConversionInfo.h"

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "Support/Exceptions/InvalidArgumentException.h"
#include "Support/Exceptions/SupportException.h"
#include "Support/TypedDataWrapper/ISqlConverterTables.h"
#include "Support/TypedDataWrapper/SqlCDataTypeUtilities.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadataFactory.h"
#include "Support/TypedDataWrapper/SqlDataTypeUtilities.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"
#include "Support/SingletonWrapperT.h"

namespace Kelvo::Support
{
    namespace
    {
        /// Converter tables holding the pairs they are given, recording what was asked.
        class FakeTables : public ISqlConverterTables
        {
        public:
            bool HasSqlToCConverter(TDWType in_sqlTDWType, TDWType in_cTDWType) const override
            {
                // Written before the lookup, so the question is recorded even when the answer is
                // false. The leading word tells which of the four methods was asked.
                m_lastQuery = "SqlToC " + std::to_string(in_sqlTDWType) + " " + std::to_string(in_cTDWType);
                // One set serves both directions because the key is always source first:
                // {TDW_C_CHAR, TDW_SQL_GUID} answers only a C to SQL question.
                return m_pairs.count({in_sqlTDWType, in_cTDWType}) > 0;
            }

            bool HasCToSqlConverter(TDWType in_cTDWType, TDWType in_sqlTDWType) const override
            {
                m_lastQuery = "CToSql " + std::to_string(in_cTDWType) + " " + std::to_string(in_sqlTDWType);
                return m_pairs.count({in_cTDWType, in_sqlTDWType}) > 0;
            }

            // The custom questions carry the C side as the raw ODBC code, such as 16500, while the
            // SQL side is already an index.
            bool IsCustomSqlToCConversionSupported(TDWType in_sqlTDWType, std::int16_t in_cType) const override
            {
                m_lastQuery = "CustomSqlToC " + std::to_string(in_sqlTDWType) + " " + std::to_string(in_cType);
                // The two custom methods give opposite fixed answers, so a test can see that the
                // table's answer is passed on in either direction.
                return true;
            }

            bool IsCustomCToSqlConversionSupported(std::int16_t in_cType, TDWType in_sqlTDWType) const override
            {
                m_lastQuery = "CustomCToSql " + std::to_string(in_cType) + " " + std::to_string(in_sqlTDWType);
                return false;
            }

            std::set<std::pair<int, int>> m_pairs;
            // Mutable because the interface's query methods are const and still have to record the
            // question.
            mutable std::string m_lastQuery;
        };

        class TypeConversionInfoTest : public testing::Test
        {
        protected:
            // GoogleTest builds a new fixture for each test, so both utilities are installed again
            // before every test body runs.
            TypeConversionInfoTest()
            {
                SingletonWrapperT<SqlDataTypeUtilities>::SetInstance(new SqlDataTypeUtilities());
                SingletonWrapperT<SqlCDataTypeUtilities>::SetInstance(new SqlCDataTypeUtilities());
            }

            const TypeConversionInfo& m_default = TypeConversionInfo::s_defaultTypeConversionInfo;
        };

        TEST_F(TypeConversionInfoTest, DefaultMaps)
        {
            // A plain tiny integer code says nothing of its sign and is taken as unsigned, for SQL
            // and C alike, whereas the plain short and long C codes are taken as signed.
            EXPECT_EQ(TDW_SQL_UTINYINT, m_default.GetTDWTypeForSqlType(SQL_TINYINT));
            EXPECT_EQ(TDW_C_UTINYINT, m_default.GetTDWTypeForCType(SQL_C_TINYINT));
            EXPECT_EQ(TDW_C_SSHORT, m_default.GetTDWTypeForCType(SQL_C_SHORT));
            EXPECT_EQ(TDW_C_SSHORT, m_default.GetTDWTypeForCType(SQL_C_SSHORT));
            EXPECT_EQ(TDW_C_SLONG, m_default.GetTDWTypeForCType(SQL_C_LONG));
            EXPECT_EQ(TDW_C_SLONG, m_default.GetTDWTypeForCType(SQL_C_SLONG));
            // The older date code 9 and the newer 91 lead to the same index, so later steps need
            // not tell them apart.
            EXPECT_EQ(TDW_SQL_TYPE_DATE, m_default.GetTDWTypeForSqlType(SQL_DATE));
            EXPECT_EQ(TDW_SQL_TYPE_DATE, m_default.GetTDWTypeForSqlType(SQL_TYPE_DATE));
            EXPECT_EQ(TDW_C_TYPE_DATE, m_default.GetTDWTypeForCType(SQL_C_DATE));
            EXPECT_EQ(TDW_C_TYPE_DATE, m_default.GetTDWTypeForCType(SQL_C_TYPE_DATE));
            EXPECT_EQ(TDW_SQL_INTERVAL_MINUTE, m_default.GetTDWTypeForSqlType(SQL_INTERVAL_MINUTE));
            EXPECT_EQ(TDW_C_DEFAULT, m_default.GetTDWTypeForCType(SQL_C_DEFAULT));
            // TDW_SQL_NOTYPE is the answer for an unmapped code in both maps, the C one included,
            // so callers need just one value to test for.
            EXPECT_EQ(TDW_SQL_NOTYPE, m_default.GetTDWTypeForCType(13));
            EXPECT_EQ(TDW_SQL_NOTYPE, m_default.GetTDWTypeForSqlType(13));
            EXPECT_EQ(TDW_SQL_NOTYPE, m_default.GetTDWTypeForSqlType(0));
            EXPECT_EQ(TDW_SQL_NOTYPE, m_default.GetTDWTypeForSqlType(2000));
            EXPECT_EQ(TDW_SQL_NOTYPE, m_default.GetTDWTypeForCType(16500));

            // Every code of the range has an entry; exactly the listed ones are mapped, and
            // the default instance equals a freshly constructed one.
            TypeConversionInfo fresh;
            int mappedSql = 0;
            int mappedC = 0;
            // The counter is an int and is narrowed only for the calls, so stepping past the last
            // code cannot wrap.
            for (int code = TypeConversionInfo::CODE_MAP_FIRST; code <= TypeConversionInfo::CODE_MAP_LAST; ++code)
            {
                const auto c = static_cast<std::int16_t>(code);
                mappedSql += (TDW_SQL_NOTYPE != m_default.GetTDWTypeForSqlType(c)) ? 1 : 0;
                mappedC += (TDW_SQL_NOTYPE != m_default.GetTDWTypeForCType(c)) ? 1 : 0;
                EXPECT_EQ(fresh.GetTDWTypeForSqlType(c), m_default.GetTDWTypeForSqlType(c));
                EXPECT_EQ(fresh.GetTDWTypeForCType(c), m_default.GetTDWTypeForCType(c));
                const TDWType sqlType = m_default.GetTDWTypeForSqlType(c);
                // A SQL code must lead to a SQL index and a C code to a C index; an entry placed
                // in the wrong map would show up here.
                EXPECT_TRUE(TDW_SQL_NOTYPE == sqlType || TypeConversionInfo::IsSqlTDWType(sqlType));
                const TDWType cType = m_default.GetTDWTypeForCType(c);
                EXPECT_TRUE(TDW_SQL_NOTYPE == cType || !TypeConversionInfo::IsSqlTDWType(cType));
            }
            // These totals count codes, not indexes: SQL_DATE and SQL_TYPE_DATE share an index but
            // add two. Mapping a further code in the range changes the total.
            EXPECT_EQ(39, mappedSql);
            EXPECT_EQ(39, mappedC);
        }

        TEST_F(TypeConversionInfoTest, CodesOfTypeIndexes)
        {
            EXPECT_EQ(SQL_C_CHAR, TypeConversionInfo::GetSqlTypeForTDWType(TDW_C_CHAR));
            EXPECT_EQ(SQL_C_TINYINT, TypeConversionInfo::GetSqlTypeForTDWType(TDW_C_TINYINT));
            EXPECT_EQ(SQL_C_SHORT, TypeConversionInfo::GetSqlTypeForTDWType(TDW_C_SHORT));
            EXPECT_EQ(SQL_C_LONG, TypeConversionInfo::GetSqlTypeForTDWType(TDW_C_LONG));
            EXPECT_EQ(SQL_C_DEFAULT, TypeConversionInfo::GetSqlTypeForTDWType(TDW_C_DEFAULT));
            EXPECT_EQ(SQL_C_INTERVAL_DAY_TO_SECOND, TypeConversionInfo::GetSqlTypeForTDWType(TDW_C_INTERVAL_DAY_TO_SECOND));
            // Both signs of an integer index collapse to one SQL code, so the way back loses the
            // sign: TDW_SQL_STINYINT gives SQL_TINYINT, which maps forward to TDW_SQL_UTINYINT.
            EXPECT_EQ(SQL_TINYINT, TypeConversionInfo::GetSqlTypeForTDWType(TDW_SQL_STINYINT));
            EXPECT_EQ(SQL_TINYINT, TypeConversionInfo::GetSqlTypeForTDWType(TDW_SQL_UTINYINT));
            EXPECT_EQ(SQL_BIGINT, TypeConversionInfo::GetSqlTypeForTDWType(TDW_SQL_UBIGINT));
            EXPECT_EQ(SQL_TYPE_TIMESTAMP, TypeConversionInfo::GetSqlTypeForTDWType(TDW_SQL_TYPE_TIMESTAMP));
            EXPECT_EQ(SQL_GUID, TypeConversionInfo::GetSqlTypeForTDWType(TDW_SQL_GUID));
            // Zero means that no code is given for the index. It covers valid indexes, such as
            // this interval and the custom type, as well as values outside the index range like -1
            // and 81, and nothing is thrown.
            EXPECT_EQ(0, TypeConversionInfo::GetSqlTypeForTDWType(TDW_SQL_INTERVAL_DAY));
            EXPECT_EQ(0, TypeConversionInfo::GetSqlTypeForTDWType(TDW_C_XML));
            EXPECT_EQ(0, TypeConversionInfo::GetSqlTypeForTDWType(TDW_SQL_CUSTOM));
            EXPECT_EQ(0, TypeConversionInfo::GetSqlTypeForTDWType(-1));
            EXPECT_EQ(0, TypeConversionInfo::GetSqlTypeForTDWType(81));

            // Every mapped C code comes back through its index, as its explicit form.
            for (int code = TypeConversionInfo::CODE_MAP_FIRST; code <= TypeConversionInfo::CODE_MAP_LAST; ++code)
            {
                const TDWType index = m_default.GetTDWTypeForCType(static_cast<std::int16_t>(code));
                if (TDW_SQL_NOTYPE != index)
                {
                    // Indexes are compared, not codes, because several codes may share an index:
                    // SQL_C_LONG is 4 and SQL_C_SLONG is -16, yet both map to TDW_C_SLONG.
                    EXPECT_EQ(index, m_default.GetTDWTypeForCType(TypeConversionInfo::GetSqlTypeForTDWType(index))) << code;
                }
            }
        }

        TEST_F(TypeConversionInfoTest, DefaultCTypes)
        {
            EXPECT_EQ(TDW_C_WCHAR, TypeConversionInfo::GetCDefaultType(TDW_SQL_WVARCHAR));
            // Decimals default to text, which keeps their exact digits, and custom types default
            // to raw bytes.
            EXPECT_EQ(TDW_C_CHAR, TypeConversionInfo::GetCDefaultType(TDW_SQL_DECIMAL));
            EXPECT_EQ(TDW_C_BINARY, TypeConversionInfo::GetCDefaultType(TDW_SQL_CUSTOM));
            EXPECT_EQ(TDW_C_SLONG, TypeConversionInfo::GetCDefaultType(TDW_SQL_SINTEGER));
            EXPECT_EQ(TDW_C_UBIGINT, TypeConversionInfo::GetCDefaultType(TDW_SQL_UBIGINT));
            // In ODBC, SQL_FLOAT is double precision and SQL_REAL is single precision, so the C
            // type named float belongs to the latter.
            EXPECT_EQ(TDW_C_DOUBLE, TypeConversionInfo::GetCDefaultType(TDW_SQL_FLOAT));
            EXPECT_EQ(TDW_C_FLOAT, TypeConversionInfo::GetCDefaultType(TDW_SQL_REAL));
            EXPECT_EQ(TDW_C_INTERVAL_DAY, TypeConversionInfo::GetCDefaultType(TDW_SQL_INTERVAL_DAY));
            EXPECT_EQ(TDW_C_INTERVAL_YEAR_TO_MONTH, TypeConversionInfo::GetCDefaultType(TDW_SQL_INTERVAL_YEAR_TO_MONTH));
            EXPECT_EQ(TDW_C_GUID, TypeConversionInfo::GetCDefaultType(TDW_SQL_GUID));
            // The argument must be a SQL index. Index 0 is TDW_C_CHAR, a valid type but on the C
            // side, so it is refused just as 81 is.
            for (std::int32_t index : {static_cast<std::int32_t>(TDW_SQL_NOTYPE), 0, 38, 81})
            {
                try
                {
                    TypeConversionInfo::GetCDefaultType(index);
                    // Reached only when nothing was thrown; without it, an accepted index would
                    // pass unnoticed.
                    ADD_FAILURE() << index;
                }
                catch (const InvalidArgumentException& e)
                {
                    // Has to be an assertion that stops the test, because the next line reads the
                    // first parameter.
                    ASSERT_EQ(3u, e.GetMessageParameters().size());
                    EXPECT_EQ("in_srcTDWType", e.GetMessageParameters()[0].GetAsUTF8());
                }
            }
        }

        TEST_F(TypeConversionInfoTest, SupportedTypes)
        {
            EXPECT_TRUE(m_default.IsSupportedCType(SQL_C_GUID));
            EXPECT_TRUE(m_default.IsSupportedCType(SQL_C_DEFAULT));
            EXPECT_FALSE(m_default.IsSupportedCType(200));
            EXPECT_FALSE(m_default.IsSupportedCType(13));
            EXPECT_FALSE(m_default.IsSupportedCType(16500));
            EXPECT_TRUE(m_default.IsSupportedSQLType(SQL_GUID));
            EXPECT_TRUE(m_default.IsSupportedSQLType(SQL_WLONGVARCHAR));
            EXPECT_FALSE(m_default.IsSupportedSQLType(0));
            EXPECT_FALSE(m_default.IsSupportedSQLType(-12));
            EXPECT_FALSE(m_default.IsSupportedSQLType(2000));

            // Accepts a single C code of its own, to show that support for custom codes is decided
            // by the utilities object rather than by the map.
            class CustomUtilities : public SqlCDataTypeUtilities
            {
            public:
                bool IsSupportedCustomCType(std::int16_t in_cType) const override
                {
                    return 16500 == in_cType;
                }
            };
            CustomUtilities utilities;
            // The utilities object is declared first and so outlives the instance that is given
            // its address.
            TypeConversionInfo info(&utilities);
            EXPECT_TRUE(info.IsSupportedCType(16500));
            // The same code gives TDW_SQL_NOTYPE on the default instance; here the utilities
            // accept it, so it becomes the custom index.
            EXPECT_EQ(TDW_C_CUSTOM, info.GetTDWTypeForCType(16500));
        }

        TEST_F(TypeConversionInfoTest, NamesOfTypes)
        {
            SqlTypeMetadataFactory sqlFactory(ENC_UTF8, ENC_UTF16_LE);
            // The metadata is a temporary that lives until the end of the full expression, long
            // enough for the name to be built from the raw pointer. The flag differs between this
            // line and the next, but the name does not.
            EXPECT_EQ(u"SQL_TINYINT", m_default.GetNameStringForTypeMetadata(sqlFactory.CreateNewSqlTypeMetadata(SQL_TINYINT, true).get()).GetAsPlatformWString());
            EXPECT_EQ(u"SQL_TINYINT", m_default.GetNameStringForTypeMetadata(sqlFactory.CreateNewSqlTypeMetadata(SQL_TINYINT, false).get()).GetAsPlatformWString());
            EXPECT_EQ(u"SQL_GUID", m_default.GetNameStringForTypeMetadata(sqlFactory.CreateNewSqlTypeMetadata(SQL_GUID).get()).GetAsPlatformWString());
            EXPECT_EQ(u"SQL_TYPE_DATE", m_default.GetNameStringForTypeMetadata(sqlFactory.CreateNewSqlTypeMetadata(SQL_DATE).get()).GetAsPlatformWString());

            auto notype = sqlFactory.CreateNewSqlTypeMetadata(0);
            EXPECT_EQ(u"SQL_NOTYPE", m_default.GetNameStringForTypeMetadata(notype.get()).GetAsPlatformWString());
            // From here on the same object is changed step by step, and each expectation relies on
            // the earlier setters. With the custom flag set and no known type, the type name that
            // was set is returned.
            notype->SetCustomTypeFlag(1);
            notype->SetTypeName(kelvo_wstring("GEOMETRY"));
            EXPECT_EQ(u"GEOMETRY", m_default.GetNameStringForTypeMetadata(notype.get()).GetAsPlatformWString());
            // Once the object has the custom index and a known SQL code, the name of that code
            // wins over GEOMETRY, which is still set.
            notype->SetTDWType(TDW_SQL_CUSTOM);
            notype->SetSqlType(SQL_VARCHAR);
            EXPECT_EQ(u"SQL_VARCHAR", m_default.GetNameStringForTypeMetadata(notype.get()).GetAsPlatformWString());

            SqlCTypeMetadataFactory cFactory(nullptr, ENC_UTF8);
            // The name follows the index rather than the code passed in, so SQL_C_LONG is reported
            // in its signed form.
            EXPECT_EQ(u"SQL_C_SLONG", m_default.GetNameStringForTypeMetadata(cFactory.CreateNewSqlCTypeMetadata(SQL_C_LONG).get()).GetAsPlatformWString());
            EXPECT_EQ(u"SQL_C_DOUBLE", m_default.GetNameStringForTypeMetadata(cFactory.CreateNewSqlCTypeMetadata(SQL_C_DOUBLE).get()).GetAsPlatformWString());
            SqlCTypeMetadata custom(16500);
            // A custom C type has no fixed name, so its code is written out as a number.
            custom.SetTDWType(TDW_C_CUSTOM);
            EXPECT_EQ(u"16500", m_default.GetNameStringForTypeMetadata(&custom).GetAsPlatformWString());
            // The code is a valid one, but no type index has been set on this object, and that
            // alone makes the name UNKNOWN.
            SqlCTypeMetadata unset(SQL_C_CHAR);
            EXPECT_EQ(u"UNKNOWN", m_default.GetNameStringForTypeMetadata(&unset).GetAsPlatformWString());
            EXPECT_THROW(m_default.GetNameStringForTypeMetadata(nullptr), std::runtime_error);
        }

        /// The key and parameters of a support exception, or "ok:<answer>".
        template <typename TCall>
        std::string QueryOutcome(TCall in_call)
        {
            try
            {
                // Only support exceptions are turned into text. Any other type leaves this
                // function and fails the test, so a refusal is never mistaken for an answer of
                // false.
                return in_call() ? "ok:true" : "ok:false";
            }
            catch (const SupportException& e)
            {
                std::string text = e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8();
                for (const kelvo_wstring& parameter : e.GetMessageParameters())
                {
                    // A code of 13 on the SQL side reads TDWTypeNotFoundForSqlType|UNKNOWN|13; an
                    // exception with no parameters gives its key alone.
                    text += "|" + parameter.GetAsUTF8();
                }
                return text;
            }
        }

        TEST_F(TypeConversionInfoTest, ConversionChecksReadTheConverterTables)
        {
            FakeTables tables;
            // One pair for each direction, source first. Other pairs of ordinary types are
            // answered with false by the fake.
            tables.m_pairs.insert({TDW_SQL_SINTEGER, TDW_C_SLONG});
            tables.m_pairs.insert({TDW_C_CHAR, TDW_SQL_GUID});
            TypeConversionInfo info(nullptr, nullptr, &tables);

            EXPECT_EQ("ok:true", QueryOutcome([&] { return info.CanConvertSqlToC(SQL_INTEGER, SQL_C_LONG); }));
            // Shows that the codes were translated before the tables were asked: SQL_INTEGER
            // became index 55 and SQL_C_LONG index 13.
            EXPECT_EQ("SqlToC 55 13", tables.m_lastQuery);
            EXPECT_EQ("ok:false", QueryOutcome([&] { return info.CanConvertSqlToC(SQL_INTEGER, SQL_C_DOUBLE); }));

            // Cleared so that the empty string checked below proves that neither of the next two
            // calls asked the tables. The default C type and SQL code 2000 are both accepted
            // without a lookup.
            tables.m_lastQuery.clear();
            EXPECT_EQ("ok:true", QueryOutcome([&] { return info.CanConvertSqlToC(SQL_GUID, SQL_C_DEFAULT); }));
            EXPECT_EQ("ok:true", QueryOutcome([&] { return info.CanConvertSqlToC(2000, SQL_C_CHAR); }));
            EXPECT_EQ("", tables.m_lastQuery);

            EXPECT_EQ("TDWTypeNotFoundForSqlType|UNKNOWN|13", QueryOutcome([&] { return info.CanConvertSqlToC(13, SQL_C_CHAR); }));
            // The C side puts the code in both parameters, whereas the SQL side above gives a type
            // name first.
            EXPECT_EQ("TDWTypeNotFoundForCType|13|13", QueryOutcome([&] { return info.CanConvertSqlToC(SQL_CHAR, 13); }));
            // Code 16500 takes the custom route, so the table is asked with the SQL index 39 and
            // the untranslated C code.
            EXPECT_EQ("ok:true", QueryOutcome([&] { return info.CanConvertSqlToC(SQL_CHAR, 16500); }));
            EXPECT_EQ("CustomSqlToC 39 16500", tables.m_lastQuery);
            // Code 200 raises an error, unlike the unmapped 13, which is reported as a type not
            // found.
            EXPECT_THROW(info.CanConvertSqlToC(SQL_CHAR, 200), std::runtime_error);

            EXPECT_EQ("ok:true", QueryOutcome([&] { return info.CanConvertCToSql(SQL_C_CHAR, SQL_GUID); }));
            EXPECT_EQ("CToSql 0 78", tables.m_lastQuery);
            EXPECT_EQ("ok:true", QueryOutcome([&] { return info.CanConvertCToSql(SQL_C_DEFAULT, SQL_GUID); }));
            // An unknown SQL code has its own key and no parameters in this direction, unlike the
            // not-found key of the SQL to C check.
            EXPECT_EQ("InvalidParamSqlDataType", QueryOutcome([&] { return info.CanConvertCToSql(SQL_C_CHAR, 99); }));
            // This false is the fake's fixed answer for custom C types, which the recorded
            // question on the next line confirms.
            EXPECT_EQ("ok:false", QueryOutcome([&] { return info.CanConvertCToSql(16500, SQL_INTEGER); }));
            EXPECT_EQ("CustomCToSql 16500 55", tables.m_lastQuery);
            EXPECT_EQ("TDWTypeNotFoundForCType|-19|-19", QueryOutcome([&] { return info.CanConvertCToSql(-19, SQL_INTEGER); }));
            // As a target, SQL code 2000 raises an error, although it was accepted above as a
            // source.
            EXPECT_THROW(info.CanConvertCToSql(SQL_C_CHAR, 2000), std::runtime_error);
            EXPECT_THROW(info.CanConvertCToSql(200, SQL_CHAR), std::runtime_error);
        }

        TEST_F(TypeConversionInfoTest, TheDefaultInstanceReadsTheProcessWideTables)
        {
            // Removed first so that the next check runs with no tables installed, whatever ran
            // earlier in the process; the query then throws instead of answering false.
            SingletonWrapperT<ISqlConverterTables>::DeleteInstance();
            EXPECT_THROW(m_default.CanConvertSqlToC(SQL_INTEGER, SQL_C_LONG), std::runtime_error);
            // Allocated on the heap because it is handed to the singleton wrapper and later
            // removed through DeleteInstance.
            auto* tables = new FakeTables();
            tables->m_pairs.insert({TDW_SQL_SINTEGER, TDW_C_SLONG});
            SingletonWrapperT<ISqlConverterTables>::SetInstance(tables);
            // The same instance threw a moment ago, so the tables are looked up at the time of the
            // call and not kept from construction.
            EXPECT_TRUE(m_default.CanConvertSqlToC(SQL_INTEGER, SQL_C_LONG));
            // Leaves no tables behind for tests that run later in the same process.
            SingletonWrapperT<ISqlConverterTables>::DeleteInstance();
        }
    }
}
