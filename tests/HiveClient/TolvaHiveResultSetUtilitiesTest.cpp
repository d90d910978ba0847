// Result columns from server schemas and type-name texts, and the statement classifiers.
#include "HiveClient/TolvaHiveResultSetUtilities.h"

#include <sql.h>
#include <sqlext.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DriverCommon/TolvaSettings.h"
#include "DSI/DSIColumnMetadata.h"
#include "DSI/DSIResultSetColumn.h"
#include "DSI/DSIResultSetColumns.h"
#include "HiveClient/TolvaSessionTestSupport.h"
#include "ServiceTestServer/ServiceResultEncoder.h"
#include "Support/SingletonWrapperT.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"
#include "Support/TypedDataWrapper/ValueTestHelpers.h"

using namespace KelvoTest;
using Kelvo::Tolva::TolvaHiveResultSetUtilities;

namespace
{
    // The constructor runs before each test body, so the typed data services are in place before a
    // column is built. Level 4 is the one at which the tests below expect the precision and scale
    // of a decimal to count; tests of level 3 set it themselves.
    struct ResultSetUtilitiesTest : public ::testing::Test
    {
        ResultSetUtilitiesTest()
        {
            Kelvo::Support::Testing::InstallTypedDataServices();
            m_settings.m_hiveVersionLevel = 4;
        }

        Kelvo::Support::CriticalSection m_locks[3];
        // Holds pointers to the locks above, which therefore have to be declared first and outlive
        // it.
        Kelvo::Tolva::TolvaSettings m_settings{&m_locks[0], &m_locks[1], &m_locks[2]};
    };

    // A column type as the server would send it. An empty qualifier map means that no qualifiers
    // are sent at all, which is a different case from a qualifier with the value 0: the first
    // takes defaults, the second can be refused.
    struct ServerType
    {
        tcli::TTypeId::type m_id;
        std::map<std::string, std::int32_t> m_qualifiers;
    };

    // Builds one Thrift column description with a single primitive entry. Complex types such as
    // ARRAY_TYPE go through the same path and carry only their type id, without element types.
    tcli::TColumnDesc ServerColumn(const std::string& in_name, const ServerType& in_type)
    {
        tcli::TPrimitiveTypeEntry primitive;
        primitive.type = in_type.m_id;
        // The qualifiers are an optional Thrift field. It is set only when there is something to
        // send, so that a test can tell a missing field from a filled one.
        if (!in_type.m_qualifiers.empty())
        {
            tcli::TTypeQualifiers qualifiers;
            for (const auto& [name, value] : in_type.m_qualifiers)
            {
                tcli::TTypeQualifierValue qualifier;
                // The generated setter also marks the field as present; a plain assignment to the
                // member would leave it out.
                qualifier.__set_i32Value(value);
                qualifiers.qualifiers[name] = qualifier;
            }
            primitive.__set_typeQualifiers(qualifiers);
        }
        tcli::TTypeEntry entry;
        entry.__set_primitiveEntry(primitive);
        tcli::TColumnDesc column;
        column.columnName = in_name;
        column.typeDesc.types.push_back(entry);
        return column;
    }

    // Names the columns by position, c0, c1 and so on, and fills in the schema alone. The result
    // format and the Arrow schema stay unset until a test sets them.
    tcli::TGetResultSetMetadataResp ServerMetadata(const std::vector<ServerType>& in_types)
    {
        tcli::TGetResultSetMetadataResp metadata;
        for (std::size_t i = 0; i < in_types.size(); ++i)
        {
            metadata.schema.columns.push_back(ServerColumn("c" + std::to_string(i), in_types[i]));
        }
        return metadata;
    }

    // One server type and the description expected for it.
    struct TypeRow
    {
        ServerType m_type;
        std::int16_t m_sqlType;
        std::int64_t m_size;    // length of character and binary types, column size otherwise (-1: not checked)
        const char* m_typeName;
    };

    // Sends all the rows as one schema, so row i is checked against column i. The types without a
    // SQL counterpart, such as arrays, maps and the NULL type, are expected as STRING text of
    // length 255.
    TEST_F(ResultSetUtilitiesTest, EveryServerTypeBecomesItsSqlTypeSizeAndName)
    {
        const TypeRow rows[] = {
            {{tcli::TTypeId::BOOLEAN_TYPE, {}}, SQL_BIT, -1, "BOOLEAN"},
            {{tcli::TTypeId::TINYINT_TYPE, {}}, SQL_TINYINT, -1, "TINYINT"},
            {{tcli::TTypeId::SMALLINT_TYPE, {}}, SQL_SMALLINT, -1, "SMALLINT"},
            {{tcli::TTypeId::INT_TYPE, {}}, SQL_INTEGER, -1, "INT"},
            {{tcli::TTypeId::BIGINT_TYPE, {}}, SQL_BIGINT, -1, "BIGINT"},
            {{tcli::TTypeId::FLOAT_TYPE, {}}, SQL_REAL, -1, "FLOAT"},
            {{tcli::TTypeId::DOUBLE_TYPE, {}}, SQL_DOUBLE, -1, "DOUBLE"},
            {{tcli::TTypeId::STRING_TYPE, {}}, SQL_VARCHAR, 255, "STRING"},
            {{tcli::TTypeId::TIMESTAMP_TYPE, {}}, SQL_TYPE_TIMESTAMP, -1, "TIMESTAMP"},
            {{tcli::TTypeId::BINARY_TYPE, {}}, SQL_VARBINARY, 32767, "BINARY"},
            {{tcli::TTypeId::ARRAY_TYPE, {}}, SQL_VARCHAR, 255, "STRING"},
            {{tcli::TTypeId::MAP_TYPE, {}}, SQL_VARCHAR, 255, "STRING"},
            {{tcli::TTypeId::STRUCT_TYPE, {}}, SQL_VARCHAR, 255, "STRING"},
            {{tcli::TTypeId::UNION_TYPE, {}}, SQL_VARCHAR, 255, "STRING"},
            {{tcli::TTypeId::USER_DEFINED_TYPE, {}}, SQL_VARCHAR, 255, "STRING"},
            {{tcli::TTypeId::DECIMAL_TYPE, {{"precision", 10}, {"scale", 2}}}, SQL_DECIMAL, -1, "DECIMAL"},
            {{tcli::TTypeId::NULL_TYPE, {}}, SQL_VARCHAR, 255, "STRING"},
            {{tcli::TTypeId::DATE_TYPE, {}}, SQL_TYPE_DATE, -1, "DATE"},
            {{tcli::TTypeId::VARCHAR_TYPE, {{"characterMaximumLength", 20}}}, SQL_VARCHAR, 20, "VARCHAR"},
            {{tcli::TTypeId::CHAR_TYPE, {{"characterMaximumLength", 5}}}, SQL_CHAR, 5, "CHAR"},
            {{tcli::TTypeId::INTERVAL_YEAR_MONTH_TYPE, {}}, SQL_INTERVAL_YEAR_TO_MONTH, 12, "INTERVAL_YEAR_MONTH_TYPE"},
            {{tcli::TTypeId::INTERVAL_DAY_TIME_TYPE, {}}, SQL_INTERVAL_DAY_TO_SECOND, 25, "INTERVAL_DAY_TIME_TYPE"},
            {{tcli::TTypeId::TIMESTAMPLOCALTZ_TYPE, {}}, SQL_VARCHAR, 255, "STRING"},
        };
        std::vector<ServerType> types;
        for (const TypeRow& row : rows)
        {
            types.push_back(row.m_type);
        }
        const auto columns = TolvaHiveResultSetUtilities::CreateServerSchemaColumns(ServerMetadata(types), nullptr, false,
                                                                                   m_settings, nullptr);
        // A fatal check, because the loop below uses the column number as an index into the rows.
        ASSERT_EQ(std::size(rows), columns->GetColumnCount());
        for (std::uint16_t i = 0; i < columns->GetColumnCount(); ++i)
        {
            SCOPED_TRACE(rows[i].m_typeName + std::string(" at ") + std::to_string(i));
            const Kelvo::DSI::IColumn* const column = columns->GetColumn(i);
            const Kelvo::Support::SqlTypeMetadata* const type = column->GetMetadata();
            EXPECT_EQ(rows[i].m_sqlType, type->GetSqlType());
            EXPECT_EQ(Kelvo::Support::kelvo_wstring::CreateFromUTF8(rows[i].m_typeName), type->GetTypeName());
            if (rows[i].m_size >= 0)
            {
                // Interval types are compared by their stored column size, 12 and 25 in the rows,
                // and the others by length, as with 20 for the VARCHAR row.
                EXPECT_EQ(rows[i].m_size, type->IsIntervalType() ? type->GetStoredColumnSize() : type->GetLength());
            }
            // The fixture does not turn catalog support on. The next test does, and gets an empty
            // catalog name instead.
            EXPECT_EQ(Kelvo::Support::kelvo_wstring(u"SPARK"), column->GetCatalogName());
            EXPECT_EQ(Kelvo::Support::kelvo_wstring(u"ResultSetSchema"), column->GetSchemaName());
            EXPECT_EQ(Kelvo::Support::kelvo_wstring(u"ResultSetTable"), column->GetTableName());
        }
        // Columns 15, 5 and 6 are the DECIMAL, FLOAT and DOUBLE rows. A row inserted above them
        // shifts these numbers.
        const Kelvo::Support::SqlTypeMetadata* const decimal = columns->GetColumn(15)->GetMetadata();
        EXPECT_EQ(10, decimal->GetPrecision());
        EXPECT_EQ(2, decimal->GetScale());
        EXPECT_EQ(7, columns->GetColumn(5)->GetMetadata()->GetPrecision());
        EXPECT_EQ(15, columns->GetColumn(6)->GetMetadata()->GetPrecision());
    }

