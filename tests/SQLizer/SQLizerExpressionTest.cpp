#include <string>

#include <gtest/gtest.h>

#include "SQLEngine/AEProcessor/AETree/Relational/AESelect.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEScalarFn.h"
#include "SQLizer/SQLizerQueryScopeManager.h"
#include "SQLizerTestSupport.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::kelvo_wstring;

    class SQLizerExpressionTest : public KelvoTest::SQLizerFixture
    {
    protected:
        /// The text of the WHERE condition of the query, written inside its own query level.
        KelvoTest::Failure WhereText(const char16_t* in_query, std::string& out_text)
        {
            if (!Prepare(in_query))
            {
                return KelvoTest::Failure{};
            }
            const AENode* select = KelvoTest::FindSelect(m_statementTree->GetChild(0));
            EXPECT_NE(nullptr, select);
            if (nullptr == select)
            {
                return KelvoTest::Failure{};
            }
            auto* node = const_cast<AENode*>(select);
            return KelvoTest::CaptureFailure([&] {
                Kelvo::SQLizer::SQLizerQueryScopeManager& manager = m_generator->GetScopeManager();
                manager.Reset();
                manager.EnterNode(node);
                m_generator->AppendNode(static_cast<AESelect*>(node)->GetSelectCond(), out_text);
                manager.LeaveNode(node);
            });
        }

        struct Case
        {
            const char16_t* m_condition;
            const char* m_text;
        };

        void ExpectConditions(const char16_t* in_from, const std::initializer_list<Case>& in_cases)
        {
            for (const Case& c : in_cases)
            {
                const std::u16string query = std::u16string(u"SELECT * FROM ") + in_from + u" WHERE " + c.m_condition;
                SCOPED_TRACE(kelvo_wstring(query.c_str()).GetAsUTF8());
                std::string text;
                const KelvoTest::Failure failure = WhereText(query.c_str(), text);
                EXPECT_FALSE(failure.m_thrown) << failure.m_keyOrText;
                EXPECT_EQ(c.m_text, text);
            }
        }
    };

    TEST_F(SQLizerExpressionTest, BooleanFormsParenthesizeAndNegateThemselves)
    {
        ExpectConditions(
            u"t",
            {
                {u"a = 1", R"(("C_74"."a" = 1))"},
                {u"a <> 1", R"(("C_74"."a" != 1))"},
                {u"a = 1 AND b >= 2", R"((("C_74"."a" = 1) AND ("C_74"."b" >= 2)))"},
                // An AND under an OR keeps no parentheses of its own.
                {u"a = 1 OR b < 2 AND a <= 3", R"((("C_74"."a" = 1) OR ("C_74"."b" < 2) AND ("C_74"."a" <= 3)))"},
                {u"NOT (a = 1 AND b > 2)", R"(NOT (("C_74"."a" = 1) AND ("C_74"."b" > 2)))"},
                // Chains of one connective are written flat, whatever their length and shape (an
                // OR chain arrives left-deep; the builder puts an AND's last term, and an OR's
                // plain operand, first); another connective inside a chain is one operand.
                {u"a = 1 OR b = 2 OR a = 3", R"((("C_74"."a" = 1) OR ("C_74"."b" = 2) OR ("C_74"."a" = 3)))"},
                {u"a = 1 AND b = 2 AND a = 3 OR b = 4",
                 R"((("C_74"."b" = 4) OR ("C_74"."a" = 3) AND ("C_74"."a" = 1) AND ("C_74"."b" = 2)))"},
                {u"(a = 1 OR b = 2) AND (a = 3 OR b = 4) AND a = 5",
                 R"((("C_74"."a" = 5) AND (("C_74"."a" = 1) OR ("C_74"."b" = 2)) AND (("C_74"."a" = 3) OR ("C_74"."b" = 4))))"},
                {u"NOT (a = 1 OR b = 2 OR a = 3)", R"(NOT (("C_74"."a" = 1) OR ("C_74"."b" = 2) OR ("C_74"."a" = 3)))"},
                {u"NOT a = 1", R"(NOT ("C_74"."a" = 1))"},
                {u"NOT (NOT a = 1)", R"((NOT NOT ("C_74"."a" = 1)))"},
                {u"a IS NULL", R"(("C_74"."a" IS NULL ))"},
                {u"a IS NOT NULL", R"(("C_74"."a" IS NOT NULL ))"},
                {u"a IN (1, 2)", R"("C_74"."a" IN (1, 2))"},
                {u"a NOT IN (1, 2)", R"("C_74"."a" NOT IN (1, 2))"},
                // BETWEEN arrives as its two comparisons and leaves as the range test, its
                // tested value once (the server pads CHAR in a comparison, not in a BETWEEN),
                // one operand in a chain; the same pair written by hand stays two comparisons.
                {u"a BETWEEN 1 AND 3", R"(("C_74"."a" BETWEEN 1 AND 3))"},
                {u"a NOT BETWEEN 1 AND 3", R"(("C_74"."a" NOT BETWEEN 1 AND 3))"},
                {u"NOT (a BETWEEN 1 AND 3)", R"(NOT ("C_74"."a" BETWEEN 1 AND 3))"},
                {u"NOT (a NOT BETWEEN 1 AND 3)", R"(NOT ("C_74"."a" NOT BETWEEN 1 AND 3))"},
                {u"a + 1 BETWEEN b AND ?", R"((("C_74"."a" + 1) BETWEEN "C_74"."b" AND ?))"},
                {u"b = 2 AND a BETWEEN 1 AND 3 AND b = 4", R"((("C_74"."b" = 4) AND ("C_74"."b" = 2) AND ("C_74"."a" BETWEEN 1 AND 3)))"},
                {u"b = 2 OR a NOT BETWEEN 1 AND 3 OR b = 4", R"((("C_74"."b" = 2) OR ("C_74"."a" NOT BETWEEN 1 AND 3) OR ("C_74"."b" = 4)))"},
                {u"? BETWEEN a AND b", R"((? BETWEEN "C_74"."a" AND "C_74"."b"))"},
                {u"a >= 1 AND a <= 3", R"((("C_74"."a" >= 1) AND ("C_74"."a" <= 3)))"},
                {u"a < 1 OR a > 3", R"((("C_74"."a" < 1) OR ("C_74"."a" > 3)))"},
                {u"a = ?", R"(("C_74"."a" = ?))"},
                // A row comparison goes out as the comparisons of its fields it means: the
                // server reads a parenthesized row as a structure, whose NULL fields sort and
                // equal as values. A row BETWEEN stays its two comparisons.
                {u"(a, b) = (1, 2)", R"((("C_74"."a" = 1) AND ("C_74"."b" = 2)))"},
                {u"(a, b) <> (1, 2)", R"((("C_74"."a" != 1) OR ("C_74"."b" != 2)))"},
                {u"(a, b) >= (1, 2)", R"((("C_74"."a" > 1) OR (("C_74"."a" = 1) AND ("C_74"."b" >= 2))))"},
                {u"(a, b) > (1, ?)", R"((("C_74"."a" > 1) OR (("C_74"."a" = 1) AND ("C_74"."b" > ?))))"},
                {u"(a, b, a) < (1, 2, 3)",
                 R"((("C_74"."a" < 1) OR (("C_74"."a" = 1) AND (("C_74"."b" < 2) OR (("C_74"."b" = 2) AND ("C_74"."a" < 3))))))"},
                {u"(a + 1, b) <= (b, 2)",
                 R"(((("C_74"."a" + 1) < "C_74"."b") OR ((("C_74"."a" + 1) = "C_74"."b") AND ("C_74"."b" <= 2))))"},
                {u"NOT (a, b) > (1, 2)", R"(NOT (("C_74"."a" > 1) OR (("C_74"."a" = 1) AND ("C_74"."b" > 2))))"},
                {u"(a, b) BETWEEN (1, 2) AND (3, 4)",
                 R"(((("C_74"."a" > 1) OR (("C_74"."a" = 1) AND ("C_74"."b" >= 2))) AND (("C_74"."a" < 3) OR (("C_74"."a" = 3) AND ("C_74"."b" <= 4)))))"},
                {u"b = 0 OR (a, b) < (1, 2)", R"((("C_74"."b" = 0) OR (("C_74"."a" < 1) OR (("C_74"."a" = 1) AND ("C_74"."b" < 2)))))"},
            });
    }

    TEST_F(SQLizerExpressionTest, ValueFormsAreWrittenInFull)
    {
        ExpectConditions(
            u"t",
            {
                {u"a + 1 > b * 2", R"((("C_74"."a" + 1) > ("C_74"."b" * 2)))"},
                {u"a - b / 2 = 0", R"((("C_74"."a" - ("C_74"."b" / 2)) = 0))"},
                {u"-a < 0", R"(((- "C_74"."a") < 0))"},
                // The COALESCE pattern, and the CASE form when one clause breaks it or an ELSE
                // value would be lost.
                {u"a = CASE WHEN b IS NOT NULL THEN b END", R"(("C_74"."a" = COALESCE("C_74"."b")))"},
                {u"a = CASE WHEN b IS NOT NULL THEN b WHEN a IS NOT NULL THEN a END",
                 R"(("C_74"."a" = COALESCE("C_74"."b", "C_74"."a")))"},
                {u"a = CASE WHEN b IS NOT NULL THEN a END",
                 R"(("C_74"."a" = CASE WHEN ("C_74"."b" IS NOT NULL ) THEN "C_74"."a" END))"},
                {u"a = CASE WHEN b IS NOT NULL THEN b ELSE 0 END",
                 R"(("C_74"."a" = CASE WHEN ("C_74"."b" IS NOT NULL ) THEN "C_74"."b" ELSE 0 END))"},
                {u"a = CASE b WHEN 1 THEN 2 WHEN 3 THEN 4 ELSE 5 END",
                 R"(("C_74"."a" = CASE "C_74"."b" WHEN 1 THEN 2 WHEN 3 THEN 4 ELSE 5 END))"},
                // NULLIF is written as NULLIF, its first value once; the CASE that means the
                // same too, but not one whose ELSE or THEN differs.
                {u"a = NULLIF(b, 1)", R"(("C_74"."a" = NULLIF("C_74"."b", 1)))"},
                {u"a = NULLIF(NULLIF(b, 1), a + 1)", R"(("C_74"."a" = NULLIF(NULLIF("C_74"."b", 1), ("C_74"."a" + 1))))"},
                {u"a = CASE WHEN b = 1 THEN NULL WHEN b = a THEN NULL ELSE b END",
                 R"(("C_74"."a" = NULLIF(NULLIF("C_74"."b", 1), "C_74"."a")))"},
                {u"a = CASE WHEN b = 1 THEN NULL ELSE a END", R"(("C_74"."a" = CASE WHEN ("C_74"."b" = 1) THEN NULL ELSE "C_74"."a" END))"},
                {u"a = CASE WHEN b > 1 THEN NULL ELSE b END", R"(("C_74"."a" = CASE WHEN ("C_74"."b" > 1) THEN NULL ELSE "C_74"."b" END))"},
                {u"a = CASE WHEN b = 1 THEN 0 ELSE b END", R"(("C_74"."a" = CASE WHEN ("C_74"."b" = 1) THEN 0 ELSE "C_74"."b" END))"},
                // Nested in each other, each is written as itself, its tested value once.
                {u"a = COALESCE(NULLIF(b + 1, 2), 0)", R"(("C_74"."a" = COALESCE(NULLIF(("C_74"."b" + 1), 2), 0)))"},
                {u"a = NULLIF(COALESCE(NULLIF(b, 1), a), 2)", R"(("C_74"."a" = NULLIF(COALESCE(NULLIF("C_74"."b", 1), "C_74"."a"), 2)))"},
            });
    }

    TEST_F(SQLizerExpressionTest, NestedFormsAreWrittenInTextLinearInTheirDepth)
    {
        // Each level of these forms adds the same few characters to the statement; a form
        // that wrote its operand twice per level would double the text at every level (and
        // one that wrote it twice to look at it, the work: at this depth it would not end).
        struct Shape
        {
            const char* m_label;
            const char* m_before;
            const char* m_after;
        };
        const Shape shapes[] = {
            {"NULLIF in NULLIF", "NULLIF(", ", 1)"},
            {"COALESCE in COALESCE", "COALESCE(", ", 1)"},
            {"IFNULL in IFNULL", "{fn IFNULL(", ", 1)}"},
            {"NULLIF in a NULLIF's second operand", "NULLIF(b, ", ")"},
            {"CASE in ELSE", "CASE WHEN a = 1 THEN 2 ELSE ", " END"},
            {"CASE in THEN", "CASE WHEN a = 1 THEN ", " ELSE 2 END"},
            {"COALESCE in NULLIF", "NULLIF(COALESCE(", ", 1), 2)"},
            {"NULLIF in COALESCE", "COALESCE(NULLIF(", ", 1), 2)"},
            {"NULLIF of a sum", "NULLIF(1 + ", ", 1)"},
            {"COALESCE and NULLIF in a CASE", "CASE WHEN a = 1 THEN 2 ELSE COALESCE(NULLIF(", ", 1), 2) END"},
        };
        constexpr std::size_t LEVELS = 40;
        for (const Shape& shape : shapes)
        {
            SCOPED_TRACE(shape.m_label);
            std::string nested = "b";
            for (std::size_t level = 0; level < LEVELS; ++level)
            {
                nested = shape.m_before + nested + shape.m_after;
            }
            const std::string condition = "a = " + nested;
            const std::u16string query = u"SELECT * FROM t WHERE " + std::u16string(condition.begin(), condition.end());
            std::string text;
            const KelvoTest::Failure failure = WhereText(query.c_str(), text);
            ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText;
            // A column reference grows ten times in writing ("C_74"."b"), anything else less.
            EXPECT_LT(text.size(), 10 * condition.size()) << text.substr(0, 400);
            EXPECT_NE(std::string::npos, text.find("\"C_74\".\"b\"")) << text;
        }
    }

    TEST_F(SQLizerExpressionTest, CharacterFormsAreEscapedAndQuoted)
    {
        ExpectConditions(
            u"s",
            {
                {u"v LIKE 'x!%' ESCAPE '!'", R"(("C_73"."v" LIKE 'x!%' ESCAPE '!'))"},
                {u"v NOT LIKE 'x'", R"(("C_73"."v" NOT LIKE 'x'))"},
                {u"v IN ('a', 'b''c')", R"("C_73"."v" IN ('a', 'b\'c'))"},
                // A line feed is escaped; a character outside any one-byte encoding is
                // written as its UTF-8 bytes.
                {u"v = 'x\ny \U0001F600'", "(\"C_73\".\"v\" = 'x\\ny \xF0\x9F\x98\x80')"},
                {u"v = 'it''s \\\\ \"q\"'", R"(("C_73"."v" = 'it\'s \\ \"q\"'))"},
                // NULLIF compares text exactly and is written as NULLIF; the CASE written out
                // stays a CASE, as the server pads a CHAR value in its equality.
                {u"v = NULLIF(w, 'x')", R"(("C_73"."v" = NULLIF("C_73"."w", 'x')))"},
                {u"v = CASE WHEN w = 'x' THEN NULL ELSE w END",
                 R"(("C_73"."v" = CASE WHEN ("C_73"."w" = 'x') THEN NULL ELSE "C_73"."w" END))"},
            });
    }
}

