/*
 * Implements three value nodes that reduce many rows to one value: the built-in set functions,
 * aggregates supplied by the data engine, and a subquery used as a value. Each constructor fixes
 * the result type and the column metadata, so a node is fully typed once built, and cloning copies
 * that result. For the built-in functions the operand type is checked first, then the coercion
 * handler is asked, and the fixed rules apply only if it gives no answer. A custom aggregate takes
 * its type from the function object, and a subquery from its first column.
 */
#include "SQLEngine/AEProcessor/AETree/Value/AEAggrFunction.h"

#include <algorithm>

#include <sqlext.h>

#include "SQLEngine/AEProcessor/AETree/AEInvalidAetException.h"
#include "SQLEngine/AEProcessor/AETree/AEMetadataUtils.h"
#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Common/SEUtilities.h"
#include "SQLEngine/DSIExt/DSIExtCustomFunctions.h"
#include "SQLEngine/DSIExt/ICoercionHandler.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"
#include "Support/SingletonWrapperT.h"
#include "Support/TypedDataWrapper/SqlDataTypeUtilities.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;
    using Support::SqlTypeMetadata;

    namespace
    {
        constexpr const char* AGGR_FN_UNIT = "AEAggrFunction";
        constexpr const char* CUSTOM_AGGR_FN_UNIT = "AECustomAggregateFn";

        // Set function ids.
        constexpr std::int32_t AGGR_AVG = 0;
        constexpr std::int32_t AGGR_COUNT = 1;
        // Id 2 has no constant here, and the AEAggrFunction constructor refuses it.
        constexpr std::int32_t AGGR_MAX = 3;
        constexpr std::int32_t AGGR_MIN = 4;
        constexpr std::int32_t AGGR_STDDEV = 5;
        constexpr std::int32_t AGGR_STDDEV_POP = 6;
        constexpr std::int32_t AGGR_SUM = 7;
        constexpr std::int32_t AGGR_VAR = 8;
        constexpr std::int32_t AGGR_VAR_POP = 9;

        /// The digits an average adds to the precision and the scale of its operand.
        constexpr std::int16_t AVG_EXTRA_DIGITS = 4;

        /// The digits a sum adds to the precision of its operand.
        constexpr std::int16_t SUM_EXTRA_DIGITS = 10;

        /// The precision of a statistical function over exact numbers, and the divisor scale
        /// its result scale is computed with.
        constexpr std::int16_t STATISTIC_PRECISION = 38;
        constexpr std::int16_t STATISTIC_DIVISOR_SCALE = 10;
        constexpr std::int32_t DIVIDE_OPERATOR = 3;

        bool IsStatistic(std::int32_t in_id)
        {
            return (AGGR_STDDEV == in_id) || (AGGR_STDDEV_POP == in_id) || (AGGR_VAR == in_id) || (AGGR_VAR_POP == in_id);
        }

        // Called from the initializer list, so a missing operand is reported with this exception
        // before the base class receives it.
        AEValueExprPtr CheckedOperand(AEValueExprPtr in_operand)
        {
            if (in_operand.IsNull())
            {
                PS_THROW_INVALID_OPR("InitializeMetadata", AGGR_FN_UNIT);
            }
            return in_operand;
        }

        // The caller passes its own line, so the exception points at the check that failed and not
        // at this helper.
        [[noreturn]] void ThrowInvalidAet(int in_line)
        {
            AEThrowInvalidAet(AEInvalidAetException(SEMakeSourceParams(AGGR_FN_UNIT, in_line)));
        }

        kelvo_wstring QuantifierText(std::int32_t in_quantifier)
        {
            switch (in_quantifier)
            {
                case SE_SQ_ALL:
                    return kelvo_wstring(u"ALL");
                case SE_SQ_DISTINCT:
                    return kelvo_wstring(u"DISTINCT");
                default:
                    KELVO_ASSERT_MSG(false, "Invalid enum value %lld", static_cast<long long>(in_quantifier));
                    return kelvo_wstring();
            }
        }

        // The result of a function is not a column of any table, so the name and its qualifiers
        // are cleared. Everything else the operand's column metadata carries stays in the copy.
        std::unique_ptr<DSI::DSIColumnMetadata> UnnamedCopy(const DSI::DSIColumnMetadata& in_source)
        {
            std::unique_ptr<DSI::DSIColumnMetadata> copy = in_source.Clone();
            copy->m_unnamed = true;
            copy->m_name = kelvo_wstring();
            copy->m_tableName = kelvo_wstring();
            copy->m_schemaName = kelvo_wstring();
            copy->m_catalogName = kelvo_wstring();
            return copy;
        }
    }

    AEAggrFunction::AEAggrFunction(std::int32_t in_aggrFnId, SESetQuantifier in_setQuantifier, AEValueExprPtr in_operand, ICoercionHandler* in_coercionHandler)
        : AEUnaryValueExpr(CheckedOperand(std::move(in_operand))),
          m_aggrFnId(in_aggrFnId),
          m_setQuantifier(in_setQuantifier),
          m_coercionHandler(in_coercionHandler)
    {
        // Valid ids run from 0 to 9 with a gap at 2, so the range test alone is not enough.
        if ((in_aggrFnId < AGGR_AVG) || (in_aggrFnId > AGGR_VAR_POP) || (2 == in_aggrFnId))
        {
            ThrowInvalidAet(__LINE__);
        }
        // The name must be set before Validate, because a refused operand puts it in the error
        // text. Validate in turn must precede InitializeMetadata, so the handler is not asked
        // about a type the function refuses.
        m_functionStr = SEGetStringForAggrFn(in_aggrFnId);
        Validate();
        InitializeMetadata();
    }

    void AEAggrFunction::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitAggrFunction(this);
    }

    AENode* AEAggrFunction::Clone() const
    {
        return new AEAggrFunction(*this);
    }

    kelvo_wstring AEAggrFunction::GetLogString() const
    {
        return kelvo_wstring(AEGetNodeLogText(AE_NT_VX_AGGR_FN)) + m_functionStr + kelvo_wstring(u" ") + QuantifierText(m_setQuantifier);
    }

    // Compares this node alone; the operand plays no part in the answer.
    bool AEAggrFunction::IsEqual(const AENode* in_another) const
    {
        KELVO_ASSERT_MSG(in_another, "in_another");
        if (AE_NT_VX_AGGR_FN != in_another->GetNodeType())
        {
            return false;
        }
        // The cast depends on the node type test above.
        const AEAggrFunction& other = *in_another->GetAsValueExpr()->GetAsAggrFunction();
        return (m_aggrFnId == other.m_aggrFnId) && (m_setQuantifier == other.m_setQuantifier);
    }

    SqlTypeMetadata* AEAggrFunction::GetMetadata() const
    {
        // Names AEValueExpr explicitly to pass over the direct base AEUnaryValueExpr, so the type
        // set by InitializeMetadata is what callers see.
        return AEValueExpr::GetMetadata();
    }

    DSI::DSIColumnMetadata* AEAggrFunction::GetColumnMetadata() const
    {
        return AEValueExpr::GetColumnMetadata();
    }

    void AEAggrFunction::ThrowRefusedOperand() const
    {
        const std::int16_t sqlType = GetOperand()->GetMetadata()->GetSqlType();
        const kelvo_wstring typeName(Support::SingletonWrapperT<Support::SqlDataTypeUtilities>::GetInstance()->GetStringForSqlType(sqlType));
        SETHROW_SQL_ERROR(SESqlError(SE_ERR_INVALID_OPERAND_TYPE_FOR_SET_FN), AEMakeTextParams({typeName, m_functionStr}));
    }

    void AEAggrFunction::Validate()
    {
        // COUNT accepts an operand of whatever type.
        if (AGGR_COUNT == m_aggrFnId)
        {
            return;
        }
        const SqlTypeMetadata& type = *GetOperand()->GetMetadata();
        bool accepted = true;
        if ((AGGR_AVG == m_aggrFnId) || (AGGR_SUM == m_aggrFnId))
        {
            // This is a list of exclusions, so intervals pass, and so does a type nobody listed.
            // If such a type has no rule in InitializeMetadata and the handler gives no answer, it
            // is refused there instead.
            accepted = !(type.IsBinaryType() || type.IsCharacterType() || type.IsWideCharacterType() || type.IsDateTimeType());
        }
        else if ((AGGR_MAX == m_aggrFnId) || (AGGR_MIN == m_aggrFnId))
        {
            // Only the long binary type is refused; character, date and shorter binary operands
            // can be compared for a maximum or minimum.
            accepted = (SQL_LONGVARBINARY != type.GetSqlType());
        }
        else if (IsStatistic(m_aggrFnId))
        {
            // Here the accepted types are listed, unlike for AVG and SUM, so intervals and dates
            // are refused.
            accepted = (SQL_BIT == type.GetSqlType()) || type.IsIntegerType() || type.IsApproximateNumericType() || type.IsExactNumericType();
        }
        else
        {
            ThrowInvalidAet(__LINE__);
        }
        if (!accepted)
        {
            ThrowRefusedOperand();
        }
    }

    void AEAggrFunction::InitializeMetadata()
    {
        const AEValueExpr& operand = *GetOperand();
        const SqlTypeMetadata& type = *operand.GetMetadata();
        // Cleared first because an empty m_typeMetadata is the sign, further down, that the
        // handler gave no answer.
        m_typeMetadata.reset();
        if (nullptr != m_coercionHandler)
        {
            // An answer from the handler replaces the fixed rules entirely, for every function
            // including COUNT.
            std::unique_ptr<SqlTypeMetadata> answer = m_coercionHandler->CoerceAggrFnType(m_aggrFnId, &type);
            if (answer)
            {
                SetTypeMetadata(std::move(answer));
            }
        }
        if (!m_typeMetadata)
        {
            std::unique_ptr<SqlTypeMetadata> result;
            if ((AGGR_AVG == m_aggrFnId) || (AGGR_SUM == m_aggrFnId))
            {
                if (type.IsExactNumericType())
                {
                    result = AEMetadataUtils::MakeMetadata(SQL_DECIMAL, false);
                    // The server's types: a sum ten digits wider, an average four digits
                    // wider and four more decimals, each bounded to 38 digits.
                    const auto bounded = [](std::int32_t in_digits) {
                        // The sum is formed in 32 bits and bounded before it is narrowed to 16.
                        return static_cast<std::int16_t>(std::min<std::int32_t>(in_digits, AE_SERVER_MAX_PRECISION));
                    };
                    if (AGGR_SUM == m_aggrFnId)
                    {
                        // SUM over DECIMAL(10,2) gives DECIMAL(20,2). Over DECIMAL(30,2) the 40
                        // digits are cut to 38 and the scale stays 2.
                        result->SetPrecision(bounded(type.GetPrecision() + SUM_EXTRA_DIGITS));
                        result->SetScale(bounded(type.GetScale()));
                    }
                    else
                    {
                        // AVG over DECIMAL(10,2) gives DECIMAL(14,6). Over DECIMAL(38,2) the
                        // precision cannot grow, so the result is DECIMAL(38,6) and the four new
                        // decimals come out of the whole digits, leaving 32 where there were 36.
                        result->SetPrecision(bounded(type.GetPrecision() + AVG_EXTRA_DIGITS));
                        result->SetScale(bounded(type.GetScale() + AVG_EXTRA_DIGITS));
                    }
                }
                else if ((AGGR_SUM == m_aggrFnId) && (type.IsIntegerType() || (SQL_BIT == type.GetSqlType())))
                {
                    // The server's exact sum of integers (a bit counts as 0 or 1).
                    result = AEMetadataUtils::MakeMetadata(SQL_BIGINT, false);
                }
                else if (type.IsApproximateNumericType() || type.IsIntegerType() || (SQL_BIT == type.GetSqlType()))
                {
                    // Integers and bits arrive here only for AVG, since the branch above has taken
                    // them for SUM. The average of 1 and 2 can therefore be 1.5.
                    result = AEMetadataUtils::MakeMetadata(SQL_DOUBLE, false);
                }
                else if (type.IsIntervalType())
                {
                    // A sum or average of intervals is an interval of the operand's own type.
                    result = type.Clone();
                }
                else
                {
                    // Reached by types that Validate does not exclude but that have no rule here.
                    ThrowRefusedOperand();
                }
            }
            else if (AGGR_COUNT == m_aggrFnId)
            {
                // The operand's type has no influence on a count.
                result = AEMetadataUtils::MakeMetadata(SQL_BIGINT, true);
            }
            else if ((AGGR_MAX == m_aggrFnId) || (AGGR_MIN == m_aggrFnId))
            {
                // The result is one of the operand's values, so its type is taken over whole, with
                // length, precision and scale.
                result = type.Clone();
            }
            else if (IsStatistic(m_aggrFnId))
            {
                if (type.IsExactNumericType())
                {
                    result = AEMetadataUtils::MakeMetadata(SQL_DECIMAL, false);
                    result->SetPrecision(STATISTIC_PRECISION);
                    // The precision is fixed at 38 whatever the operand's is, so only the
                    // operand's scale can change the result.
                    result->SetScale(AEMetadataUtils::CalcScale(
                        DIVIDE_OPERATOR, STATISTIC_PRECISION, STATISTIC_DIVISOR_SCALE, type.GetScale(), 0));
                }
                else
                {
                    // Integers, bits and approximate numbers are left for this branch, as Validate
                    // has refused the rest.
                    result = AEMetadataUtils::MakeMetadata(SQL_DOUBLE, false);
                }
            }
            else
            {
                ThrowInvalidAet(__LINE__);
            }
            SetTypeMetadata(std::move(result));
        }
        // Done whether the type came from the handler or from the rules. The copy is made first,
        // because the handler then adjusts it in place with the operand's own column metadata as
        // its source.
        m_colMetadata = UnnamedCopy(*operand.GetColumnMetadata());
        if (nullptr != m_coercionHandler)
        {
            m_coercionHandler->CoerceAggrFnColumnMetadata(m_aggrFnId, operand.GetColumnMetadata(), m_colMetadata.get());
        }
    }

    AECustomAggregateFn::AECustomAggregateFn(const Support::SharedPtr<DSIExtCustomAggregateFunction>& in_function, AEValueExprPtr in_argument)
        : AECustomAggregateFnBase(std::move(in_argument)), m_function(in_function)
    {
        // The argument has already gone to the base class, so this check covers the function
        // alone.
        if (m_function.IsNull())
        {
            PS_THROW_INVALID_ARG(CUSTOM_AGGR_FN_UNIT);
        }
        // The name is kept in the node, so logging and IsEqual do not ask the function for it
        // again.
        m_function->GetName(m_functionName);
        // The node owns a clone, separate from the metadata the function holds and may change in
        // UpdateMetadata.
        SetTypeMetadata(m_function->GetResultMetadata()->Clone());
        m_colMetadata->m_collatingCoercibility = 0;
    }

    AECustomAggregateFn::AECustomAggregateFn(const AECustomAggregateFn& in_other) = default;

    AECustomAggregateFn::~AECustomAggregateFn() = default;

    void AECustomAggregateFn::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitCustomAggregateFn(this);
    }

    AENode* AECustomAggregateFn::Clone() const
    {
        // The default copy constructor copies the shared pointer, so the copy and this node refer
        // to the same function object.
        return new AECustomAggregateFn(*this);
    }

    kelvo_wstring AECustomAggregateFn::GetLogString() const
    {
        return kelvo_wstring(AEGetNodeLogText(AE_NT_VX_CUSTOM_AGGR_FN)) + m_functionName + kelvo_wstring(u" ") +
               QuantifierText(m_function->GetSetQuantifier());
    }

    bool AECustomAggregateFn::IsEqual(const AENode* in_another) const
    {
        KELVO_ASSERT_MSG(in_another, "in_another");
        if (AE_NT_VX_CUSTOM_AGGR_FN != in_another->GetNodeType())
        {
            return false;
        }
        // The name and quantifier are compared, not the function objects, so two nodes with
        // separate objects can still be equal.
        const AECustomAggregateFn& other = *in_another->GetAsValueExpr()->GetAsCustomAggregateFn();
        return (m_functionName == other.m_functionName) && (m_function->GetSetQuantifier() == other.m_function->GetSetQuantifier());
    }

    void AECustomAggregateFn::UpdateMetadata(AEMetadataContext* /* in_context */)
    {
        // The function takes a list of argument types; this node has one argument, so the list has
        // one entry.
        const std::vector<const SqlTypeMetadata*> types{GetOperand()->GetMetadata()};
        // The stored type is replaced only when the function reports a change; otherwise the node
        // keeps the one it has.
        if (m_function->UpdateMetadata(types, false))
        {
            SetTypeMetadata(m_function->GetResultMetadata()->Clone());
        }
    }

    AEValueSubQuery::AEValueSubQuery(AERelationalExprPtr in_subquery, bool in_hasCommonTableExprScope)
        : AEValueSubQueryBase(std::move(in_subquery)), m_hasCommonTableExprScope(in_hasCommonTableExprScope)
    {
        AERelationalExpr& subquery = *GetOperand();
        // Column 0 supplies the type below, so a subquery without columns cannot be used here.
        KELVO_ASSERT_MSG(subquery.GetColumnCount() >= 1, "m_operand->GetColumnCount() >= 1");
        if (m_hasCommonTableExprScope)
        {
            // Only the tables are read again for every outer row; the WITH scope itself is
            // set up once.
            AETreeWalker walker(&subquery);
            // The walk covers the whole tree, so tables nested in joins or deeper subqueries are
            // marked too, while the other nodes are left as they are.
            while (walker.HasMore())
            {
                AENode* node = walker.GetNext();
                if (AE_NT_RX_TABLE == node->GetNodeType())
                {
                    node->GetAsRelationalExpr()->SetIsRescanned(true);
                }
            }
        }
        else
        {
            // Without a WITH scope only the root is marked here.
            subquery.SetIsRescanned(true);
        }
        // Further columns of the subquery have no effect on this node's type.
        const DSI::IColumn& first = *subquery.GetColumn(0);
        SetTypeMetadata(first.GetMetadata()->Clone());
        AEUtils::CopyColMetadata(&first, m_colMetadata.get());
    }

    void AEValueSubQuery::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitValueSubQuery(this);
    }

    AENode* AEValueSubQuery::Clone() const
    {
        return new AEValueSubQuery(*this);
    }

    kelvo_wstring AEValueSubQuery::GetLogString() const
    {
        return kelvo_wstring(AEGetNodeLogText(AE_NT_VX_VALUE_SUBQUERY));
    }
}