    // Three settings change the outcome for the same server types: ODBC version 2 takes the older
    // timestamp code, the Unicode setting turns STRING from SQL_VARCHAR into SQL_WVARCHAR, and
    // catalog support empties the catalog name.
    TEST_F(ResultSetUtilitiesTest, OdbcVersionUnicodeAndCatalogsChangeTheColumns)
    {
        m_settings.m_odbcVersion = 2;
        m_settings.m_useUnicodeSqlCharacterTypes = true;
        m_settings.m_isServerSupportsCatalogs = true;
        const auto columns = TolvaHiveResultSetUtilities::CreateServerSchemaColumns(
            ServerMetadata({{tcli::TTypeId::TIMESTAMP_TYPE, {}}, {tcli::TTypeId::STRING_TYPE, {}}}), nullptr, false,
            m_settings, nullptr);
        EXPECT_EQ(SQL_TIMESTAMP, columns->GetColumn(0)->GetMetadata()->GetSqlType());
        EXPECT_EQ(SQL_WVARCHAR, columns->GetColumn(1)->GetMetadata()->GetSqlType());
        EXPECT_EQ(Kelvo::Support::kelvo_wstring(u""), columns->GetColumn(0)->GetCatalogName());
    }

    // A value the driver computes itself is described as the server's column of that value:
    // every text type as STRING, each other type with the server's sizes; a type no server
    // result has keeps its own description.
    TEST_F(ResultSetUtilitiesTest, EngineValueTypesAreDescribedAsTheServersColumnsOfThem)
    {
        // Pairs a type as the engine made it with the server type whose description it has to take
        // on.
        struct Row
        {
            std::int16_t m_local;
            std::int16_t m_localPrecision;  // -1: the type's own
            std::int16_t m_localScale;
            ServerType m_server;
        };
        // Some engine precisions and scales are meant to be dropped: a BIGINT with 20 and 6 must
        // come out exactly as the server's BIGINT. A DECIMAL with 22 and 8 keeps both, since the
        // server's column has them too. SQL_INTERVAL_DAY widens to the same day-time interval as
        // SQL_INTERVAL_DAY_TO_SECOND.
        const Row rows[] = {
            {SQL_CHAR, -1, -1, {tcli::TTypeId::STRING_TYPE, {}}},
            {SQL_WCHAR, -1, -1, {tcli::TTypeId::STRING_TYPE, {}}},
            {SQL_VARCHAR, -1, -1, {tcli::TTypeId::STRING_TYPE, {}}},
            {SQL_WVARCHAR, -1, -1, {tcli::TTypeId::STRING_TYPE, {}}},
            {SQL_WLONGVARCHAR, -1, -1, {tcli::TTypeId::STRING_TYPE, {}}},
            {SQL_BIT, -1, -1, {tcli::TTypeId::BOOLEAN_TYPE, {}}},
            {SQL_TINYINT, -1, -1, {tcli::TTypeId::TINYINT_TYPE, {}}},
            {SQL_SMALLINT, -1, -1, {tcli::TTypeId::SMALLINT_TYPE, {}}},
            {SQL_INTEGER, -1, 6, {tcli::TTypeId::INT_TYPE, {}}},
            {SQL_BIGINT, 20, 6, {tcli::TTypeId::BIGINT_TYPE, {}}},
            {SQL_REAL, 24, -1, {tcli::TTypeId::FLOAT_TYPE, {}}},
            {SQL_DOUBLE, 53, -1, {tcli::TTypeId::DOUBLE_TYPE, {}}},
            {SQL_DECIMAL, 22, 8, {tcli::TTypeId::DECIMAL_TYPE, {{"precision", 22}, {"scale", 8}}}},
            {SQL_TYPE_DATE, -1, -1, {tcli::TTypeId::DATE_TYPE, {}}},
            {SQL_TYPE_TIMESTAMP, 0, 0, {tcli::TTypeId::TIMESTAMP_TYPE, {}}},
            {SQL_TYPE_TIMESTAMP, 9, 9, {tcli::TTypeId::TIMESTAMP_TYPE, {}}},
            {SQL_INTERVAL_DAY, -1, -1, {tcli::TTypeId::INTERVAL_DAY_TIME_TYPE, {}}},
            {SQL_INTERVAL_DAY_TO_SECOND, -1, -1, {tcli::TTypeId::INTERVAL_DAY_TIME_TYPE, {}}},
            {SQL_INTERVAL_YEAR_TO_MONTH, -1, -1, {tcli::TTypeId::INTERVAL_YEAR_MONTH_TYPE, {}}},
            {SQL_BINARY, -1, -1, {tcli::TTypeId::BINARY_TYPE, {}}},
            {SQL_VARBINARY, -1, -1, {tcli::TTypeId::BINARY_TYPE, {}}},
            {SQL_LONGVARBINARY, -1, -1, {tcli::TTypeId::BINARY_TYPE, {}}},
        };
        // The Unicode setting decides which SQL character type a text gets. The server's columns
        // are rebuilt in each pass, so both sides of the comparison follow the same setting.
        for (const bool unicode : {false, true})
        {
            m_settings.m_useUnicodeSqlCharacterTypes = unicode;
            std::vector<ServerType> types;
            for (const Row& row : rows)
            {
                types.push_back(row.m_server);
            }
            const auto server = TolvaHiveResultSetUtilities::CreateServerSchemaColumns(ServerMetadata(types), nullptr, false,
                                                                                      m_settings, nullptr);
            for (std::uint16_t i = 0; i < std::size(rows); ++i)
            {
                SCOPED_TRACE(std::to_string(rows[i].m_local) + (unicode ? " unicode" : ""));
                auto local = Kelvo::Support::SingletonWrapperT<Kelvo::Support::SqlTypeMetadataFactory>::GetInstance()
                                 ->CreateNewSqlTypeMetadata(rows[i].m_local);
                // A negative value in the row leaves what the factory chose for the type.
                if (rows[i].m_localPrecision >= 0)
                {
                    local->SetPrecision(rows[i].m_localPrecision);
                }
                if (rows[i].m_localScale >= 0)
                {
                    local->SetScale(rows[i].m_localScale);
                }
                const auto described = TolvaHiveResultSetUtilities::DescribeAsServer(*local, m_settings);
                ASSERT_NE(nullptr, described);
                // Compared field by field against a real server column and not against constants,
                // so a change in how server columns are described has to be followed by
                // DescribeAsServer.
                const Kelvo::Support::SqlTypeMetadata& expected = *server->GetColumn(i)->GetMetadata();
                EXPECT_EQ(expected.GetSqlType(), described->GetSqlType());
                EXPECT_EQ(expected.GetTDWType(), described->GetTDWType());
                EXPECT_EQ(expected.GetColumnSize(), described->GetColumnSize());
                EXPECT_EQ(expected.GetLength(), described->GetLength());
                EXPECT_EQ(expected.GetOctetLength(), described->GetOctetLength());
                EXPECT_EQ(expected.GetPrecision(), described->GetPrecision());
                EXPECT_EQ(expected.GetScale(), described->GetScale());
                EXPECT_EQ(expected.GetTypeName(), described->GetTypeName());
            }
        }
        // Null is a normal answer here: it tells the caller that no server column has this type
        // and that the value's own description stands.
        for (const std::int16_t own : {SQL_TYPE_TIME, SQL_GUID})
        {
            auto local = Kelvo::Support::SingletonWrapperT<Kelvo::Support::SqlTypeMetadataFactory>::GetInstance()
                             ->CreateNewSqlTypeMetadata(own);
            EXPECT_EQ(nullptr, TolvaHiveResultSetUtilities::DescribeAsServer(*local, m_settings)) << own;
        }
    }

