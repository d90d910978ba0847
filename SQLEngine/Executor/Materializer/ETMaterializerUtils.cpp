/*
 * Supplies the steps that several materializers share: type comparison and conversion, push-down
 * of filters through subqueries, tracing of columns to their base tables, and rebinding of column
 * references to execution nodes. The functions keep no state of their own and work on the trees,
 * containers and materializer passed to them. One tracing walk underlies the declared text types
 * and the blank-padding tests. The rebinding functions depend on order: a relation's execution
 * node must be recorded before columns can be matched to it. Filters rewritten for push-down are
 * owned by the caller's vector, while containers only point to them.
 */
#include "SQLEngine/Executor/Materializer/ETMaterializerUtils.h"

#include <sqlext.h>

#include <algorithm>

#include "DSI/DSIConnProperties.h"
#include "DSI/DSIResultSetColumns.h"
#include "DSI/IConnection.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEMetadataContext.h"
#include "SQLEngine/AEProcessor/AEOptimizer/AETreeManipulator.h"
#include "SQLEngine/AEProcessor/AEOptimizer/AETreeSearcher.h"
#include "SQLEngine/AEProcessor/AETree/AEBooleanExpr.h"
#include "SQLEngine/AEProcessor/AETree/AECloneValidator.h"
#include "SQLEngine/AEProcessor/AETree/AEInvalidAetException.h"
#include "SQLEngine/AEProcessor/AETree/AEStatement.h"
#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEBinaryRelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AECommonTableExprScope.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AENamedRelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEProject.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESubQuery.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEUnaryRelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEProxyColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AERename.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/DSIExt/DSIExtExecutorContext.h"
#include "SQLEngine/DSIExt/DSIExtMaterializerSource.h"
#include "SQLEngine/Executor/ETree/Boolean/ETComparisonFactory.h"
#include "SQLEngine/Executor/ETree/Boolean/ETInVLPredicate.h"
#include "SQLEngine/Executor/ETree/Value/ETNull.h"
#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"
#include "SQLEngine/Executor/ETree/Relational/ETDistinctMove.h"
#include "SQLEngine/Executor/ETree/Relational/ETRelationalCache.h"
#include "SQLEngine/Executor/ETree/Value/ETConvert.h"
#include "SQLEngine/Executor/Materializer/ETKelvoMaterializer.h"
#include "SQLEngine/Executor/Materializer/ETMaterializer.h"
#include "SQLEngine/Executor/Materializer/ETPushDownContainer.h"
#include "SQLEngine/Executor/Materializer/ETPushDownFilter.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// A filter offered in a rewritten form: the rewrite is owned here, the pushed-down
        /// mark is the original filter's.
        class RewrittenPushDownFilter : public ETPushDownFilter
        {
        public:
            // The base class is initialized before the members, so it reads the raw pointer while
            // in_rewritten still owns the expression; the move into m_rewritten follows. The
            // underlying filter is borrowed and must outlive this object.
            RewrittenPushDownFilter(ETPushDownFilter* in_underlying, std::unique_ptr<AEBooleanExpr> in_rewritten) :
                ETPushDownFilter(in_rewritten.get()),
                m_underlying(in_underlying),
                m_rewritten(std::move(in_rewritten))
            {
                KELVO_ASSERT_MSG(nullptr != m_underlying, "in_underlying");
            }

            AEBooleanExpr* GetFilter() const override
            {
                return m_rewritten.get();
            }

            void SetPushedDown() override
            {
                // The mark has to land on the filter that the operator above offered, or that
                // operator would not learn that its filter was taken. With nested subqueries the
                // underlying filter may itself be a rewritten one, and the mark then travels on
                // link by link.
                m_underlying->SetPushedDown();
            }

            bool WasPushedDown() const override
            {
                return m_underlying->WasPushedDown();
            }

        private:
            ETPushDownFilter* m_underlying;
            std::unique_ptr<AEBooleanExpr> m_rewritten;
        };

        /// A copy of part of a tree whose references into the source stay where the copy
        /// has no node of its own for them.
        std::unique_ptr<AENode> CloneSubtree(const AENode* in_subtree)
        {
            KELVO_ASSERT_MSG(nullptr != in_subtree, "in_subtree");
            KELVO_ASSERT_MSG(!in_subtree->IsStatement(), "!in_subtree->IsStatement()");
            std::unique_ptr<AENode> copy(in_subtree->Clone());
            AECloneValidator(false).Validate(copy.get());
            return copy;
        }

        /// A copy of the filter that reads the projected expressions where it read the
        /// subquery's columns. The columns taken out are kept by the statement, which
        /// execution nodes may still reach them through.
        std::unique_ptr<AEBooleanExpr> RemoveProjections(
            AEStatement* in_parentStatement,
            AESubQuery* in_subquery,
            AEProject* in_projectionNode,
            ETPushDownFilter* in_pushDownFilter)
        {
            KELVO_ASSERT_MSG(nullptr != in_parentStatement, "in_parentStatement");
            KELVO_ASSERT_MSG(nullptr != in_subquery, "in_subquery");
            KELVO_ASSERT_MSG(nullptr != in_projectionNode, "in_projectionNode");
            KELVO_ASSERT_MSG(nullptr != in_pushDownFilter, "in_pushDownFilter");
            // The rewriting is done on a copy, so the original filter still reads the subquery's
            // columns and stays usable by the operator that offered it if nothing below accepts
            // the rewritten form.
            std::unique_ptr<AEBooleanExpr> clone = ETMaterializerUtils::CloneBooleanExpr(in_pushDownFilter->GetFilter());
            // Collected first: replacing while walking would walk into the replacements.
            std::vector<AEColumn*> columns;
            AETreeWalker walker(clone.get());
            while (walker.HasMore())
            {
                AENode* node = walker.GetNext();
                KELVO_ASSERT_MSG(nullptr != node, "currNode");
                // Columns are matched by the address of the relation they name. A reference to
                // another relation, such as one of an enclosing query, stays in the copy as it is.
                if ((AE_NT_VX_COLUMN == node->GetNodeType()) &&
                    (static_cast<AEColumn*>(node)->GetNamedRelationalExpr() == in_subquery))
                {
                    columns.push_back(static_cast<AEColumn*>(node));
                }
            }
            AEValueList* projections = in_projectionNode->GetProjectionList();
            for (AEColumn* column : columns)
            {
                const std::uint16_t number = column->GetColumnNum();
                // The column number is a zero-based index into the select list, so a number equal
                // to the size is already out of range and is rejected.
                if (number >= projections->GetSize())
                {
                    SETHROW_INVALID_ARG();
                }
                // Each reference gets its own copy of the projected expression, so two references
                // to one column do not share a node. Over (SELECT a, b + 1 ...) s, a filter that
                // reads column 1 of s twice receives two separate copies of b + 1.
                std::unique_ptr<AENode> projected = CloneSubtree(projections->GetElement(number));
                AEValueExprPtr replacement(static_cast<AEValueExpr*>(projected.release()));
                in_parentStatement->RetainValueExpr(AETreeManipulator::ReplaceValueExpr(column, replacement));
            }
            return clone;
        }

        /// The operand of the subquery that its column references name: wrappers that keep
        /// the columns (WITH scopes, DISTINCT, TOP, sorts) are looked through.
        AERelationalExpr* FindReferenceableOperand(AESubQuery& in_subquery)
        {
            // The wrappers are passed over only to find out what a column number refers to; the
            // tree itself is not changed.
            AERelationalExpr* operand = in_subquery.GetOperand();
            for (;;)
            {
                KELVO_ASSERT_MSG(nullptr != operand, "topMostReferenceableOperand");
                switch (operand->GetNodeType())
                {
                    case AE_NT_RX_COMMON_TABLE_EXPR_SCOPE:
                        // Of a WITH scope's two operands, the right one is the one whose columns
                        // the scope hands on.
                        operand = static_cast<AECommonTableExprScope*>(operand)->GetRightOperand();
                        continue;
                    case AE_NT_RX_DISTINCT:
                    case AE_NT_RX_TOP:
                    case AE_NT_RX_SORT:
                    case AE_NT_RX_TOPNSORT:
                        operand = static_cast<AEUnaryRelationalExpr*>(operand)->GetOperand();
                        continue;
                    // These kinds define the columns that the references name, so the search ends
                    // at them. The caller still has to check which kind came back, as filters can
                    // be rewritten over a projection alone.
                    case AE_NT_RX_PROJECT:
                    case AE_NT_RX_UNION:
                    case AE_NT_RX_NATIVE:
                    case AE_NT_RX_TABLE:
                    case AE_NT_RX_COMMON_TABLE_EXPR:
                    case AE_NT_RX_AGGREGATE:
                        return operand;
                    // A kind not listed above is refused instead of guessed at. A new relational
                    // kind that can stand directly under a subquery has to be added to one of the
                    // two groups.
                    default:
                        SETHROW_INVALID_OPR("PushDownThroughSubquery");
                }
            }
        }
    }

    bool ETMaterializerUtils::TypesMatch(
        const Support::SqlTypeMetadata* in_first,
        const Support::SqlTypeMetadata* in_second,
        bool in_compareLengths)
    {
        KELVO_ASSERT(in_first);
        KELVO_ASSERT(in_second);
        const Support::SqlTypeMetadata& a = *in_first;
        const Support::SqlTypeMetadata& b = *in_second;
        // A different SQL type or custom type flag settles the matter at once, so everything below
        // compares two types of the same kind and can test the family on one side alone.
        if ((a.GetSqlType() != b.GetSqlType()) || (a.GetCustomTypeFlag() != b.GetCustomTypeFlag()))
        {
            return false;
        }
        const bool sameLength = (a.GetLength() == b.GetLength());
        const bool samePrecisions = (a.GetPrecision() == b.GetPrecision()) && (a.GetIntervalPrecision() == b.GetIntervalPrecision());
        const bool sameScaleAndSign = (a.GetScale() == b.GetScale()) && (a.IsUnsigned() == b.IsUnsigned());
        // Custom types are handled before the family tests so that they do not get the looser
        // rules below. All their attributes must agree, lengths included, whatever
        // in_compareLengths says.
        if (0 != a.GetCustomTypeFlag())
        {
            return sameLength && samePrecisions && sameScaleAndSign;
        }
        if (a.IsAnyCharacterType())
        {
            // With equal encodings, VARCHAR(10) and VARCHAR(20) match when in_compareLengths is
            // false and differ when it is true. Different encodings do not match in either case.
            return (a.GetEncoding() == b.GetEncoding()) && (!in_compareLengths || sameLength);
        }
        if (a.IsBinaryType())
        {
            return !in_compareLengths || sameLength;
        }
        if (a.IsExactNumericType())
        {
            // Both digits count: DECIMAL(10,2) and DECIMAL(12,2) share a scale but differ in
            // precision, so they do not match.
            return (a.GetScale() == b.GetScale()) && (a.GetPrecision() == b.GetPrecision());
        }
        if (a.IsApproximateNumericType())
        {
            // The equal SQL type established above is enough here; length, precision and scale are
            // not looked at.
            return true;
        }
        if (a.IsIntegerType())
        {
            return a.IsUnsigned() == b.IsUnsigned();
        }
        if (a.IsIntervalType())
        {
            return samePrecisions;
        }
        if (a.IsDateTimeType())
        {
            return a.GetPrecision() == b.GetPrecision();
        }
        // A type that belongs to none of the families above gets the strictest comparison, so an
        // unfamiliar type leads to a mismatch sooner than to a wrong match.
        return sameLength && samePrecisions && sameScaleAndSign;
    }

    ETValueExprPtr ETMaterializerUtils::AddConversionNode(
        ETValueExprPtr in_expression,
        Support::SqlTypeMetadata* in_source,
        Support::SqlTypeMetadata* in_expected,
        Support::IWarningListener* in_warningListener,
        DSI::IConnection* in_connection)
    {
        KELVO_ASSERT(!in_expression.IsNull());
        KELVO_ASSERT(in_connection);
        // Equal types return the expression itself, with no node added, so callers may call this
        // without testing first, as InListOfEqualities does.
        if (IsMetadataEqual(in_source, in_expected))
        {
            return in_expression;
        }
        // The target type comes first and the source type third, with the expression between them.
        // Both have the same C++ type, so swapping them would compile and convert the wrong way
        // round.
        return ETValueExprPtr(new ETConvert(
            in_expected,
            std::move(in_expression),
            in_source,
            in_warningListener,
            in_connection->GetSqlConverterFactory(),
            in_connection->GetSqlDataFactory()));
    }

    ETValueListPtr ETMaterializerUtils::MaterializeConvertedValueList(
        ETMaterializer& in_materializer,
        AEValueList* in_list,
        const std::vector<Support::SqlTypeMetadata*>& in_expected)
    {
        KELVO_ASSERT_MSG(nullptr != in_list, "in_node");
        // Types are paired with values by position, so the counts must agree. Three values against
        // two expected types fail here, before any value has been materialized.
        if (in_list->GetSize() != in_expected.size())
        {
            SETHROW_INVALID_ARG();
        }
        const Support::SharedPtr<DSIExtExecutorContext>& context = in_materializer.GetExecutorContext();
        std::vector<ETValueExprPtr> elements;
        elements.reserve(in_expected.size());
        for (std::size_t i = 0; i < in_expected.size(); ++i)
        {
            AEValueExpr* element = in_list->GetElement(i);
            KELVO_ASSERT_MSG(nullptr != element, "element");
            // Each position needs a type to convert to; a null entry is an invalid argument, not a
            // request to leave the value alone.
            if (nullptr == in_expected[i])
            {
                SETHROW_INVALID_ARG();
            }
            ETValueExprPtr value = in_materializer.MaterializeValueExpr(element);
            Support::SqlTypeMetadata* source = element->GetMetadata();
            if (!IsMetadataEqual(source, in_expected[i]))
            {
                // Only a conversion reports warnings: the listener is the execution's.
                value = AddConversionNode(
                    std::move(value), source, in_expected[i], context->GetWarningListener(), context->GetConnection());
            }
            elements.push_back(std::move(value));
        }
        return std::make_unique<ETValueList>(std::move(elements));
    }

    ETBooleanExprPtr ETMaterializerUtils::InListOfEqualities(
        ETMaterializer& in_materializer,
        AEValueList* in_valueList,
        const ETValueExprPtr& in_left,
        Support::SqlTypeMetadata* in_metadata,
        DSI::DSIColumnMetadata* in_columnMetadata,
        bool in_blankPadded)
    {
        KELVO_ASSERT_MSG(nullptr != in_valueList, "in_valueList");
        // An IN list without values has no equality to build, so it is reported as an invalid
        // tree.
        if (0 == in_valueList->GetSize())
        {
            AEThrowInvalidAet(AEInvalidAetException(SEMakeSourceParams(__FILE__, __LINE__)));
        }
        const Support::SharedPtr<DSIExtExecutorContext>& context = in_materializer.GetExecutorContext();
        const bool nullAsEmpty = context->GetDataEngineContext()->GetPredicateModeFlag();
        // Every equality reads the operand through one cache: it is opened once and computed
        // once per evaluation, as an operand holding a subquery must be.
        Support::SharedPtr<ETCachedValueExpr> operand(new ETCachedValueExpr(in_left));
        auto values = std::make_unique<ETValueList>();
        std::vector<ETBooleanExprPtr> equalities;
        equalities.reserve(in_valueList->GetSize());
        for (std::size_t i = 0; i < in_valueList->GetSize(); ++i)
        {
            AEValueExpr* element = in_valueList->GetElement(i);
            KELVO_ASSERT_MSG(nullptr != element, "valueExprAE");
            ETValueExprPtr value = in_materializer.MaterializeValueExpr(element);
            // Only the list's values are converted to in_metadata. The left operand is used as it
            // was passed in, so the caller must supply it already in that type.
            value = AddConversionNode(
                std::move(value), element->GetMetadata(), in_metadata, context->GetWarningListener(), context->GetConnection());
            // The value is shared: the list kept by the predicate holds it, and the equality built
            // next holds it as well. It must be added here because the next statement moves it
            // away.
            values->AddNode(value);
            // One equality is made per list element. For x IN (1, 2, 3) that gives x = 1, x = 2
            // and x = 3, with all three reading the same cached x and sharing the hook, the null
            // mode and the blank-padding choice.
            equalities.push_back(ETComparisonFactory::MakeNewComparison(
                SE_COMP_EQ, in_metadata, in_columnMetadata, ETValueExprPtr(operand.Get()), std::move(value),
                in_materializer.GetOperatorHook(), nullAsEmpty, in_blankPadded));
        }
        // The cache is moved out only now, after the loop, because each round takes its pointer
        // from operand.
        return std::make_unique<ETInVLPredicate>(in_metadata, std::move(operand), std::move(values), std::move(equalities));
    }

    namespace
    {
        /// A derived table's column whose body is not a select list (a set operation's).
        struct DerivedColumn
        {
            // Borrowed from the tree. Null means that the walk ended for some other reason than a
            // body without a select list.
            const AERelationalExpr* m_body = nullptr;
            std::uint16_t m_column = 0;
        };

        /// FindBaseTableColumn; at a derived table's column of a body other than a select
        /// list, that body and column go to out_derived (when given).
        const AEValueExpr* FollowToBaseTableColumn(const AEValueExpr* in_value, bool in_throughGroups, DerivedColumn* out_derived)
        {
            // A derived table's column is followed to the value it selects, as far as the
            // nesting goes (bounded: a tree is never that deep).
            constexpr int MOST_LEVELS = 64;
            const AEValueExpr* value = in_value;
            // Each step uses up a level, whether it unwraps a rename, follows a proxy or enters a
            // derived table. For d.x over (SELECT t.c AS x FROM t) d, level 0 goes from d.x to the
            // list element, level 1 unwraps the rename, and level 2 finds t.c in a table and
            // returns it.
            for (int level = 0; (nullptr != value) && (level < MOST_LEVELS); ++level)
            {
                if (AE_NT_VX_RENAME == value->GetNodeType())
                {
                    // A select list's "x AS name" stands for x.
                    value = static_cast<const AERename*>(value)->GetOperand();
                    continue;
                }
                // Without in_throughGroups a proxy column falls through to the next test, which
                // treats it like any other value that is not a column and ends the walk with null.
                if (in_throughGroups && (AE_NT_VX_PROXY_COLUMN == value->GetNodeType()))
                {
                    // A grouped select list's group key (or a column seen from an enclosing
                    // clause) holds the values of the expression it stands for.
                    value = static_cast<const AEProxyColumn*>(value)->GetProxiedExpr();
                    continue;
                }
                if (AE_NT_VX_COLUMN != value->GetNodeType())
                {
                    // A literal, a parameter, a function's or an aggregate's answer.
                    return nullptr;
                }
                const AEColumnInfo& column = static_cast<const AEColumn*>(value)->GetColumnInfo();
                const AENamedRelationalExpr* relation = column.GetNamedRelationalExpr();
                if (nullptr == relation)
                {
                    return nullptr;
                }
                // The column reference itself is returned, not the table, so the caller can read
                // the declared type from the reference's metadata.
                if (AE_NT_RX_TABLE == relation->GetNodeType())
                {
                    return value;
                }
                if (AE_NT_RX_SUBQUERY != relation->GetNodeType())
                {
                    return nullptr;
                }
                // A derived table of a set operation or of constructed rows stands for no one
                // column.
                const AERelationalExpr* selected = static_cast<const AESubQuery*>(relation)->GetOperand();
                // Anything but a bare select list ends the walk, including a select list wrapped
                // in a sort or a row limit. Such a body is reported through out_derived, and
                // DeclaredTextTypeOf can carry on from there.
                if ((nullptr == selected) || (AE_NT_RX_PROJECT != selected->GetNodeType()))
                {
                    if ((nullptr != selected) && (nullptr != out_derived))
                    {
                        out_derived->m_body = selected;
                        out_derived->m_column = column.GetColumnNumberInNamedRelationalExpr();
                    }
                    return nullptr;
                }
                const AEValueList* list = static_cast<const AEProject*>(selected)->GetProjectionList();
                const std::uint16_t number = column.GetColumnNumberInNamedRelationalExpr();
                // An index past the end of the select list gives no answer instead of an error,
                // since a caller treats null as "not a base table column".
                if ((nullptr == list) || (number >= list->GetSize()))
                {
                    return nullptr;
                }
                value = list->GetElement(number);
            }
            return nullptr;
        }
    }

    const AEValueExpr* ETMaterializerUtils::FindBaseTableColumn(const AEValueExpr* in_value, bool in_throughGroups)
    {
        return FollowToBaseTableColumn(in_value, in_throughGroups, nullptr);
    }

    namespace
    {
        // Derived tables and parenthesised unions nested deeper than this are described
        // with the engine's own type (a tree is never that deep).
        constexpr int MOST_DECLARED_TYPE_LEVELS = 64;

        // Declared ahead because the two overloads call each other: a value leads to a derived
        // table's body, and a body leads back to the value in its select list.
        const Support::SqlTypeMetadata* DeclaredTextTypeOf(const AERelationalExpr* in_relation, std::uint16_t in_column, int in_levels);

        const Support::SqlTypeMetadata* DeclaredTextTypeOf(const AEValueExpr* in_value, int in_levels)
        {
            DerivedColumn derived;
            const AEValueExpr* const column = FollowToBaseTableColumn(in_value, true, &derived);
            if (nullptr != column)
            {
                const Support::SqlTypeMetadata* const declared = column->GetMetadata();
                // A base column that holds no text gives null, so any type returned from here is a
                // character type.
                return declared->IsAnyCharacterType() ? declared : nullptr;
            }
            // The level is passed on and raised because the walk inside FollowToBaseTableColumn
            // starts its own count afresh on each call. Without this count, the recursion between
            // the two overloads would have no limit.
            return (nullptr == derived.m_body) ? nullptr : DeclaredTextTypeOf(derived.m_body, derived.m_column, in_levels + 1);
        }

        /// The type of a select list's text literal (as written or renamed) at in_column, or none.
        const Support::SqlTypeMetadata* TextLiteralTypeOf(const AERelationalExpr* in_relation, std::uint16_t in_column)
        {
            // Only a bare select list is examined. A literal beneath a sort, a row limit or a
            // nested union yields none, and the union that asked then has no declared type either.
            if ((nullptr == in_relation) || (AE_NT_RX_PROJECT != in_relation->GetNodeType()))
            {
                return nullptr;
            }
            const AEValueList* list = static_cast<const AEProject*>(in_relation)->GetProjectionList();
            const AEValueExpr* value = ((nullptr == list) || (in_column >= list->GetSize())) ? nullptr : list->GetElement(in_column);
            while ((nullptr != value) && (AE_NT_VX_RENAME == value->GetNodeType()))
            {
                value = static_cast<const AERename*>(value)->GetOperand();
            }
            const bool text = (nullptr != value) && (AE_NT_VX_LITERAL == value->GetNodeType()) && value->GetMetadata()->IsAnyCharacterType();
            return text ? value->GetMetadata() : nullptr;
        }

        const Support::SqlTypeMetadata* DeclaredTextTypeOf(const AERelationalExpr* in_relation, std::uint16_t in_column, int in_levels)
        {
            const AERelationalExpr* relation = in_relation;
            // ORDER BY and a row limit keep their operand's columns in order.
            while ((nullptr != relation) && (in_levels < MOST_DECLARED_TYPE_LEVELS) &&
                   ((AE_NT_RX_SORT == relation->GetNodeType()) || (AE_NT_RX_TOP == relation->GetNodeType()) ||
                    (AE_NT_RX_TOPNSORT == relation->GetNodeType())))
            {
                // The wrapper is dropped and the same column number is looked up in its operand.
                // Each wrapper counts as a level, so a deep pile of them reaches the limit as
                // well.
                relation = static_cast<const AEUnaryRelationalExpr*>(relation)->GetOperand();
                ++in_levels;
            }
            // Reaching the limit reads the same as finding nothing: the caller gets no declared
            // type.
            if ((nullptr == relation) || (in_levels >= MOST_DECLARED_TYPE_LEVELS))
            {
                return nullptr;
            }
            if (AE_NT_RX_PROJECT == relation->GetNodeType())
            {
                const AEValueList* list = static_cast<const AEProject*>(relation)->GetProjectionList();
                // The select list element is traced as a value, so it may lead through renames and
                // further derived tables before a base column is found.
                return ((nullptr == list) || (in_column >= list->GetSize())) ? nullptr : DeclaredTextTypeOf(list->GetElement(in_column), in_levels + 1);
            }
            if (AE_NT_RX_UNION != relation->GetNodeType())
            {
                return nullptr;
            }
            // The server describes a UNION's column with its first branch's declared type,
            // whatever the others hold; that type is taken where it holds every value of
            // the others too (each a declared text column or a text literal no longer than
            // it), and the default STRING length kept where it would not. A long UNION is a
            // chain down its left operands, walked link by link.
            std::uint64_t longest = 0;
            // The tree for A UNION B UNION C is (A UNION B) UNION C. The loop takes C, then B, and
            // leaves relation at A, the first branch. The links do not raise in_levels, so a UNION
            // of several hundred branches is not cut off by the level limit.
            while (AE_NT_RX_UNION == relation->GetNodeType())
            {
                const auto* const link = static_cast<const AEBinaryRelationalExpr*>(relation);
                const AERelationalExpr* const right = link->GetRightOperand();
                const Support::SqlTypeMetadata* branch = DeclaredTextTypeOf(right, in_column, in_levels + 1);
                if (nullptr == branch)
                {
                    // A literal is accepted for a later branch, where only its length matters. The
                    // first branch gets no such fallback, because its type must be a declared one.
                    branch = TextLiteralTypeOf(right, in_column);
                }
                // One branch of unknown text type decides the whole union, since nothing shows
                // that its values would fit.
                if (nullptr == branch)
                {
                    return nullptr;
                }
                longest = std::max<std::uint64_t>(longest, branch->GetColumnSize());
                relation = link->GetLeftOperand();
                if (nullptr == relation)
                {
                    return nullptr;
                }
            }
            const Support::SqlTypeMetadata* const first = DeclaredTextTypeOf(relation, in_column, in_levels + 1);
            // Sizes are read as the lengths gathered above are, without a sign.
            return ((nullptr != first) && (longest <= static_cast<std::uint64_t>(first->GetColumnSize()))) ? first : nullptr;
        }
    }

    const Support::SqlTypeMetadata* ETMaterializerUtils::FindDeclaredTextType(const AEValueExpr* in_value)
    {
        // Null is an ordinary answer here, also for a null value. It says that no declared text
        // type could be established and that the caller has to keep its own.
        return DeclaredTextTypeOf(in_value, 0);
    }

    const Support::SqlTypeMetadata* ETMaterializerUtils::FindDeclaredTextType(const AERelationalExpr* in_relation, std::uint16_t in_column)
    {
        return DeclaredTextTypeOf(in_relation, in_column, 0);
    }

    bool ETMaterializerUtils::IsFixedLengthTextColumn(const AEValueExpr* in_operand)
    {
        const AEValueExpr* const column = FindBaseTableColumn(in_operand);
        // An expression over a CHAR column, such as a concatenation, is not itself a column, so it
        // counts as not fixed in length even where its operands are.
        if (nullptr == column)
        {
            return false;
        }
        const std::int16_t sqlType = column->GetMetadata()->GetSqlType();
        return (SQL_CHAR == sqlType) || (SQL_WCHAR == sqlType);
    }

    namespace
    {
        /// A value the server folds to a constant before it compares: it reads no column,
        /// row, aggregate or subquery, nor anything only the data source knows. Conditions
        /// inside it (a CASE's, a COALESCE's tests) may be constant too.
        bool IsConstantValue(const AEValueExpr* in_value)
        {
            // A missing value is not a constant, so the padding tests that ask about it answer no.
            if (nullptr == in_value)
            {
                return false;
            }
            // The walker takes a non-const node. The cast is sound because this loop reads node
            // kinds and changes nothing.
            AETreeWalker walker(const_cast<AEValueExpr*>(in_value));
            while (walker.HasMore())
            {
                const AENode* node = walker.GetNext();
                // Catches subqueries wherever they occur in the value, for instance inside a
                // condition of a CASE.
                if (node->IsRelationalExpr() || node->IsStatement() || node->IsQueryOperation())
                {
                    return false;
                }
                switch (node->GetNodeType())
                {
                    case AE_NT_VX_COLUMN:
                    case AE_NT_VX_PROXY_COLUMN:
                    case AE_NT_VX_AGGR_FN:
                    case AE_NT_VX_COUNTSTAR:
                    case AE_NT_VX_CUSTOM_AGGR_FN:
                    case AE_NT_VX_CUSTOM_SCALAR_FN:
                    case AE_NT_VX_NATIVE:
                    case AE_NT_VX_VALUE_SUBQUERY:
                    case AE_NT_VX_DEFAULT:
                        // One such node anywhere makes the whole value non-constant: 'a' || c is
                        // not a constant if c is a column.
                        return false;
                    // Everything not listed passes, which includes literals, parameters,
                    // arithmetic and built-in scalar functions. A new value kind therefore counts
                    // as constant until it is added to the cases above.
                    default:
                        break;
                }
            }
            return true;
        }
    }

    bool ETMaterializerUtils::ComparesBlankPadded(const AEValueExpr* in_left, const AEValueExpr* in_right)
    {
        const bool leftFixed = IsFixedLengthTextColumn(in_left);
        const bool rightFixed = IsFixedLengthTextColumn(in_right);
        // At least one side must be a fixed-length column, and the other must be one too or a
        // constant. A CHAR column against another CHAR column or against 'ab' is padded, in either
        // order. A CHAR column against a VARCHAR column is not, nor are two constants.
        return (leftFixed && (rightFixed || IsConstantValue(in_right))) || (rightFixed && IsConstantValue(in_left));
    }

    bool ETMaterializerUtils::ComparesListBlankPadded(const AEValueExpr* in_left, const AEValueList& in_list)
    {
        // The empty list must be caught here: the loop below would not run, both flags would stay
        // true, and the answer would be yes.
        if (!IsFixedLengthTextColumn(in_left) || (0 == in_list.GetSize()))
        {
            return false;
        }
        bool constants = true;
        bool columns = true;
        // Stops as soon as both flags are false, as no later element can turn one true again.
        for (std::size_t i = 0; (i < in_list.GetSize()) && (constants || columns); ++i)
        {
            const AEValueExpr* value = in_list.GetElement(i);
            constants = constants && IsConstantValue(value);
            columns = columns && IsFixedLengthTextColumn(value);
        }
        // The list must be all of one sort. With c and d as CHAR columns, c IN ('a', 'b') is
        // padded, but c IN (d, 'b') is not: d clears the first flag and 'b' clears the second.
        return constants || columns;
    }

    void ETMaterializerUtils::SplitFilterForPushDown(
        AEBooleanExpr* in_filter,
        std::vector<std::unique_ptr<ETPushDownFilter>>& io_filters)
    {
        KELVO_ASSERT(in_filter);
        // Depth first without recursion: a long chain of ANDs costs heap, not stack.
        std::vector<AEBooleanExpr*> pending{in_filter};
        while (!pending.empty())
        {
            AEBooleanExpr* node = pending.back();
            pending.pop_back();
            if (AE_NT_BX_AND == node->GetNodeType())
            {
                auto* conjunction = static_cast<AEBinaryBooleanExpr*>(node);
                // The right operand goes on the stack first so that the left one is taken off
                // first. That keeps the conjuncts in written order: (a AND b) AND c comes out as
                // a, b, c.
                pending.push_back(conjunction->GetRightOperand());
                pending.push_back(conjunction->GetLeftOperand());
                continue;
            }
            // The entry points into in_filter's tree and does not own the node, so that tree must
            // outlive io_filters. Anything that is not an AND, such as an OR, is offered whole.
            // Entries already in io_filters are kept.
            io_filters.push_back(std::make_unique<ETPushDownFilter>(node));
        }
    }

    void ETMaterializerUtils::PushDownThroughSubquery(
        ETMaterializer& in_materializer,
        AESubQuery* in_subQueryNode,
        IPushDownContainer* in_source,
        ETPushDownContainer& io_target,
        std::vector<std::unique_ptr<ETPushDownFilter>>& out_filters)
    {
        KELVO_ASSERT_MSG(nullptr != in_subQueryNode, "in_subQueryNode");
        // With no container above there is nothing to pass down, and both outputs are left
        // untouched.
        if (nullptr == in_source)
        {
            return;
        }
        AERelationalExpr* operand = FindReferenceableOperand(*in_subQueryNode);
        // Filters pass only through a projection, whose expressions they can be rewritten
        // over; a union's branches, tables and native queries are not rewritten into.
        if (AE_NT_RX_PROJECT == operand->GetNodeType())
        {
            // Rewriting hands replaced columns over to this statement, so one must be registered
            // with the executor context while filters are rewritten; RemoveProjections asserts
            // that it is not null.
            AEStatement* statement = in_materializer.GetExecutorContext()->GetCurrentlyMaterializingStatement();
            for (ETPushDownFilter* filter : in_source->GetFilters())
            {
                KELVO_ASSERT_MSG(nullptr != filter, "currFilter");
                // A filter that an operator has already taken must not be offered again, or two
                // operators would apply it.
                KELVO_ASSERT_MSG(!filter->WasPushedDown(), "!currFilter->WasPushedDown()");
                // A filter that does not mention the subquery has no column to rewrite. It goes on
                // as the original object, so it needs neither a copy nor a forwarded mark.
                if (!AETreeSearcher::IsRelationReferencedInSubTree(in_subQueryNode, filter->GetFilter()))
                {
                    io_target.AddFilter(filter);
                    continue;
                }
                auto rewritten = std::make_unique<RewrittenPushDownFilter>(
                    filter, RemoveProjections(statement, in_subQueryNode, static_cast<AEProject*>(operand), filter));
                out_filters.push_back(std::move(rewritten));
                // The container gets a raw pointer to the filter that out_filters owns. More
                // filters may be appended without moving it, since the vector holds pointers, but
                // the caller must keep out_filters alive for as long as io_target is used.
                io_target.AddFilter(out_filters.back().get());
            }
        }
        // The sort is handed on whatever kind the operand is, unlike the filters, which need a
        // projection.
        if (nullptr != in_source->GetSort())
        {
            io_target.SetSort(in_source->GetSort());
        }
    }

    std::unique_ptr<ETRelationalExpr> ETMaterializerUtils::MaterializeSeparately(ETMaterializer& in_materializer, AERelationalExpr* in_query)
    {
        KELVO_ASSERT_MSG(nullptr != in_query, "in_node");
        DSIExtMaterializerSource* executor = in_materializer.GetExecutorContext()->GetExecutor();
        KELVO_ASSERT_MSG(nullptr != executor, "executor");
        std::unique_ptr<ETMaterializer> separate = executor->CreateMaterializer();
        // Lending the context makes the subquery's memory consumers register in the scopes already
        // open, so they end up in the same statement's memory manager. Meanwhile in_materializer
        // has no context of its own.
        separate->TakeContextFrom(in_materializer);
        // Gives the context back on every way out, before the separate materializer goes:
        // unguarded, an error in the subquery would destroy the context with it.
        struct ContextReturn
        {
            ETMaterializer& m_home;
            ETMaterializer& m_away;

            ~ContextReturn()
            {
                // Runs after the return value has been built and before separate is destroyed,
                // because locals are destroyed in the reverse order of their declaration.
                // Declaring this guard ahead of separate would break that.
                m_home.TakeContextFrom(m_away);
            }
        } giveBack{in_materializer, *separate};
        // The null container keeps filters and sorts of the surrounding query from reaching this
        // one.
        return separate->MaterializeRelationalExpr(in_query, nullptr);
    }

    namespace
    {
        /// Every proxy column at or under the node, each checked to be of the scope.
        std::vector<AEProxyColumn*> ProxiesOf(AENode* in_node, const AEQueryScope& in_queryScope)
        {
            std::vector<AEProxyColumn*> proxies;
            std::vector<AENode*> pending{in_node};
            while (!pending.empty())
            {
                AENode* node = pending.back();
                pending.pop_back();
                // Absent children are skipped, and a null starting node simply gives an empty
                // result.
                if (nullptr == node)
                {
                    continue;
                }
                if (AE_NT_VX_PROXY_COLUMN == node->GetNodeType())
                {
                    auto* proxy = static_cast<AEProxyColumn*>(node);
                    KELVO_ASSERT_MSG(&in_queryScope == proxy->GetQueryScopeResolved().Get(),
                                     "&in_queryScope == proxyCol.GetQueryScopeResolved().Get()");
                    proxies.push_back(proxy);
                    // The walk does not go below a proxy column, so a proxy nested inside the
                    // expression it stands for is not collected.
                    continue;
                }
                for (std::uint32_t i = 0; i < node->GetChildCount(); ++i)
                {
                    pending.push_back(node->GetChild(i));
                }
            }
            return proxies;
        }
    }

    void ETMaterializerUtils::UpdateProxyColRefs(AENode* in_node, AERelationalExpr* in_relExpr, const AEQueryScope& in_queryScope)
    {
        KELVO_ASSERT_MSG(nullptr != in_relExpr, "in_relExpr");
        for (AEProxyColumn* proxy : ProxiesOf(in_node, in_queryScope))
        {
            // Each proxy is bound once. One that is bound already points to a tree passed over
            // twice, and binding it again would silently redirect it.
            KELVO_ASSERT_MSG(nullptr == proxy->GetRelationalExpr(), "!proxyCol.GetRelationalExpr()");
            proxy->SetRelationalExpr(in_relExpr);
        }
    }

    void ETMaterializerUtils::UpdateProxyColRefs(
        AENode* in_node,
        AERelationalExpr& io_relExpr,
        ETRelationalExpr* in_executionNode,
        const AEQueryScope& in_queryScope)
    {
        KELVO_ASSERT_MSG(nullptr != in_executionNode, "in_relExpr");
        const std::vector<AEProxyColumn*> proxies = ProxiesOf(in_node, in_queryScope);
        // All proxies are checked in a pass of their own, before the relation or any proxy is
        // changed.
        for (AEProxyColumn* proxy : proxies)
        {
            KELVO_ASSERT_MSG(nullptr == proxy->GetMaterializedRelationalExpr(), "!proxyCol.GetMaterializedRelationalExpr()");
        }
        // Recorded even when there are no proxies. It comes before the proxies are bound, as they
        // refer to the algebraic relation and reach the execution node through it.
        io_relExpr.SetExecutionNode(in_executionNode);
        for (AEProxyColumn* proxy : proxies)
        {
            proxy->SetMaterializedRelationalExpr(&io_relExpr);
        }
    }

    bool ETMaterializerUtils::IsCorrelated(AERelationalExpr* in_query)
    {
        KELVO_ASSERT_MSG(nullptr != in_query, "in_query");
        return AEUtils::ReadsEnclosingQuery(in_query);
    }

    void ETMaterializerUtils::RetypeUnlessParameterized(ETMaterializer& in_materializer, AEValueExpr& io_function)
    {
        // A function with a parameter inside keeps the metadata it has; any other has its type
        // worked out again from the data engine's context.
        if (!io_function.ContainsParameter())
        {
            AEDataEngineMetadataContext metadataContext(*in_materializer.GetExecutorContext()->GetDataEngineContext());
            io_function.UpdateMetadata(&metadataContext);
        }
    }

    std::unique_ptr<ETDistinctMove> ETMaterializerUtils::MakeDistinctMove(
        ETMaterializer& in_materializer,
        std::unique_ptr<ETRelationalExpr> in_sorted,
        AERelationalExpr& in_columnsOf,
        std::vector<std::uint16_t> in_columns,
        bool in_guaranteedNoLOB)
    {
        const Support::SharedPtr<DSIExtDataEngineContext>& engine = in_materializer.GetExecutorContext()->GetDataEngineContext();
        KELVO_ASSERT_MSG(!engine.IsNull(), "context");
        // Must be built before the constructor call below, which moves in_columns away while this
        // reads it through a pointer.
        std::unique_ptr<DSI::IColumns> distinctColumns = MakeColumnList(in_columnsOf, &in_columns);
        auto result = std::make_unique<ETDistinctMove>(
            std::move(in_sorted),
            distinctColumns.get(),
            std::move(in_columns),
            engine->GetCustomBehaviorProvider(),
            engine->GetConnectionProperty(DSI::DSI_CONN_NULL_COLLATION)->GetUInt16Value(),
            in_guaranteedNoLOB);
        // The node was given a bare pointer to the column list; this hands it the ownership as
        // well. Without it, the list would be destroyed on return and leave the node with a
        // dangling pointer.
        result->KeepColumns(std::move(distinctColumns));
        return result;
    }

    std::unique_ptr<ETRelationalExpr> ETMaterializerUtils::MakeRelationalCache(
        ETMaterializer& in_materializer,
        std::unique_ptr<ETRelationalExpr> in_operand,
        AERelationalExpr& in_columnsOf)
    {
        std::unique_ptr<DSI::IColumns> columns = MakeColumnList(in_columnsOf);
        const Support::SharedPtr<DSIExtExecutorContext>& context = in_materializer.GetExecutorContext();
        // The property is a number, and any value other than zero turns compression on.
        const bool compress =
            0 != context->GetDataEngineContext()->GetConnectionProperty(DSI::DSI_CONN_SHOULD_COMPRESS)->GetUInt16Value();
        // The cache receives plain pointers to the executor context and to the cancel flag inside
        // it, so the context has to outlive the cache.
        return std::make_unique<ETRelationalCache>(
            std::move(in_operand), std::move(columns), context.Get(), &context->GetCancelFlag(), compress);
    }

    std::unique_ptr<DSI::IColumns> ETMaterializerUtils::MakeColumnList(
        AERelationalExpr& in_relation,
        const std::vector<std::uint16_t>* in_selection)
    {
        auto columns = std::make_unique<DSI::DSIResultSetColumns>(true);
        // A null selection means all columns in their own order. An empty selection is something
        // else and gives a list without columns.
        if (nullptr == in_selection)
        {
            for (std::uint16_t column = 0; column < in_relation.GetColumnCount(); ++column)
            {
                columns->AddColumn(std::make_unique<AEColumnHolder>(in_relation.GetColumn(column)));
            }
            return columns;
        }
        // The list follows the order of the selection: {2, 0} gives the relation's column 2 first
        // and then column 0. A number that occurs twice is added twice.
        for (std::uint16_t column : *in_selection)
        {
            columns->AddColumn(std::make_unique<AEColumnHolder>(in_relation.GetColumn(column)));
        }
        return columns;
    }

    std::unique_ptr<AEBooleanExpr> ETMaterializerUtils::CloneBooleanExpr(const AEBooleanExpr* in_expr)
    {
        std::unique_ptr<AENode> copy = CloneSubtree(in_expr);
        KELVO_ASSERT_MSG(copy->IsBooleanExpr(), "copy->IsBooleanExpr()");
        // Ownership is released only after the kind check, and it passes straight into the typed
        // pointer.
        return std::unique_ptr<AEBooleanExpr>(static_cast<AEBooleanExpr*>(copy.release()));
    }

    bool ETMaterializerUtils::FindOperandColumnOffset(AERelationalExpr* in_relation, ETRelationalExpr* in_target, std::uint16_t& io_offset)
    {
        if (nullptr == in_relation)
        {
            return false;
        }
        // Tested before the kind of relation is considered, so a join or selection can itself be
        // the target. The target must not be null: a relation without an execution node would
        // compare equal to it.
        if (in_relation->GetExecutionNode() == in_target)
        {
            return true;
        }
        switch (in_relation->GetNodeType())
        {
            case AE_NT_RX_SELECT:
                // A selection drops rows but keeps its operand's columns in place, so it adds
                // nothing to the offset.
                return FindOperandColumnOffset(static_cast<AEUnaryRelationalExpr*>(in_relation)->GetOperand(), in_target, io_offset);
            case AE_NT_RX_CROSSJOIN:
            case AE_NT_RX_JOIN:
            {
                auto* join = static_cast<AEBinaryRelationalExpr*>(in_relation);
                // The left operand's columns come first in the joined row, so a match there needs
                // no shift. When the search fails, io_offset is left as it was.
                if (FindOperandColumnOffset(join->GetLeftOperand(), in_target, io_offset))
                {
                    return true;
                }
                std::uint16_t offset = 0;
                if (!FindOperandColumnOffset(join->GetRightOperand(), in_target, offset))
                {
                    return false;
                }
                // Adds the full width of the left operand. For (A JOIN B) JOIN C with three
                // columns in A and two in B, B starts at offset 3 and C at offset 5.
                io_offset = static_cast<std::uint16_t>(io_offset + join->GetLeftOperand()->GetColumnCount() + offset);
                return true;
            }
            // Other kinds, such as a projection or an aggregate, produce columns of their own, so
            // the position of a relation beneath them says nothing about the joined row.
            default:
                return false;
        }
    }

    void ETMaterializerUtils::UpdateColumnsForJoin(AENode* in_expression, AENode* in_skip, AERelationalExpr* in_join, ETRelationalExpr* in_joined)
    {
        KELVO_ASSERT_MSG(nullptr != in_join, "in_join");
        KELVO_ASSERT_MSG(
            (AE_NT_RX_JOIN == in_join->GetNodeType()) || (AE_NT_RX_CROSSJOIN == in_join->GetNodeType()), "in_join is a join");
        KELVO_ASSERT_MSG(nullptr != in_joined, "in_joined");
        if (nullptr == in_expression)
        {
            return;
        }
        // The nodes of the join's operands, sorted for the lookups below. Relations of
        // subqueries in the join's condition are not the join's: their columns stay.
        std::vector<ETRelationalExpr*> inside;
        auto* join = static_cast<AEBinaryRelationalExpr*>(in_join);
        for (AERelationalExpr* operand : {join->GetLeftOperand(), join->GetRightOperand()})
        {
            for (AERelationalExpr* relation : AETreeSearcher::GetAllRelationsInSubtree(operand))
            {
                // Relations that have not been materialized are left out, which also keeps null
                // out of the lookup table.
                if (nullptr != relation->GetExecutionNode())
                {
                    inside.push_back(relation->GetExecutionNode());
                }
            }
        }
        std::sort(inside.begin(), inside.end());
        std::vector<AENode*> pending{in_expression};
        while (!pending.empty())
        {
            AENode* node = pending.back();
            pending.pop_back();
            // The subtree at in_skip is left out as a whole, since its children are not pushed
            // either.
            if ((nullptr == node) || (node == in_skip))
            {
                continue;
            }
            if (AE_NT_VX_COLUMN == node->GetNodeType())
            {
                auto* column = static_cast<AEColumn*>(node);
                // The relation recorded on the column comes first, because an inner join may have
                // redirected the column already. Only a column without one falls back to the
                // execution node of the relation it names.
                ETRelationalExpr* reads = ETRelationalExpr::Of(column->GetMaterializedRelation());
                if ((nullptr == reads) && (nullptr != column->GetNamedRelationalExpr()))
                {
                    reads = column->GetNamedRelationalExpr()->GetExecutionNode();
                }
                // A column that reads in_joined already is passed over, so a second visit does not
                // shift its number twice. Columns of relations outside the join, such as those of
                // an enclosing query, are not in the table and keep their binding.
                if ((nullptr != reads) && (reads != in_joined) && std::binary_search(inside.begin(), inside.end(), reads))
                {
                    const std::uint16_t number = column->GetColumnNum();
                    std::uint16_t offset = 0;
                    const bool found = FindOperandColumnOffset(in_join, reads, offset);
                    column->SetMaterializedRelation(in_joined);
                    // If the left operand has three columns, column 1 of the right operand becomes
                    // column 3 + 1 = 4 of the joined row. Where no offset is found, as for a
                    // relation beneath a projection, the number stays as it is. Relation and
                    // number must change together, since the new number is valid only for
                    // in_joined.
                    column->SetColumnNum(found ? static_cast<std::uint16_t>(offset + number) : number);
                }
            }
            // Children pushed last first, so that the walk is in pre-order.
            for (std::uint32_t i = node->GetChildCount(); i > 0; --i)
            {
                pending.push_back(node->GetChild(i - 1));
            }
        }
    }
}
