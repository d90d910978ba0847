// The driver's type adaptations: SQLGetTypeInfo rows per server level and Unicode mode, the
// CONVERT targets of timestamps, signed type defaults and the case folding of catalog
// arguments (in a fixed locale) with the forwarding of the folded result.
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <clocale>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include "DriverCommon/TolvaSettings.h"
#include "DSI/BulkFetchRequest.h"
#include "DataEngine/TolvaCaseInsensitiveMetadataResult.h"
#include "DataEngine/TolvaSqlTypeMetadataFactory.h"
#include "DataEngine/TolvaSupportedConversions.h"
#include "DataEngine/TolvaTypeInfoMetadataSource.h"
#include "DataEngine/TolvaUtilityFactory.h"
#include "Support/RecordingLogger.h"
#include "Support/TypedDataWrapper/ValueTestHelpers.h"

using Kelvo::Support::kelvo_wstring;
using Kelvo::Support::Variant;
using Kelvo::SQLEngine::TypeInfoRow;
using Kelvo::Tolva::TolvaCaseInsensitiveMetadataResult;
using Kelvo::Tolva::TolvaTypeInfoMetadataSource;

namespace
{
    /// Walks the types as the engine's source does: a fresh row per type, the same row again
    /// while the driver asks to be called again.
    class TypeMetadataProbe : public TolvaTypeInfoMetadataSource
    {
    public:
        using TolvaTypeInfoMetadataSource::TolvaTypeInfoMetadataSource;

        /// One "type:name" line per reported row.
        std::vector<std::string> Rows(std::vector<TypeInfoRow>* out_rows = nullptr)
        {
            std::vector<std::string> lines;
            for (const std::int16_t type : GetSqlTypes())
            {
                TypeInfoRow row;
                InitializeSqlType(type, row);
                for (;;)
                {
                    const std::int32_t answer = PrepareType(row);
                    if (0 == answer)
                    {
                        break;
                    }
                    EXPECT_EQ(row.m_typeName, row.m_localTypeName);
                    lines.push_back(std::to_string(row.m_dataType) + ":" + row.m_typeName.GetAsUTF8());
                    if (nullptr != out_rows)
                    {
                        out_rows->push_back(row);
                    }
                    if (1 == answer)
                    {
                        break;
                    }
                }
            }
            return lines;
        }
    };

    struct TypeMetadataFixture
    {
        TypeMetadataFixture(std::int32_t in_level, bool in_isUnicode)
        {
            Kelvo::Support::Testing::InstallTypedDataServices();
            m_settings.m_hiveVersionLevel = in_level;
            m_settings.m_useUnicodeSqlCharacterTypes = in_isUnicode;
            m_settings.m_isServerProtocolV1OrLater = true;
            m_settings.m_isTimestampNTZAsNative = false;
            m_settings.m_defaultStringColumnLength = 777;
            m_settings.m_binaryColumnLength = 4321;
        }

        std::vector<std::string> Rows(std::vector<TypeInfoRow>* out_rows = nullptr)
        {
            TypeMetadataProbe probe({}, &m_logger, &m_settings, true);
            return probe.Rows(out_rows);
        }

        Kelvo::Support::CriticalSection m_locks[3];
        Kelvo::Tolva::TolvaSettings m_settings{&m_locks[0], &m_locks[1], &m_locks[2]};
        KelvoTest::RecordingLogger m_logger{Kelvo::Support::LOG_TRACE};
    };

    bool TypeMetadataHas(const std::vector<std::string>& in_rows, const std::string& in_row)
    {
        return std::find(in_rows.begin(), in_rows.end(), in_row) != in_rows.end();
    }

    std::vector<std::string> TypeMetadataOfType(const std::vector<std::string>& in_rows, std::int16_t in_type)
    {
        std::vector<std::string> names;
        const std::string prefix = std::to_string(in_type) + ":";
        for (const std::string& row : in_rows)
        {
            if (0 == row.rfind(prefix, 0))
            {
                names.push_back(row.substr(prefix.size()));
            }
        }
        return names;
    }

    // Type information ---------------------------------------------------------------------------