    // Sends the same DECIMAL(10, 2) that gives 10 and 2 at level 4. At level 3 its qualifiers are
    // passed over and the column gets precision 38 and scale 10, as if none had been sent.
    TEST_F(ResultSetUtilitiesTest, DecimalQualifiersAreHonouredOnlyAtTheHighestHiveLevel)
    {
        m_settings.m_hiveVersionLevel = 3;
        const auto columns = TolvaHiveResultSetUtilities::CreateServerSchemaColumns(
            ServerMetadata({{tcli::TTypeId::DECIMAL_TYPE, {{"precision", 10}, {"scale", 2}}}}), nullptr, false, m_settings,
            nullptr);
        EXPECT_EQ(38, columns->GetColumn(0)->GetMetadata()->GetPrecision());
        EXPECT_EQ(10, columns->GetColumn(0)->GetMetadata()->GetScale());
    }

    TEST_F(ResultSetUtilitiesTest, BadQualifiersAreRefusedAndMissingOnesTakeDefaults)
    {
        // Each row breaks one bound: precision below 1, precision above 38, scale 6 above
        // precision 5, a negative scale, a length of 0 and a negative length.
        const std::vector<ServerType> refused = {
            {tcli::TTypeId::DECIMAL_TYPE, {{"precision", 0}, {"scale", 0}}},
            {tcli::TTypeId::DECIMAL_TYPE, {{"precision", 39}, {"scale", 2}}},
            {tcli::TTypeId::DECIMAL_TYPE, {{"precision", 5}, {"scale", 6}}},
            {tcli::TTypeId::DECIMAL_TYPE, {{"precision", 5}, {"scale", -1}}},
            {tcli::TTypeId::VARCHAR_TYPE, {{"characterMaximumLength", 0}}},
            {tcli::TTypeId::CHAR_TYPE, {{"characterMaximumLength", -5}}},
        };
        for (const ServerType& type : refused)
        {
            // Each type is sent in a schema of its own, so that one refusal cannot hide that
            // another type was accepted.
            ExpectErrorKey("TolvaInvalidServerSchemaError", [&] {
                TolvaHiveResultSetUtilities::CreateServerSchemaColumns(ServerMetadata({type}), nullptr, false, m_settings,
                                                                       nullptr);
            });
        }
        // The first three columns have no qualifiers and take 38 and 10 for DECIMAL and 255 for
        // the lengths. The last has a precision of 4 alone; the default scale of 10 would exceed
        // it, so the scale becomes 4.
        const auto defaults = TolvaHiveResultSetUtilities::CreateServerSchemaColumns(
            ServerMetadata({{tcli::TTypeId::DECIMAL_TYPE, {}},
                            {tcli::TTypeId::VARCHAR_TYPE, {}},
                            {tcli::TTypeId::CHAR_TYPE, {}},
                            {tcli::TTypeId::DECIMAL_TYPE, {{"precision", 4}}}}),
            nullptr, false, m_settings, nullptr);
        EXPECT_EQ(38, defaults->GetColumn(0)->GetMetadata()->GetPrecision());
        EXPECT_EQ(10, defaults->GetColumn(0)->GetMetadata()->GetScale());
        EXPECT_EQ(255, defaults->GetColumn(1)->GetMetadata()->GetLength());
        EXPECT_EQ(255, defaults->GetColumn(2)->GetMetadata()->GetLength());
        // The default scale never exceeds the precision given.
        EXPECT_EQ(4, defaults->GetColumn(3)->GetMetadata()->GetScale());
    }

    // The response can describe its columns twice, once in Thrift and once as serialized Arrow.
    // The test goes from agreeing schemas to one with a column too many, then to bytes that cannot
    // be read, and last to Arrow switched off.
    TEST_F(ResultSetUtilitiesTest, TheArrowSchemaMustDescribeTheSameColumns)
    {
        tcli::TGetResultSetMetadataResp metadata =
            ServerMetadata({{tcli::TTypeId::INT_TYPE, {}}, {tcli::TTypeId::STRING_TYPE, {}}});
        // Says that the rows will come as Arrow, which is the case in which the Arrow schema
        // matters.
        metadata.__set_resultFormat(tcli::TSparkRowSetFormat::ARROW_BASED_SET);
        metadata.__set_arrowSchema(ServiceResultEncoder::ArrowSchema(
            {{"c0", tcli::TTypeId::INT_TYPE}, {"c1", tcli::TTypeId::STRING_TYPE}}));
        EXPECT_EQ(2, TolvaHiveResultSetUtilities::CreateServerSchemaColumns(metadata, nullptr, false, m_settings, nullptr)
                         ->GetColumnCount());

        // Three Arrow fields against two Thrift columns: each schema is readable by itself, so the
        // mismatch is reported as an invalid server schema.
        metadata.__set_arrowSchema(ServiceResultEncoder::ArrowSchema({{"c0", tcli::TTypeId::INT_TYPE},
                                                                      {"c1", tcli::TTypeId::STRING_TYPE},
                                                                      {"c2", tcli::TTypeId::STRING_TYPE}}));
        ExpectErrorKey("TolvaInvalidServerSchemaError", [&] {
            TolvaHiveResultSetUtilities::CreateServerSchemaColumns(metadata, nullptr, false, m_settings, nullptr);
        });
        // Unreadable bytes have an error key of their own, apart from the one for schemas that
        // disagree.
        metadata.__set_arrowSchema("not an arrow schema");
        ExpectErrorKey("TolvaArrowSchemaDeserializeError", [&] {
            TolvaHiveResultSetUtilities::CreateServerSchemaColumns(metadata, nullptr, false, m_settings, nullptr);
        });
        // Without Arrow the bytes are not read at all.
        m_settings.m_enableArrow = false;
        // The metadata still holds the unreadable text from above, so this passes only if the
        // Arrow schema is left alone.
        EXPECT_NO_THROW(TolvaHiveResultSetUtilities::CreateServerSchemaColumns(metadata, nullptr, false, m_settings, nullptr));
    }

    // The third argument marks the schema as that of a probe query. Only then is the prefix taken
    // off the column names.
    TEST_F(ResultSetUtilitiesTest, ProbeColumnsLoseTheirLimitZeroPrefix)
    {
        tcli::TGetResultSetMetadataResp metadata = ServerMetadata({{tcli::TTypeId::INT_TYPE, {}}});
        // The prefix is found in any letter case and after leading blanks, which go with it: "
        // LIMIT_ZERO.a" becomes "a".
        for (const char* name : {"LIMIT_ZERO.a", "limit_zero.a", "Limit_Zero.a", "  LIMIT_ZERO.a"})
        {
            metadata.schema.columns[0].columnName = name;
            const auto columns = TolvaHiveResultSetUtilities::CreateServerSchemaColumns(metadata, nullptr, true, m_settings, nullptr);
            EXPECT_EQ(Kelvo::Support::kelvo_wstring(u"a"), columns->GetColumn(0)->GetName()) << name;
        }
        // Without the probe mark the same name is kept whole, because it could be a real column
        // name.
        metadata.schema.columns[0].columnName = "LIMIT_ZERO.a";
        const auto plain = TolvaHiveResultSetUtilities::CreateServerSchemaColumns(metadata, nullptr, false, m_settings, nullptr);
        EXPECT_EQ(Kelvo::Support::kelvo_wstring(u"LIMIT_ZERO.a"), plain->GetColumn(0)->GetName());
    }

