/*
 * Checks the static helpers of AEUtils against small tables of inputs and expected results. The
 * two parameterized suites first set connection properties on the engine fixture and then call a
 * helper that reads them through the context. Calls expected to throw run inside CaptureFailure,
 * whose result carries the error key and parameters, so a refusal is compared like any other
 * value. The parse tree tests build their nodes by hand, and the expression tests install the
 * typed data services before they create literals.
 */
#include <memory>
#include <string>
#include <vector>

#include <sqlext.h>

#include <gtest/gtest.h>

#include "DSI/DSIConnProperties.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Value/AELiteral.h"
#include "SQLEngine/DSIExt/DSIExtTestSupport.h"
#include "SQLEngine/Parser/PSFlagParseNode.h"
#include "SQLEngine/Parser/PSNonTerminalParseNode.h"
#include "SQLEngine/Parser/PSNonTerminalType.h"
#include "SQLEngine/Parser/PSParseNode.h"
#include "SQLEngine/Parser/PSParseTypes.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::AttributeData;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::CaptureFailure;

    /// One connection's naming levels and the names written in a statement.
    struct AdjustCase
    {
        // The match is exact: the row with "y" is refused a catalog just as the rows with "N" are.
        const char16_t* m_catalogSupport;  // DSI_CONN_CATALOG_NAME
        // An empty term stands for a connection without schemas; any other text means it has them.
        const char16_t* m_schemaTerm;
        const char16_t* m_currentCatalog;
        const char16_t* m_catalog;
        const char16_t* m_schema;
        // When true, an empty catalog is filled from m_currentCatalog; a written catalog is kept
        // even then.
        bool m_useCurrent;
        const char* m_error;  // empty: none
        // Refused rows fill this in too, with the name as it was written, because the names are
        // compared after a failure as well.
        const char16_t* m_catalogAfter;
        const char16_t* m_schemaAfter;
    };

    class AdjustCatalogAndSchemaTest : public KelvoTest::EngineFixture, public ::testing::WithParamInterface<AdjustCase>
    {
    };

    // Runs once per row on a fresh fixture, so the properties set for one row don't carry over to
    // the next.
    TEST_P(AdjustCatalogAndSchemaTest, FitsTheNamesToTheConnection)
    {
        const AdjustCase& testCase = GetParam();
        // All three properties have to be in place before the call below, since the helper takes
        // the connection's naming levels from the context and not from its arguments.
        SetConnectionProperty(Kelvo::DSI::DSI_CONN_CATALOG_NAME, AttributeData::MakeNewWStringAttributeData(kelvo_wstring(testCase.m_catalogSupport)));
        SetConnectionProperty(Kelvo::DSI::DSI_CONN_SCHEMA_TERM, AttributeData::MakeNewWStringAttributeData(kelvo_wstring(testCase.m_schemaTerm)));
        SetConnectionProperty(Kelvo::DSI::DSI_CONN_CURRENT_CATALOG, AttributeData::MakeNewWStringAttributeData(kelvo_wstring(testCase.m_currentCatalog)));
        // The helper changes both names in place, so each row works on its own copies.
        kelvo_wstring catalog(testCase.m_catalog);
        kelvo_wstring schema(testCase.m_schema);
        // Catching the failure here lets the test go on to look at the names after a refusal.
        const KelvoTest::Failure failure =
            CaptureFailure([&] { AEUtils::AdjustCatalogAndSchema(Engine().GetContext().Get(), catalog, schema, testCase.m_useCurrent); });
        // An empty expected key also proves that nothing was refused, as a captured error would
        // put its key here.
        EXPECT_EQ(std::string(testCase.m_error), failure.m_keyOrText);
        // For a refused row these two checks show that the names were left untouched: c.s without
        // schema support still reads c and s afterwards.
        EXPECT_EQ(kelvo_wstring(testCase.m_catalogAfter), catalog);
        EXPECT_EQ(kelvo_wstring(testCase.m_schemaAfter), schema);
    }

    // The first row shows a name changing levels: with catalogs but no schemas, the written schema
    // s ends up as the catalog and the schema becomes empty.
    INSTANTIATE_TEST_SUITE_P(
        Cases,
        AdjustCatalogAndSchemaTest,
        ::testing::Values(
            // Catalogs, no schemas: s.t names catalog s; c.s.t is refused.
            AdjustCase{u"Y", u"", u"cur", u"", u"s", false, "", u"s", u""},
            AdjustCase{u"Y", u"", u"cur", u"c", u"s", false, "SchemaNotSupported", u"c", u"s"},
            // No catalogs: any catalog is refused, and a schema without a schema term.
            AdjustCase{u"N", u"schema", u"cur", u"c", u"", false, "CatalogNotSupported", u"c", u""},
            AdjustCase{u"N", u"", u"cur", u"", u"s", false, "SchemaNotSupported", u"", u"s"},
            AdjustCase{u"N", u"schema", u"cur", u"", u"s", false, "", u"", u"s"},
            // The current catalog for an unwritten one, when it is not empty.
            AdjustCase{u"Y", u"schema", u"cur", u"", u"s", true, "", u"cur", u"s"},
            AdjustCase{u"Y", u"schema", u"", u"", u"s", true, "", u"", u"s"},
            AdjustCase{u"Y", u"schema", u"cur", u"c", u"s", true, "", u"c", u"s"},
            AdjustCase{u"y", u"schema", u"cur", u"c", u"s", false, "CatalogNotSupported", u"c", u"s"}));

    // Two settings can each refuse a write on their own, so the rows vary them independently.
    struct ReadOnlyCase
    {
        const char16_t* m_readOnly;  // DSI_CONN_DATA_SOURCE_READ_ONLY
        // 1 refuses whatever the property says, while 0 leaves the decision to the property.
        std::uint32_t m_accessMode;
        bool m_refused;
    };

    class CheckReadOnlyTest : public KelvoTest::EngineFixture, public ::testing::WithParamInterface<ReadOnlyCase>
    {
    };

    TEST_P(CheckReadOnlyTest, RefusesOnReadOnlyConnections)
    {
        const ReadOnlyCase& testCase = GetParam();
        SetConnectionProperty(Kelvo::DSI::DSI_CONN_DATA_SOURCE_READ_ONLY, AttributeData::MakeNewWStringAttributeData(kelvo_wstring(testCase.m_readOnly)));
        SetConnectionProperty(Kelvo::DSI::DSI_CONN_ACCESS_MODE, AttributeData::MakeNewUInt32AttributeData(testCase.m_accessMode));
        // The statement word passed in is what the error later reports as its parameter.
        const KelvoTest::Failure failure =
            CaptureFailure([&] { AEUtils::CheckReadOnly(Engine().GetContext().Get(), kelvo_wstring(u"INSERT")); });
        EXPECT_EQ(testCase.m_refused, failure.m_thrown);
        // The key and parameters mean something only after a refusal, so accepted rows stop at the
        // m_thrown check above.
        if (testCase.m_refused)
        {
            EXPECT_EQ("InvalidOpDriverReadOnly", failure.m_keyOrText);
            EXPECT_EQ(std::vector<std::string>{"INSERT"}, failure.m_parameters);
        }
    }

    // The pair with "y" separates the two settings: with mode 0 it is accepted, with mode 1 it is
    // refused, so the refusal there comes from the mode alone.
    INSTANTIATE_TEST_SUITE_P(
        Cases,
        CheckReadOnlyTest,
        ::testing::Values(
            ReadOnlyCase{u"Y", 0, true},
            ReadOnlyCase{u"y", 0, false},  // only the exact "Y" counts
            ReadOnlyCase{u"N", 1, true},
            ReadOnlyCase{u"y", 1, true},
            ReadOnlyCase{u"N", 0, false}));

    // Most rows expect the wider or higher ranked type, whichever side it is on. Character against
    // binary is different: the first argument wins, so CHAR with BINARY gives CHAR and BINARY with
    // CHAR gives BINARY. Swapping the arguments is therefore not always harmless.
    TEST(AEUtils, DominantSqlType)
    {
        struct Case
        {
            std::int16_t m_first;
            std::int16_t m_second;
            std::int16_t m_dominant;
        };
        const std::vector<Case> cases = {
            {SQL_INTEGER, SQL_DOUBLE, SQL_DOUBLE},
            {SQL_CHAR, SQL_VARCHAR, SQL_VARCHAR},
            {SQL_CHAR, SQL_BINARY, SQL_CHAR},
            {SQL_BINARY, SQL_CHAR, SQL_BINARY},
            {SQL_TYPE_DATE, SQL_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP},
            {SQL_INTERVAL_YEAR, SQL_INTERVAL_DAY_TO_SECOND, SQL_INTERVAL_DAY_TO_SECOND},
            {SQL_WCHAR, SQL_BIT, SQL_BIT},
            {SQL_DECIMAL, SQL_NUMERIC, SQL_NUMERIC},
            {SQL_WVARCHAR, SQL_WCHAR, SQL_WVARCHAR},
            {SQL_VARCHAR, SQL_LONGVARCHAR, SQL_LONGVARCHAR},
        };
        for (const Case& testCase : cases)
        {
            // The streamed type codes identify the failing row, since the loop reports the same
            // line for every case.
            EXPECT_EQ(testCase.m_dominant, AEUtils::GetDominantSqlType(testCase.m_first, testCase.m_second))
                << testCase.m_first << " " << testCase.m_second;
        }
    }

    // Quotes come off only when the text both starts and ends with them: 'abc' loses its pair,
    // while a quote on one side alone stays.
    TEST(AEUtils, StripQuotes)
    {
        // A lone quote counts as both the opening and the closing one and gives an empty string,
        // so the helper must cope with text shorter than a full pair.
        const std::vector<std::pair<const char16_t*, const char16_t*>> cases = {
            {u"'", u""}, {u"''", u""}, {u"'abc'", u"abc"}, {u"'abc", u"'abc"}, {u"abc'", u"abc'"}, {u"abc", u"abc"}, {u"", u""}};
        for (const auto& [text, stripped] : cases)
        {
            EXPECT_EQ(kelvo_wstring(stripped), AEUtils::StripQuotes(kelvo_wstring(text), kelvo_wstring(u"'")));
        }
        // The quote is an argument, not fixed to the apostrophe.
        EXPECT_EQ(kelvo_wstring(u"x"), AEUtils::StripQuotes(kelvo_wstring(u"\"x\""), kelvo_wstring(u"\"")));
    }

    TEST(AEUtils, QualifiedColumnStrings)
    {
        const kelvo_wstring none;
        struct Case
        {
            // Each of the four name parts is followed by its own flag, in the order catalog,
            // schema, table, column.
            AEQColumnName m_name;
            const char* m_text;
        };
        // Empty parts before the first written one vanish together with their dots, but an empty
        // part between two written ones keeps its place. Catalog c and table t without a schema
        // give "c..t.x", so the reader can still tell which level is missing.
        const std::vector<Case> cases = {
            {{kelvo_wstring(u"c"), false, kelvo_wstring(u"s"), false, kelvo_wstring(u"t"), false, kelvo_wstring(u"col"), false}, "c.s.t.col"},
            {{none, false, none, false, kelvo_wstring(u"t"), false, kelvo_wstring(u"col"), false}, "t.col"},
            {{kelvo_wstring(u"c"), false, none, false, kelvo_wstring(u"t"), false, kelvo_wstring(u"x"), false}, "c..t.x"},
            {{none, false, none, false, none, false, kelvo_wstring(u"col"), false}, "col"},
            {{none, false, kelvo_wstring(u"s"), false, none, false, kelvo_wstring(u"col"), false}, "s..col"},
        };
        for (const Case& testCase : cases)
        {
            EXPECT_EQ(std::string(testCase.m_text), AEUtils::GetQColString(testCase.m_name).GetAsUTF8());
        }
        // A name with no part written at all is refused instead of giving an empty string.
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { AEUtils::GetQColString(AEQColumnName()); }).m_keyOrText);
        // The cast picks the overload that takes an expression, and a null expression is refused
        // with the same key.
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { AEUtils::GetQColString(static_cast<const AEValueExpr*>(nullptr)); }).m_keyOrText);
    }

    TEST(AEUtils, ParseTreeTranslations)
    {
        const std::vector<std::pair<std::int32_t, SEComparisonType>> comparisons = {
            {PS_NT_EQUALS_OP, SE_COMP_EQ},
            {PS_NT_NOT_EQUALS_OP, SE_COMP_NE},
            {PS_NT_GREATER_THAN_OP, SE_COMP_GT},
            {PS_NT_GREATER_THAN_OR_EQUALS_OP, SE_COMP_GE},
            {PS_NT_LESS_THAN_OP, SE_COMP_LT},
            {PS_NT_LESS_THAN_OR_EQUALS_OP, SE_COMP_LE}};
        for (const auto& [kind, comparison] : comparisons)
        {
            EXPECT_EQ(comparison, AEUtils::TranslatePTComparisonType(kind)) << kind;
        }
        // VALUE_LIST is a valid node kind but not a comparison, so the translation throws and has
        // no default to fall back on.
        EXPECT_EQ("InvalidArgument", CaptureFailure([] { AEUtils::TranslatePTComparisonType(PS_NT_VALUE_LIST); }).m_keyOrText);
        EXPECT_EQ(SE_CQ_ALL, AEUtils::TranslatePTQuantifierFlag(PS_FLAG_ALL));
        EXPECT_EQ(SE_CQ_ANY, AEUtils::TranslatePTQuantifierFlag(PS_FLAG_ANY));
        // DISTINCT is a parse flag too, yet it can't quantify a comparison and is refused.
        EXPECT_EQ("InvalidArgument", CaptureFailure([] { AEUtils::TranslatePTQuantifierFlag(PS_FLAG_DISTINCT); }).m_keyOrText);
    }

    /// A parse tree built node by node, owned here: FUNC(ALL-or-DISTINCT flag, a, VALUE_LIST(NULL, b)).
    class ParseTree
    {
    public:
        // A negative flag stands for a statement without a quantifier and puts a null node in that
        // place, so the child positions stay the same either way.
        explicit ParseTree(std::int32_t in_flag)
        {
            m_root = Make<PSNonTerminalParseNode>(PS_NT_FUNC);
            // The cast gives both branches the common type PSParseNode*; two unrelated derived
            // pointers would not compile in one conditional.
            m_quantifier = (in_flag < 0) ? static_cast<PSParseNode*>(Make<PSNullParseNode>())
                                         : Make<PSFlagParseNode>(PS_NT_FUNC, in_flag);
            // This must be the first child added, because the quantifier tests read it at index 0.
            m_root->AddChild(m_quantifier);
            m_root->AddChild(Make<PSIdentifierParseNode>(kelvo_wstring(u"a"), false));
            PSNonTerminalParseNode* list = Make<PSNonTerminalParseNode>(PS_NT_VALUE_LIST);
            // This is the first null node of the tree only when a flag was given; with a negative
            // flag the quantifier's null node comes before it.
            m_firstNull = Make<PSNullParseNode>();
            list->AddChild(m_firstNull);
            m_b = Make<PSIdentifierParseNode>(kelvo_wstring(u"b"), false);
            list->AddChild(m_b);
            m_root->AddChild(list);
        }

        // Hands ownership to m_nodes and returns a plain pointer of the concrete type, so callers
        // can still use members such as AddChild.
        template <typename TNode, typename... TArgs>
        TNode* Make(TArgs&&... in_args)
        {
            auto node = std::make_unique<TNode>(std::forward<TArgs>(in_args)...);
            // Taken before the move below, which leaves node empty.
            TNode* made = node.get();
            m_nodes.push_back(std::move(node));
            return made;
        }

        PSNonTerminalParseNode* m_root = nullptr;
        PSParseNode* m_quantifier = nullptr;
        PSParseNode* m_firstNull = nullptr;
        PSParseNode* m_b = nullptr;
        // Owns every node made above. Growth of the vector moves only the owning pointers, so the
        // node addresses held elsewhere stay valid.
        std::vector<std::unique_ptr<PSParseNode>> m_nodes;
    };

    TEST(AEUtils, ParseTreeSearchesAndQuantifiers)
    {
        ParseTree tree(PS_FLAG_DISTINCT);
        // The identifier a comes earlier in the tree, so finding b shows that the text is compared
        // and that the search goes down into the nested list.
        EXPECT_EQ(tree.m_b, AEUtils::FindFirstParseNodeOfType(tree.m_root, PS_DT_IDENTIFIER, kelvo_wstring(u"b")));
        // The comparison is case-sensitive, and a search without a match returns null.
        EXPECT_EQ(nullptr, AEUtils::FindFirstParseNodeOfType(tree.m_root, PS_DT_IDENTIFIER, kelvo_wstring(u"B")));
        // A null node carries no text to match, so the text argument has no effect for this type.
        EXPECT_EQ(tree.m_firstNull, AEUtils::FindFirstParseNodeOfType(tree.m_root, PS_DT_NULL, kelvo_wstring(u"ignored")));
        EXPECT_EQ(tree.m_quantifier, AEUtils::FindFirstParseNodeOfType(tree.m_root, PS_DT_FLAG, kelvo_wstring()));
        EXPECT_EQ(nullptr, AEUtils::FindFirstParseNodeOfType(tree.m_root, PS_DT_LITERAL, kelvo_wstring()));

        // The -1 row builds a tree with no quantifier, which counts as ALL.
        const std::vector<std::pair<std::int32_t, SESetQuantifier>> quantifiers = {
            {PS_FLAG_DISTINCT, SE_SQ_DISTINCT}, {PS_FLAG_ALL, SE_SQ_ALL}, {-1, SE_SQ_ALL}};
        for (const auto& [flag, quantifier] : quantifiers)
        {
            ParseTree withFlag(flag);
            EXPECT_EQ(quantifier, AEUtils::GetSetQuantifier(withFlag.m_root, 0)) << flag;
        }
        // ANY is a known flag but no set quantifier, so the tree itself is reported as invalid.
        ParseTree any(PS_FLAG_ANY);
        EXPECT_EQ("InvalidParseTree", CaptureFailure([&] { AEUtils::GetSetQuantifier(any.m_root, 0); }).m_keyOrText);
    }

    class AEUtilsNodes : public ::testing::Test
    {
    protected:
        // Runs before the test body, which builds literals and reads their metadata.
        void SetUp() override
        {
            Kelvo::Support::Testing::InstallTypedDataServices();
        }
    };

    TEST_F(AEUtilsNodes, TreeSearchesAndTypeTests)
    {
        AEValueListPtr list(new AEValueList());
        // Element 0 is the numeric literal and element 1 the interval; the checks below rely on
        // this order.
        list->AddValue(AEValueExprPtr(new AELiteral(PS_LITERAL_USINT, kelvo_wstring(u"1"), false, true)));
        list->AddValue(AEValueExprPtr(new AEIntervalLiteral(PS_LITERAL_INTERVAL_DAY, kelvo_wstring(u"2"), 2, 0)));
        // The search looks at the starting node itself before its children, so a list finds
        // itself.
        EXPECT_EQ(list.Get(), AEUtils::FindFirstNodeOfType(list.Get(), AE_NT_VALUELIST));
        EXPECT_EQ(list->GetChild(1), AEUtils::FindFirstNodeOfType(list.Get(), AE_NT_VX_INTERVAL_LITERAL));
        EXPECT_EQ(nullptr, AEUtils::FindFirstNodeOfType(list.Get(), AE_NT_VX_PARAMETER));
        EXPECT_FALSE(AEUtils::IsParameterOrNegatedParameter(list->GetChild(0)));

        EXPECT_TRUE(AEUtils::IsTypeNumeric(list->GetElement(0)->GetMetadata()));
        EXPECT_FALSE(AEUtils::IsTypeNumeric(list->GetElement(1)->GetMetadata()));
        // The name is set inside the lambda, so it is in place before the string is built; an
        // expression with only a name yields that name with no dots.
        EXPECT_EQ(kelvo_wstring(u"x"), [&] {
            list->GetElement(0)->SetName(kelvo_wstring(u"x"));
            return AEUtils::GetQColString(list->GetElement(0));
        }());

        struct Unsigned
        {
            std::int16_t m_type;
            bool m_first;
            bool m_second;
            bool m_unsigned;
        };
        // Integer results are unsigned only when both operands are, so true with false gives
        // false. For the other types the operands don't matter: DOUBLE gives true even with two
        // signed ones.
        const std::vector<Unsigned> unsignedCases = {
            {SQL_INTEGER, true, true, true}, {SQL_INTEGER, true, false, false}, {SQL_BIGINT, false, false, false},
            {SQL_DOUBLE, false, false, true}, {SQL_VARCHAR, false, true, true}};
        for (const Unsigned& testCase : unsignedCases)
        {
            EXPECT_EQ(testCase.m_unsigned, AEUtils::IsCommonTypeUnsigned(testCase.m_type, testCase.m_first, testCase.m_second));
        }

        Kelvo::DSI::DSIColumnMetadata record;
        // Set by hand so that the check on the copied record has a known value to find.
        list->GetElement(0)->GetColumnMetadata()->m_nullable = 0;
        AEUtils::CopyColMetadata(list->GetElement(0), &record);
        EXPECT_EQ(0, record.m_nullable);
        EXPECT_EQ(0, record.m_collatingCoercibility);
        EXPECT_EQ(list->GetElement(0)->GetCollation(), record.GetCollation());

        EXPECT_FALSE(CaptureFailure([&] { AEUtils::CheckNativeParameterForNullMetadata({list->GetElement(0)->GetMetadata()}); }).m_thrown);
        // A valid entry ahead of the null one shows that the check goes past the first element;
        // the error then names the type as "NULL".
        const KelvoTest::Failure nullType =
            CaptureFailure([&] { AEUtils::CheckNativeParameterForNullMetadata({list->GetElement(0)->GetMetadata(), nullptr}); });
        EXPECT_EQ("InvalidSqlDataTypeSpecified", nullType.m_keyOrText);
        EXPECT_EQ(std::vector<std::string>{"NULL"}, nullType.m_parameters);
    }
}
