#include <sql.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AEBuilderTestSupport.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEScalarFnMetadataFactory.h"
#include "SQLEngine/AEProcessor/AETree/AEStatement.h"
#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AENativeRelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEProject.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEAggrFunction.h"
#include "SQLEngine/AEProcessor/AETree/Value/AECase.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEScalarFn.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::CaptureFailure;
    using KelvoTest::DescribeCondition;
    using KelvoTest::DescribeValue;
    using KelvoTest::Failure;

    /// Types every known call INTEGER and records what it was asked; the id of no built-in
    /// function is refused as the full catalogue refuses it, and so is a chosen id at the
    /// argument check.
    class RecordingCatalog : public AEScalarFnCatalog
    {
    public:
        AEScalarFnTypes MakeNewMetadata(AEMetadataContext*, const kelvo_wstring& in_name, std::int32_t in_id, const AEValueList* in_arguments) override
        {
            if (AE_SCALAR_FN_BY_NAME == in_id)
            {
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_INVALID_SCALAR_FN_NAME), AEMakeTextParams({in_name}));
            }
            m_calls.push_back(in_name.GetAsUTF8() + "#" + std::to_string(in_id) + "/" +
                              ((nullptr == in_arguments) ? std::string("none") : std::to_string(in_arguments->GetSize())));
            AEScalarFnTypes types;
            types.m_result = Kelvo::Support::Testing::MetadataFactory().CreateNewSqlTypeMetadata(SQL_INTEGER);
            return types;
        }

        void ValidateMetadata(AEMetadataContext*, const kelvo_wstring& in_name, std::int32_t in_id, const AEValueList*) override
        {
            if (in_id == m_refusedId)
            {
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_INVALID_ARITH_TYPE), AEMakeTextParams({in_name}));
            }
        }

        std::vector<std::string> m_calls;
        std::int32_t m_refusedId = -1;
    };

    /// A value as its shape: CASE[when->then;...|ELSE e], SCASE(operand)[...], name#id(args)
    /// for a built-in call (|F:format for a CAST with one), C:name(args) and A:name(arg) for
    /// the data engine's functions, conditions as DescribeCondition writes them.
    std::string Shape(const AENode* in_node)
    {
        switch (in_node->GetNodeType())
        {
            case AE_NT_VX_SEARCHED_CASE:
            case AE_NT_VX_SIMPLE_CASE:
            {
                const bool simple = (AE_NT_VX_SIMPLE_CASE == in_node->GetNodeType());
                const AEValueList* clauses =
                    simple ? in_node->GetAsValueExpr()->GetAsSimpleCase()->GetWhenClauseList() : in_node->GetAsValueExpr()->GetAsSearchedCase()->GetWhenClauseList();
                std::string text = simple ? "SCASE(" + Shape(in_node->GetAsValueExpr()->GetAsSimpleCase()->GetCaseOperand()) + ")[" : "CASE[";
                for (std::size_t i = 0; i < clauses->GetSize(); ++i)
                {
                    const AENode* clause = clauses->GetElement(i);
                    const AENode* when = clause->GetChild(0);
                    text += (0 == i ? "" : ";") +
                            ((AE_NT_VX_SEARCHED_WHEN_CLAUSE == clause->GetNodeType()) ? DescribeCondition(when) : Shape(when)) + "->" +
                            Shape(clause->GetChild(1));
                }
                const bool hasElse = simple ? in_node->GetAsValueExpr()->GetAsSimpleCase()->HasElseClause()
                                            : in_node->GetAsValueExpr()->GetAsSearchedCase()->HasElseClause();
                if (hasElse)
                {
                    text += "|ELSE " + Shape(simple ? in_node->GetAsValueExpr()->GetAsSimpleCase()->GetElseClause()
                                                    : in_node->GetAsValueExpr()->GetAsSearchedCase()->GetElseClause());
                }
                return text + "]";
            }
            case AE_NT_VX_SCALAR_FN:
            case AE_NT_VX_CAST_FN:
            {
                const auto* call = static_cast<const AEScalarFn*>(in_node);
                std::string text = call->GetFunctionName().GetAsUTF8() + "#" + std::to_string(call->GetScalarFnId()) + "(" +
                                   ((nullptr == call->GetArguments()) ? std::string() : KelvoTest::DescribeList(call->GetArguments())) + ")";
                if (AE_NT_VX_CAST_FN == in_node->GetNodeType() && (0 < static_cast<const AECastFn*>(in_node)->GetFormat().GetLength()))
                {
                    text += "|F:" + static_cast<const AECastFn*>(in_node)->GetFormat().GetAsUTF8();
                }
                return text;
            }
            case AE_NT_VX_CUSTOM_SCALAR_FN:
            {
                const auto* call = static_cast<const AECustomScalarFn*>(in_node);
                return "C:" + call->GetFunctionName().GetAsUTF8() + "(" +
                       ((nullptr == call->GetArguments()) ? std::string() : KelvoTest::DescribeList(call->GetArguments())) + ")";
            }
            case AE_NT_VX_CUSTOM_AGGR_FN:
                return "A:" + in_node->GetLogString().GetAsUTF8() + "(" + DescribeValue(in_node->GetChild(0)) + ")";
            case AE_NT_VX_NULL:
                return "NULL";
            default:
                return DescribeValue(in_node);
        }
    }

    /// The first node of the kind, depth first.
    const AENode* FindNode(const AENode* in_node, AENodeType in_type)
    {
        if (in_type == in_node->GetNodeType())
        {
            return in_node;
        }
        for (std::uint32_t i = 0; i < in_node->GetChildCount(); ++i)
        {
            const AENode* found = (nullptr == in_node->GetChild(i)) ? nullptr : FindNode(in_node->GetChild(i), in_type);
            if (nullptr != found)
            {
                return found;
            }
        }
        return nullptr;
    }

    class FunctionAndCaseBuilderTest : public KelvoTest::EngineFixture
    {
    protected:
        FunctionAndCaseBuilderTest()
        {
            m_previous = AEScalarFnMetadataFactory::InstallCatalog(&m_catalog);
            AddTables();
        }

        ~FunctionAndCaseBuilderTest() override
        {
            AEScalarFnMetadataFactory::InstallCatalog(m_previous);
        }

        void AddTables()
        {
            // The types a RETURNING clause names.
            Engine({
                {{16, std::u16string(u"INTEGER")}, {15, std::int16_t{SQL_INTEGER}}},
                {{16, std::u16string(u"VARCHAR")}, {15, std::int16_t{SQL_VARCHAR}}},
                {{16, std::u16string(u"TIMESTAMP")}, {15, std::int16_t{SQL_TYPE_TIMESTAMP}}},
            });
            Engine().m_tables["t"] = {{u"a", SQL_INTEGER}, {u"b", SQL_INTEGER}, {u"c", SQL_INTEGER}, {u"s", SQL_VARCHAR}};
        }

        /// Builds SELECT <item> FROM t and gives the shape of the one select-list value, or
        /// "!" and the refusal's key.
        std::string ItemShape(const std::u16string& in_item, const char16_t* in_tail = u"")
        {
            std::unique_ptr<AEStatement> statement;
            const std::u16string text = u"SELECT " + in_item + u" FROM t" + std::u16string(in_tail);
            const Failure failure = KelvoTest::BuildStatement(Engine(), text.c_str(), statement);
            if (failure.m_thrown)
            {
                return "!" + failure.m_keyOrText;
            }
            const AEValueExpr* value = FirstItem(*statement);
            return (nullptr == value) ? std::string("no projection") : Shape(value);
        }

        struct ShapeCase
        {
            const char16_t* m_item;
            const char16_t* m_tail; // after FROM t
            const char* m_shape;
        };

        void ExpectShapes(const std::vector<ShapeCase>& in_cases)
        {
            for (const ShapeCase& c : in_cases)
            {
                SCOPED_TRACE(kelvo_wstring(c.m_item).GetAsUTF8() + kelvo_wstring(c.m_tail).GetAsUTF8());
                EXPECT_EQ(c.m_shape, ItemShape(c.m_item, c.m_tail));
            }
        }

        static const AEValueExpr* FirstItem(const AEStatement& in_statement)
        {
            for (const AENode* node = in_statement.GetChild(0); (nullptr != node) && (0 < node->GetChildCount()); node = node->GetChild(0))
            {
                if (AE_NT_RX_PROJECT == node->GetNodeType())
                {
                    const AEValueList* list = static_cast<const AEProject*>(node)->GetProjectionList();
                    const AEValueExpr* item = list->GetElement(0);
                    // A named item stands under its rename.
                    return (AE_NT_VX_RENAME == item->GetNodeType()) ? static_cast<const AEValueExpr*>(item->GetChild(0)) : item;
                }
            }
            return nullptr;
        }

        RecordingCatalog m_catalog;
        AEScalarFnCatalog* m_previous = nullptr;
    };

    TEST_F(FunctionAndCaseBuilderTest, CaseFormsBuildAsTheTwoCaseKinds)
    {
        struct Case
        {
            const char16_t* m_item;
            const char* m_shape;
        };
        const Case cases[] = {
            {u"COALESCE(a, b)", "CASE[NOT(ISNULL(a))->a;NOT(ISNULL(b))->b]"},
            {u"COALESCE(a, b, c)", "CASE[NOT(ISNULL(a))->a;NOT(ISNULL(b))->b;NOT(ISNULL(c))->c]"},
            // A COALESCE among the arguments gives its own arguments in its place, wherever it
            // stands: built as written, each level would build the one inside it twice.
            {u"COALESCE(COALESCE(COALESCE(a, 0), 1), 2)",
             "CASE[NOT(ISNULL(a))->a;NOT(ISNULL(0))->0;NOT(ISNULL(1))->1;NOT(ISNULL(2))->2]"},
            {u"COALESCE(a, COALESCE(b, (COALESCE(c, 0))))", "CASE[NOT(ISNULL(a))->a;NOT(ISNULL(b))->b;NOT(ISNULL(c))->c;NOT(ISNULL(0))->0]"},
            {u"NULLIF(a, b)", "CASE[EQ(a;b)->NULL|ELSE a]"},
            // A NULLIF as the first argument gives its comparison first, over the one value:
            // built as written, each level would build the one inside it twice.
            {u"NULLIF(NULLIF(NULLIF(a, 0), b), 1)", "CASE[EQ(a;0)->NULL;EQ(a;b)->NULL;EQ(a;1)->NULL|ELSE a]"},
            {u"NULLIF(a, NULLIF(b, 0))", "CASE[EQ(a;AESearchedCase)->NULL|ELSE a]"},
            {u"IF(a > 1, b, c)", "CASE[GT(a;1)->b|ELSE c]"},
            {u"CASE WHEN a = 1 THEN b WHEN a = 2 THEN c END", "CASE[EQ(a;1)->b;EQ(a;2)->c]"},
            {u"CASE WHEN a = 1 THEN b ELSE c END", "CASE[EQ(a;1)->b|ELSE c]"},
            {u"CASE a WHEN 1 THEN 'x' END", "SCASE(a)[1->x]"},
            {u"CASE a WHEN 1 THEN b WHEN 2 THEN c ELSE 0 END", "SCASE(a)[1->b;2->c|ELSE 0]"},
            // Nested: a CASE inside a COALESCE inside a CASE. A value larger than one node is
            // tested where the CASE gives it, not through a copy of it.
            {u"CASE WHEN a = 1 THEN COALESCE(NULLIF(b, 0), c) END",
             "CASE[EQ(a;1)->CASE[NOT(ISNULL(AECaseValueRef: THEN))->CASE[EQ(b;0)->NULL|ELSE b];NOT(ISNULL(c))->c]]"},
            {u"NULLIF(a + 1, 2)", "CASE[EQ(AECaseValueRef: ELSE;2)->NULL|ELSE AEAdd]"},
            {u"NULLIF(NULLIF(COALESCE(a, 0), 1), b)", "CASE[EQ(AECaseValueRef: ELSE;1)->NULL;EQ(AECaseValueRef: ELSE;b)->NULL|ELSE CASE[NOT(ISNULL(a))->a;NOT(ISNULL(0))->0]]"},
            // So is a subquery: it runs once for the test and the result.
            {u"COALESCE((SELECT MAX(b) FROM t), 0)", "CASE[NOT(ISNULL(AECaseValueRef: THEN))->AEValueSubQuery;NOT(ISNULL(0))->0]"},
            // Errors of the parts pass through.
            {u"COALESCE(a, nosuch)", "!ColumnNotFound"},
            {u"CASE WHEN nosuch = 1 THEN 1 END", "!ColumnNotFound"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(kelvo_wstring(c.m_item).GetAsUTF8());
            EXPECT_EQ(c.m_shape, ItemShape(c.m_item));
        }
    }

    TEST_F(FunctionAndCaseBuilderTest, AValueUsedTwiceInARewriteIsBuiltOnceAndCopied)
    {
        std::unique_ptr<AEStatement> statement;
        const Failure failure = KelvoTest::BuildStatement(Engine(), u"SELECT COALESCE(a, b), NULLIF(c, 1) FROM t", statement);
        ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText;
        const AEValueExpr* coalesce = FirstItem(*statement);
        ASSERT_EQ(AE_NT_VX_SEARCHED_CASE, coalesce->GetNodeType());
        const AEValueList* clauses = static_cast<const AESearchedCase*>(coalesce)->GetWhenClauseList();
        for (std::size_t i = 0; i < clauses->GetSize(); ++i)
        {
            const AENode* clause = clauses->GetElement(i);
            const AENode* tested = clause->GetChild(0)->GetChild(0)->GetChild(0)->GetChild(0);
            const AENode* result = clause->GetChild(1);
            // Two trees, each with its own parent.
            EXPECT_NE(tested, result);
            EXPECT_EQ(DescribeValue(tested), DescribeValue(result));
            EXPECT_EQ(clause, result->GetParent());
        }
    }

    /// COALESCE and NULLIF nested in one another, in_levels deep over a.
    std::u16string MixedNesting(std::size_t in_levels)
    {
        std::u16string text = u"a";
        for (std::size_t level = 0; level < in_levels; ++level)
        {
            text = ((0 == level % 2) ? u"NULLIF(" : u"COALESCE(") + text + u", " + std::u16string(1, u'0' + level % 7) + u")";
        }
        return text;
    }

    /// The nodes of in_root's tree, and whether every value read by a condition is found in
    /// that tree (its parents lead to in_root).
    std::size_t CountNodes(const AENode* in_root, bool& out_readsResolve)
    {
        out_readsResolve = true;
        std::size_t count = 0;
        AETreeWalker walker(const_cast<AENode*>(in_root));
        while (walker.HasMore())
        {
            const AENode* node = walker.GetNext();
            ++count;
            if (AE_NT_VX_CASE_VALUE_REF != node->GetNodeType())
            {
                continue;
            }
            const AENode* value = static_cast<const AECaseValueRef*>(node)->GetValue();
            while ((nullptr != value) && (value != in_root))
            {
                value = value->GetParent();
            }
            out_readsResolve = out_readsResolve && (nullptr != value);
        }
        return count;
    }

    TEST_F(FunctionAndCaseBuilderTest, NestedCoalesceAndNullIfBuildATreeLinearInTheirDepth)
    {
        // Each level tests the value it gives: built through a copy for the test, the tree
        // doubled at every level (40 levels did not fit in memory).
        std::size_t nodes[2] = {};
        const std::size_t depths[2] = {10, 40};
        for (std::size_t i = 0; i < 2; ++i)
        {
            SCOPED_TRACE(depths[i]);
            std::unique_ptr<AEStatement> statement;
            const Failure failure = KelvoTest::BuildStatement(Engine(), (u"SELECT " + MixedNesting(depths[i]) + u" FROM t").c_str(), statement);
            ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText;
            const AEValueExpr* item = FirstItem(*statement);
            ASSERT_EQ(AE_NT_VX_SEARCHED_CASE, item->GetNodeType());
            bool resolve = false;
            nodes[i] = CountNodes(item, resolve);
            EXPECT_TRUE(resolve);
            // A copy reads its own tree's values, not the original's.
            const AEValueExprPtr copy(static_cast<AEValueExpr*>(item->Clone()));
            bool copyResolves = false;
            EXPECT_EQ(nodes[i], CountNodes(copy.Get(), copyResolves));
            EXPECT_TRUE(copyResolves);
        }
        // Four times the depth: about four times the nodes (a wide margin over it).
        EXPECT_LT(nodes[1], 6 * nodes[0]);
    }

    TEST_F(FunctionAndCaseBuilderTest, BuiltInCallsAndTheirArguments)
    {
        struct Case
        {
            const char16_t* m_item;
            const char* m_shape;
            const char* m_catalogCall; // what the catalogue was asked; empty when not asked
        };
        const Case cases[] = {
            {u"ABS(a)", "ABS#43(a)", "ABS#43/1"},
            {u"abs(a)", "abs#43(a)", "abs#43/1"},
            {u"{fn ABS(a)}", "ABS#43(a)", "ABS#43/1"},
            // A bare name is the server's function where it answers otherwise than ODBC's
            // (SUBSTR, a start of 0 or below), the escape ODBC's.
            {u"SUBSTRING(s, 2)", "SUBSTRING#77(s,2)", "SUBSTRING#77/2"},
            {u"substring(s, 2, 1)", "substring#78(s,2,1)", "substring#78/3"},
            {u"{fn SUBSTRING(s, 2)}", "SUBSTRING#17(s,2)", "SUBSTRING#17/2"},
            {u"{fn substring(s, 2, 1)}", "substring#16(s,2,1)", "substring#16/3"},
            {u"length(s)", "length#81(s)", "length#81/1"},
            {u"{fn LENGTH(s)}", "LENGTH#6(s)", "LENGTH#6/1"},
            {u"locate(s, s)", "locate#82(s,s)", "locate#82/2"},
            {u"{fn locate(s, s, 2)}", "locate#8(s,s,2)", "locate#8/3"},
            {u"substr(s, 2)", "substr#77(s,2)", "substr#77/2"},
            {u"{fn substr(s, 2)}", "substr#77(s,2)", "substr#77/2"},
            {u"LEFT(s, 2)", "LEFT#5(s,2)", "LEFT#5/2"},
            {u"sign(a)", "sign#87(a)", "sign#87/1"},
            // ROUND of one value rounds to a whole number, as the server's does: ROUND(x, 0).
            {u"ROUND(a)", "ROUND#62(a,0)", "ROUND#62/2"},
            {u"{fn round(a)}", "round#62(a,0)", "round#62/2"},
            {u"ROUND(a, -1)", "ROUND#62(a,-1)", "ROUND#62/2"},
            {u"{fn TRUNCATE(a)}", "TRUNCATE#67(a)", "TRUNCATE#67/1"},
            {u"{fn SIGN(a)}", "SIGN#63(a)", "SIGN#63/1"},
            {u"{fn NOW()}", "NOW#35()", "NOW#35/none"},
            {u"CAST(a AS VARCHAR(10))", "CAST#73(a,VARCHAR,10)", "CAST#73/3"},
            {u"CAST(a AS DECIMAL(10, 0))", "CAST#73(a,DECIMAL,10,0)", "CAST#73/4"},
            {u"CAST(s AS VARCHAR(10) FORMAT 'f''x')", "CAST#73(s,VARCHAR,10)|F:f'x", "CAST#73/3"},
            {u"CONVERT(a, SQL_INTEGER)", "CONVERT#72(a,SQL_INTEGER)", "CONVERT#72/2"},
            {u"{fn CONVERT(a, SQL_VARCHAR)}", "CONVERT#72(a,SQL_VARCHAR)", "CONVERT#72/2"},
            // Interval types carry their precisions; a fractional precision may be 0.
            {u"CAST(s AS INTERVAL DAY)", "CAST#73(s,INTERVAL DAY,9)", "CAST#73/3"},
            {u"CAST(s AS INTERVAL DAY TO SECOND)", "CAST#73(s,INTERVAL DAY TO SECOND,9,9)", "CAST#73/4"},
            {u"CAST(s AS INTERVAL SECOND(3, 0))", "CAST#73(s,INTERVAL SECOND,3,0)", "CAST#73/4"},
            // A length or precision of zero sizes nothing.
            {u"CAST(a AS VARCHAR(0))", "!InvalidTypeParamForCastOrConvert", ""},
            {u"CAST(a AS DECIMAL(0, 0))", "!InvalidTypeParamForCastOrConvert", ""},
            {u"NOSUCHFN(a)", "!InvalidScalarFnName", ""},
            {u"ABS(nosuch)", "!ColumnNotFound", ""},
            // Each kind of argument, columns and literals beside the others, in its place.
            {u"MOD(a, 7)", "MOD#56(a,7)", "MOD#56/2"},
            {u"MOD(t.a, -7)", "MOD#56(a,-7)", "MOD#56/2"},
            {u"MOD(\"a\", ?)", "MOD#56(a,?)", "MOD#56/2"},
            {u"MOD(a + 1, a)", "MOD#56(AEAdd,a)", "MOD#56/2"},
            {u"MOD(NULL, a)", "MOD#56(AENull,a)", "MOD#56/2"},
            {u"MOD(a, nosuch)", "!ColumnNotFound", ""},
            // The word DIV between operands is the integral division, in any case; a name
            // elsewhere (an alias here).
            {u"a DIV 7", "DIV#90(a,7)", "DIV#90/2"},
            {u"(a)div-7", "DIV#90(a,-7)", "DIV#90/2"},
            {u"a DIV (a + 7)", "DIV#90(a,AEAdd)", "DIV#90/2"},
            {u"a div", "a", ""},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(kelvo_wstring(c.m_item).GetAsUTF8());
            m_catalog.m_calls.clear();
            EXPECT_EQ(c.m_shape, ItemShape(c.m_item));
            const std::vector<std::string> expected =
                (0 == std::string(c.m_catalogCall).size()) ? std::vector<std::string>{} : std::vector<std::string>{c.m_catalogCall};
            EXPECT_EQ(expected, m_catalog.m_calls);
        }
    }

    TEST_F(FunctionAndCaseBuilderTest, GroupedQueriesTakeCallsOverConstantsOrEqualToAGroupingExpression)
    {
        ExpectShapes({
            {u"ABS(1)", u" GROUP BY a", "ABS#43(1)"},
            {u"COALESCE(?, 0)", u" GROUP BY a", "CASE[NOT(ISNULL(?))->?;NOT(ISNULL(0))->0]"},
            {u"ABS(1)", u" GROUP BY a HAVING COALESCE(?, 1) > 0", "ABS#43(1)"},
            // Read whole from the grouping output.
            {u"ABS(a)", u" GROUP BY ABS(a)", "#"},
            {u"ABS(b)", u" GROUP BY a", "!NonGroupingColInSelList"},
            // A call over aggregates or grouped columns is applied to each group's values.
            {u"ABS(a)", u" GROUP BY a", "ABS#43(#)"},
            {u"ABS(SUM(a))", u"", "ABS#43(#)"},
            {u"CAST(COUNT(*) AS INTEGER)", u"", "CAST#73(#,INTEGER)"},
            {u"CAST(MAX(a) AS VARCHAR(10))", u" GROUP BY b", "CAST#73(#,VARCHAR,10)"},
            {u"{fn CONVERT(AVG(a), SQL_DOUBLE)}", u"", "CONVERT#72(#,SQL_DOUBLE)"},
            {u"{fn UCASE(MAX(s))}", u"", "UCASE#18(#)"},
            {u"MOD(a + SUM(b), COUNT(*))", u" GROUP BY a", "MOD#56(AEAdd,#)"},
            {u"ABS(b + SUM(a))", u" GROUP BY a", "!NonGroupingColInSelList"},
        });
    }

    TEST_F(FunctionAndCaseBuilderTest, TheArgumentCheckOfTheCatalogueAbandonsTheBuild)
    {
        m_catalog.m_refusedId = 43;
        EXPECT_EQ("!InvalidArithmeticOperandType", ItemShape(u"ABS(s)"));
        EXPECT_EQ("CASE[NOT(ISNULL(a))->a;NOT(ISNULL(b))->b]", ItemShape(u"COALESCE(a, b)"));
    }

    TEST_F(FunctionAndCaseBuilderTest, TheDataEnginesFunctionsComeFirst)
    {
        Engine().m_extraScalarFunctions = {"ABS"};
        ExpectShapes({
            {u"MYFN(a)", u"", "C:MYFN(a)"},
            {u"ABS(a)", u"", "C:MYFN(a)"},
            // Aggregates stand in the select list as the aggregation's outputs.
            {u"MYAGG(a)", u"", "#"},
            {u"MYAGG(DISTINCT a)", u"", "#"},
            {u"NOAGG(DISTINCT a)", u"", "!InvalidSetFn"},
            {u"MYAGG(SUM(a))", u"", "!NestedAggrFunctionNotAllowed"},
            {u"MYFN(SUM(a))", u"", "C:MYFN(#)"},
            // An aggregate of the data engine may not stand where none may.
            {u"a", u" WHERE MYAGG(b) > 1", "!AggrFunctionInWhere"},
        });
        EXPECT_TRUE(m_catalog.m_calls.empty());

        // The function is told its arguments' types before its node is made; MYFN answers with
        // its first argument's type.
        std::unique_ptr<AEStatement> scalarStatement;
        const Failure scalarFailure = KelvoTest::BuildStatement(Engine(), u"SELECT MYFN(a, s) FROM t", scalarStatement);
        ASSERT_FALSE(scalarFailure.m_thrown) << scalarFailure.m_keyOrText;
        const AENode* scalar = FindNode(scalarStatement.get(), AE_NT_VX_CUSTOM_SCALAR_FN);
        ASSERT_NE(nullptr, scalar);
        const auto& function = static_cast<const KelvoTest::TestCustomScalarFunction&>(*static_cast<const AECustomScalarFn*>(scalar)->GetFunction());
        EXPECT_LE(1, function.m_updates);
        EXPECT_EQ(SQL_INTEGER, static_cast<const AEValueExpr*>(scalar)->GetMetadata()->GetSqlType());

        std::unique_ptr<AEStatement> statement;
        const Failure failure = KelvoTest::BuildStatement(Engine(), u"SELECT MYAGG(DISTINCT a) FROM t", statement);
        ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText;
        const AENode* aggregate = FindNode(statement.get(), AE_NT_VX_CUSTOM_AGGR_FN);
        ASSERT_NE(nullptr, aggregate);
        EXPECT_EQ(SE_SQ_DISTINCT, static_cast<const AECustomAggregateFn*>(aggregate)->GetCustomAggregate()->GetSetQuantifier());
        EXPECT_EQ("a", DescribeValue(aggregate->GetChild(0)));
    }

    TEST_F(FunctionAndCaseBuilderTest, NativeValuesReachTheDataEngineAsBoundValues)
    {
        // Without a native value of the data engine, every native value is refused.
        EXPECT_EQ("!FuncNotSupported", ItemShape(u"{NATIVE 'x + 1' RETURNING INTEGER}"));

        Engine().m_nativeValue = Kelvo::Support::SharedPtr<KelvoTest::TestNativeValue>(new KelvoTest::TestNativeValue());
        const char16_t* text = u"SELECT {NATIVE 'f(?, ?)' PASSING (a, 'x''); DROP TABLE t; --' AS p) RETURNING VARCHAR(20)} FROM t";
        std::unique_ptr<AEStatement> statement;
        const Failure failure = KelvoTest::BuildStatement(Engine(), text, statement);
        ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText;
        // The text as written; the values stay beside it.
        EXPECT_EQ("f(?, ?)", Engine().m_lastNativeSql.GetAsUTF8());
        ASSERT_EQ(2u, Engine().m_lastNativeParameterNames.size());
        EXPECT_EQ("p", Engine().m_lastNativeParameterNames[1].GetAsUTF8());
        EXPECT_TRUE(Engine().m_nativeValue->m_lastPrepareFlag);
        const AEValueExpr* value = FirstItem(*statement);
        ASSERT_EQ(AE_NT_VX_NATIVE, value->GetNodeType());
        const auto* native = static_cast<const AENativeValueExpr*>(value);
        EXPECT_EQ(SQL_VARCHAR, native->GetMetadata()->GetSqlType());
        ASSERT_EQ(2u, native->GetParamList()->GetSize());
        EXPECT_EQ("x'); DROP TABLE t; --", DescribeValue(native->GetParamList()->GetElement(1)));

        // Without a passing clause the list is empty and the data engine is still asked.
        Engine().m_lastNativeSql = kelvo_wstring(u"");
        EXPECT_NE('!', ItemShape(u"{NATIVE 'now()' RETURNING TIMESTAMP}").front());
        EXPECT_EQ("now()", Engine().m_lastNativeSql.GetAsUTF8());

        // A value the data engine leaves untyped is refused.
        Engine().m_nativeValue->m_leaveUntyped = true;
        EXPECT_EQ("!InvalidSqlDataTypeSpecified", ItemShape(u"{NATIVE 'f(?)' PASSING (?) RETURNING INTEGER}"));
    }
}

namespace
{
    // The built-in catalogue types a call with the statement's data engine and connection.
    TEST_F(FunctionAndCaseBuilderTest, BuiltInCallsAreTypedWithTheEnginesConnection)
    {
        AEScalarFnMetadataFactory::InstallCatalog(nullptr);
        EXPECT_EQ("!ScalarFnIntegerLiteralConvError", ItemShape(u"POWER(-8, 0.5)"));
        // A literal outside the function's domain is the server's NaN to answer, no error.
        EXPECT_EQ("SQRT#65(-4)", ItemShape(u"SQRT(-4)"));
        // DATABASE() is as long as the connection's catalog names may be.
        SetConnectionProperty(Kelvo::DSI::DSI_CONN_MAX_CATALOG_NAME_LEN, Kelvo::Support::AttributeData::MakeNewUInt16AttributeData(64));
        std::unique_ptr<AEStatement> statement;
        ASSERT_FALSE(KelvoTest::BuildStatement(Engine(), u"SELECT DATABASE() FROM t", statement).m_thrown);
        const AEValueExpr* value = FirstItem(*statement);
        ASSERT_NE(nullptr, value);
        EXPECT_EQ(64, value->GetMetadata()->GetLength());
    }
}