    TEST_F(ResultSetUtilitiesTest, TimestampNtzIsKnownByItsLocalTypeNameInAnyAsciiCase)
    {
        m_settings.m_isTimestampNTZAsNative = true;
        struct Case
        {
            const char16_t* m_localName;
            bool m_isNtz;
        };
        // The misses are close ones: one letter too many, one too few, and a name of the right
        // length with a non-ASCII character where the underscore belongs. The empty name must not
        // match either.
        const std::vector<Case> cases = {{u"timestamp_ntz", true},  {u"TIMESTAMP_NTZ", true}, {u"Timestamp_Ntz", true},
                                         {u"timestamp", false},     {u"timestamp_ntzz", false}, {u"timestamp_nt", false},
                                         {u"timestamp\u0131ntz", false}, {u"", false}};
        Kelvo::DSI::DSIResultSetColumns callers;
        for (const Case& row : cases)
        {
            // Every column starts as the same NTZ column and differs only in the local type name
            // set on the next line, so that name alone decides the outcome.
            auto column = TolvaHiveResultSetUtilities::CreateTimestampNTZColumn("c", "s", "t", "a", m_settings);
            column->GetMetadata()->SetLocalTypeName(Kelvo::Support::kelvo_wstring(row.m_localName));
            callers.AddColumn(std::move(column));
        }
        // The server's schema after the engine's text: a caller's NTZ column is one again.
        const auto served = TolvaHiveResultSetUtilities::CreateServerSchemaColumns(
            ServerMetadata(std::vector<ServerType>(cases.size(), {tcli::TTypeId::STRING_TYPE, {}})), &callers, false,
            m_settings, nullptr);
        // The engine's result columns: an NTZ column keeps its names, any other takes the
        // server's name of its type.
        const auto copied = TolvaHiveResultSetUtilities::CreateResultSetColumns(callers, m_settings, nullptr, false, nullptr);
        ASSERT_EQ(cases.size(), served->GetColumnCount());
        ASSERT_EQ(cases.size(), copied->GetColumnCount());
        for (std::uint16_t i = 0; i < cases.size(); ++i)
        {
            const Kelvo::Support::kelvo_wstring name(cases[i].m_localName);
            // The server calls each of these columns STRING. Where the caller's column is NTZ the
            // result becomes a timestamp again, and elsewhere it stays SQL_VARCHAR.
            EXPECT_EQ(cases[i].m_isNtz ? SQL_TYPE_TIMESTAMP : SQL_VARCHAR, served->GetColumn(i)->GetMetadata()->GetSqlType())
                << name.GetAsUTF8();
            // An NTZ column keeps its name in the spelling it came with, for example
            // "Timestamp_Ntz". The others are still timestamps by SQL type, so they get the name
            // TIMESTAMP, even the one whose local name was empty.
            EXPECT_EQ(cases[i].m_isNtz ? name : Kelvo::Support::kelvo_wstring(u"TIMESTAMP"),
                      copied->GetColumn(i)->GetMetadata()->GetLocalTypeName())
                << name.GetAsUTF8();
        }
    }

    // The caller described the statement with three columns. More from the server are the
    // caller's and then columns it did not ask for (left out); fewer would give the caller's
    // names and types to other columns, or to none.
    TEST_F(ResultSetUtilitiesTest, FewerServerColumnsThanTheCallersAreRefused)
    {
        Kelvo::DSI::DSIResultSetColumns callers;
        for (const char* name : {"a", "b", "c"})
        {
            callers.AddColumn(TolvaHiveResultSetUtilities::CreateSelectColumn("c", "s", "t", name, "int", nullptr, m_settings));
        }
        // With four server columns the fourth is dropped without an error, so both passes end with
        // the caller's three.
        for (const std::size_t served : {3u, 4u})
        {
            const auto columns = TolvaHiveResultSetUtilities::CreateServerSchemaColumns(
                ServerMetadata(std::vector<ServerType>(served, {tcli::TTypeId::INT_TYPE, {}})), &callers, false, m_settings,
                nullptr);
            EXPECT_EQ(3u, columns->GetColumnCount()) << served;
        }
        // No columns at all is refused like too few; it is not taken as a statement without
        // results.
        for (const std::size_t served : {0u, 2u})
        {
            SCOPED_TRACE(served);
            ExpectErrorKey("TolvaInvalidServerSchemaError", [&] {
                TolvaHiveResultSetUtilities::CreateServerSchemaColumns(
                    ServerMetadata(std::vector<ServerType>(served, {tcli::TTypeId::INT_TYPE, {}})), &callers, false,
                    m_settings, nullptr);
            });
        }
    }

    TEST_F(ResultSetUtilitiesTest, ServerColumnsTakeTheCallersNamesAsTheyStand)
    {
        // Covers ASCII, characters beyond ASCII, one outside the basic plane that takes two UTF-16
        // units, an empty name and a NULL name. The last two both have to come out as empty and
        // not NULL.
        const std::vector<Kelvo::Support::kelvo_wstring> names = {
            Kelvo::Support::kelvo_wstring(u"plain"), Kelvo::Support::kelvo_wstring(u"na\u00efve \u4e2d"),
            Kelvo::Support::kelvo_wstring(u"smile \U0001F600"), Kelvo::Support::kelvo_wstring(u""),
            Kelvo::Support::kelvo_wstring()};
        Kelvo::DSI::DSIResultSetColumns callers;
        for (const Kelvo::Support::kelvo_wstring& name : names)
        {
            auto column = TolvaHiveResultSetUtilities::CreateSelectColumn("c", "s", "t", "x", "int", nullptr, m_settings);
            // Written straight into the record, because CreateSelectColumn takes its name as
            // narrow text, which could not stand for a NULL name.
            column->GetColumnMetadata()->m_name = name;
            column->GetColumnMetadata()->m_label = Kelvo::Support::kelvo_wstring(u"label");
            callers.AddColumn(std::move(column));
        }
        // The server's own names here are c0 to c4, so a name that was not taken over from the
        // caller would show.
        const auto served = TolvaHiveResultSetUtilities::CreateServerSchemaColumns(
            ServerMetadata(std::vector<ServerType>(names.size(), {tcli::TTypeId::INT_TYPE, {}})), &callers, false,
            m_settings, nullptr);
        ASSERT_EQ(names.size(), served->GetColumnCount());
        for (std::uint16_t i = 0; i < names.size(); ++i)
        {
            // What the name was when it went through UTF-8: the same text, and empty for NULL.
            const Kelvo::Support::kelvo_wstring expected = Kelvo::Support::kelvo_wstring::CreateFromUTF8(names[i].GetAsUTF8());
            const Kelvo::Support::kelvo_wstring name = served->GetColumn(i)->GetName();
            EXPECT_FALSE(name.IsNull()) << i;
            EXPECT_TRUE(expected == name) << i;
            EXPECT_TRUE(Kelvo::Support::kelvo_wstring(u"label") == served->GetColumn(i)->GetLabel()) << i;
        }
    }

    // A caller's column of the standard kind answers from its record; a column of another kind
    // (here one that overrides its label and unnamed mark) answers for itself, whatever its
    // record holds: the server's columns take each answer as its column gives it.
    TEST_F(ResultSetUtilitiesTest, ServerColumnsTakeEachCallersOwnAnswers)
    {
        // Overrides the label and the unnamed mark but not the name. The name therefore still
        // comes from the record, while the two overridden answers contradict it.
        class AnsweringColumn : public Kelvo::DSI::DSIResultSetColumn
        {
        public:
            using DSIResultSetColumn::DSIResultSetColumn;

            Kelvo::Support::kelvo_wstring GetLabel() const override
            {
                return Kelvo::Support::kelvo_wstring(u"answered");
            }

            bool IsUnnamed() const override
            {
                return true;
            }
        };
        // The label in the record is always "recorded". Seeing that text on the second served
        // column would mean that the record had been read in place of the column's own answer.
        const auto made = [&](const char16_t* in_name) {
            auto column = TolvaHiveResultSetUtilities::CreateSelectColumn("c", "s", "t", "x", "int", nullptr, m_settings);
            column->GetColumnMetadata()->m_name = Kelvo::Support::kelvo_wstring(in_name);
            column->GetColumnMetadata()->m_label = Kelvo::Support::kelvo_wstring(u"recorded");
            return column;
        };
        Kelvo::DSI::DSIResultSetColumns callers;
        callers.AddColumn(made(u"standard"));
        const auto other = made(u"other");
        // Takes clones of the type and the record, so the new column owns its parts and does not
        // share them with the column they came from.
        callers.AddColumn(std::make_unique<AnsweringColumn>(other->GetMetadata()->Clone(), other->GetColumnMetadata()->Clone()));
        const auto served = TolvaHiveResultSetUtilities::CreateServerSchemaColumns(
            ServerMetadata(std::vector<ServerType>(2, {tcli::TTypeId::INT_TYPE, {}})), &callers, false, m_settings, nullptr);
        ASSERT_EQ(2u, served->GetColumnCount());
        struct Expected
        {
            const char16_t* m_name;
            const char16_t* m_label;
            bool m_isUnnamed;
        };
        // The first column answers from its record. The second gives "answered" and true from its
        // overrides, although its record holds the label "recorded".
        const Expected expected[] = {{u"standard", u"recorded", false}, {u"other", u"answered", true}};
        for (std::uint16_t i = 0; i < 2; ++i)
        {
            EXPECT_TRUE(Kelvo::Support::kelvo_wstring(expected[i].m_name) == served->GetColumn(i)->GetName()) << i;
            EXPECT_TRUE(Kelvo::Support::kelvo_wstring(expected[i].m_label) == served->GetColumn(i)->GetLabel()) << i;
            EXPECT_EQ(expected[i].m_isUnnamed, served->GetColumn(i)->IsUnnamed()) << i;
        }
    }