    TEST(TolvaTypeInfoMetadataSource, StringVariantsFollowUnicodeMode)
    {
        for (const bool isUnicode : {false, true})
        {
            SCOPED_TRACE(isUnicode);
            TypeMetadataFixture fixture(4, isUnicode);
            std::vector<TypeInfoRow> details;
            const std::vector<std::string> rows = fixture.Rows(&details);
            const std::int16_t reported = isUnicode ? SQL_WVARCHAR : SQL_VARCHAR;
            const std::int16_t dropped = isUnicode ? SQL_VARCHAR : SQL_WVARCHAR;
            EXPECT_EQ((std::vector<std::string>{"VARCHAR", "VOID", "STRING"}), TypeMetadataOfType(rows, reported));
            EXPECT_TRUE(TypeMetadataOfType(rows, dropped).empty());
            EXPECT_EQ(std::vector<std::string>{"CHAR"}, TypeMetadataOfType(rows, isUnicode ? SQL_WCHAR : SQL_CHAR));
            EXPECT_TRUE(TypeMetadataOfType(rows, isUnicode ? SQL_CHAR : SQL_WCHAR).empty());
            for (const TypeInfoRow& row : details)
            {
                const std::string name = row.m_typeName.GetAsUTF8();
                if ("VARCHAR" == name)
                {
                    EXPECT_EQ(777, row.m_columnSize);
                    EXPECT_EQ(1, row.m_userDataType);
                }
                else if ("VOID" == name)
                {
                    EXPECT_EQ(0, row.m_columnSize);
                    EXPECT_EQ("", row.m_createParams.GetAsUTF8());
                    EXPECT_FALSE(row.m_caseSensitive);
                }
                else if ("STRING" == name)
                {
                    EXPECT_EQ(777, row.m_columnSize);
                    EXPECT_EQ(0, row.m_userDataType);
                    EXPECT_EQ("max length", row.m_createParams.GetAsUTF8());
                    EXPECT_TRUE(row.m_caseSensitive);
                }
                else if ("BINARY" == name)
                {
                    EXPECT_EQ(4321, row.m_columnSize);
                }
            }
        }
    }

