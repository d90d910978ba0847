/*
 * Gathers the rules that name resolution, type choice and checks on algebraic trees have in
 * common. The functions keep no state: those that depend on the connection read its properties
 * from the context at each call, and the tree searches each run a fresh walker. Faults of the
 * statement are raised as SQL errors, arguments a function cannot translate as invalid-argument
 * exceptions, and broken preconditions are asserted. Name comparison folds case in one way
 * throughout, so that the uniqueness check and NamesEqual agree on which names are the same.
 */
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"

#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include <sql.h>
#include <sqlext.h>

#include "DSI/DSIColumnMetadata.h"
#include "DSI/DSIConnProperties.h"
#include "DSI/IColumn.h"
#include "SQLEngine/AEProcessor/AETree/AENode.h"
#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESubQuery.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEProxyColumn.h"
#include "SQLEngine/Common/SEInvalidParseTreeException.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/Parser/PSNonTerminalType.h"
#include "SQLEngine/Parser/PSParseNode.h"
#include "SQLEngine/Parser/PSParseTypes.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "SQLEngine/Parser/PSTreeWalker.h"
#include "Support/Assertions.h"
#include "Support/AttributeData.h"
#include "Support/SingletonWrapperT.h"
#include "Support/TypedDataWrapper/SqlDataTypeUtilities.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;

    namespace
    {
        constexpr const char* UTILS_UNIT = "AEUtils";

        /// The order in which an operand type dominates another.
        constexpr std::array<std::int16_t, 34> DOMINANCE = {
            SQL_TYPE_TIMESTAMP, SQL_TIMESTAMP, SQL_TYPE_DATE, SQL_DATE, SQL_TYPE_TIME, SQL_TIME,
            SQL_INTERVAL_DAY_TO_SECOND, SQL_INTERVAL_HOUR_TO_SECOND, SQL_INTERVAL_DAY_TO_MINUTE,
            SQL_INTERVAL_MINUTE_TO_SECOND, SQL_INTERVAL_DAY_TO_HOUR, SQL_INTERVAL_HOUR_TO_MINUTE,
            SQL_INTERVAL_YEAR_TO_MONTH, SQL_INTERVAL_SECOND, SQL_INTERVAL_DAY, SQL_INTERVAL_HOUR,
            SQL_INTERVAL_MINUTE, SQL_INTERVAL_MONTH, SQL_INTERVAL_YEAR, SQL_WLONGVARCHAR, SQL_LONGVARCHAR,
            SQL_GUID, SQL_NUMERIC, SQL_DECIMAL, SQL_DOUBLE, SQL_FLOAT, SQL_REAL, SQL_BIGINT, SQL_INTEGER,
            SQL_SMALLINT, SQL_TINYINT, SQL_BIT, SQL_WVARCHAR, SQL_WCHAR};

        // The property must be present, which is asserted; an unset text is expected as an empty
        // string, not as a missing value. The result is a reference into the property, not a copy.
        const kelvo_wstring& TextProperty(DSIExtDataEngineContext* in_context, std::int32_t in_key)
        {
            const Support::AttributeData* value = in_context->GetConnectionProperty(in_key);
            KELVO_ASSERT(value);
            return value->GetWStringValue();
        }

        const Support::SqlDataTypeUtilities& TypeUtilities()
        {
            return *Support::SingletonWrapperT<Support::SqlDataTypeUtilities>::GetInstance();
        }

        /// Orders names without regard to case, folding alike under every locale.
        struct FoldedLess
        {
            // Uses the same folding mode as NamesEqual. With another mode a set could accept two
            // names that NamesEqual calls equal.
            bool operator()(const kelvo_wstring& in_left, const kelvo_wstring& in_right) const
            {
                return in_left.CaseInsensitiveCompare(in_right, Support::CASE_COMPARE_FOLDED) < 0;
            }
        };

        // The set's ordering decides what counts as a repeat. The result points into in_names, not
        // into the local set, so it stays valid after the return for as long as the vector does.
        // It is the later occurrence: for Id, Name, ID under folded order it points at ID.
        template <typename TSet>
        const kelvo_wstring* FirstRepeat(const std::vector<kelvo_wstring>& in_names)
        {
            TSet seen;
            for (const kelvo_wstring& name : in_names)
            {
                if (!seen.insert(name).second)
                {
                    return &name;
                }
            }
            return nullptr;
        }
    }

    std::vector<Support::LocalizableString> AEMakeTextParams(std::initializer_list<kelvo_wstring> in_texts)
    {
        std::vector<Support::LocalizableString> params;
        params.reserve(in_texts.size());
        for (const kelvo_wstring& text : in_texts)
        {
            params.emplace_back(text);
        }
        return params;
    }

    // Exactly one upper-case letter counts; "y" and "Yes" are both a no.
    bool AEUtils::IsYes(const kelvo_wstring& in_value)
    {
        // Compared in place: a "Y" made to compare with costs an allocation a statement.
        return (1 == in_value.GetLength()) && (u'Y' == in_value.GetConstBuffer()[0]);
    }

    bool AEUtils::NamesEqual(const kelvo_wstring& in_left, const kelvo_wstring& in_right, bool in_caseSensitive)
    {
        if (in_caseSensitive)
        {
            return in_left == in_right;
        }
        return in_left.CaseInsensitiveEquals(in_right, Support::CASE_COMPARE_FOLDED);
    }

    namespace
    {
        /// AdjustCatalogAndSchema for a name written with a catalog or a schema: the refusals
        /// and the schema read as a catalog, apart from the common unqualified name's road.
        /// Whether a catalog is written (or now stands for the schema).
        [[gnu::noinline]] bool AdjustWrittenQualifiers(
            DSIExtDataEngineContext* in_context,
            kelvo_wstring& io_catalog,
            kelvo_wstring& io_schema,
            bool in_catalogsSupported)
        {
            // Catalog support is checked first, so a name with both parts on a connection that has
            // neither level reports the catalog. Both refusals come before the first assignment,
            // which keeps the caller's strings unchanged on a throw.
            const bool catalogWritten = 0 < io_catalog.GetLength();
            if (catalogWritten && !in_catalogsSupported)
            {
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_CATALOG_NOT_SUPPORTED));
            }
            // An empty schema term is how a connection shows that it has no schemas.
            if ((0 < io_schema.GetLength()) && (0 == TextProperty(in_context, DSI::DSI_CONN_SCHEMA_TERM).GetLength()))
            {
                if (catalogWritten || !in_catalogsSupported)
                {
                    SETHROW_SQL_ERROR(SESqlError(SE_ERR_SCHEMA_NOT_SUPPORTED));
                }
                // On a connection without schemas a one-part qualifier names the catalog.
                io_catalog = io_schema;
                // Cleared only after the text has moved to the catalog. For sales.orders the
                // caller passes an empty catalog and the schema "sales", and gets back the catalog
                // "sales" and an empty schema.
                io_schema = kelvo_wstring(u"");
                return true;
            }
            return catalogWritten;
        }
    }

    void AEUtils::AdjustCatalogAndSchema(
        DSIExtDataEngineContext* in_context,
        kelvo_wstring& io_catalog,
        kelvo_wstring& io_schema,
        bool in_useCurrentCatalog)
    {
        KELVO_ASSERT(in_context);
        const bool catalogsSupported = IsYes(TextProperty(in_context, DSI::DSI_CONN_CATALOG_NAME));
        // With both parts empty the && stops here, so an unqualified name costs neither the call
        // nor the lookup of the schema term.
        const bool catalogWritten = ((0 < io_catalog.GetLength()) || (0 < io_schema.GetLength())) &&
                                    AdjustWrittenQualifiers(in_context, io_catalog, io_schema, catalogsSupported);
        // A name with only a schema, on a connection that has schemas, also gets the current
        // catalog, since the helper returns false for it. A schema that was just turned into the
        // catalog returns true and is not overwritten.
        if (in_useCurrentCatalog && !catalogWritten && catalogsSupported)
        {
            const kelvo_wstring& current = TextProperty(in_context, DSI::DSI_CONN_CURRENT_CATALOG);
            // With no current catalog the name stays without one, which is not an error.
            if (0 < current.GetLength())
            {
                io_catalog = current;
            }
        }
    }

    void AEUtils::CheckNameUniqueness(
        bool in_caseSensitive,
        const std::vector<kelvo_wstring>& in_names,
        const kelvo_wstring& in_correlationName)
    {
        // The two orderings make two different set types, hence two instantiations, of which one
        // runs. Exact order lets "a" and "A" stand side by side; folded order reports the second
        // of them.
        const kelvo_wstring* repeated = in_caseSensitive ? FirstRepeat<std::set<kelvo_wstring>>(in_names)
                                                         : FirstRepeat<std::set<kelvo_wstring, FoldedLess>>(in_names);
        if (nullptr == repeated)
        {
            return;
        }
        // The correlation name goes first in the parameters and the column second. Without a
        // correlation name the other error is raised, with the column alone.
        if (0 < in_correlationName.GetLength())
        {
            SETHROW_SQL_ERROR(
                SESqlError(SE_ERR_COR_SPEC_NON_UNIQUE_COLUMNS),
                AEMakeTextParams({in_correlationName, *repeated}));
        }
        SETHROW_SQL_ERROR(SESqlError(SE_ERR_NON_UNIQUE_COL_REF), AEMakeTextParams({*repeated}));
    }

    void AEUtils::CheckNativeParameterForNullMetadata(const std::vector<Support::SqlTypeMetadata*>& in_metadata)
    {
        for (const Support::SqlTypeMetadata* metadata : in_metadata)
        {
            if (nullptr == metadata)
            {
                SETHROW_SQL_ERROR(
                    SESqlError(SE_ERR_INVALID_SQL_TYPE_SPECIFIED),
                    AEMakeTextParams({kelvo_wstring(u"NULL")}));
            }
        }
    }

    void AEUtils::CheckReadOnly(DSIExtDataEngineContext* in_context, const kelvo_wstring& in_statementType)
    {
        KELVO_ASSERT(in_context);
        bool readOnly = IsYes(TextProperty(in_context, DSI::DSI_CONN_DATA_SOURCE_READ_ONLY));
        // Either source is enough: the data source property being "Y", or the connection's access
        // mode being 1. The mode is looked up only when the first has not already decided.
        if (!readOnly)
        {
            const Support::AttributeData* mode = in_context->GetConnectionProperty(DSI::DSI_CONN_ACCESS_MODE);
            KELVO_ASSERT(mode);
            readOnly = 1U == mode->GetUInt32Value();
        }
        if (readOnly)
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_DRIVER_READ_ONLY), AEMakeTextParams({in_statementType}));
        }
    }

    std::int16_t AEUtils::GetDominantSqlType(std::int16_t in_first, std::int16_t in_second)
    {
        // The first table entry equal to either operand wins, so the order of the arguments does
        // not matter for listed types. SQL_INTEGER with SQL_WVARCHAR gives SQL_INTEGER, because
        // the wide character types stand last. A listed type also beats an unlisted one:
        // SQL_VARCHAR with SQL_BIGINT gives SQL_BIGINT.
        for (std::int16_t type : DOMINANCE)
        {
            if ((type == in_first) || (type == in_second))
            {
                return type;
            }
        }
        // Reached when neither type is in the table. SQL_VARCHAR then wins from either side, so
        // SQL_CHAR with SQL_VARCHAR gives SQL_VARCHAR. For two other unlisted types the first
        // operand decides, and here the order of the arguments does matter.
        return ((SQL_VARCHAR == in_first) || (SQL_VARCHAR == in_second)) ? SQL_VARCHAR : in_first;
    }

    // Sets these three properties only; whatever else the record holds is left as the caller
    // filled it.
    void AEUtils::CopyColMetadata(const DSI::IColumn* in_column, DSI::DSIColumnMetadata* in_metadata)
    {
        KELVO_ASSERT(in_column);
        KELVO_ASSERT(in_metadata);
        in_metadata->m_nullable = in_column->IsNullable();
        in_metadata->m_collatingCoercibility = in_column->GetCollatingCoercibility();
        in_metadata->SetCollation(in_column->GetColumnMetadata()->GetCollation());
    }

    // A null root throws from the walker's constructor; null as a result means only that no node
    // matched.
    AENode* AEUtils::FindFirstNodeOfType(AENode* in_root, AENodeType in_type)
    {
        AETreeWalker walker(in_root);
        while (walker.HasMore())
        {
            AENode* node = walker.GetNext();
            if (in_type == node->GetNodeType())
            {
                return node;
            }
        }
        return nullptr;
    }

    PSParseNode* AEUtils::FindFirstParseNodeOfType(PSParseNode* in_root, std::int32_t in_dataType, const kelvo_wstring& in_name)
    {
        PSTreeWalker walker(in_root);
        while (walker.HasMore())
        {
            PSParseNode* node = walker.GetNext();
            // The parse tree walk may yield null nodes, so the test for null has to come before
            // the type is read.
            if ((nullptr == node) || (in_dataType != node->GetDataType()))
            {
                continue;
            }
            // The name narrows the search for identifiers only. For every other data type in_name
            // is ignored and the first node of that type is returned.
            if ((PS_DT_IDENTIFIER != in_dataType) || (node->ToString() == in_name))
            {
                return node;
            }
        }
        return nullptr;
    }

    kelvo_wstring AEUtils::GetQColString(const AEQColumnName& in_name)
    {
        if (0 == in_name.m_column.GetLength())
        {
            PS_THROW_INVALID_ARG(UTILS_UNIT);
        }
        std::u16string qualifier;
        if (0 < in_name.m_catalog.GetLength())
        {
            qualifier += in_name.m_catalog.GetAsPlatformWString() + u".";
        }
        if (0 < in_name.m_schema.GetLength())
        {
            qualifier += in_name.m_schema.GetAsPlatformWString() + u".";
        }
        else if (0 < in_name.m_catalog.GetLength())
        {
            // Keeps the place of the missing schema. Catalog c and table t build "c.", then "c..",
            // then "c..t", and the column is added after one more dot: "c..t.col". Without this
            // dot the catalog would read as a schema.
            qualifier += u".";
        }
        if (0 < in_name.m_table.GetLength())
        {
            qualifier += in_name.m_table.GetAsPlatformWString();
        }
        // The dot before the column depends on the whole qualifier, so a bare column comes out as
        // "col" with no leading dot.
        if (!qualifier.empty())
        {
            qualifier += u".";
        }
        return kelvo_wstring(qualifier + in_name.m_column.GetAsPlatformWString());
    }

    kelvo_wstring AEUtils::GetQColString(const AEValueExpr* in_expr)
    {
        if (nullptr == in_expr)
        {
            PS_THROW_INVALID_ARG(UTILS_UNIT);
        }
        AEQColumnName name;
        // The expression fills in its own name parts. An expression that yields no column name
        // ends in the exception of the other overload.
        in_expr->GetQualifiedName(name);
        return GetQColString(name);
    }

    bool AEUtils::ContainsAggrFnOrSubQuery(AENode* in_node)
    {
        // Needed because the walker refuses a null root, while callers here may ask about an
        // absent expression.
        if (nullptr == in_node)
        {
            return false;
        }
        AETreeWalker walker(in_node);
        while (walker.HasMore())
        {
            switch (walker.GetNext()->GetNodeType())
            {
                case AE_NT_VX_AGGR_FN:
                case AE_NT_VX_COUNTSTAR:
                case AE_NT_VX_VALUE_SUBQUERY:
                case AE_NT_RX_SUBQUERY:
                case AE_NT_VX_CUSTOM_AGGR_FN:
                    return true;
                default:
                    break;
            }
        }
        return false;
    }

    // Works in two steps: the walk collects the relations the subtree defines and those its
    // columns and proxies read, and the comparison follows once the walk is over. For a subquery
    // over S with the condition S.a = T.b, S is among the defined relations and T is not, so
    // m_readsOuterRelation becomes true.
    AEUtils::OuterReads AEUtils::FindOuterReads(AENode* in_node)
    {
        KELVO_ASSERT(nullptr != in_node);
        // A column or a proxy may come before the relation it reads in the walk: the
        // relations of the subtree are known only at its end.
        std::set<const AENode*> defined;
        // Column and proxy targets are kept apart because they set different flags of the result.
        std::vector<const AERelationalExpr*> relations;
        std::vector<const AERelationalExpr*> aggregates;
        OuterReads found;
        AETreeWalker walker(in_node);
        while (walker.HasMore())
        {
            AENode* node = walker.GetNext();
            if (node->IsRelationalExpr())
            {
                defined.insert(node);
                continue;
            }
            const AENodeType type = node->GetNodeType();
            if (AE_NT_VX_COLUMN == type)
            {
                const AEColumn* column = node->GetAsValueExpr()->GetAsColumn();
                // A known relation is compared later, even when the column is marked as an outer
                // reference: if the subtree defines that relation, nothing outside is read. The
                // mark decides only when there is no relation to compare, and a column with
                // neither adds nothing.
                if (column->HasNamedRelation() && (nullptr != column->GetNamedRelationalExpr()))
                {
                    relations.push_back(column->GetNamedRelationalExpr());
                }
                else if (column->IsOuterReference())
                {
                    found.m_readsOuterRelation = true;
                }
            }
            else if (AE_NT_VX_PROXY_COLUMN == type)
            {
                // Stored even when null, so that isOutside can count a proxy without a known
                // relation as an outside read.
                aggregates.push_back(node->GetAsValueExpr()->GetAsProxyColumn()->GetRelationalExpr());
            }
        }
        // Relations are compared by node identity, so two uses of one table are different
        // relations.
        const auto isOutside = [&defined](const AERelationalExpr* in_relation) {
            return (nullptr == in_relation) || (0 == defined.count(in_relation));
        };
        // Keeps a flag already set during the walk; the list alone would lose an outer reference
        // whose relation is unknown.
        found.m_readsOuterRelation = found.m_readsOuterRelation || std::any_of(relations.begin(), relations.end(), isOutside);
        found.m_readsOuterAggregate = std::any_of(aggregates.begin(), aggregates.end(), isOutside);
        return found;
    }

    bool AEUtils::ReadsEnclosingQuery(AERelationalExpr* in_query)
    {
        KELVO_ASSERT(nullptr != in_query);
        // A subquery node already marked as correlated is answered without a walk. An unmarked one
        // is still searched, so a missing mark alone does not yield false.
        if ((AE_NT_RX_SUBQUERY == in_query->GetNodeType()) && in_query->GetAsSubQuery()->IsCorrelated())
        {
            return true;
        }
        const OuterReads found = FindOuterReads(in_query);
        return found.m_readsOuterRelation || found.m_readsOuterAggregate;
    }

    // An omitted quantifier appears as a null-typed child, not as a missing one, and means ALL.
    // The parent must have at least two children, and a flag other than DISTINCT or ALL is treated
    // as a malformed parse tree.
    SESetQuantifier AEUtils::GetSetQuantifier(const PSParseNode* in_parent, std::uint32_t in_childIndex)
    {
        KELVO_ASSERT(in_parent);
        KELVO_ASSERT(1 < in_parent->GetChildCount());
        const PSParseNode* child = in_parent->GetChild(in_childIndex);
        KELVO_ASSERT(child);
        if (PS_DT_NULL == child->GetDataType())
        {
            return SE_SQ_ALL;
        }
        KELVO_ASSERT(PS_DT_FLAG == child->GetDataType());
        switch (child->GetFlagValue())
        {
            case PS_FLAG_DISTINCT:
                return SE_SQ_DISTINCT;
            case PS_FLAG_ALL:
                return SE_SQ_ALL;
            default:
                KELVO_THROW(SEInvalidParseTreeException(SEMakeSourceParams(UTILS_UNIT, __LINE__)));
        }
    }

    bool AEUtils::IsCommonTypeUnsigned(std::int16_t in_sqlType, bool in_firstUnsigned, bool in_secondUnsigned)
    {
        // Signedness is weighed for integer types only; any other type answers true whatever the
        // operands are. For an integer type one signed operand makes the common type signed.
        if (!TypeUtilities().IsIntegerType(in_sqlType))
        {
            return true;
        }
        return in_firstUnsigned && in_secondUnsigned;
    }

    bool AEUtils::IsParameterOrNegatedParameter(const AENode* in_node)
    {
        if (nullptr == in_node)
        {
            return false;
        }
        if (AE_NT_VX_PARAMETER == in_node->GetNodeType())
        {
            return true;
        }
        // Looks through a single negation: -? is accepted, but -(-?) is not, because the child of
        // the outer negation is again a negation. The child count and null tests come first so
        // that GetChild(0) is read only where it exists.
        return (AE_NT_VX_NEGATE == in_node->GetNodeType()) && (1 == in_node->GetChildCount()) &&
               (nullptr != in_node->GetChild(0)) && (AE_NT_VX_PARAMETER == in_node->GetChild(0)->GetNodeType());
    }

    bool AEUtils::IsTypeNumeric(const Support::SqlTypeMetadata* in_metadata)
    {
        KELVO_ASSERT(in_metadata);
        const std::int16_t type = in_metadata->GetSqlType();
        const Support::SqlDataTypeUtilities& types = TypeUtilities();
        // SQL_BIT is added by hand, so bit operands count as numeric here along with the integer,
        // exact and approximate types.
        return types.IsIntegerType(type) || types.IsExactNumericType(type) || types.IsApproximateNumericType(type) ||
               (SQL_BIT == type);
    }

    kelvo_wstring AEUtils::StripQuotes(const kelvo_wstring& in_text, const kelvo_wstring& in_quote)
    {
        const std::u16string text = in_text.GetAsPlatformWString();
        const std::u16string quote = in_quote.GetAsPlatformWString();
        // The text comes back unchanged when there is no quote to look for or the text does not
        // start with it. An empty quote would otherwise match everywhere.
        if (text.empty() || quote.empty() || (0 != text.compare(0, quote.size(), quote)))
        {
            return in_text;
        }
        // The single character has already matched the start of the quote, so the quote is that
        // one character. The length test below would reject it and leave the quote in place.
        if (1 == text.size())
        {
            return kelvo_wstring(u"");
        }
        // The length test stops one quote text from serving as both opening and closing: with a
        // two-character quote, a text of three characters is returned as it is. For "ab" in double
        // quotes the size is 4, and substr(1, 2) leaves ab. Quotes inside the text are not
        // touched.
        if ((text.size() >= 2 * quote.size()) && (0 == text.compare(text.size() - quote.size(), quote.size(), quote)))
        {
            return kelvo_wstring(text.substr(quote.size(), text.size() - 2 * quote.size()));
        }
        return in_text;
    }

    // Accepts the six comparison operators only; any other non-terminal is an invalid argument, so
    // callers must have checked the kind of node first.
    SEComparisonType AEUtils::TranslatePTComparisonType(std::int32_t in_nonTerminalType)
    {
        switch (in_nonTerminalType)
        {
            case PS_NT_EQUALS_OP:
                return SE_COMP_EQ;
            case PS_NT_NOT_EQUALS_OP:
                return SE_COMP_NE;
            case PS_NT_GREATER_THAN_OP:
                return SE_COMP_GT;
            case PS_NT_GREATER_THAN_OR_EQUALS_OP:
                return SE_COMP_GE;
            case PS_NT_LESS_THAN_OP:
                return SE_COMP_LT;
            case PS_NT_LESS_THAN_OR_EQUALS_OP:
                return SE_COMP_LE;
            default:
                PS_THROW_INVALID_ARG(UTILS_UNIT);
        }
    }

    // Unlike GetSetQuantifier there is no default: a quantified comparison has to name ALL or ANY,
    // and any other flag throws.
    SECompQuantifier AEUtils::TranslatePTQuantifierFlag(std::int32_t in_flag)
    {
        switch (in_flag)
        {
            case PS_FLAG_ALL:
                return SE_CQ_ALL;
            case PS_FLAG_ANY:
                return SE_CQ_ANY;
            default:
                PS_THROW_INVALID_ARG(UTILS_UNIT);
        }
    }
}
