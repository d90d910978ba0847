#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "DSI/BadColumnException.h"
#include "DSI/DSIResults.h"
#include "DSI/DSIResultsReader.h"
#include "DSI/DSIRowCountResult.h"
#include "DSI/IQueryExecutor.h"
#include "DSI/InvalidCatalogException.h"
#include "Support/MessageComponents.h"

using namespace Kelvo::DSI;
using namespace Kelvo::Support;

namespace
{
    /// A result set with a recognisable column list (never dereferenced).
    class FakeResultSet : public DSIRowCountResult
    {
    public:
        explicit FakeResultSet(IColumns* in_columns) : DSIRowCountResult(-1), m_columns(in_columns)
        {
        }

        ResultType GetResultType() override
        {
            return RESULT_SET;
        }

        IColumns* GetSelectColumns() override
        {
            return m_columns;
        }

    private:
        IColumns* m_columns;
    };

    IColumns* FakeColumns(std::uintptr_t in_value)
    {
        return reinterpret_cast<IColumns*>(in_value);
    }

    TEST(DSIResultsTest, PositionMovesOverTheRecords)
    {
        DSIResults results(2);
        auto first = std::make_unique<DSIRowCountResult>(1);
        auto second = std::make_unique<DSIRowCountResult>(2);
        IResult* const firstResult = first.get();
        IResult* const secondResult = second.get();
        results.AddResult(std::move(first));
        results.AddResult(std::move(second), 7);
        EXPECT_EQ(2u, results.GetResultCount());

        std::uint32_t paramSet = 99;
        EXPECT_EQ(firstResult, results.GetCurrentResult());
        // A result tied to no parameter set.
        EXPECT_FALSE(results.GetCurrentParamSet(paramSet));
        EXPECT_EQ(0u, paramSet);

        EXPECT_TRUE(results.MoveToNextResult());
        EXPECT_EQ(secondResult, results.GetCurrentResult());
        EXPECT_TRUE(results.GetCurrentParamSet(paramSet));
        EXPECT_EQ(7u, paramSet);

        EXPECT_FALSE(results.MoveToNextResult());
        EXPECT_EQ(nullptr, results.GetCurrentResult());
        paramSet = 99;
        EXPECT_FALSE(results.GetCurrentParamSet(paramSet));
        EXPECT_EQ(99u, paramSet);
        // Past the end nothing moves any more.
        EXPECT_FALSE(results.MoveToNextResult());
        EXPECT_EQ(nullptr, results.GetCurrentResult());

        results.Reset();
        EXPECT_EQ(firstResult, results.GetCurrentResult());
        EXPECT_THROW(results.AddResult(nullptr), std::runtime_error);
    }

    TEST(DSIResultsTest, CountsBeyondSixteenBits)
    {
        DSIResults results;
        for (int i = 0; i < 70000; ++i)
        {
            results.AddResult(std::make_unique<DSIRowCountResult>(i), static_cast<std::uint32_t>(i + 1));
        }
        EXPECT_EQ(70000u, results.GetResultCount());
        DSIResultsReader reader(&results);
        std::uint64_t count = 0;
        EXPECT_TRUE(reader.GetResultCount(count));
        EXPECT_EQ(70000u, count);
    }

    TEST(DSIResultsReaderTest, NextGivesEachResultOnce)
    {
        auto results = std::make_unique<DSIResults>();
        IResult* expected[3];
        for (std::uint32_t i = 0; i < 3; ++i)
        {
            auto result = std::make_unique<DSIRowCountResult>(i);
            expected[i] = result.get();
            results->AddResult(std::move(result), i + 1);
        }
        DSIResultsReader reader(std::move(results));
        std::uint64_t count = 0;
        EXPECT_TRUE(reader.GetResultCount(count));
        EXPECT_EQ(3u, count);
        for (std::uint32_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(expected[i], reader.Next()) << i;
            std::uint32_t paramSet = 0;
            EXPECT_TRUE(reader.GetCurrentParamSet(paramSet));
            EXPECT_EQ(i + 1, paramSet);
        }
        EXPECT_EQ(nullptr, reader.Next());
        EXPECT_EQ(nullptr, reader.Next());
    }