namespace
{
    using namespace Kelvo::SQLEngine;

    class SQLizerFunctionHookTest : public KelvoTest::SQLizerFixture
    {
    protected:
        /// The first select-list item of the query, a scalar function.
        AEScalarFn* FirstItem()
        {
            const AENode* project = m_statementTree->GetChild(0);
            while ((nullptr != project) && (AE_NT_RX_PROJECT != project->GetNodeType()))
            {
                project = project->GetChild(0);
            }
            EXPECT_NE(nullptr, project);
            AENode* item = const_cast<AENode*>(project->GetChild(1)->GetChild(0));
            // The select list names the call.
            if (AE_NT_VX_RENAME == item->GetNodeType())
            {
                item = item->GetChild(0);
            }
            EXPECT_EQ(AE_NT_VX_SCALAR_FN, item->GetNodeType());
            return static_cast<AEScalarFn*>(item);
        }
    };

    TEST_F(SQLizerFunctionHookTest, HooksWriteTheirFormsAndRefuseAFunctionOfAnotherShape)
    {
        using Hook = void (Kelvo::SQLizer::SQLizerBase::*)(AEScalarFn*, std::string&);
        struct Case
        {
            const char16_t* m_query;
            Hook m_hook;
            const char* m_text; // null: refused
        };
        const Case cases[] = {
            {u"SELECT LEFT(v, 2) FROM s", &Kelvo::SQLizer::SQLizerBase::HandleLeft, R"( LEFT("v",2) )"},
            {u"SELECT RIGHT(v, 2) FROM s", &Kelvo::SQLizer::SQLizerBase::HandleRight, R"( RIGHT("v",2) )"},
            {u"SELECT CHAR(65) FROM s", &Kelvo::SQLizer::SQLizerBase::HandleChar, R"( CHAR(65) )"},
            {u"SELECT ATAN2(1, 2) FROM s", &Kelvo::SQLizer::SQLizerBase::HandleAtan2, R"( ATAN2(1,2) )"},
            // LEFT has two arguments, CHAR one: a hook that does not fit is refused.
            {u"SELECT LEFT(v, 2) FROM s", &Kelvo::SQLizer::SQLizerBase::HandleChar, nullptr},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(Kelvo::Support::kelvo_wstring(c.m_query).GetAsUTF8());
            ASSERT_TRUE(Prepare(c.m_query));
            AEScalarFn* function = FirstItem();
            ASSERT_EQ(AE_NT_VX_SCALAR_FN, function->GetNodeType());
            std::string text;
            m_generator->GetScopeManager().Reset();
            const KelvoTest::Failure failure = KelvoTest::CaptureFailure([&] { (m_generator.get()->*c.m_hook)(function, text); });
            if (nullptr == c.m_text)
            {
                EXPECT_TRUE(failure.m_thrown);
                continue;
            }
            EXPECT_FALSE(failure.m_thrown) << failure.m_keyOrText;
            EXPECT_EQ(c.m_text, text);
        }
    }
}
