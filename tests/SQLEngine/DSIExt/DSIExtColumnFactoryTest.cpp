#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/DSIColumnMetadata.h"
#include "DSI/DSIResults.h"
#include "DSI/IColumn.h"
#include "DSI/IColumnFactory.h"
#include "DSI/IIndexMetadata.h"
#include "DSI/IResult.h"
#include "DSIExtTestSupport.h"
#include "SQLEngine/DSIExt/DSIExtCustomBehaviorProvider.h"
#include "SQLEngine/DSIExt/DSIExtIndexMetadataList.h"
#include "SQLEngine/DSIExt/DSIExtParameterMetadata.h"
#include "SQLEngine/DSIExt/DSIExtProcedure.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::CaptureFailure;
    using KelvoTest::Failure;
    using KelvoTest::TestProcedure;

    class ColumnFactoryTest : public KelvoTest::EngineFixture
    {
    protected:
        ColumnFactoryTest()
        {
            const std::vector<std::pair<const char16_t*, std::int16_t>> types = {
                {u"DECIMAL", SQL_DECIMAL},  {u"VARCHAR", SQL_VARCHAR},       {u"INTEGER", SQL_INTEGER},
                {u"TIMESTAMP", SQL_TYPE_TIMESTAMP}, {u"INTERVAL DAY TO SECOND", SQL_INTERVAL_DAY_TO_SECOND},
                {u"INTERVAL DAY", SQL_INTERVAL_DAY}, {u"BINARY", SQL_BINARY},
            };
            std::vector<KelvoTest::Row> rows;
            for (const auto& [name, type] : types)
            {
                rows.push_back({{16, std::u16string(name)}, {15, type}});
            }
            Engine(rows);
        }

        std::unique_ptr<Kelvo::DSI::IColumn> Create(const char16_t* in_type, const std::vector<const char16_t*>& in_parameters)
        {
            std::vector<kelvo_wstring> parameters;
            for (const char16_t* parameter : in_parameters)
            {
                parameters.emplace_back(parameter);
            }
            Kelvo::DSI::IColumnFactory* factory = Engine().GetContext()->GetCustomBehaviorProvider()->GetColumnFactory();
            return factory->CreateColumn(kelvo_wstring(u"cat"), kelvo_wstring(u"sch"), kelvo_wstring(u"tab"),
                kelvo_wstring(u"col"), kelvo_wstring(in_type), parameters, SQL_NO_NULLS);
        }
    };

    TEST_F(ColumnFactoryTest, TypeParametersBecomeSizesOfTheType)
    {
        const auto decimal = Create(u"decimal", {u"10", u"2"});
        EXPECT_EQ(SQL_DECIMAL, decimal->GetMetadata()->GetSqlType());
        EXPECT_EQ(10, decimal->GetMetadata()->GetPrecision());
        EXPECT_EQ(2, decimal->GetMetadata()->GetScale());

        const auto defaultScale = Create(u"DECIMAL", {u"10"});
        const auto plain = Create(u"DECIMAL", {});
        EXPECT_EQ(10, defaultScale->GetMetadata()->GetPrecision());
        EXPECT_EQ(plain->GetMetadata()->GetScale(), defaultScale->GetMetadata()->GetScale());

        EXPECT_EQ(100, Create(u"VARCHAR", {u"100"})->GetMetadata()->GetLength());
        EXPECT_EQ(16, Create(u"BINARY", {u"16"})->GetMetadata()->GetLength());
        EXPECT_EQ(3, Create(u"TIMESTAMP", {u"3"})->GetMetadata()->GetPrecision());

        const auto interval = Create(u"INTERVAL DAY TO SECOND", {u"2", u"3"});
        EXPECT_EQ(2, interval->GetMetadata()->GetIntervalPrecision());
        EXPECT_EQ(3, interval->GetMetadata()->GetPrecision());
        EXPECT_EQ(4, Create(u"INTERVAL DAY", {u"4"})->GetMetadata()->GetIntervalPrecision());
    }

    TEST_F(ColumnFactoryTest, NamesAndNullabilityOfTheDefinition)
    {
        const auto column = Create(u"INTEGER", {});
        EXPECT_EQ(kelvo_wstring(u"cat"), column->GetCatalogName());
        EXPECT_EQ(kelvo_wstring(u"sch"), column->GetSchemaName());
        EXPECT_EQ(kelvo_wstring(u"tab"), column->GetTableName());
        EXPECT_EQ(kelvo_wstring(u"col"), column->GetName());
        EXPECT_EQ(kelvo_wstring(u"col"), column->GetLabel());
        EXPECT_FALSE(column->IsUnnamed());
        EXPECT_EQ(SQL_NO_NULLS, column->IsNullable());
    }

    TEST_F(ColumnFactoryTest, ParametersTheTypeDoesNotTakeAreRefused)
    {
        struct Case
        {
            const char16_t* m_type;
            std::vector<const char16_t*> m_parameters;
        };
        const std::vector<Case> cases = {
            {u"DECIMAL", {u"10", u"2", u"1"}}, {u"VARCHAR", {u"10", u"2"}}, {u"INTEGER", {u"1"}},
            {u"INTERVAL DAY", {u"2", u"3"}},   {u"TIMESTAMP", {u"3", u"1"}},
        };
        for (const Case& entry : cases)
        {
            const Failure failure = CaptureFailure([&] { Create(entry.m_type, entry.m_parameters); });
            ASSERT_TRUE(failure.m_thrown) << kelvo_wstring(entry.m_type).GetAsUTF8();
            EXPECT_EQ("InvalidNumberTypeParameters", failure.m_keyOrText);
            EXPECT_EQ(std::vector<std::string>{kelvo_wstring(entry.m_type).GetAsUTF8()}, failure.m_parameters);
        }
        const Failure malformed = CaptureFailure([&] { Create(u"VARCHAR", {u"ten"}); });
        EXPECT_TRUE(malformed.m_thrown);
    }

    TEST_F(ColumnFactoryTest, UnknownTypeNamesAreRefused)
    {
        const Failure failure = CaptureFailure([&] { Create(u"BLOB", {}); });
        ASSERT_TRUE(failure.m_thrown);
        EXPECT_EQ(Kelvo::Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, failure.m_state);
        EXPECT_EQ("InvalidSqlDataTypeSpecified", failure.m_keyOrText);
        EXPECT_EQ(std::vector<std::string>{"BLOB"}, failure.m_parameters);
    }

    TEST_F(ColumnFactoryTest, ProceduresReportReturnValuesAndDefaultResults)
    {
        const Kelvo::Support::SharedPtr<TestProcedure> withReturn(new TestProcedure(
            u"p", {DSIExtParameterMetadata(0, SQL_RETURN_VALUE, SQL_INTEGER, false, false),
                      DSIExtParameterMetadata(1, SQL_PARAM_INPUT, SQL_VARCHAR, false, true)}));
        EXPECT_TRUE(withReturn->HasReturnValue());
        const Kelvo::Support::SharedPtr<TestProcedure> without(new TestProcedure(u"q", {}));
        EXPECT_FALSE(without->HasReturnValue());

        Kelvo::DSI::DSIResults* results = without->GetResults();
        ASSERT_NE(nullptr, results);
        EXPECT_EQ(1U, results->GetResultCount());
        std::uint64_t count = 0;
        EXPECT_EQ(Kelvo::DSI::ROW_COUNT, results->GetCurrentResult()->GetResultType());
        EXPECT_FALSE(results->GetCurrentResult()->GetRowCount(count));
        EXPECT_EQ(results, without->GetResults());
        without->Close();

        kelvo_wstring name;
        withReturn->GetProcedureName(name);
        EXPECT_EQ(kelvo_wstring(u"p"), name);
        withReturn->GetCatalogName(name);
        EXPECT_EQ(kelvo_wstring(u"c"), name);

        const Failure unnamed = CaptureFailure([] { TestProcedure nameless(u"", {}); });
        EXPECT_EQ("LogicError", unnamed.m_keyOrText);
    }

    TEST_F(ColumnFactoryTest, ParameterMetadataCopiesAndResetsItsType)
    {
        DSIExtParameterMetadata original(0, SQL_PARAM_INPUT, SQL_VARCHAR, false, true);
        original.SetName(kelvo_wstring(u"p"));
        original.SetLength(20);
        DSIExtParameterMetadata copy(original);
        copy.SetLength(30);
        EXPECT_EQ(20, original.GetLength());
        EXPECT_EQ(30, copy.GetLength());
        EXPECT_NE(original.GetMetadata(), copy.GetMetadata());
        EXPECT_FALSE(copy.IsUnnamed());
        EXPECT_TRUE(copy.m_hasDefaultValue);
        EXPECT_EQ(1, copy.GetNullability());
        copy.SetUnnamed(true);
        EXPECT_TRUE(copy.IsUnnamed());
        copy.SetSqlType(SQL_INTEGER);
        EXPECT_EQ(SQL_INTEGER, copy.GetSqlType());
        EXPECT_EQ(0, copy.GetDataSourceType());
    }

    class TestIndex : public Kelvo::DSI::IIndexMetadata
    {
    public:
        explicit TestIndex(const char16_t* in_name) : m_name(in_name)
        {
        }

        const kelvo_wstring& GetName() const override
        {
            return m_name;
        }

    private:
        kelvo_wstring m_name;
    };

    TEST(IndexMetadataList, FindsNamesByItsCaseRuleAndRefusesPositionsPastTheEnd)
    {
        for (const bool caseSensitive : {false, true})
        {
            DSIExtIndexMetadataList list(caseSensitive);
            list.AddIndexMetadata(std::make_unique<TestIndex>(u"Primary"));
            list.AddIndexMetadata(std::make_unique<TestIndex>(u"second"));
            EXPECT_EQ(2U, list.GetCount());
            EXPECT_EQ(list.GetIndexMetadata(1), list.FindIndex(kelvo_wstring(u"second")));
            EXPECT_EQ(caseSensitive ? nullptr : list.GetIndexMetadata(0), list.FindIndex(kelvo_wstring(u"PRIMARY")));
            const Failure failure = CaptureFailure([&] { list.GetIndexMetadata(2); });
            EXPECT_EQ("InvalidArgument", failure.m_keyOrText);
        }
    }
}