    TEST(DSIResultsReaderTest, WithoutList)
    {
        DSIResultsReader reader(static_cast<DSIResults*>(nullptr));
        std::uint64_t count = 5;
        std::uint32_t paramSet = 5;
        EXPECT_FALSE(reader.GetResultCount(count));
        EXPECT_FALSE(reader.GetCurrentParamSet(paramSet));
        EXPECT_EQ(5u, count);
        EXPECT_EQ(nullptr, reader.Next());
    }

    class FakeExecutor : public IQueryExecutor
    {
    public:
        using IQueryExecutor::GetResults;

        void CancelExecute() override
        {
        }

        void ClearCancel() override
        {
        }

        DSIResults* GetResults() override
        {
            return m_results.get();
        }

        std::uint16_t GetNumParams() override
        {
            return 0;
        }

        void FinalizePushedParamData() override
        {
        }

        void Execute(Kelvo::Support::IWarningListener*, IParameterSetIter*, IParameterSetIter*, IParameterSetStatusSet*) override
        {
        }

        std::unique_ptr<DSIResults> m_results;
    };

    TEST(IQueryExecutorTest, PrepareMetadataIsTheCurrentResultSetsColumns)
    {
        FakeExecutor executor;
        EXPECT_EQ(nullptr, executor.GetPrepareMetadata());

        executor.m_results = std::make_unique<DSIResults>();
        EXPECT_EQ(nullptr, executor.GetPrepareMetadata());

        executor.m_results->AddResult(std::make_unique<DSIRowCountResult>(4));
        executor.m_results->AddResult(std::make_unique<FakeResultSet>(FakeColumns(0x40)));
        // A row count has no columns, and it is no error.
        EXPECT_EQ(nullptr, executor.GetPrepareMetadata());
        executor.m_results->MoveToNextResult();
        EXPECT_EQ(FakeColumns(0x40), executor.GetPrepareMetadata());
    }

    TEST(IQueryExecutorTest, ReaderBorrowsTheExecutorsList)
    {
        FakeExecutor executor;
        executor.m_results = std::make_unique<DSIResults>();
        auto result = std::make_unique<DSIRowCountResult>(1);
        IResult* const expected = result.get();
        executor.m_results->AddResult(std::move(result));

        std::unique_ptr<DSIResultsReader> reader;
        std::int32_t kind = 9;
        executor.GetResults(reader, kind);
        ASSERT_TRUE(reader);
        EXPECT_EQ(0, kind);
        EXPECT_EQ(expected, reader->Next());
        reader.reset();
        // The list is still the executor's.
        EXPECT_EQ(expected, executor.m_results->GetCurrentResult());
    }

    TEST(DSIExceptionKindsTest, StatesAndMessages)
    {
        const BadColumnException badColumn(kelvo_wstring(u"InvalidColumnNum"), {kelvo_wstring(u"2")});
        EXPECT_EQ(DIAG_GENERAL_ERROR, badColumn.GetDiagState());
        EXPECT_EQ(DSI_ERROR, badColumn.GetComponentId());
        EXPECT_EQ("InvalidColumnNum", badColumn.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8());
        ASSERT_EQ(1u, badColumn.GetMessageParameters().size());
        EXPECT_EQ("2", badColumn.GetMessageParameters()[0].GetAsUTF8());

        const InvalidCatalogException catalog(7, kelvo_wstring(u"InvalidCurrentCatalog"), {kelvo_wstring(u"x")});
        EXPECT_EQ(DIAG_INVALID_CATALOG_NAME, catalog.GetDiagState());
        EXPECT_EQ(7, catalog.GetComponentId());
        EXPECT_EQ(-1, catalog.GetRowNumber());
        EXPECT_EQ(-1, catalog.GetColumnNumber());
        ASSERT_EQ(1u, catalog.GetMessageParameters().size());
        // Both are DSI errors to their catchers.
        EXPECT_THROW(throw catalog, DSIException);
    }
}
