// The kinds of the engine's materializer that the data engine extends (custom and native
// functions), simple CASE, the rows of an INSERT and UNPIVOT.

#include "SQLEngine/Executor/Materializer/ETKelvoMaterializer.h"

#include <algorithm>

#include "DSI/IColumns.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEInsertionTable.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AENativeRelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEPivot.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "DSI/IConnection.h"
#include "SQLEngine/Executor/ETree/Relational/ETRelationalConvert.h"
#include "SQLEngine/Executor/ETree/Relational/ETUnpivot.h"
#include "SQLEngine/AEProcessor/AETree/Value/AECase.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEScalarFn.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/DSIExt/DSIExtExecutorContext.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Executor/ETree/Boolean/ETComparisonFactory.h"
#include "SQLEngine/Executor/ETree/Relational/ETTableConstructor.h"
#include "SQLEngine/Executor/ETree/Value/ETCase.h"
#include "SQLEngine/Executor/ETree/Value/ETNativeValueExpr.h"
#include "SQLEngine/Executor/ETree/Value/ETNull.h"
#include "SQLEngine/Executor/ETree/Value/ScalarFn/ETCustomFn.h"
#include "SQLEngine/Executor/Materializer/ETMaterializerUtils.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// The CASE whose WHEN list holds the clause.
        AESimpleCase& OwningCase(AESimpleWhenClause& in_clause)
        {
            // The clause's parent is the WHEN list and the list's parent is the CASE, so the owner
            // sits two levels up. The null test on the list lets a clause without a parent reach
            // the assertion below instead of dereferencing null.
            AENode* list = in_clause.GetParent();
            AENode* owner = (nullptr != list) ? list->GetParent() : nullptr;
            // The cast that follows is unchecked; this test of the node kind is what justifies it.
            KELVO_ASSERT_MSG((nullptr != owner) && (AE_NT_VX_SIMPLE_CASE == owner->GetNodeType()), "simpleCaseAE");
            return static_cast<AESimpleCase&>(*owner);
        }

        /// The value converted to the type unless it is NULL, which any comparison takes.
        ETValueExprPtr ConvertUnlessNull(ETKelvoMaterializer& in_materializer, AEValueExpr& in_value, Support::SqlTypeMetadata* in_type)
        {
            // The test for NULL is made on the execution node, after materializing, while
            // IsNullWhen asks the algebraic node. The value therefore has to be built before it is
            // known whether a conversion goes on top.
            ETValueExprPtr value = in_materializer.MaterializeValueExpr(&in_value);
            if (ET_NT_NULL == value->GetNodeType())
            {
                return value;
            }
            // The source type is read from the algebraic node, so moving the execution node into
            // the same call does not disturb it.
            return ETMaterializerUtils::AddConversionNode(
                std::move(value),
                in_value.GetMetadata(),
                in_type,
                in_materializer.GetExecutorContext()->GetWarningListener(),
                in_materializer.GetConnection());
        }

        // Child 0 of the clause is taken as its WHEN value. Only the algebraic tree is looked at,
        // so MaterializeSimpleCase can ask before it builds any execution node, and ask twice for
        // the same clause.
        bool IsNullWhen(AEValueExpr& in_clause)
        {
            AENode* when = in_clause.GetChild(0);
            return (nullptr != when) && when->IsValueExpr() && static_cast<AEValueExpr*>(when)->IsNullValue();
        }

        /// The ELSE value in the CASE's type; none without ELSE.
        template <typename TCase>
        ETValueExprPtr MaterializeElse(ETKelvoMaterializer& in_materializer, TCase& in_case)
        {
            // A CASE without ELSE yields an empty pointer, not a NULL value node, and both CASE
            // nodes built below are handed it as it is. An explicit ELSE NULL is different: it is
            // materialized and goes through the conversion to the CASE's type like any other ELSE.
            if (!in_case.HasElseClause())
            {
                return ETValueExprPtr();
            }
            AEValueExpr* elseAE = in_case.GetElseClause();
            KELVO_ASSERT_MSG(nullptr != elseAE, "elseValueExprAE");
            return ETMaterializerUtils::AddConversionNode(
                in_materializer.MaterializeValueExpr(elseAE),
                elseAE->GetMetadata(),
                in_case.GetMetadata(),
                in_materializer.GetExecutorContext()->GetWarningListener(),
                in_materializer.GetConnection());
        }

        /// The list's values converted to the types (an empty list without one).
        ETValueListPtr MaterializeArguments(
            ETKelvoMaterializer& in_materializer,
            AEValueList* in_list,
            const std::vector<Support::SqlTypeMetadata*>& in_types)
        {
            // A missing list and an empty one give the same result, an empty list rather than a
            // null pointer, and in_types is not looked at for either. MaterializeNativeValue
            // relies on this when the node has no parameters.
            if ((nullptr == in_list) || (0 == in_list->GetSize()))
            {
                return std::make_unique<ETValueList>();
            }
            return ETMaterializerUtils::MaterializeConvertedValueList(in_materializer, in_list, in_types);
        }
    }

    // Builds one WHEN/THEN pair for the ETSimpleCase form. MaterializeSimpleCase depends on it
    // only when all its WHEN values share a type and the clause list is materialized as a whole;
    // with mixed types it takes the clauses apart itself. A change to how THEN is converted here
    // must be repeated there.
    ETValueExprPtr ETKelvoMaterializer::MaterializeSimpleWhenClause(AESimpleWhenClause* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        AEValueExpr* whenAE = in_node->GetLeftOperand();
        KELVO_ASSERT_MSG(nullptr != whenAE, "whenValueExprAE");
        AEValueExpr* thenAE = in_node->GetRightOperand();
        KELVO_ASSERT_MSG(nullptr != thenAE, "thenValueExprAE");
        // The two halves go to different types: WHEN to the type of the comparison, THEN to the
        // type of the whole CASE. In CASE n WHEN 1 THEN 'a' END, the 1 follows the comparison with
        // n, while 'a' follows the result.
        ETValueExprPtr whenValue = ConvertUnlessNull(*this, *whenAE, in_node->GetComparisonMetadata());
        ETValueExprPtr thenValue = ETMaterializerUtils::AddConversionNode(
            MaterializeValueExpr(thenAE),
            thenAE->GetMetadata(),
            OwningCase(*in_node).GetMetadata(),
            GetExecutorContext()->GetWarningListener(),
            GetConnection());
        return ETValueExprPtr(new ETSimpleWhenClause(std::move(whenValue), std::move(thenValue)));
    }

    // Works out the comparison type and padding of each clause first, then picks one of two forms.
    // If all types agree, an ETSimpleCase holds a single operand; otherwise an ETSearchedCase
    // holds one equality per clause. The vectors types and blankPadded run parallel to the clause
    // list, so index i means the same clause in all three.
    ETValueExprPtr ETKelvoMaterializer::MaterializeSimpleCase(AESimpleCase* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        AEValueExpr* operandAE = in_node->GetCaseOperand();
        KELVO_ASSERT_MSG(nullptr != operandAE, "caseOperandAE");
        AEValueList* clausesAE = in_node->GetWhenClauseList();
        // At least one clause is required because the one-type form reads the front element of the
        // type lists.
        KELVO_ASSERT_MSG((nullptr != clausesAE) && (0 < clausesAE->GetSize()), "whenClauseList");
        // The comparison types belong to the CASE, which outlives its execution node. WHEN
        // NULL matches nothing in any type: it takes the type of the others.
        std::vector<Support::SqlTypeMetadata*> types;
        // The type of the first WHEN value that is not NULL; it stays null when every WHEN is
        // NULL.
        Support::SqlTypeMetadata* common = nullptr;
        // Starts true and is cleared only by a clause that is not NULL, so a CASE whose WHEN
        // values are all NULL takes the one-type form with the types the clauses reported.
        bool oneType = true;
        for (std::size_t i = 0; i < clausesAE->GetSize(); ++i)
        {
            auto* type = const_cast<Support::SqlTypeMetadata*>(in_node->GetComparisonMetadata(i));
            types.push_back(type);
            if (IsNullWhen(*clausesAE->GetElement(i)))
            {
                continue;
            }
            // The first typed clause sets the common type and is then compared with itself; later
            // ones are compared with that first type. INTEGER, NULL, INTEGER leaves oneType true,
            // while INTEGER, VARCHAR clears it.
            common = (nullptr == common) ? type : common;
            oneType = oneType && ETMaterializerUtils::IsMetadataEqual(common, type);
        }
        // A second pass is needed because a NULL may stand before the first typed WHEN. With WHEN
        // NULL, WHEN 1 the common type is known only at the second clause, and types[0], to which
        // the operand is converted below, must then be replaced by it. The loop does nothing when
        // no common type was found.
        for (std::size_t i = 0; (nullptr != common) && (i < types.size()); ++i)
        {
            types[i] = IsNullWhen(*clausesAE->GetElement(i)) ? common : types[i];
        }
        // Each WHEN value meets the operand as in an equality written out: the server pads
        // a CHAR column compared with a constant or another CHAR column.
        std::vector<bool> blankPadded;
        // Padding is decided from the algebraic operand and WHEN value as written, before either
        // is wrapped in a conversion.
        for (std::size_t i = 0; i < clausesAE->GetSize(); ++i)
        {
            const AESimpleWhenClause* clauseAE = clausesAE->GetElement(i)->GetAsSimpleWhenClause();
            KELVO_ASSERT_MSG(nullptr != clauseAE, "simpleWhenClauseAE");
            blankPadded.push_back(ETMaterializerUtils::ComparesBlankPadded(operandAE, clauseAE->GetLeftOperand()));
        }
        const Support::SharedPtr<DSIExtDataEngineContext>& engine = GetExecutorContext()->GetDataEngineContext();
        // Read once and passed to both forms, so a comparison runs in the same mode whichever form
        // is chosen.
        const bool nullAsEmpty = engine->GetPredicateModeFlag();
        if (oneType)
        {
            // The operand is read once per row, in the one type every WHEN value is compared in.
            std::unique_ptr<ETValueList> clauses = MaterializeValueList(clausesAE);
            // One type holds for all clauses here, so the front one stands for them all. The
            // conversion is added whatever the operand is, without the exception for NULL that the
            // per-clause form makes.
            ETValueExprPtr operand = ETMaterializerUtils::AddConversionNode(
                MaterializeValueExpr(operandAE),
                operandAE->GetMetadata(),
                types.front(),
                GetExecutorContext()->GetWarningListener(),
                GetConnection());
            ETValueExprPtr elseValue = MaterializeElse(*this, *in_node);
            return ETValueExprPtr(new ETSimpleCase(
                std::move(operand),
                std::move(clauses),
                std::move(elseValue),
                types,
                in_node->GetComparisonColumnMetadata().front().get(),
                GetOperatorHook(),
                nullAsEmpty,
                blankPadded));
        }
        // WHEN values of different types compare the operand in different types: each clause
        // becomes its own equality over the operand in that clause's type.
        auto clauses = std::make_unique<ETValueList>();
        // As an example, with comparison types INTEGER and VARCHAR, CASE c WHEN 1 THEN x WHEN 'b'
        // THEN y END becomes WHEN c = 1 compared as INTEGER THEN x, WHEN c = 'b' compared as
        // VARCHAR THEN y. Clauses keep their written order, which decides the result when several
        // match.
        for (std::size_t i = 0; i < clausesAE->GetSize(); ++i)
        {
            AESimpleWhenClause* clauseAE = clausesAE->GetElement(i)->GetAsSimpleWhenClause();
            KELVO_ASSERT_MSG(nullptr != clauseAE, "simpleWhenClauseAE");
            AEValueExpr* whenAE = clauseAE->GetLeftOperand();
            KELVO_ASSERT_MSG(nullptr != whenAE, "whenValueExprAE");
            AEValueExpr* thenAE = clauseAE->GetRightOperand();
            KELVO_ASSERT_MSG(nullptr != thenAE, "thenValueExprAE");
            // The operand is materialized anew in every round, since each equality owns its
            // operand: three clauses give three operand trees, each converted to its own type. A
            // NULL on either side stays unconverted.
            ETBooleanExprPtr condition = ETComparisonFactory::MakeNewComparison(
                SE_COMP_EQ,
                types[i],
                in_node->GetComparisonColumnMetadata()[i].get(),
                ConvertUnlessNull(*this, *operandAE, types[i]),
                ConvertUnlessNull(*this, *whenAE, types[i]),
                GetOperatorHook(),
                nullAsEmpty,
                blankPadded[i]);
            // MaterializeSimpleWhenClause is not used in this form, so the THEN value gets its
            // conversion to the CASE's type here.
            ETValueExprPtr thenValue = ETMaterializerUtils::AddConversionNode(
                MaterializeValueExpr(thenAE), thenAE->GetMetadata(), in_node->GetMetadata(),
                GetExecutorContext()->GetWarningListener(), GetConnection());
            clauses->AddNode(ETValueExprPtr(new ETSearchedWhenClause(std::move(condition), std::move(thenValue))));
        }
        // The execution node is a searched CASE although the algebraic node is a simple one; code
        // that inspects the result cannot infer its class from the node kind.
        return ETValueExprPtr(new ETSearchedCase(std::move(clauses), MaterializeElse(*this, *in_node)));
    }

    ETValueExprPtr ETKelvoMaterializer::MaterializeCustomScalarFn(AECustomScalarFn* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        // Has to come before the argument types are read: it works on the node itself, and the
        // conversions below are built from what the node reports afterwards.
        ETMaterializerUtils::RetypeUnlessParameterized(*this, *in_node);
        std::vector<Support::SqlTypeMetadata*> types;
        // The const is cast away only to fit the type list the conversion helper takes; nothing
        // here writes through these pointers.
        for (const Support::SqlTypeMetadata* type : in_node->GetArgumentMetadata())
        {
            // The function object keeps its argument types as long as the node shares it.
            types.push_back(const_cast<Support::SqlTypeMetadata*>(type));
        }
        ETValueListPtr arguments = MaterializeArguments(*this, in_node->GetArguments(), types);
        return ETValueExprPtr(new ETCustomFn(in_node->GetFunction(), std::move(arguments)));
    }

    // Settles the parameter types, converts the parameters to them, builds the native node and
    // then negotiates the type it delivers. A conversion is put on top only if that type ends up
    // different from the declared one.
    ETValueExprPtr ETKelvoMaterializer::MaterializeNativeValue(AENativeValueExpr* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        std::vector<Support::SqlTypeMetadata*> types;
        if (in_node->HasParamList())
        {
            // Types of a list that contains parameters are described first, because
            // GetParamMetadata is read right after and a type still null there is refused.
            if (in_node->GetParamList()->ContainsParameter())
            {
                in_node->DescribeParameterTypes();
            }
            types = in_node->GetParamMetadata();
            for (const Support::SqlTypeMetadata* type : types)
            {
                // One missing type refuses the whole expression, and it does so before any
                // parameter value has been materialized.
                if (nullptr == type)
                {
                    // The values are handed over bound, typed: an untyped one cannot go.
                    SETHROW_INVALID_OPR("ETKelvoMaterializer::MaterializeNativeValue");
                }
            }
        }
        // Without a parameter list, types is still empty and the null list becomes an empty one,
        // so the native node receives a list in either case.
        ETValueListPtr parameters = MaterializeArguments(*this, in_node->HasParamList() ? in_node->GetParamList() : nullptr, types);
        // Held in a local pointer because the node is still questioned after it is built; the
        // returned pointer then takes its own share of the same object.
        auto native = Support::SharedPtr<ETNativeValueExpr>(
            new ETNativeValueExpr(in_node->GetNativeValue(), types, std::move(parameters), in_node->GetParamNames()));
        Support::SqlTypeMetadata* declared = in_node->GetMetadata();
        // The order of the two tests matters: the delivered type is asked for only after the
        // negotiation has been refused. An accepted type, or a refused one that equals the
        // declared type anyway, returns the node bare; a refused and different one gets the
        // conversion.
        if (!native->NegotiateMetadata(*declared) && !ETMaterializerUtils::IsMetadataEqual(native->GetDeliveredMetadata(), declared))
        {
            // The native value keeps the type it delivers for as long as the conversion
            // above it lives.
            return ETMaterializerUtils::AddConversionNode(
                ETValueExprPtr(native.Get()),
                native->GetDeliveredMetadata(),
                declared,
                GetExecutorContext()->GetWarningListener(),
                GetConnection());
        }
        return ETValueExprPtr(native.Get());
    }

    // Each child of the node is one row to insert. The push-down container is left unnamed because
    // it is not used.
    std::unique_ptr<ETRelationalExpr> ETKelvoMaterializer::MaterializeInsertionTable(AEInsertionTable* in_node, IPushDownContainer*)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        KELVO_ASSERT_MSG((in_node->GetChildCount() >= 1) && (in_node->GetColumnCount() >= 1),
                         "(in_node->GetChildCount() >= 1) && (in_node->GetColumnCount() >= 1)");
        // Rows to insert are values only: nothing below could take a filter or a sort.
        auto result = std::make_unique<ETTableConstructor>(ETMaterializerUtils::MakeColumnList(*in_node));
        for (std::uint32_t row = 0; row < in_node->GetChildCount(); ++row)
        {
            AENode* values = in_node->GetChild(row);
            KELVO_ASSERT_MSG((nullptr != values) && (AE_NT_VALUELIST == values->GetNodeType()), "row");
            // The row goes in as an algebraic list together with this materializer, so its values
            // are materialized inside AddRow. The cast relies on the node kind asserted above.
            result->AddRow(static_cast<AEValueList&>(*values), *this);
        }
        return result;
    }

    // Translates the column layout of the UNPIVOT into positions, in this order: types of the
    // value and name columns, then the groups, which may change the types wanted from the operand,
    // then the operand with a conversion if any type changed, and last the operator itself.
    std::unique_ptr<ETRelationalExpr> ETKelvoMaterializer::MaterializeUnpivot(AEUnpivot* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        AERelationalExpr* operandAE = in_node->GetOperand();
        KELVO_ASSERT_MSG(nullptr != operandAE, "operand");
        AEUnpivotGroupDefinitionList* groupsAE = in_node->GetGroups();
        KELVO_ASSERT_MSG((nullptr != groupsAE) && (0 < groupsAE->GetSize()), "groups");
        // Both vectors are indexed by output column: kinds tells what the column is, sources its
        // position among the columns of that kind.
        const std::vector<std::int32_t>& kinds = in_node->GetColumnKinds();
        const std::vector<std::uint16_t>& sources = in_node->GetColumnSources();
        KELVO_ASSERT_MSG((kinds.size() == in_node->GetColumnCount()) && (sources.size() == kinds.size()), "columnKinds");

        // The types of the value and name columns, by their position among their kind.
        std::vector<Support::SqlTypeMetadata*> valueTypes;
        std::vector<Support::SqlTypeMetadata*> nameTypes;
        for (std::uint16_t column = 0; column < kinds.size(); ++column)
        {
            // Output columns that are neither value nor name columns select no list and are
            // skipped.
            std::vector<Support::SqlTypeMetadata*>* types =
                (AE_UNPIVOT_VALUE == kinds[column]) ? &valueTypes : ((AE_UNPIVOT_NAME == kinds[column]) ? &nameTypes : nullptr);
            if (nullptr != types)
            {
                // Positions may arrive in any order, so the list grows on demand and the maximum
                // keeps it from shrinking. Position 1 first gives size 2 with slot 0 null;
                // position 0 then fills that slot and the size stays 2.
                types->resize(std::max<std::size_t>(types->size(), sources[column] + 1U), nullptr);
                (*types)[sources[column]] = in_node->GetColumn(column)->GetMetadata();
            }
        }

        // Every operand column a group reads as a value is delivered in that value column's
        // type: the operator below passes each operand column on as it is.
        std::vector<Support::SqlTypeMetadata*> operandTypes;
        // Starts as the operand's own types, one per column; the groups below overwrite the
        // entries they need in another type.
        for (std::uint16_t column = 0; column < operandAE->GetColumnCount(); ++column)
        {
            operandTypes.push_back(operandAE->GetColumn(column)->GetMetadata());
        }
        bool convertOperand = false;
        auto groups = std::make_unique<ETUnpivotGroupDefinitionList>();
        for (std::size_t group = 0; group < groupsAE->GetSize(); ++group)
        {
            AEUnpivotGroupDefinition* definition = groupsAE->GetElement(group);
            AEValueList* columns = definition->GetColumns();
            // A group supplies one operand column per value column, matched by position. With two
            // value columns and groups (a, b) and (c, d), a and c take the type of the first, b
            // and d that of the second.
            KELVO_ASSERT_MSG(columns->GetSize() >= valueTypes.size(), "groupColumns");
            std::vector<std::uint16_t> childColumns;
            std::vector<Support::kelvo_wstring> columnNames;
            for (std::size_t value = 0; value < columns->GetSize(); ++value)
            {
                AEValueExpr* column = columns->GetElement(value);
                KELVO_ASSERT_MSG(AE_NT_VX_COLUMN == column->GetNodeType(), "AE_NT_VX_COLUMN == item->GetNodeType()");
                const std::uint16_t operandColumn = column->GetAsColumn()->GetColumnNum();
                KELVO_ASSERT_MSG(operandColumn < operandTypes.size(), "operandColumn");
                childColumns.push_back(operandColumn);
                columnNames.push_back(column->GetName());
                // The comparison is with the type currently wanted, not the operand's original
                // one, so a column used by two groups at the same position is changed once.
                // Columns beyond the value columns are still passed to the group but keep their
                // type.
                if ((value < valueTypes.size()) && !ETMaterializerUtils::IsMetadataEqual(operandTypes[operandColumn], valueTypes[value]))
                {
                    operandTypes[operandColumn] = valueTypes[value];
                    convertOperand = true;
                }
            }
            // Stays null for a group without aliases; the column names collected above are handed
            // over in both cases.
            std::unique_ptr<ETValueList> names;
            if (definition->HasAliases())
            {
                names = std::make_unique<ETValueList>();
                AEValueList* aliases = definition->GetAliases();
                KELVO_ASSERT_MSG(aliases->GetSize() >= nameTypes.size(), "groupAliases");
                // Only as many aliases as there are name columns are materialized; further ones
                // are ignored.
                for (std::size_t name = 0; name < nameTypes.size(); ++name)
                {
                    names->AddNode(ConvertUnlessNull(*this, *aliases->GetElement(name), nameTypes[name]));
                }
            }
            groups->AddNode(Support::SharedPtr<ETUnpivotGroupDefinition>(
                new ETUnpivotGroupDefinition(std::move(childColumns), columnNames, std::move(names))));
        }

        std::unique_ptr<ETRelationalExpr> operand = MaterializeRelationalExpr(operandAE, nullptr);
        if (convertOperand)
        {
            DSI::IConnection* connection = GetConnection();
            // The type list has an entry for every operand column in its original order, including
            // those left unchanged, so the column positions stored in the groups remain valid
            // above the conversion.
            operand = std::make_unique<ETRelationalConvert>(
                operandTypes, std::move(operand), GetExecutorContext()->GetWarningListener(),
                connection->GetSqlConverterFactory(), connection->GetSqlDataFactory());
        }
        std::unique_ptr<DSI::IColumns> outputColumns = ETMaterializerUtils::MakeColumnList(*in_node);
        std::unique_ptr<ETUnpivot> result;
        // ETUnpivotNoNull takes the same arguments as ETUnpivot, so the treatment of NULLs is
        // decided by the class alone and not by a flag.
        if (in_node->IncludesNulls())
        {
            result = std::make_unique<ETUnpivot>(std::move(operand), std::move(groups), kinds, sources, outputColumns.get());
        }
        else
        {
            result = std::make_unique<ETUnpivotNoNull>(std::move(operand), std::move(groups), kinds, sources, outputColumns.get());
        }
        // The operator was constructed with a bare pointer to these columns. Ownership moves to it
        // only now, since moving it any earlier would have left that pointer null.
        result->KeepColumns(std::move(outputColumns));
        // The algebraic node gets a plain pointer, while ownership leaves with the return value;
        // the pointer is good only as long as the caller keeps the execution tree.
        in_node->SetExecutionNode(result.get());
        return result;
    }
}