    TEST(TolvaTypeInfoMetadataSource, RowsPerServerLevel)
    {
        struct Case
        {
            std::int32_t m_level;
            std::vector<std::string> m_present;
            std::vector<std::string> m_absent;
        };
        const std::string decimal = std::to_string(SQL_DECIMAL) + ":DECIMAL";
        const std::string date = std::to_string(SQL_TYPE_DATE) + ":DATE";
        const std::string timestamp = std::to_string(SQL_TYPE_TIMESTAMP) + ":TIMESTAMP";
        const std::string binary = std::to_string(SQL_VARBINARY) + ":BINARY";
        const std::string varchar = std::to_string(SQL_VARCHAR) + ":VARCHAR";
        const std::string character = std::to_string(SQL_CHAR) + ":CHAR";
        const Case cases[] = {
            {4, {decimal, date, timestamp, binary, varchar, character}, {}},
            {3, {decimal, date, timestamp, binary, varchar}, {character}},
            {2, {decimal, timestamp, binary}, {date, varchar, character}},
            {1, {timestamp, binary}, {decimal, date, varchar, character}}, // Hive 0.10
            {0, {}, {decimal, date, timestamp, binary, varchar, character}},
        };
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.m_level);
            const std::vector<std::string> rows = TypeMetadataFixture(test.m_level, false).Rows();
            for (const std::string& row : test.m_present)
            {
                EXPECT_TRUE(TypeMetadataHas(rows, row)) << row;
            }
            for (const std::string& row : test.m_absent)
            {
                EXPECT_FALSE(TypeMetadataHas(rows, row)) << row;
            }
            // Always there: STRING, and the fixed renames.
            EXPECT_TRUE(TypeMetadataHas(rows, std::to_string(SQL_VARCHAR) + ":STRING"));
            EXPECT_TRUE(TypeMetadataHas(rows, std::to_string(SQL_INTEGER) + ":INT"));
            EXPECT_TRUE(TypeMetadataHas(rows, std::to_string(SQL_BIT) + ":BOOLEAN"));
        }
    }

    TEST(TolvaTypeInfoMetadataSource, RealIsCalledFloatAndFloatHasNoRow)
    {
        const std::vector<std::string> rows = TypeMetadataFixture(4, false).Rows();
        EXPECT_EQ(std::vector<std::string>{"FLOAT"}, TypeMetadataOfType(rows, SQL_REAL));
        EXPECT_TRUE(TypeMetadataOfType(rows, SQL_FLOAT).empty());
        EXPECT_TRUE(TypeMetadataOfType(rows, SQL_NUMERIC).empty());
        EXPECT_TRUE(TypeMetadataOfType(rows, SQL_LONGVARCHAR).empty());
        EXPECT_EQ(std::vector<std::string>{"TINYINT"}, TypeMetadataOfType(rows, SQL_TINYINT));
        EXPECT_EQ(std::vector<std::string>{"BIGINT"}, TypeMetadataOfType(rows, SQL_BIGINT));
        EXPECT_EQ(std::vector<std::string>{"DOUBLE"}, TypeMetadataOfType(rows, SQL_DOUBLE));
        EXPECT_EQ(std::vector<std::string>{"SMALLINT"}, TypeMetadataOfType(rows, SQL_SMALLINT));
    }

    TEST(TolvaTypeInfoMetadataSource, ServerFactsAddOrRemoveVariants)
    {
        TypeMetadataFixture fixture(4, false);
        fixture.m_settings.m_isServerProtocolV1OrLater = false;
        fixture.m_settings.m_isTimestampNTZAsNative = true;
        const std::vector<std::string> rows = fixture.Rows();
        EXPECT_EQ((std::vector<std::string>{"VARCHAR", "STRING"}), TypeMetadataOfType(rows, SQL_VARCHAR));
        EXPECT_EQ((std::vector<std::string>{"TIMESTAMP_NTZ", "TIMESTAMP"}), TypeMetadataOfType(rows, SQL_TYPE_TIMESTAMP));
    }

    // Conversions and signedness -----------------------------------------------------------------

    TEST(TolvaSupportedConversions, TimestampsConvertOnlyToTheServersTargets)
    {
        Kelvo::Tolva::TolvaSupportedConversions conversions;
        struct Case
        {
            std::int16_t m_target;
            bool m_isSupported;
        };
        const Case cases[] = {
            {SQL_TYPE_DATE, true},  {SQL_VARCHAR, true},       {SQL_CHAR, true},          {SQL_DECIMAL, true},
            {SQL_BIGINT, true},     {SQL_TYPE_TIMESTAMP, true}, {SQL_WVARCHAR, true},      {SQL_VARBINARY, true},
            {SQL_TYPE_TIME, false}, {SQL_FLOAT, false},         {SQL_LONGVARCHAR, false}, {SQL_BINARY, false},
            {SQL_INTERVAL_DAY, false}, {SQL_GUID, false},      {SQL_WLONGVARCHAR, false},
        };
        for (const std::int16_t source : {std::int16_t(SQL_TIMESTAMP), std::int16_t(SQL_TYPE_TIMESTAMP)})
        {
            for (const Case& test : cases)
            {
                EXPECT_EQ(test.m_isSupported, conversions.IsSupportedConversion(source, test.m_target))
                    << source << " to " << test.m_target;
            }
        }
        // Other sources as the engine's matrix says.
        Kelvo::SQLEngine::DSIExtSupportedConversions base;
        for (const std::int16_t target : {std::int16_t(SQL_VARCHAR), std::int16_t(SQL_TYPE_TIME), std::int16_t(SQL_FLOAT)})
        {
            EXPECT_EQ(base.IsSupportedConversion(SQL_INTEGER, target), conversions.IsSupportedConversion(SQL_INTEGER, target));
        }
    }

    TEST(TolvaUtilityFactory, NoSqlTypeIsUnsignedByDefault)
    {
        KelvoTest::RecordingLogger logger(Kelvo::Support::LOG_TRACE);
        Kelvo::Tolva::TolvaUtilityFactory factory(&logger);
        const std::unique_ptr<Kelvo::Support::SqlTypeMetadataFactory> metadata =
            factory.CreateSqlTypeMetadataFactory(Kelvo::Support::ENC_UTF8, Kelvo::Support::ENC_UTF16_LE);
        ASSERT_NE(nullptr, dynamic_cast<Kelvo::Tolva::TolvaSqlTypeMetadataFactory*>(metadata.get()));
        EXPECT_EQ(Kelvo::Support::ENC_UTF16_LE, metadata->GetWideCharEncoding());
        for (const std::int16_t type : {std::int16_t(SQL_TINYINT), std::int16_t(SQL_SMALLINT), std::int16_t(SQL_BIGINT)})
        {
            EXPECT_FALSE(metadata->GetStandardSignednessDefaults(type));
        }
        Kelvo::Support::SqlTypeMetadataFactory standard(Kelvo::Support::ENC_UTF8, Kelvo::Support::ENC_UTF16_LE);
        EXPECT_TRUE(standard.GetStandardSignednessDefaults(SQL_TINYINT));
    }

    // Case folding -------------------------------------------------------------------------------

    /// Answers every call with fixed values and records the calls.
    class TypeMetadataInnerResult : public Kelvo::DSI::IResult
    {
    public:
        explicit TypeMetadataInnerResult(std::vector<std::string>* io_calls) : m_calls(io_calls)
        {
        }

        std::uint64_t BulkFetch(const Kelvo::DSI::BulkFetchRequest&) override
        {
            m_calls->push_back("BulkFetch");
            return 0;
        }
        void CloseCursor() override
        {
            m_calls->push_back("CloseCursor");
        }
        void SetDataNeeded(std::uint16_t in_column, bool) override
        {
            m_calls->push_back("SetDataNeeded " + std::to_string(in_column));
        }
        bool GetDataNeeded(std::uint16_t) override
        {
            m_calls->push_back("GetDataNeeded");
            return true;
        }
        using Kelvo::DSI::IResult::RetrieveData;
        bool RetrieveData(std::uint16_t in_column, Kelvo::Support::SqlData*, std::int32_t in_offset, std::int32_t in_max) override
        {
            m_calls->push_back("RetrieveData " + std::to_string(in_column) + " " + std::to_string(in_offset) + " " +
                               std::to_string(in_max));
            return true;
        }
        void MarkCell(const void*) override
        {
            m_calls->push_back("MarkCell");
        }
        Kelvo::DSI::ResultType GetResultType() override
        {
            m_calls->push_back("GetResultType");
            return Kelvo::DSI::RESULT_SET;
        }
        bool HasRowCount() override
        {
            m_calls->push_back("HasRowCount");
            return true;
        }
        bool GetRowCount(std::uint64_t& out_count) override
        {
            m_calls->push_back("GetRowCount out");
            out_count = 5;
            return true;
        }
        std::int64_t GetRowCount() override
        {
            m_calls->push_back("GetRowCount");
            return 5;
        }
        Kelvo::DSI::IColumns* GetSelectColumns() override
        {
            m_calls->push_back("GetSelectColumns");
            return nullptr;
        }
        bool IsBulkFetchSupported(const Kelvo::DSI::BulkFetchRequest&) override
        {
            m_calls->push_back("IsBulkFetchSupported");
            return true;
        }
        void SetCursorType(std::uint32_t in_type) override
        {
            m_calls->push_back("SetCursorType " + std::to_string(in_type));
        }
        void SetFetchRowsetSize(std::uint64_t in_size) override
        {
            m_calls->push_back("SetFetchRowsetSize " + std::to_string(in_size));
        }
        bool Move(std::int32_t in_direction, std::int64_t in_offset) override
        {
            m_calls->push_back("Move " + std::to_string(in_direction) + " " + std::to_string(in_offset));
            return true;
        }

    private:
        std::vector<std::string>* m_calls;
    };

    std::vector<std::string> TypeMetadataTexts(const std::vector<Variant>& in_values)
    {
        std::vector<std::string> texts;
        for (const Variant& value : in_values)
        {
            texts.push_back(value.IsNull() ? std::string("NULL") : value.GetWString().GetAsUTF8());
        }
        return texts;
    }

    std::vector<Variant> TypeMetadataValues(const std::vector<const char16_t*>& in_texts)
    {
        std::vector<Variant> values;
        for (const char16_t* text : in_texts)
        {
            values.push_back((nullptr == text) ? Variant() : Variant(kelvo_wstring(text)));
        }
        return values;
    }

    TEST(TolvaCaseInsensitiveMetadataResult, RestrictionsFoldByTableIdInAFixedLocale)
    {
        struct Case
        {
            std::int32_t m_tableId;
            std::vector<std::string> m_expected;
        };
        // Eight values, so that every position a rule names exists.
        const std::vector<const char16_t*> input{u"Main", u"Default", u"Orders", u"Table,View", u"Info", u"Id", nullptr, u"Main"};
        const Case cases[] = {
            {0, {"MAIN", "default", "orders", "TABLE,VIEW", "Info", "Id", "NULL", "Main"}},
            {1, {"Main", "Default", "Orders", "Table,View", "Info", "Id", "NULL", "Main"}},
            {3, {"Main", "Default", "Orders", "Table,View", "Info", "Id", "NULL", "Main"}},
            {5, {"MAIN", "default", "orders", "table,view", "Info", "Id", "NULL", "Main"}},
            {7, {"MAIN", "default", "orders", "TABLE,VIEW", "info", "id", "NULL", "Main"}},
            {8, {"MAIN", "default", "orders", "Table,View", "Info", "Id", "NULL", "Main"}},
            {9, {"Main", "DEFAULT", "orders", "table,view", "Info", "Id", "NULL", "Main"}},
            {12, {"MAIN", "default", "orders", "table,view", "Info", "Id", "NULL", "Main"}},
            {13, {"Main", "Default", "Orders", "Table,View", "Info", "Id", "NULL", "Main"}},
        };
        // A Turkish process locale must not turn "i" into a dotted capital or "I" into a
        // dotless small letter.
        const icu::Locale previous = icu::Locale::getDefault();
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("tr", "TR"), status);
        ASSERT_TRUE(U_SUCCESS(status));
        const char* const previousC = std::setlocale(LC_ALL, nullptr);
        const std::string savedC = (nullptr == previousC) ? std::string("C") : previousC;
        std::setlocale(LC_ALL, "tr_TR.UTF-8");
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.m_tableId);
            EXPECT_EQ(test.m_expected,
                      TypeMetadataTexts(TolvaCaseInsensitiveMetadataResult::FoldRestrictions(test.m_tableId, TypeMetadataValues(input))));
        }
        // Fewer values than a rule names: the missing positions are skipped.
        EXPECT_EQ((std::vector<std::string>{"MAIN"}),
                  TypeMetadataTexts(TolvaCaseInsensitiveMetadataResult::FoldRestrictions(7, TypeMetadataValues({u"main"}))));
        std::setlocale(LC_ALL, savedC.c_str());
        icu::Locale::setDefault(previous, status);
    }

    TEST(TolvaCaseInsensitiveMetadataResult, TheInnerResultGetsTheFoldedArgumentsAndEveryCall)
    {
        KelvoTest::RecordingLogger logger(Kelvo::Support::LOG_TRACE);
        std::vector<std::string> calls;
        std::vector<std::string> made;
        auto maker = [&](std::int32_t in_id, const std::vector<Variant>& in_values, const kelvo_wstring& in_escape,
                         const kelvo_wstring& in_quote, bool in_isId) -> std::unique_ptr<Kelvo::DSI::IResult> {
            made = TypeMetadataTexts(in_values);
            made.push_back(std::to_string(in_id) + " " + in_escape.GetAsUTF8() + " " + in_quote.GetAsUTF8() + " " +
                           (in_isId ? "id" : "pattern"));
            return std::make_unique<TypeMetadataInnerResult>(&calls);
        };
        TolvaCaseInsensitiveMetadataResult result(0, TypeMetadataValues({u"Main", u"Default", u"Orders", nullptr}),
                                                  kelvo_wstring(u"\\"), kelvo_wstring(u"`"), false, maker, &logger);
        EXPECT_EQ((std::vector<std::string>{"MAIN", "default", "orders", "NULL", "0 \\ ` pattern"}), made);
        EXPECT_EQ((std::vector<std::string>{"MAIN", "default", "orders", "NULL"}), TypeMetadataTexts(result.GetRestrictions()));

        const std::size_t linesBefore = logger.Entries().size();
        result.CloseCursor();
        result.SetDataNeeded(2, true);
        EXPECT_TRUE(result.GetDataNeeded(2));
        EXPECT_TRUE(result.RetrieveData(std::uint16_t(3), nullptr, std::int32_t(4), std::int32_t(-1)));
        result.MarkCell(nullptr);
        EXPECT_EQ(Kelvo::DSI::RESULT_SET, result.GetResultType());
        EXPECT_TRUE(result.HasRowCount());
        std::uint64_t count = 0;
        EXPECT_TRUE(result.GetRowCount(count));
        EXPECT_EQ(5u, count);
        EXPECT_EQ(5, result.GetRowCount());
        EXPECT_EQ(nullptr, result.GetSelectColumns());
        result.SetCursorType(1);
        result.SetFetchRowsetSize(10);
        EXPECT_TRUE(result.Move(2, 0));
        EXPECT_EQ((std::vector<std::string>{"CloseCursor", "SetDataNeeded 2", "GetDataNeeded", "RetrieveData 3 4 -1", "MarkCell",
                                            "GetResultType", "HasRowCount", "GetRowCount out", "GetRowCount",
                                            "GetSelectColumns", "SetCursorType 1", "SetFetchRowsetSize 10", "Move 2 0"}),
                  calls);
        // One TRACE line per forwarded call but SetDataNeeded, each naming the call.
        std::vector<std::string> traced;
        const std::vector<KelvoTest::RecordingLogger::Entry> entries = logger.Entries();
        for (std::size_t i = linesBefore; i < entries.size(); ++i)
        {
            if (("LogTrace" == entries[i].m_operation) && ("QOCaseInsensitiveMetadataResult" == entries[i].m_className))
            {
                traced.push_back(entries[i].m_message);
            }
        }
        EXPECT_EQ((std::vector<std::string>{"CloseCursor", "GetDataNeeded", "RetrieveData", "MarkCell", "GetResultType",
                                            "HasRowCount", "GetRowCount", "GetRowCount", "GetSelectColumns", "SetCursorType",
                                            "SetFetchRowsetSize", "Move"}),
                  traced);
    }
}
