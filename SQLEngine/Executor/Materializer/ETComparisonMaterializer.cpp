/*
 * Builds executor nodes for comparisons, IN predicates and quantified comparisons. In all three
 * the coerced type stored on the predicate governs: the left value is converted to it, and so is
 * the other side, be it a value, a list or a one-column subquery. Subqueries are built apart from
 * the enclosing query by DoMaterialize and then adapted by MaterializeSubquery. The factories
 * finally pick the typed node, helped by the predicate mode flag of the data engine context.
 */
#include "SQLEngine/Executor/Materializer/ETComparisonMaterializer.h"

#include "SQLEngine/AEProcessor/AETree/AEInvalidAetException.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEComparison.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEInPredicate.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEQuantifiedComparison.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"
#include "DSI/IColumn.h"
#include "DSI/IConnection.h"
#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"
#include "SQLEngine/Executor/ETree/Relational/ETRelationalConvert.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/DSIExt/DSIExtExecutorContext.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Executor/ETree/Boolean/ETComparisonFactory.h"
#include "SQLEngine/Executor/ETree/Boolean/ETQuantifiedComparison.h"
#include "SQLEngine/Executor/ETree/Boolean/ETInVLPredicate.h"
#include "SQLEngine/DSIExt/DSIExtOperatorFunctorFactory.h"
#include "SQLEngine/Executor/Materializer/ETMaterializer.h"
#include "SQLEngine/Executor/Materializer/ETMaterializerUtils.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// The single value of one side; a row of several values cannot be compared here.
        AEValueExpr* SingleValue(AEValueList* in_side, const char* in_what)
        {
            // A missing side and an empty one are refused with the same error as a real row: (a,
            // b) = (1, 2) fails on its left side, whose size is 2.
            if ((nullptr == in_side) || (1U != in_side->GetSize()))
            {
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_ROW_CONSTRUCTOR_NOT_SUPPORTED));
            }
            AEValueExpr* value = in_side->GetElement(0);
            KELVO_ASSERT_MSG(nullptr != value, in_what);
            return value;
        }

        /// The operand's node delivering the comparison type.
        ETValueExprPtr MaterializeConverted(ETMaterializer& in_materializer, AEValueExpr* in_operand, Support::SqlTypeMetadata* in_type)
        {
            // The conversion starts from the type on the algebraic operand, so that type has to
            // describe what the materialized node delivers.
            return ETMaterializerUtils::AddConversionNode(
                in_materializer.MaterializeValueExpr(in_operand),
                in_operand->GetMetadata(),
                in_type,
                in_materializer.GetExecutorContext()->GetWarningListener(),
                in_materializer.GetConnection());
        }
    }

    namespace
    {
        /// The list's values, each converted to the comparison type, for an IN-list node.
        std::unique_ptr<ETValueList> MaterializeInValueList(
            AEValueList* in_list,
            Support::SqlTypeMetadata* in_metadata,
            Support::IWarningListener* in_warningListener,
            ETMaterializer* in_materializer)
        {
            KELVO_ASSERT_MSG(nullptr != in_list, "in_list");
            KELVO_ASSERT_MSG(nullptr != in_metadata, "in_metadata");
            KELVO_ASSERT_MSG(nullptr != in_materializer, "in_materializer");
            auto values = std::make_unique<ETValueList>();
            // The values are added in written order, one node per element with duplicates kept; an
            // empty list gives an empty ETValueList.
            for (std::size_t i = 0; i < in_list->GetSize(); ++i)
            {
                AEValueExpr* element = in_list->GetElement(i);
                KELVO_ASSERT_MSG(nullptr != element, "element");
                values->AddNode(ETMaterializerUtils::AddConversionNode(
                    in_materializer->MaterializeValueExpr(element),
                    element->GetMetadata(),
                    in_metadata,
                    in_warningListener,
                    in_materializer->GetConnection()));
            }
            return values;
        }
    }

    ETComparisonMaterializer::ETComparisonMaterializer(ETMaterializer* in_materializer) : m_materializer(in_materializer)
    {
        if (nullptr == in_materializer)
        {
            SETHROW_INVALID_ARG();
        }
    }

    ETBooleanExprPtr ETComparisonMaterializer::Materialize(AEComparison* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        // Both sides are checked before anything is built.
        AEValueExpr* leftAE = SingleValue(in_node->GetLeftOperand(), "aeLOperand");
        AEValueExpr* rightAE = SingleValue(in_node->GetRightOperand(), "aeROperand");
        // The factory copies the types it keeps; the predicate's own stay unchanged.
        auto* type = const_cast<Support::SqlTypeMetadata*>(in_node->GetCoercedMetadata());
        // The column metadata, unlike the type, is not checked for null here; it is handed on to
        // the factory as it is.
        DSI::DSIColumnMetadata* column = in_node->GetCoercedColumnMetadata();
        KELVO_ASSERT_MSG(nullptr != type, "comparisonMetadata");
        // Both operands must deliver the same type before the factory is called, as it receives
        // one type for the two sides. If the coerced type is INTEGER, a SMALLINT column and an
        // INTEGER literal both reach it as INTEGER.
        ETValueExprPtr left = MaterializeConverted(*m_materializer, leftAE, type);
        ETValueExprPtr right = MaterializeConverted(*m_materializer, rightAE, type);
        // The last argument asks for blank-padded comparison, under which 'ab' and 'ab  ' are
        // equal. A predicate that compares text exactly switches it off whatever the operands'
        // types say.
        return ETComparisonFactory::MakeNewComparison(
            in_node->GetComparisonType(),
            type,
            column,
            left,
            right,
            m_materializer->GetOperatorHook(),
            m_materializer->GetExecutorContext()->GetDataEngineContext()->GetPredicateModeFlag(),
            !in_node->ComparesTextExactly() && ETMaterializerUtils::ComparesBlankPadded(leftAE, rightAE));
    }

    // The left value is converted once, before the kind of the right side is looked at, because
    // the list and the subquery forms both need it in the comparison type.
    ETBooleanExprPtr ETComparisonMaterializer::Materialize(AEInPredicate* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        AEValueExpr* leftAE = SingleValue(in_node->GetLeftOperand(), "aeLOperand");
        auto* type = const_cast<Support::SqlTypeMetadata*>(in_node->GetCoercedMetadata());
        DSI::DSIColumnMetadata* column = in_node->GetCoercedColumnMetadata();
        KELVO_ASSERT_MSG(nullptr != type, "comparisonMetadata");
        AENode* right = in_node->GetRightOperand();
        KELVO_ASSERT_MSG(nullptr != right, "aeROperand");
        ETValueExprPtr left = MaterializeConverted(*m_materializer, leftAE, type);
        switch (right->GetNodeType())
        {
            case AE_NT_VALUELIST:
            {
                auto* values = static_cast<AEValueList*>(right);
                std::unique_ptr<IETComparisonFunctor> equality;
                // The hook is optional, and with one present the functor may still come back
                // empty; both cases leave equality unset and lead to the chain of equalities
                // below.
                if (nullptr != m_materializer->GetOperatorHook())
                {
                    m_materializer->GetOperatorHook()->CreateComparisonFunctor(equality, SE_COMP_EQ, type, column);
                }
                if (equality)
                {
                    // The node takes ownership of the converted list and of the functor, and it
                    // compares in the one type given here, so the list elements have to be
                    // converted to that type as well as the left value.
                    return ETBooleanExprPtr(new ETInVLPredicate(
                        type,
                        left,
                        MaterializeInValueList(values, type, m_materializer->GetExecutorContext()->GetWarningListener(), m_materializer),
                        std::move(equality)));
                }
                // Here the algebraic list is passed on unconverted, together with the comparison
                // type and the left node that already delivers it. Blank padding is decided over
                // the left operand and the whole list, so one answer covers every equality in the
                // chain.
                return ETMaterializerUtils::InListOfEqualities(
                    *m_materializer, values, left, type, column, ETMaterializerUtils::ComparesListBlankPadded(leftAE, *values));
            }
            // A table named directly on the right side is handled like a subquery; the difference
            // shows up in MaterializeSubquery, which may put a cache over it.
            case AE_NT_RX_SUBQUERY:
            case AE_NT_RX_TABLE:
                // The cancel flag is passed by address, so a cancel raised after this call can be
                // seen through it; the executor context has to outlive the node for that.
                return ETComparisonFactory::MakeNewInPredicate(
                    type,
                    column,
                    left,
                    MaterializeSubquery(static_cast<AERelationalExpr*>(right), type),
                    m_materializer->GetOperatorHook(),
                    m_materializer->GetExecutorContext()->GetDataEngineContext()->GetPredicateModeFlag(),
                    &m_materializer->GetExecutorContext()->GetCancelFlag());
            default:
                AEThrowInvalidAet(AEInvalidAetException(SEMakeSourceParams(__FILE__, __LINE__)));
        }
    }

    // No operator hook is passed on for this form, unlike for plain comparisons and IN, so a
    // functor supplied by the data engine does not come into play here.
    ETBooleanExprPtr ETComparisonMaterializer::Materialize(AEQuantifiedComparison* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        AEValueExpr* leftAE = SingleValue(in_node->GetLeftOperand(), "aeLOperand");
        auto* type = const_cast<Support::SqlTypeMetadata*>(in_node->GetCoercedMetadata());
        KELVO_ASSERT_MSG(nullptr != type, "comparisonMetadata");
        AERelationalExpr* query = in_node->GetRightOperand();
        KELVO_ASSERT_MSG(nullptr != query, "aeROperand");
        ETValueExprPtr left = MaterializeConverted(*m_materializer, leftAE, type);
        // Every quantifier other than ALL is treated as ANY. For subquery values 1 and 5 and x =
        // 4, x > ALL is false because 4 > 5 fails, while x > ANY is true because 4 > 1 holds.
        return ETComparisonFactory::MakeNewQuantifiedComparison(
            (SE_CQ_ALL == in_node->GetQuantifier()) ? ET_QUANTIFIER_ALL : ET_QUANTIFIER_ANY,
            in_node->GetComparisonType(),
            type,
            in_node->GetCoercedColumnMetadata(),
            left,
            MaterializeSubquery(query, type),
            m_materializer->GetExecutorContext()->GetDataEngineContext()->GetPredicateModeFlag(),
            &m_materializer->GetExecutorContext()->GetCancelFlag());
    }

    std::unique_ptr<ETRelationalExpr> ETComparisonMaterializer::DoMaterialize(AERelationalExpr* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        return ETMaterializerUtils::MaterializeSeparately(*m_materializer, in_node);
    }

    // The column type is read from the algebraic query, not from the operator, to decide whether a
    // conversion layer is needed.
    std::unique_ptr<ETRelationalExpr> ETComparisonMaterializer::MaterializeSubquery(
        AERelationalExpr* in_query,
        Support::SqlTypeMetadata* in_type)
    {
        std::unique_ptr<ETRelationalExpr> node = DoMaterialize(in_query);
        // One left value is compared with one column, and the code below looks at column 0 alone;
        // a wider subquery would leave its other columns without a target type in the conversion.
        KELVO_ASSERT_MSG(1 == in_query->GetColumnCount(), "1 == subquery.GetColumnCount()");
        if (!ETMaterializerUtils::IsMetadataEqual(in_query->GetColumn(0)->GetMetadata(), in_type))
        {
            // The comparison type belongs to the predicate, which outlives the operator.
            DSI::IConnection* connection = m_materializer->GetConnection();
            // The type list has one entry to match the single column, and the converting operator
            // takes over the subquery's operator. This path returns at once, so the cache below is
            // never placed over or under a conversion.
            return std::make_unique<ETRelationalConvert>(
                std::vector<Support::SqlTypeMetadata*>{in_type},
                std::move(node),
                m_materializer->GetExecutorContext()->GetWarningListener(),
                connection->GetSqlConverterFactory(),
                connection->GetSqlDataFactory());
        }
        if (AE_NT_RX_TABLE == in_query->GetNodeType())
        {
            // A bare table is read again for every row of the outer query otherwise.
            node = ETMaterializerUtils::MakeRelationalCache(*m_materializer, std::move(node), *in_query);
        }
        return node;
    }
}
