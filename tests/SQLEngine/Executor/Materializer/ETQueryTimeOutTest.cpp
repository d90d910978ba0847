// The statement's query time-out bounds the work the engine does itself, as it bounds a wait
// for the server: a local statement that would run for hours ends with HYT00 in the call that
// does the work, and the next call starts with a time-out of its own.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "DSI/DSIStmtProperties.h"
#include "LocalQueryTestSupport.h"
#include "Support/AttributeData.h"
#include "Support/ErrorException.h"

namespace
{
    using Kelvo::Support::AttributeData;

    class QueryTimeOutTest : public KelvoTest::LocalQueryFixture
    {
    protected:
        void SetQueryTimeout(std::uint64_t in_seconds)
        {
            Engine().GetStatement()->SetProperty(Kelvo::DSI::DSI_STMT_QUERY_TIMEOUT, AttributeData::MakeNewUIntNativeAttributeData(in_seconds));
        }
    };

    /// A count over a cross join of n with itself in_tables times: 5^in_tables rows.
    std::u16string CountOfCrossJoin(int in_tables)
    {
        std::u16string text = u"SELECT COUNT(*) FROM n t0";
        for (int i = 1; i < in_tables; ++i)
        {
            const std::string alias = " t" + std::to_string(i);
            text += u", n";
            text += std::u16string(alias.begin(), alias.end());
        }
        return text;
    }

    TEST_F(QueryTimeOutTest, ALongLocalStatementEndsWithHYT00AndTheNextCallHasItsOwnTimeOut)
    {
        SetQueryTimeout(1);
        // 5^14 rows: no machine counts them before the time-out; only the time-out ends it.
        DSIExtQueryExecutor& endless = Prepare(CountOfCrossJoin(14).c_str());
        ExecutePlain(endless);
        Kelvo::Support::DiagState state = Kelvo::Support::DIAG_GENERAL_ERROR;
        std::string key;
        try
        {
            ReadAll(endless);
            ADD_FAILURE() << "the count finished";
        }
        catch (const Kelvo::Support::ErrorException& e)
        {
            state = e.GetDiagState();
            key = e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8();
        }
        EXPECT_EQ(Kelvo::Support::DIAG_TIMEOUT_EXPIRED, state);
        EXPECT_EQ("QueryTimeoutExpired", key);

        // A statement that finishes within its own time-out is not ended by the last one's.
        DSIExtQueryExecutor& quick = Prepare(u"SELECT k FROM n ORDER BY k");
        ExecutePlain(quick);
        const KelvoTest::Results results = ReadAll(quick);
        ASSERT_EQ(1u, results.size());
        EXPECT_EQ((KelvoTest::FirstCells{1, 2, 3, 4, 5}), results[0].second);
    }

    TEST_F(QueryTimeOutTest, ALongCellReadEndsWithHYT00)
    {
        SetQueryTimeout(1);
        // The row is there at once; its one cell counts 5^13 rows when it is read.
        const std::u16string text = u"SELECT (" + CountOfCrossJoin(13) + u" WHERE t0.k = o.k) FROM n o";
        DSIExtQueryExecutor& endless = Prepare(text.c_str());
        ExecutePlain(endless);
        Kelvo::DSI::DSIResults* results = endless.GetResults();
        results->Reset();
        Kelvo::DSI::IResult* result = results->GetCurrentResult();
        ASSERT_NE(nullptr, result);
        result->SetCursorType(0);
        ASSERT_TRUE(result->Move(Kelvo::DSI::DSI_DIR_NEXT, 1));
        Kelvo::Support::DataRequest request(m_smallInt.get(), false);
        Kelvo::Support::DiagState state = Kelvo::Support::DIAG_GENERAL_ERROR;
        try
        {
            result->RetrieveData(0, request.GetSqlData(), std::int32_t{0}, std::int32_t{-1});
            ADD_FAILURE() << "the count finished";
        }
        catch (const Kelvo::Support::ErrorException& e)
        {
            state = e.GetDiagState();
        }
        EXPECT_EQ(Kelvo::Support::DIAG_TIMEOUT_EXPIRED, state);
        result->CloseCursor();
    }
}