    // Columns the server leaves unnamed (and those made to take a caller's names) share one
    // empty text: each is an empty, not a NULL, name and label, and a change to one column's
    // name is that column's alone.
    TEST_F(ResultSetUtilitiesTest, UnnamedServerColumnsHaveEmptyNamesOfTheirOwn)
    {
        // Mixes an INT, a STRING and a DECIMAL with qualifiers, so that the empty name is checked
        // for different kinds of column.
        tcli::TGetResultSetMetadataResp metadata;
        metadata.schema.columns = {ServerColumn("", {tcli::TTypeId::INT_TYPE, {}}),
                                   ServerColumn("", {tcli::TTypeId::STRING_TYPE, {}}),
                                   ServerColumn("", {tcli::TTypeId::DECIMAL_TYPE, {{"precision", 10}, {"scale", 2}}})};
        const auto columns = TolvaHiveResultSetUtilities::CreateServerSchemaColumns(metadata, nullptr, false, m_settings, nullptr);
        ASSERT_EQ(3u, columns->GetColumnCount());
        for (std::uint16_t i = 0; i < 3; ++i)
        {
            // Name and label are checked apart, since either could be NULL while the other is
            // empty.
            for (const Kelvo::Support::kelvo_wstring& text : {columns->GetColumn(i)->GetName(), columns->GetColumn(i)->GetLabel()})
            {
                EXPECT_FALSE(text.IsNull()) << i;
                EXPECT_EQ(0, text.GetLength()) << i;
            }
        }
        // Appends in place on purpose. Assigning a new text would only replace this column's name,
        // while appending would also show in the other columns if they shared one buffer that is
        // not copied on change.
        columns->GetColumn(0)->GetColumnMetadata()->m_name += Kelvo::Support::kelvo_wstring(u"renamed");
        EXPECT_TRUE(Kelvo::Support::kelvo_wstring(u"renamed") == columns->GetColumn(0)->GetName());
        // The same column's label, the next column's name and the common empty text are the places
        // where a leaked change would appear.
        EXPECT_EQ(0, columns->GetColumn(0)->GetLabel().GetLength());
        EXPECT_EQ(0, columns->GetColumn(1)->GetName().GetLength());
        EXPECT_EQ(0, Kelvo::Support::kelvo_wstring::GetEmptyString().GetLength());
    }

    // A type name as text, the Hive level it is read at and the column expected from it. The scale
    // is checked only together with the precision, so the 0 in rows with a precision of -1 is a
    // filler.
    struct TypeNameRow
    {
        const char* m_text;
        std::int32_t m_hiveLevel;
        std::int16_t m_sqlType;
        std::int64_t m_length;    // -1: not checked
        std::int16_t m_precision;    // -1: not checked
        std::int16_t m_scale;
        const char* m_typeName;
    };

    TEST_F(ResultSetUtilitiesTest, TypeNameTextsBecomeColumns)
    {
        // Bad or missing arguments fall back to defaults without an error. "decimal(10)" has no
        // scale and gives up its precision as well, for 38 and 10; "decimal(12,x)" keeps the 12
        // and takes only the scale from the defaults; "varchar(abc)" gets length 255. "int
        // measure" is typed as INT but keeps its whole text as the type name, while "measure"
        // alone becomes STRING.
        const TypeNameRow rows[] = {
            {"decimal(10,2)", 4, SQL_DECIMAL, -1, 10, 2, "DECIMAL"},
            {"decimal(10,2)", 3, SQL_DECIMAL, -1, 38, 10, "DECIMAL"},
            {"decimal(10)", 4, SQL_DECIMAL, -1, 38, 10, "DECIMAL"},
            {"decimal(12,x)", 4, SQL_DECIMAL, -1, 12, 10, "DECIMAL"},
            {"varchar(20)", 4, SQL_VARCHAR, 20, -1, 0, "VARCHAR"},
            {"varchar(abc)", 4, SQL_VARCHAR, 255, -1, 0, "VARCHAR"},
            {"varchar", 4, SQL_VARCHAR, 255, -1, 0, "VARCHAR"},
            {"string", 4, SQL_VARCHAR, 255, -1, 0, "STRING"},
            {"char", 4, SQL_CHAR, 255, -1, 0, "CHAR"},
            {"char(3)", 4, SQL_CHAR, 3, -1, 0, "CHAR"},
            {"INT", 4, SQL_INTEGER, -1, -1, 0, "INT"},
            {"Int", 4, SQL_INTEGER, -1, -1, 0, "INT"},
            {"int", 4, SQL_INTEGER, -1, -1, 0, "INT"},
            {"array<int>", 4, SQL_VARCHAR, 255, -1, 0, "STRING"},
            {"struct<a:int>", 4, SQL_VARCHAR, 255, -1, 0, "STRING"},
            {"map<string,int>", 4, SQL_VARCHAR, 255, -1, 0, "STRING"},
            {"timestamp_ntz", 4, SQL_TYPE_TIMESTAMP, -1, -1, 0, "TIMESTAMP_NTZ"},
            {"int measure", 4, SQL_INTEGER, -1, -1, 0, "int measure"},
            {"measure", 4, SQL_VARCHAR, 255, -1, 0, "STRING"},
            {"interval_day_time", 4, SQL_INTERVAL_DAY_TO_SECOND, -1, -1, 0, "INTERVAL_DAY_TIME_TYPE"},
            {"binary", 4, SQL_VARBINARY, 32767, -1, 0, "BINARY"},
            {"double", 4, SQL_DOUBLE, -1, 15, 0, "DOUBLE"},
        };
        for (const TypeNameRow& row : rows)
        {
            SCOPED_TRACE(std::string(row.m_text) + " at level " + std::to_string(row.m_hiveLevel));
            // Set for every row, because the first two rows have the same text and differ only in
            // the level.
            m_settings.m_hiveVersionLevel = row.m_hiveLevel;
            const auto column = TolvaHiveResultSetUtilities::CreateSelectColumn("c", "s", "t", "col", row.m_text, nullptr,
                                                                                m_settings);
            const Kelvo::Support::SqlTypeMetadata* const type = column->GetMetadata();
            EXPECT_EQ(row.m_sqlType, type->GetSqlType());
            EXPECT_EQ(Kelvo::Support::kelvo_wstring::CreateFromUTF8(row.m_typeName), type->GetTypeName());
            if (row.m_length >= 0)
            {
                EXPECT_EQ(row.m_length, type->GetLength());
            }
            if (row.m_precision >= 0)
            {
                EXPECT_EQ(row.m_precision, type->GetPrecision());
                EXPECT_EQ(row.m_scale, type->GetScale());
            }
            EXPECT_EQ(Kelvo::Support::kelvo_wstring(u"t"), column->GetTableName());
        }
        // With native NTZ switched off, the text that gave a timestamp in the rows above is
        // described as plain text.
        m_settings.m_isTimestampNTZAsNative = false;
        EXPECT_EQ(SQL_VARCHAR, TolvaHiveResultSetUtilities::CreateSelectColumn("c", "s", "t", "col", "timestamp_ntz", nullptr,
                                                                               m_settings)->GetMetadata()->GetSqlType());
        // Complex types are described as text, so the Unicode setting widens them as it does
        // STRING.
        m_settings.m_useUnicodeSqlCharacterTypes = true;
        EXPECT_EQ(SQL_WVARCHAR, TolvaHiveResultSetUtilities::CreateSelectColumn("c", "s", "t", "col", "array<int>", nullptr,
                                                                                m_settings)->GetMetadata()->GetSqlType());
    }

