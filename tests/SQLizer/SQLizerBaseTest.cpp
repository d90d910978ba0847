#include <string>

#include <gtest/gtest.h>

#include "SQLizer/SQLizerBase.h"
#include "SQLizer/SQLizerClause.h"
#include "SQLizerTestSupport.h"

namespace
{
    using namespace Kelvo::SQLizer;
    using Kelvo::Support::kelvo_wstring;

    class SQLizerBaseTest : public KelvoTest::SQLizerFixture
    {
    };

    TEST_F(SQLizerBaseTest, KindsWithoutGeneratedTextAreRefusedAndLeaveNoText)
    {
        struct Case
        {
            const char16_t* m_text;
            const char* m_operation;
        };
        const Case cases[] = {
            // Statement kinds with a generic operation that refuses them.
            {u"INSERT INTO t SELECT c, d FROM u", "SQLizerBase::DefaultHandle"},
            {u"INSERT INTO t DEFAULT VALUES", "SQLizerBase::DefaultHandle"},
            // Kinds with no operation at all.
            {u"MERGE INTO t USING u ON t.a = u.c WHEN MATCHED THEN UPDATE SET b = u.d", "DefaultVisit"},
            {u"UPSERT t SET a = 1 WHERE b = 2", "DefaultVisit"},
            {u"WITH w (x) AS (VALUES (1)) SELECT x FROM w", "DefaultVisit"},
            {u"SELECT * FROM t PIVOT (SUM(a) AS s FOR b IN (1)) p", "DefaultVisit"},
            // A refusal deep inside a query still gives no text at all.
            {u"SELECT a FROM t WHERE a IN (SELECT x FROM (SELECT * FROM u PIVOT (SUM(c) AS s FOR d IN (1)) p (x)) q)",
             "DefaultVisit"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(kelvo_wstring(c.m_text).GetAsUTF8());
            ASSERT_TRUE(Prepare(c.m_text));
            std::string text = "untouched";
            const KelvoTest::Failure failure = Generate(text);
            ASSERT_TRUE(failure.m_thrown);
            EXPECT_EQ("InvalidOperation", failure.m_keyOrText);
            ASSERT_FALSE(failure.m_parameters.empty());
            EXPECT_EQ(c.m_operation, failure.m_parameters.front());
            EXPECT_EQ("untouched", text);
            // Generating again starts afresh and meets the same refusal.
            const KelvoTest::Failure again = Generate(text);
            EXPECT_EQ(failure.m_parameters, again.m_parameters);
            EXPECT_EQ("untouched", text);
        }
    }

    TEST(SQLizerTextTest, SharedTextOperations)
    {
        struct Case
        {
            void (*m_operation)(std::string&);
            const char* m_in;
            const char* m_out;
        };
        const Case cases[] = {
            {&SQLizerBase::AppendSpace, "a", "a "},
            {&SQLizerBase::Parenthesize, "a + b", "(a + b)"},
            {&SQLizerBase::Parenthesize, "", "()"},
            // Quoting is the caller's job: the text goes in as it stands.
            {&SQLizerBase::SingleQuote, "it's", "'it's'"},
        };
        for (const Case& c : cases)
        {
            std::string text = c.m_in;
            c.m_operation(text);
            EXPECT_EQ(c.m_out, text) << c.m_in;
        }
    }

    TEST_F(SQLizerBaseTest, GenericQuotingWrapsNamesInDoubleQuotesAsTheyStand)
    {
        ASSERT_TRUE(Prepare(u"SELECT a FROM t"));
        const char* names[][2] = {{"t", "\"t\""}, {"my x", "\"my x\""}, {"a\"b", "\"a\"b\""}, {"", "\"\""}};
        for (const auto& name : names)
        {
            std::string quoted = name[0];
            m_generator->QuoteIdentifier(quoted);
            EXPECT_EQ(name[1], quoted);
            std::string correlation = name[0];
            m_generator->QuoteCorrIdentifier(correlation);
            EXPECT_EQ(name[1], correlation);
        }
    }

    TEST(SQLizerClauseStackTest, PopOnEmptyIsHarmlessAndResetLeavesTheStatementLevel)
    {
        SQLizerClauseStack stack;
        EXPECT_EQ(SQLIZER_CLAUSE_STATEMENT, stack.Top());
        stack.Push(SQLIZER_CLAUSE_WHERE);
        {
            SQLizerClauseGuard guard(stack, SQLIZER_CLAUSE_GROUP_BY);
            EXPECT_EQ(SQLIZER_CLAUSE_GROUP_BY, stack.Top());
        }
        EXPECT_EQ(SQLIZER_CLAUSE_WHERE, stack.Top());
        stack.Pop();
        stack.Pop();
        stack.Pop();
        EXPECT_EQ(0u, stack.GetDepth());
        stack.Reset();
        EXPECT_EQ(1u, stack.GetDepth());
        EXPECT_EQ(SQLIZER_CLAUSE_STATEMENT, stack.Top());
    }
}