    TEST_F(ResultSetUtilitiesTest, CharacterColumnsAreSearchableAndCaseSensitive)
    {
        const auto text = TolvaHiveResultSetUtilities::CreateSelectColumn("c", "s", "t", "col", "string", nullptr, m_settings);
        const auto number = TolvaHiveResultSetUtilities::CreateSelectColumn("c", "s", "t", "col", "int", nullptr, m_settings);
        // A text column can be used in any predicate, LIKE included. SQL_PRED_BASIC on the number
        // means every comparison except LIKE.
        EXPECT_EQ(SQL_SEARCHABLE, text->GetColumnMetadata()->m_searchable);
        EXPECT_TRUE(text->GetColumnMetadata()->m_caseSensitive);
        EXPECT_EQ(SQL_PRED_BASIC, number->GetColumnMetadata()->m_searchable);
        EXPECT_FALSE(number->GetColumnMetadata()->m_caseSensitive);
        EXPECT_EQ(SQL_NULLABLE, number->GetColumnMetadata()->m_nullable);
        EXPECT_EQ(SQL_ATTR_WRITE, number->GetColumnMetadata()->m_updatable);
        EXPECT_FALSE(number->GetColumnMetadata()->m_unnamed);
    }

    // Tests each limit on both sides: 65355 is the last VARCHAR length accepted and 255 the last
    // CHAR length, and zero is refused for both. A scale equal to the precision, as in 38 and 38,
    // is still accepted.
    TEST_F(ResultSetUtilitiesTest, LengthLimits)
    {
        EXPECT_TRUE(TolvaHiveResultSetUtilities::IsValidVarcharLength(65355));
        EXPECT_FALSE(TolvaHiveResultSetUtilities::IsValidVarcharLength(65356));
        EXPECT_FALSE(TolvaHiveResultSetUtilities::IsValidVarcharLength(0));
        EXPECT_FALSE(TolvaHiveResultSetUtilities::IsValidCharLength(0));
        EXPECT_TRUE(TolvaHiveResultSetUtilities::IsValidCharLength(255));
        EXPECT_FALSE(TolvaHiveResultSetUtilities::IsValidCharLength(256));
        EXPECT_TRUE(TolvaHiveResultSetUtilities::IsValidDecimalPrecisionScale(38, 38));
        EXPECT_FALSE(TolvaHiveResultSetUtilities::IsValidDecimalPrecisionScale(39, 2));
        // The check accepts a scale of -1, although a server schema with precision 5 and scale -1
        // is refused. This function alone therefore does not stand for the whole rule on schemas.
        EXPECT_TRUE(TolvaHiveResultSetUtilities::IsValidDecimalPrecisionScale(5, -1));
    }

    // The first flag is the expected answer. The other two are settings, since BEGIN and SET
    // cannot be classified by their text alone.
    struct ClassifierRow
    {
        const char* m_text;
        bool m_isNonResultSet;
        bool m_sqlScripting;
        bool m_setEqualsReturnsResults;
    };

    TEST_F(ResultSetUtilitiesTest, StatementsAreClassifiedByTheirFirstKeyword)
    {
        // Comments and blanks before the first word are skipped. With scripting on, BEGIN starts a
        // script that may return rows, except for exactly BEGIN TRANSACTION: "BEGIN TRANSACTIONS"
        // counts as a script. CALL has to be a whole word, so "callable_thing()" is not one, while
        // "selected_rows()" is accepted by its first letters. An unclosed comment is not skipped,
        // so no keyword is found and the answer is true.
        const ClassifierRow rows[] = {
            {"", true, false, false},
            {"-- a comment\nSELECT 1", false, false, false},
            {"/* block */ insert into t values (1)", true, false, false},
            {"/* a */ /* b */select 1", false, false, false},
            {"BEGIN TRANSACTION", true, true, false},
            {"begin\ttransaction", true, true, false},
            {"BEGIN TRANSACTIONS", false, true, false},
            {"BEGIN TRANSACTIONS", true, false, false},
            {"begin select 1; end", false, true, false},
            {"SET a=1", true, false, false},
            {"SET a=1", false, false, true},
            {"SET a", false, false, false},
            {"call p(?)", false, false, false},
            {"callable_thing()", true, false, false},
            {"selected_rows()", false, false, false},
            {"  SeLeCt 1", false, false, false},
            {"WITH x AS (SELECT 1) SELECT * FROM x", false, false, false},
            {"show tables", false, false, false},
            {"DESC t", false, false, false},
            {"explain select 1", false, false, false},
            {"update t set a = 1", true, false, false},
            {"/* unclosed comment select 1", true, false, false},
        };
        for (const ClassifierRow& row : rows)
        {
            SCOPED_TRACE(row.m_text);
            // Both settings are written for each row, so no row depends on the one before it.
            m_settings.m_isEnableSqlScripting = row.m_sqlScripting;
            m_settings.m_isSetEqualsCommandReturnsResults = row.m_setEqualsReturnsResults;
            EXPECT_EQ(row.m_isNonResultSet, TolvaHiveResultSetUtilities::IsNonResultSetQuery(row.m_text, m_settings));
        }
    }

    // Only what surely cannot write may be sent again after a lost connection; when unsure, no.
    TEST_F(ResultSetUtilitiesTest, ReadOnlyStatementsAreOnlyThoseThatCannotWrite)
    {
        // What counts is where a word stands, not that it occurs. In "FROM load SELECT *" the word
        // load is a table, but in "FROM t SELECT a INSERT INTO u SELECT b" the INSERT opens
        // another clause and writes. One closing semicolon is allowed, while a second statement is
        // refused even if it is a SELECT. An unclosed quote or parenthesis gives false, because
        // the rest of the text cannot be judged.
        const struct
        {
            const char* m_text;
            bool m_isReadOnly;
        } rows[] = {
            {"SELECT 1", true},
            {"  /* c */ select a from t -- insert\n", true},
            {"WITH c AS (SELECT 1) SELECT * FROM c", true},
            {"FROM t SELECT a", true},
            {"show tables", true},
            {"DESCRIBE t", true},
            {"desc t", true},
            {"explain select 1", true},
            {"VALUES (1)", true},
            {"SELECT 'insert into t', `update`, \"drop\" FROM t", true},
            {"SELECT 'it\\'s; delete' FROM t;", true},
            {"select inserted_rows, created_at from t", true},
            // Names that are writing words do not make a statement write.
            {"select * from load", true},
            {"SELECT load, `insert` FROM t WHERE drop = 1 AND update > 2", true},
            {"FROM load SELECT *", true},
            {"FROM t JOIN insert ON t.a = u.a SELECT t.a", true},
            {"WITH load AS (SELECT * FROM drop) SELECT * FROM load", true},
            {"with c (a, b) as (select 1, 2), d as (select 3) select * from c, d", true},
            {"WITH c AS (SELECT 1) FROM c SELECT *", true},
            {"EXPLAIN EXTENDED SELECT * FROM load", true},
            {"(SELECT 1) UNION (SELECT 2)", true},
            {"select 1;", true},
            // Writes, however they begin.
            {"WITH c AS (SELECT 1) FROM c INSERT INTO t SELECT *", false},
            {"with c as (select 1), d as (select 2) delete from t", false},
            {"FROM (SELECT a FROM s) x INSERT INTO t SELECT a", false},
            {"FROM t SELECT a INSERT INTO u SELECT b", false},
            {"explain insert into t values (1)", false},
            {"EXPLAIN ANALYZE INSERT INTO t SELECT 1", false},
            {"LOAD DATA INPATH 'x' INTO TABLE t", false},
            {"select 'unclosed from t", false},
            {"with c as (select 1 select * from c", false},
            {"FROM t INSERT INTO u SELECT a", false},
            {"FROM t INSERT OVERWRITE TABLE u SELECT a", false},
            {"WITH c AS (SELECT 1) INSERT INTO t SELECT * FROM c", false},
            {"with c as (select 1) merge into t using c on t.a = c.a when matched then delete", false},
            {"SELECT 1; DROP TABLE t", false},
            {"select 1; select 2", false},
            {"INSERT INTO t VALUES (1)", false},
            {"UPDATE t SET a = 1", false},
            {"CREATE TABLE t AS SELECT 1", false},
            {"SET a = 1", false},
            {"CALL p()", false},
            {"selected_rows()", false},
            {"", false},
            {"/* only a comment */", false},
        };
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.m_text);
            // Takes no settings, so the answer depends on the text alone. It is also stricter than
            // the classifier above: "selected_rows()" is not read-only here, although it may
            // return rows there.
            EXPECT_EQ(row.m_isReadOnly, TolvaHiveResultSetUtilities::IsReadOnlyStatement(row.m_text));
        }
    }

    TEST_F(ResultSetUtilitiesTest, AHugeCommentIsScannedWithoutTrouble)
    {
        // A regular-expression engine that recurses per character fails on such texts.
        const std::string comment = "/*" + std::string(1024 * 1024, 'x') + "*/ SELECT 1";
        // A false answer shows that the scan got past the whole block comment and found the SELECT
        // behind it.
        EXPECT_FALSE(TolvaHiveResultSetUtilities::IsNonResultSetQuery(comment, m_settings));
        // Here the comment is made of dashes itself and ends only at the line break, after which
        // the INSERT has to be found.
        const std::string line = "--" + std::string(1024 * 1024, '-') + "\nINSERT INTO t VALUES (1)";
        EXPECT_TRUE(TolvaHiveResultSetUtilities::IsNonResultSetQuery(line, m_settings));
        // The statement behind the comment is a SELECT, so the third scanner must also reach the
        // end of the comment and then answer no.
        EXPECT_FALSE(TolvaHiveResultSetUtilities::IsCallWithParameterMarkers(comment));
    }

    TEST_F(ResultSetUtilitiesTest, CallsWithParameterMarkers)
    {
        struct CallRow
        {
            const char* m_text;
            bool m_expected;
        };
        // CALL may follow blanks or a comment, but needs a blank after it, so "callp(?)" is no
        // call. The marker may be any of the arguments. In "call p(\n?)" it stands on another line
        // than the parenthesis, and the answer is false.
        const CallRow rows[] = {
            {"CALL p(?, 1)", true},
            {"  call   p(1, ?)", true},
            {"/* x */ call p(?)", true},
            {"call p(1)", false},
            {"call p(\n?)", false},
            {"callp(?)", false},
            {"", false},
            {"select p(?)", false},
        };
        for (const CallRow& row : rows)
        {
            EXPECT_EQ(row.m_expected, TolvaHiveResultSetUtilities::IsCallWithParameterMarkers(row.m_text)) << row.m_text;
        }
    }

    /// The relations of an expression tree's projection, as the tree would tell them.
    class FixedProjection : public Kelvo::Tolva::ITolvaAEStatementView
    {
    public:
        FixedProjection(bool in_hasProjection, std::vector<std::optional<std::string>> in_relations)
            : m_hasProjection(in_hasProjection), m_relations(std::move(in_relations))
        {
        }

        // Copies the relations out whatever it returns, so a caller has to go by the return value
        // and not by whether the list was filled.
        bool GetProjectionRelations(std::vector<std::optional<std::string>>& out_relations) const override
        {
            out_relations = m_relations;
            return m_hasProjection;
        }

    private:
        bool m_hasProjection;
        // One entry for each projected column, in order. An empty optional stands for a column
        // that cannot be given a relation name.
        std::vector<std::optional<std::string>> m_relations;
    };

    TEST_F(ResultSetUtilitiesTest, EveryTypeTakesTheServersNameOfIt)
    {
        // The custom flag separates the two server types that share one SQL type: with 1 a
        // SQL_VARCHAR is named VARCHAR, with 0 it is named STRING.
        struct Row
        {
            std::int16_t m_sqlType;
            std::int16_t m_customFlag;
            const char16_t* m_name;
        };
        // The single-field intervals take the name of their family, so YEAR and MONTH are
        // year-month and DAY to SECOND are day-time. The last three rows show the fallback: a type
        // without a name of its own here is called STRING, which includes SQL_BINARY, while
        // SQL_VARBINARY is BINARY.
        const Row rows[] = {
            {SQL_CHAR, 0, u"CHAR"},
            {SQL_WCHAR, 0, u"CHAR"},
            {SQL_DECIMAL, 0, u"DECIMAL"},
            {SQL_INTEGER, 0, u"INT"},
            {SQL_SMALLINT, 0, u"SMALLINT"},
            {SQL_REAL, 0, u"FLOAT"},
            {SQL_DOUBLE, 0, u"DOUBLE"},
            {SQL_TYPE_DATE, 0, u"DATE"},
            {SQL_TYPE_TIMESTAMP, 0, u"TIMESTAMP"},
            {SQL_VARCHAR, 1, u"VARCHAR"},
            {SQL_VARCHAR, 0, u"STRING"},
            {SQL_WVARCHAR, 1, u"VARCHAR"},
            {SQL_WVARCHAR, 0, u"STRING"},
            {SQL_INTERVAL_YEAR, 0, u"INTERVAL_YEAR_MONTH_TYPE"},
            {SQL_INTERVAL_MONTH, 0, u"INTERVAL_YEAR_MONTH_TYPE"},
            {SQL_INTERVAL_YEAR_TO_MONTH, 0, u"INTERVAL_YEAR_MONTH_TYPE"},
            {SQL_INTERVAL_DAY, 0, u"INTERVAL_DAY_TIME_TYPE"},
            {SQL_INTERVAL_HOUR, 0, u"INTERVAL_DAY_TIME_TYPE"},
            {SQL_INTERVAL_MINUTE, 0, u"INTERVAL_DAY_TIME_TYPE"},
            {SQL_INTERVAL_SECOND, 0, u"INTERVAL_DAY_TIME_TYPE"},
            {SQL_INTERVAL_DAY_TO_HOUR, 0, u"INTERVAL_DAY_TIME_TYPE"},
            {SQL_INTERVAL_DAY_TO_MINUTE, 0, u"INTERVAL_DAY_TIME_TYPE"},
            {SQL_INTERVAL_DAY_TO_SECOND, 0, u"INTERVAL_DAY_TIME_TYPE"},
            {SQL_INTERVAL_HOUR_TO_MINUTE, 0, u"INTERVAL_DAY_TIME_TYPE"},
            {SQL_INTERVAL_HOUR_TO_SECOND, 0, u"INTERVAL_DAY_TIME_TYPE"},
            {SQL_INTERVAL_MINUTE_TO_SECOND, 0, u"INTERVAL_DAY_TIME_TYPE"},
            {SQL_BIT, 0, u"BOOLEAN"},
            {SQL_TINYINT, 0, u"TINYINT"},
            {SQL_BIGINT, 0, u"BIGINT"},
            {SQL_VARBINARY, 0, u"BINARY"},
            {SQL_BINARY, 0, u"STRING"},
            {SQL_LONGVARCHAR, 0, u"STRING"},
            {SQL_NUMERIC, 0, u"STRING"},
        };
        for (const Row& row : rows)
        {
            auto type = Kelvo::Support::SingletonWrapperT<Kelvo::Support::SqlTypeMetadataFactory>::GetInstance()
                            ->CreateNewSqlTypeMetadata(row.m_sqlType);
            type->SetCustomTypeFlag(row.m_customFlag);
            const Kelvo::Support::kelvo_wstring expected(row.m_name);
            EXPECT_EQ(expected.GetAsUTF8(), TolvaHiveResultSetUtilities::GetHiveTypeName(*type)) << row.m_sqlType;
            // Writes the type name and the local type name together, so both are compared with
            // what GetHiveTypeName gives.
            TolvaHiveResultSetUtilities::SetTypeNames(*type);
            EXPECT_TRUE(expected == type->GetTypeName()) << row.m_sqlType;
            EXPECT_TRUE(expected == type->GetLocalTypeName()) << row.m_sqlType;
            // A shared name changed in one column changes no other column's.
            type->SetTypeName(Kelvo::Support::kelvo_wstring(u"changed"));
        }
        // The loop above renamed its own SQL_INTEGER to "changed". A fresh one must still be named
        // INT, otherwise the change reached the shared text.
        auto again = Kelvo::Support::SingletonWrapperT<Kelvo::Support::SqlTypeMetadataFactory>::GetInstance()
                         ->CreateNewSqlTypeMetadata(SQL_INTEGER);
        TolvaHiveResultSetUtilities::SetTypeNames(*again);
        EXPECT_TRUE(Kelvo::Support::kelvo_wstring(u"INT") == again->GetTypeName());
    }

    /// What a copied column's record must hold: the source's record copied whole, then
    /// named as the column names itself, without base names, updatable by the setting.
    Kelvo::DSI::DSIColumnMetadata ExpectedCopiedRecord(const Kelvo::DSI::IColumn& in_source, bool in_isUpdatable)
    {
        // Starts from a copy of the whole record, so fields that are not named below must match
        // the source as they are.
        Kelvo::DSI::DSIColumnMetadata expected(*in_source.GetColumnMetadata());
        // Name, label and unnamed mark are asked of the column and not read from its record, since
        // a column may override these answers.
        expected.m_name = in_source.GetName();
        expected.m_label = in_source.GetLabel();
        expected.m_unnamed = in_source.IsUnnamed();
        // The base names are expected as NULL even if the source had some. The copied column then
        // answers with its source's name and table instead, which the test below checks.
        expected.m_baseColumnName = Kelvo::Support::kelvo_wstring();
        expected.m_baseTableName = Kelvo::Support::kelvo_wstring();
        expected.m_updatable = in_isUpdatable ? SQL_ATTR_WRITE : SQL_ATTR_READONLY;
        return expected;
    }

    TEST_F(ResultSetUtilitiesTest, CopiedColumnRecordsKeepEveryFieldOfTheSourceButItsNames)
    {
        // The source columns of the copy test, by type text.
        struct Source
        {
            const char* m_typeText;
            bool m_isFlagged;    // every flag and number of the record away from its default
        };
        // Flagged and unflagged columns alternate, so a value carried over from one column to its
        // neighbour would show.
        const std::vector<Source> sources = {{"int", false},          {"varchar(20)", true}, {"char(3)", false},
                                             {"decimal(10,2)", true}, {"double", false},     {"float", true},
                                             {"timestamp", false},    {"boolean", true},     {"binary", false},
                                             {"bigint", true},        {"string", false},     {"date", true}};
        Kelvo::DSI::DSIResultSetColumns source;
        for (std::size_t i = 0; i < sources.size(); ++i)
        {
            const std::string name = "col" + std::to_string(i);
            auto column = TolvaHiveResultSetUtilities::CreateSelectColumn("cat", "sch", "tab", name, sources[i].m_typeText,
                                                                          nullptr, m_settings);
            Kelvo::DSI::DSIColumnMetadata& record = *column->GetColumnMetadata();
            record.m_label = Kelvo::Support::kelvo_wstring::CreateFromUTF8("label " + name);
            // Gives each source column base names, so that the test can see them being left out of
            // the copy.
            record.m_baseColumnName = Kelvo::Support::kelvo_wstring(u"base column");
            record.m_baseTableName = Kelvo::Support::kelvo_wstring(u"base table");
            if (sources[i].m_isFlagged)
            {
                record.m_nullable = SQL_NO_NULLS;
                record.m_searchable = SQL_PRED_CHAR;
                record.m_collatingCoercibility = 3;
                record.m_autoUnique = true;
                // Turned round and not set to a fixed value, because the default depends on the
                // type: true for text and false for numbers.
                record.m_caseSensitive = !record.m_caseSensitive;
                record.m_unnamed = true;
                record.m_sortable = false;
                record.m_catalogName = Kelvo::Support::kelvo_wstring();
            }
            source.AddColumn(std::move(column));
        }
        // These two go in last, the interval and then the NTZ column. The check below recognises
        // the NTZ column by being the last one, so new source columns have to go in before it.
        source.AddColumn(TolvaHiveResultSetUtilities::CreateIntervalColumn("c", "s", "t", "m", m_settings, SQL_INTERVAL_MONTH));
        source.AddColumn(TolvaHiveResultSetUtilities::CreateTimestampNTZColumn("c", "s", "t", "n", m_settings));

        // Runs all four combinations of the two settings over the same source, which also shows
        // that copying does not change the source.
        for (const bool isUpdatable : {true, false})
        {
            for (const bool isNtzNative : {true, false})
            {
                m_settings.m_updatableColumns = isUpdatable;
                m_settings.m_isTimestampNTZAsNative = isNtzNative;
                const auto copied = TolvaHiveResultSetUtilities::CreateResultSetColumns(source, m_settings, nullptr, false, nullptr);
                ASSERT_EQ(source.GetColumnCount(), copied->GetColumnCount());
                for (std::uint16_t i = 0; i < source.GetColumnCount(); ++i)
                {
                    const Kelvo::DSI::IColumn& from = *source.GetColumn(i);
                    const Kelvo::DSI::IColumn& to = *copied->GetColumn(i);
                    const std::string where = from.GetName().GetAsUTF8() + (isNtzNative ? " ntz" : "") +
                                              (isUpdatable ? " updatable" : "");
                    // Compares the whole record at once with the one built by
                    // ExpectedCopiedRecord.
                    EXPECT_TRUE(ExpectedCopiedRecord(from, isUpdatable) == *to.GetColumnMetadata()) << where;
                    // The record's base names are NULL, so these answers come from the column: its
                    // source's name and table stand in for them.
                    EXPECT_TRUE(to.GetBaseColumnName() == from.GetName()) << where;
                    EXPECT_TRUE(to.GetBaseTableName() == from.GetTableName()) << where;
                    const Kelvo::Support::SqlTypeMetadata& type = *to.GetMetadata();
                    const Kelvo::Support::kelvo_wstring serverName =
                        Kelvo::Support::kelvo_wstring::CreateFromUTF8(TolvaHiveResultSetUtilities::GetHiveTypeName(type));
                    // With native NTZ on, every column but the NTZ one takes the server's name for
                    // its type. Of the 14 columns here that leaves out number 13, counted from 0.
                    // With the setting off, the names stay as the source had them.
                    const bool isRenamed = isNtzNative && (i + 1 != source.GetColumnCount());
                    if (!isRenamed && type.IsIntervalType())
                    {
                        continue;    // a new type of the interval's kind, with that type's names
                    }
                    // Type name and local type name follow the same rule but are compared apart,
                    // since a copy could change just one of them.
                    EXPECT_TRUE((isRenamed ? serverName : from.GetMetadata()->GetTypeName()) == type.GetTypeName()) << where;
                    EXPECT_TRUE((isRenamed ? serverName : from.GetMetadata()->GetLocalTypeName()) == type.GetLocalTypeName())
                        << where;
                }
            }
        }
    }

    TEST_F(ResultSetUtilitiesTest, CopiedColumnsAreNormalisedAndQualifiedByTheirRelation)
    {
        Kelvo::DSI::DSIResultSetColumns source;
        source.AddColumn(TolvaHiveResultSetUtilities::CreateSelectColumn("c", "s", "t", "a", "int", nullptr, m_settings));
        source.AddColumn(TolvaHiveResultSetUtilities::CreateIntervalColumn("c", "s", "t", "b", m_settings, SQL_INTERVAL_MONTH));
        source.AddColumn(TolvaHiveResultSetUtilities::CreateIntervalColumn("c", "s", "t", "d", m_settings, SQL_INTERVAL_HOUR));
        // Makes the copied columns read-only, which is checked on the first one below.
        m_settings.m_updatableColumns = false;

        // One relation for each of the three columns. The first becomes "orders.a", and the second
        // has no relation and stays "b".
        const FixedProjection projection(true, {std::string("orders"), std::nullopt, std::string("x")});
        const auto copied = TolvaHiveResultSetUtilities::CreateResultSetColumns(source, m_settings, nullptr, true, &projection);
        ASSERT_EQ(3, copied->GetColumnCount());
        EXPECT_EQ(Kelvo::Support::kelvo_wstring(u"orders.a"), copied->GetColumn(0)->GetName());
        EXPECT_EQ(Kelvo::Support::kelvo_wstring(u"b"), copied->GetColumn(1)->GetName());
        // Single-field intervals are widened to their family's full range, MONTH to YEAR_TO_MONTH
        // and HOUR to DAY_TO_SECOND, the two interval types that server columns have.
        EXPECT_EQ(SQL_INTERVAL_YEAR_TO_MONTH, copied->GetColumn(1)->GetMetadata()->GetSqlType());
        EXPECT_EQ(SQL_INTERVAL_DAY_TO_SECOND, copied->GetColumn(2)->GetMetadata()->GetSqlType());
        EXPECT_EQ(SQL_ATTR_READONLY, copied->GetColumn(0)->GetColumnMetadata()->m_updatable);
        // Qualifying changes only the column's name. Its table name is still that of the source.
        EXPECT_EQ(Kelvo::Support::kelvo_wstring(u"t"), copied->GetColumn(0)->GetTableName());

        // A projection of another width, or none, qualifies nothing.
        const FixedProjection narrow(true, {std::string("orders")});
        const FixedProjection none(false, {});
        for (const FixedProjection* view : {&narrow, &none})
        {
            // Qualifying is asked for in both passes. The narrow view has one relation for three
            // columns, so it cannot be matched by position, and even the first column keeps its
            // bare name.
            const auto plain = TolvaHiveResultSetUtilities::CreateResultSetColumns(source, m_settings, nullptr, true, view);
            EXPECT_EQ(Kelvo::Support::kelvo_wstring(u"a"), plain->GetColumn(0)->GetName());
        }
    }
}
