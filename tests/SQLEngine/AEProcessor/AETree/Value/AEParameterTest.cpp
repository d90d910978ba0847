/*
 * Checks how a parameter marker works out its type, nullability, direction and default from the
 * place it holds in an expression tree. A test keeps a counted handle to the parameter, gives the
 * same handle to a parent node, and then queries the handle while that tree is still alive,
 * because the answer comes from the surrounding nodes. The INSERT and procedure-call stubs supply
 * what such a lookup consults: a target table and column list, or a declaration. The remaining
 * tests cover lists that change after a first lookup, values withheld during pass-down, cloning,
 * length widening driven by properties, and who keeps a parameter alive.
 */
#include <sqlext.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/DSIConnProperties.h"
#include "DSI/DynamicFunction.h"
#include "SQLEngine/AEProcessor/AETree/AEInsertTarget.h"
#include "SQLEngine/AEProcessor/AETree/AERelationalTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEComparison.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEInPredicate.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEProcedure.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEProject.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETop.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEAdd.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AENegate.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEParameter.h"
#include "SQLEngine/DSIExt/DataEnginePropertyKey.h"
#include "Support/AttributeData.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::kelvo_wstring;
    using Kelvo::Support::SharedPtr;
    using Kelvo::Support::SqlTypeMetadata;
    using KelvoTest::CaptureFailure;
    using KelvoTest::Column;
    using KelvoTest::List;
    using KelvoTest::Literal;

    /// An INSERT over a table with one VALUES row, with or without a written column list.
    class TestInsert : public AEUnaryExprT<AEInsertTarget, AETableConstructor, std::unique_ptr<AETableConstructor>>
    {
    public:
        // Takes ownership of the row and the column list but only borrows the table, so the table
        // must outlive the node. A null in_columns is how a test expresses an INSERT written
        // without a column list.
        TestInsert(std::unique_ptr<AETableConstructor> in_row, AENamedRelationalExpr* in_table, std::unique_ptr<AEValueList> in_columns)
            : AEUnaryExprT(std::move(in_row)), m_table(in_table), m_columns(std::move(in_columns))
        {
        }

        void AcceptVisitor(AENodeVisitor& in_visitor) override
        {
            in_visitor.DefaultVisit(this);
        }

        AENode* Clone() const override
        {
            // The tests here don't copy the statement, so there is no real copy to give back; code
            // that starts cloning this node has to handle the null.
            return nullptr;
        }

        AE_NODE_KIND_IS(AE_NT_STMT_INSERT)

        kelvo_wstring GetLogString() const override
        {
            return kelvo_wstring(u"TestInsert");
        }

        const Kelvo::DSI::DynamicFunction* GetExecutedSQLInfo() const override
        {
            return &Kelvo::DSI::DynamicFunction::GetEmpty();
        }

        AEValueList* GetInsertColumnList() const override
        {
            // Null means no list was written, and the VALUES positions then follow the table's own
            // column order. The node keeps ownership of a list it does return.
            return m_columns.get();
        }

        AENamedRelationalExpr* GetTargetTable() const override
        {
            return m_table;
        }

    private:
        // Borrowed: the destructor leaves it alone.
        AENamedRelationalExpr* m_table;
        std::unique_ptr<AEValueList> m_columns;
    };

    /// A call of a procedure declared with the given parameters (position 0 the return value
    /// when it declares one).
    class TestProcedureCall : public AEUnaryExprT<AEProcedure, AEValueList, std::unique_ptr<AEValueList>>
    {
    public:
        // The declaration is not a constructor argument. A test has to fill m_declared after
        // construction and before it queries a parameter, since the lookups below throw
        // std::out_of_range for a position that has not been added.
        TestProcedureCall(std::unique_ptr<AEValueList> in_arguments, bool in_placeholder, bool in_declaresReturn)
            : AEUnaryExprT(std::move(in_arguments)), m_placeholder(in_placeholder), m_declaresReturn(in_declaresReturn)
        {
        }

        void AcceptVisitor(AENodeVisitor& in_visitor) override
        {
            in_visitor.DefaultVisit(this);
        }

        AENode* Clone() const override
        {
            return nullptr;
        }

        AE_NODE_KIND_IS(AE_NT_RX_PROCEDURE)

        kelvo_wstring GetLogString() const override
        {
            return kelvo_wstring(u"TestProcedureCall");
        }

        std::uint16_t GetColumnCount() const override
        {
            // Zero goes together with the null from GetColumn() and the empty SetDataNeeded(): the
            // call has no result columns to describe or mark.
            return 0;
        }

        Kelvo::DSI::IColumn* GetColumn(std::uint16_t) const override
        {
            return nullptr;
        }

        void SetDataNeeded(std::uint16_t, bool) override
        {
        }

        AEValueList* GetArguments() const override
        {
            // The argument list lives in the unary base as its operand; the pointer is a view and
            // ownership stays there.
            return m_operand.get();
        }

        bool HasReturnValuePlaceholder() const override
        {
            return m_placeholder;
        }

        bool DeclaresReturnValue() const override
        {
            return m_declaresReturn;
        }

        // in_position counts declared positions, not written arguments, so the caller must already
        // have allowed for a placeholder or a return value. With a declared return value, for
        // example, the first argument of {call p(?, ?)} is looked up at position 1.
        const SqlTypeMetadata* GetExpectedArgumentMetadata(std::size_t in_position) const override
        {
            return m_declared.at(in_position).m_type.get();
        }

        AEDeclaredParameter GetDeclaredParameter(std::size_t in_position) const override
        {
            // Returns a copy, so changing the result leaves the declaration as it was.
            return m_declared.at(in_position).m_parameter;
        }

        struct Declared
        {
            // The object sits on the heap behind this pointer, so the raw pointer from
            // GetExpectedArgumentMetadata() stays valid when m_declared grows and moves its
            // entries.
            std::shared_ptr<SqlTypeMetadata> m_type;
            AEDeclaredParameter m_parameter;
        };
        // Public so that a test can append entries after building the call; the index of an entry
        // is its declared position.
        std::vector<Declared> m_declared;

    private:
        bool m_placeholder;
        bool m_declaresReturn;
    };

    class AEParameterTest : public KelvoTest::AERelationalFixture
    {
    protected:
        // Returns a counted handle, which lets a test put the parameter into a tree and still
        // question it afterwards. The false marks an ordinary parameter as opposed to a
        // default-value placeholder, which limits the numbers it accepts.
        AEParameterPtr Param(std::uint16_t in_number)
        {
            return AEParameterPtr(new AEParameter(in_number, false, Context()));
        }

        // Builds an equality whose two lists are matched by position, so lists of two elements
        // make a row comparison such as (a, b) = (?, ?). The result owns both lists and must be
        // kept while their parameters are queried.
        std::unique_ptr<AEComparison> Compare(std::unique_ptr<AEValueList> in_left, std::unique_ptr<AEValueList> in_right)
        {
            return std::make_unique<AEComparison>(Context(), SE_COMP_EQ, std::move(in_left), std::move(in_right));
        }

        /// A column that refuses NULLs and ignores case, DECIMAL(10,2).
        SharedPtr<KelvoTest::TestColumn> Decimal()
        {
            SharedPtr<KelvoTest::TestColumn> column = Column(u"a", SQL_DECIMAL, 0, 10, 2);
            // Both flags are read back later through the parameter's column metadata, which shows
            // that more than the type is taken from the compared column.
            column->ColumnMetadata().m_nullable = SQL_NO_NULLS;
            column->ColumnMetadata().m_caseSensitive = false;
            return column;
        }
    };

    /// Where a parameter stands and the type it takes.
    struct Case
    {
        const char* m_label;
        /// Builds the tree (kept alive by the returned owner) and names the parameter.
        std::function<std::shared_ptr<void>(AEParameterPtr&)> m_build;
        std::int16_t m_type;
        // Expected answer of IsUnsigned(), checked apart from the type because a row count and a
        // percentage, or a character type, differ here too.
        bool m_isUnsigned;
    };

    TEST_F(AEParameterTest, TypeComesFromWhereTheParameterStands)
    {
        // Lets builders return trees of unrelated types through one signature. A shared_ptr<void>
        // made from a typed owner remembers how to destroy the real type, so the nodes are still
        // released properly.
        const auto keep = [](auto in_node) { return std::shared_ptr<void>(std::move(in_node)); };
        const std::vector<Case> cases = {
            {"a = ?", [&](AEParameterPtr& p) {
                 // The handle goes to the caller through p and into the tree, so both refer to the
                 // same node. The other builders do likewise.
                 p = Param(1);
                 return keep(Compare(List({Column(u"a", SQL_SMALLINT)}), List({p})));
             }, SQL_SMALLINT, false},
            {"? = ?", [&](AEParameterPtr& p) {
                 // Neither side has a type to offer, so the parameter falls back to INTEGER, the
                 // same result as for a lone parameter in a select list.
                 p = Param(2);
                 return keep(Compare(List({Param(1)}), List({p})));
             }, SQL_INTEGER, false},
            {"x IN (?, 'abc') takes the literal", [&](AEParameterPtr& p) {
                 // A typed element of the list is preferred to the left operand: x is VARCHAR(40),
                 // yet the parameter becomes CHAR like 'abc'.
                 p = Param(1);
                 return keep(std::make_unique<AEInPredicate>(
                     Context(), List({Column(u"x", SQL_VARCHAR, 40)}), List({p, Literal(PS_LITERAL_CHARSTR, "'abc'", false)})));
             }, SQL_CHAR, true},  // character types report themselves unsigned
            {"x IN (?, ?) takes x", [&](AEParameterPtr& p) {
                 // With parameters alone in the list there is no typed element, and the lookup
                 // goes on to the left operand, here BIGINT.
                 p = Param(2);
                 return keep(std::make_unique<AEInPredicate>(Context(), List({Column(u"x", SQL_BIGINT)}), List({Param(1), p})));
             }, SQL_BIGINT, false},
            {"(a, b) = (?, ?): the second faces b", [&](AEParameterPtr& p) {
                 p = Param(2);
                 return keep(Compare(List({Column(u"a", SQL_SMALLINT), Column(u"b", SQL_DOUBLE)}), List({Param(1), p})));
             }, SQL_DOUBLE, false},
            {"(a, b) = (?, ?): the first faces a", [&](AEParameterPtr& p) {
                 p = Param(1);
                 return keep(Compare(List({Column(u"a", SQL_SMALLINT), Column(u"b", SQL_DOUBLE)}), List({p, Param(2)})));
             }, SQL_SMALLINT, false},
            {"(a, ?) = (?, b): each faces its position", [&](AEParameterPtr& p) {
                 // Position decides, not the parameter number or the neighbour in the same list.
                 // Parameter 1 is at index 1 on the left, so it takes DOUBLE from b at index 1 on
                 // the right, not SMALLINT from a beside it.
                 p = Param(1);
                 return keep(Compare(List({Column(u"a", SQL_SMALLINT), p}), List({Param(2), Column(u"b", SQL_DOUBLE)})));
             }, SQL_DOUBLE, false},
            {"-? = a looks through the negation", [&](AEParameterPtr& p) {
                 // The direct parent is the negation, which has no other operand to consult, so
                 // the type has to come from the comparison above it.
                 p = Param(1);
                 return keep(Compare(List({AEValueExprPtr(new AENegate(p))}), List({Column(u"a", SQL_REAL)})));
             }, SQL_REAL, false},
            {"? + 1 takes the other operand", [&](AEParameterPtr& p) {
                 p = Param(1);
                 // AEValueExprPtr is itself a counting handle, so it is the handle that gets
                 // wrapped. As long as the wrapper lives, the addition and its parameter do too.
                 return keep(std::make_shared<AEValueExprPtr>(new AEAdd(&Handler(), p, Column(u"n", SQL_BIGINT))));
             }, SQL_BIGINT, false},
            {"alone in a select list", [&](AEParameterPtr& p) {
                 p = Param(1);
                 return keep(std::make_unique<AEProject>(Row({Literal(PS_LITERAL_USINT, "1")}), List({p})));
             }, SQL_INTEGER, false},
            {"TOP ?", [&](AEParameterPtr& p) {
                 p = Param(1);
                 return keep(std::make_unique<AETop>(Row({Literal(PS_LITERAL_USINT, "1")}), p, false));
             }, SQL_BIGINT, true},
            {"TOP ? PERCENT", [&](AEParameterPtr& p) {
                 p = Param(1);
                 // The flag turns the row count into a percentage, and the expected type moves
                 // from unsigned BIGINT to DOUBLE so that fractions can be given.
                 return keep(std::make_unique<AETop>(Row({Literal(PS_LITERAL_USINT, "1")}), p, true));
             }, SQL_DOUBLE, false},
            {"OFFSET ? of a TOP", [&](AEParameterPtr& p) {
                 p = Param(1);
                 // This overload takes a further expression where the percent flag stood; the
                 // parameter is still a count of rows and stays an unsigned BIGINT.
                 return keep(std::make_unique<AETop>(Row({Literal(PS_LITERAL_USINT, "1")}), p, Literal(PS_LITERAL_USINT, "3")));
             }, SQL_BIGINT, true},
        };
        for (const Case& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_label);
            AEParameterPtr parameter;
            // The owner needs a name even though it is not used again. If it were dropped, the
            // tree would be destroyed at once and the parameter would have no parent to infer
            // from.
            const std::shared_ptr<void> tree = testCase.m_build(parameter);
            const SqlTypeMetadata& type = *parameter->GetMetadata();
            EXPECT_EQ(testCase.m_type, type.GetSqlType());
            EXPECT_EQ(testCase.m_isUnsigned, type.IsUnsigned());
            EXPECT_EQ(SQL_NULLABLE, parameter->GetNullable());
        }
    }

    TEST_F(AEParameterTest, ListParametersFollowTheListAsItChanges)
    {
        // x IN (?, ?, 'abc', ?) and x IN (?, ?, ?, ?): the list is read once for all its
        // parameters, and read again once an element is added or replaced.
        const auto build = [&](bool in_withLiteral) {
            // Both branches need one common type, hence the conversion of Param(3) to the general
            // expression handle.
            const AEValueExprPtr third = in_withLiteral ? Literal(PS_LITERAL_CHARSTR, "'abc'", false) : AEValueExprPtr(Param(3));
            return std::make_unique<AEInPredicate>(Context(), List({Column(u"x", SQL_BIGINT)}), List({Param(1), Param(2), third, Param(4)}));
        };
        const auto withLiteral = build(true);
        // Child 0 of the predicate is the left operand and child 1 the list of candidates.
        const auto* const typed = static_cast<const AEValueList*>(withLiteral->GetChild(1));
        // Index 2 is the literal itself. Indices 0 and 1 come before it and 3 after it, so the
        // search has to work in both directions.
        for (const std::uint32_t parameter : {0u, 1u, 3u})
        {
            EXPECT_EQ(SQL_CHAR, typed->GetElement(parameter)->GetMetadata()->GetSqlType()) << parameter;
        }

        const auto markers = build(false);
        auto* const list = static_cast<AEValueList*>(markers->GetChild(1));
        // Querying now makes the list be searched while it has no typed element. The checks after
        // the replacement therefore fail if that first result is kept.
        EXPECT_EQ(SQL_BIGINT, list->GetElement(1)->GetMetadata()->GetSqlType());
        EXPECT_EQ(nullptr, list->FindTypedElement(list->GetChild(0)));
        list->ReplaceNode(2, Literal(PS_LITERAL_CHARSTR, "'abc'", false));
        EXPECT_EQ(list->GetChild(2), list->FindTypedElement(list->GetChild(0)));
        // The literal itself takes the next typed element: none yet, then one added.
        EXPECT_EQ(nullptr, list->FindTypedElement(list->GetChild(2)));
        // The list had four elements, so the new one lands at index 4.
        list->AddValue(Literal(PS_LITERAL_USINT, "7"));
        EXPECT_EQ(list->GetChild(4), list->FindTypedElement(list->GetChild(2)));
        // The element that asks is left out of its own search: the literal at 2 finds the one at
        // 4, and the one at 4 finds the one at 2.
        EXPECT_EQ(list->GetChild(2), list->FindTypedElement(list->GetChild(4)));
    }

    TEST_F(AEParameterTest, ComparedColumnGivesTypeCaseAndNullability)
    {
        const AEParameterPtr parameter = Param(1);
        const auto comparison = Compare(List({Decimal()}), List({parameter}));
        EXPECT_EQ(SQL_DECIMAL, parameter->GetMetadata()->GetSqlType());
        EXPECT_EQ(10, parameter->GetMetadata()->GetPrecision());
        EXPECT_EQ(2, parameter->GetMetadata()->GetScale());
        // Column metadata repeats the NO_NULLS of the compared column, while GetNullable() below
        // answers for the parameter itself; the two are meant to differ in a comparison.
        EXPECT_EQ(SQL_NO_NULLS, parameter->GetColumnMetadata()->m_nullable);
        EXPECT_FALSE(parameter->GetColumnMetadata()->m_caseSensitive);
        // The nullability the description reports stays nullable.
        EXPECT_EQ(SQL_NULLABLE, parameter->GetNullable());
        EXPECT_EQ(0, parameter->GetCollatingCoercibility());
        EXPECT_TRUE(parameter->ContainsParameter());
        // A type given by the application replaces the inferred one.
        parameter->SetMetadata(KelvoTest::TypeFactory().CreateNewSqlTypeMetadata(SQL_VARCHAR));
        EXPECT_EQ(SQL_VARCHAR, parameter->GetMetadata()->GetSqlType());
        // CaptureFailure runs the callable and hands back the error it raised, whose key is
        // compared. A null type is refused and does not serve as a way to return to inference.
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { parameter->SetMetadata(nullptr); }).m_keyOrText);
    }

    TEST_F(AEParameterTest, InsertValuesTakeTheirTargetColumns)
    {
        SharedPtr<KelvoTest::EngineTestTable> dsi;
        // Column indices follow this order: n is 0, s is 1 and d is 2.
        std::unique_ptr<AETable> table = Table(
            {{u"n", SQL_INTEGER, 10, SQL_NO_NULLS}, {u"s", SQL_VARCHAR, 20, SQL_NULLABLE}, {u"d", SQL_DOUBLE, 10, SQL_NO_NULLS}}, u"t", &dsi);
        struct InsertCase
        {
            const char* m_label;
            bool m_withColumnList;
            std::int16_t m_firstType;
            // Unlike in a comparison, GetNullable() of an inserted value follows the target
            // column, so NO_NULLS is expected here.
            std::int32_t m_firstNullable;
            std::int16_t m_secondType;
        };
        const std::vector<InsertCase> cases = {
            {"without column list", false, SQL_INTEGER, SQL_NO_NULLS, SQL_VARCHAR},
            {"column list (d, n)", true, SQL_DOUBLE, SQL_NO_NULLS, SQL_INTEGER},
        };
        for (const InsertCase& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_label);
            const AEParameterPtr first = Param(1);
            const AEParameterPtr second = Param(2);
            std::unique_ptr<AEValueList> columns;
            if (testCase.m_withColumnList)
            {
                // Indices 2 and 0 name d and n. The first value must then be DOUBLE and the second
                // INTEGER, whereas matching by table order would give INTEGER and VARCHAR.
                columns = List({AEValueExprPtr(new AEColumn(table.get(), 2)), AEValueExprPtr(new AEColumn(table.get(), 0))});
            }
            // Kept as a named local so that the row remains the parent of both parameters during
            // the checks. It is destroyed before the table it borrows.
            TestInsert insert(Row({first, second}), table.get(), std::move(columns));
            EXPECT_EQ(testCase.m_firstType, first->GetMetadata()->GetSqlType());
            EXPECT_EQ(testCase.m_firstNullable, first->GetNullable());
            EXPECT_EQ(testCase.m_secondType, second->GetMetadata()->GetSqlType());
        }
    }

    TEST_F(AEParameterTest, ProcedureArgumentsMapToTheDeclaration)
    {
        struct ProcedureCase
        {
            const char* m_label;
            bool m_placeholder;
            bool m_declaresReturn;
            // Index among the written arguments, where a return placeholder counts as index 0. The
            // declared position is this index, less one for a placeholder, plus one for a declared
            // return value. In the last case that is 1 - 1 + 1 = 1, VARCHAR; in the fourth it is 1
            // + 1 = 2, DOUBLE. The first case gives -1, so no declaration applies and the
            // placeholder is an INTEGER output.
            std::size_t m_argument;
            std::int16_t m_type;
            std::int32_t m_direction;
        };
        // Declared: position 0 INTEGER (in/out, named @r), 1 VARCHAR (input), 2 DOUBLE (output).
        const std::vector<ProcedureCase> cases = {
            {"{? = call p(?)}, no return value: the placeholder", true, false, 0, SQL_INTEGER, SQL_PARAM_OUTPUT},
            {"{? = call p(?)}, no return value: the argument", true, false, 1, SQL_INTEGER, SQL_PARAM_INPUT_OUTPUT},
            {"{call p(?, ?)}, a return value: shifted by one", false, true, 0, SQL_VARCHAR, SQL_PARAM_INPUT},
            {"{call p(?, ?)}, a return value: the second", false, true, 1, SQL_DOUBLE, SQL_PARAM_OUTPUT},
            {"{? = call p(?)} with a return value", true, true, 1, SQL_VARCHAR, SQL_PARAM_INPUT},
        };
        for (const ProcedureCase& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_label);
            std::vector<AEParameterPtr> arguments{Param(1), Param(2)};
            TestProcedureCall call(List({arguments[0], arguments[1]}), testCase.m_placeholder, testCase.m_declaresReturn);
            for (const auto& [type, direction, name] : std::vector<std::tuple<std::int16_t, std::int32_t, const char16_t*>>{
                     {SQL_INTEGER, SQL_PARAM_INPUT_OUTPUT, u"@r"}, {SQL_VARCHAR, SQL_PARAM_INPUT, u""}, {SQL_DOUBLE, SQL_PARAM_OUTPUT, u""}})
            {
                AEDeclaredParameter declared;
                declared.m_parameterType = direction;
                // Tying the default to the input direction lets the check below derive its
                // expectation from the direction alone.
                declared.m_hasDefault = SQL_PARAM_INPUT == direction;
                declared.m_name = kelvo_wstring(name);
                // Appending in declaration order gives the positions 0, 1 and 2, and has to be
                // finished before the first query below.
                call.m_declared.push_back({std::shared_ptr<SqlTypeMetadata>(KelvoTest::TypeFactory().CreateNewSqlTypeMetadata(type)), declared});
            }
            const AEParameter& parameter = *arguments[testCase.m_argument];
            EXPECT_EQ(testCase.m_type, parameter.GetMetadata()->GetSqlType());
            EXPECT_EQ(testCase.m_direction, parameter.GetParameterType());
            EXPECT_EQ(SQL_PARAM_INPUT == testCase.m_direction, parameter.HasDefaultValue());
            // Position 0 is the one entry that is both in/out and named, so the direction also
            // tells whether a name is expected. The undeclared placeholder is a plain output and
            // has none.
            EXPECT_EQ((SQL_PARAM_INPUT_OUTPUT == testCase.m_direction), parameter.IsNamed());
        }
    }

    TEST_F(AEParameterTest, NumbersAndPassDownAreChecked)
    {
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { Param(0); }).m_keyOrText);
        // The number 65535 is refused for an ordinary parameter and accepted when the placeholder
        // flag is set, as the next construction shows.
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { Param(65535); }).m_keyOrText);
        const AEParameterPtr placeholder(new AEParameter(65535, true, Context()));
        EXPECT_TRUE(placeholder->IsDefaultValuePlaceholder());
        EXPECT_TRUE(placeholder->UseDefaultValue());

        const AEParameterPtr parameter = Param(3);
        const int value = 7;
        // The parameter keeps the address, not a copy of the integer, so the buffer has to live
        // for as long as the value may be read.
        parameter->SetInputData(&value, sizeof(value));
        // From here on the value counts as unknown: reading the data or asking about the default
        // fails until the flag is cleared.
        parameter->SetVariability(true);
        std::int32_t length = 0;
        EXPECT_EQ("CannotQueryParameterValueDuringPassdown", CaptureFailure([&] { parameter->GetInputData(length); }).m_keyOrText);
        EXPECT_EQ("CannotQueryParameterValueDuringPassdown", CaptureFailure([&] { parameter->UseDefaultValue(); }).m_keyOrText);
        // Clone() returns a raw pointer that the caller owns. The copy is taken after the data was
        // set, so it carries the same buffer address.
        const std::unique_ptr<AENode> copy(parameter->Clone());
        AEParameter& copied = *copy->GetAsValueExpr()->GetAsParameter();
        // Clearing the flag on the copy makes its value readable again.
        copied.SetVariability(false);
        EXPECT_EQ(&value, copied.GetInputData(length));
        EXPECT_EQ(static_cast<std::int32_t>(sizeof(value)), length);
        // The two still compare equal although the flag was cleared on the copy alone; a parameter
        // with another number does not.
        EXPECT_TRUE(copied.IsEqual(parameter.Get()));
        EXPECT_FALSE(copied.IsEqual(Param(4).Get()));
    }

    TEST_F(AEParameterTest, WideningRaisesCharacterTypesToTheLiteralLimit)
    {
        struct WideningCase
        {
            // Text given to DEP_WIDEN_PARAMETER_LENGTHS: Y raises the length to the literal limit,
            // N leaves the column's length as it is.
            const char16_t* m_widen;
            std::int64_t m_characterLength;
            std::int64_t m_binaryLength;
        };
        const std::vector<WideningCase> cases = {
            {u"Y", 1000, 500},
            {u"N", 10, 10},
        };
        for (const WideningCase& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_characterLength);
            // A fresh engine so that its context copies the properties set here.
            m_engine.reset();
            // The character and binary limits differ, 1000 against 500, so using the wrong one for
            // a type would show in the lengths.
            SetConnectionProperty(Kelvo::DSI::DSI_CONN_MAX_CHAR_LITERAL_LEN, Kelvo::Support::AttributeData::MakeNewUInt32AttributeData(1000));
            SetConnectionProperty(Kelvo::DSI::DSI_CONN_MAX_BINARY_LITERAL_LEN, Kelvo::Support::AttributeData::MakeNewUInt32AttributeData(500));
            SetEngineProperty(DEP_WIDEN_PARAMETER_LENGTHS, testCase.m_widen);

            const AEParameterPtr compared = Param(1);
            // The column is VARCHAR(10). With widening the parameter reports 1000, without it 10,
            // and the type remains VARCHAR in both cases.
            const auto comparison = Compare(List({Column(u"c", SQL_VARCHAR, 10)}), List({compared}));
            EXPECT_EQ(SQL_VARCHAR, compared->GetMetadata()->GetSqlType());
            EXPECT_EQ(testCase.m_characterLength, compared->GetMetadata()->GetLength());

            std::unique_ptr<AETable> table = Table({{u"b", SQL_VARBINARY, 10}});
            const AEParameterPtr inserted = Param(2);
            // The binary limit is checked through an INSERT, so widening is covered for target
            // columns as well as for compared ones. The null column list matches the value with b,
            // the table's first column.
            TestInsert insert(Row({inserted}), table.get(), nullptr);
            EXPECT_EQ(SQL_VARBINARY, inserted->GetMetadata()->GetSqlType());
            EXPECT_EQ(testCase.m_binaryLength, inserted->GetMetadata()->GetLength());
        }
    }

    TEST_F(AEParameterTest, AParameterOutlivingItsTreeDoesNotReachBack)
    {
        AEParameterPtr parameter = Param(1);
        {
            const auto comparison = Compare(List({Column(u"a", SQL_INTEGER)}), List({parameter}));
            // Building the comparison linked the parameter to its list, so there is a back pointer
            // to clear.
            EXPECT_NE(nullptr, parameter->GetParent());
        }
        // The handle outlives the list. Had the destroyed tree left its link in place, this
        // pointer would dangle and a later type lookup would follow it into freed memory.
        EXPECT_EQ(nullptr, parameter->GetParent());
    }
}

namespace
{
    using namespace Kelvo::SQLEngine;

    TEST_F(AEParameterTest, TheContextKeepsTheParametersItRegistered)
    {
        // Taken first so that the check below measures growth and does not depend on the context
        // starting out empty.
        const std::size_t before = Context()->GetParameters().size();
        // A raw pointer holds no reference, so it does not disturb the counts. It may be used
        // after the block because the context still holds the parameter.
        AEParameter* registered = nullptr;
        {
            const AEParameterPtr parameter = Param(7);
            Context()->RegisterParameter(parameter.Get());
            // One reference belongs to the local handle and one to the context.
            EXPECT_EQ(2U, parameter->GetRefCount());
            registered = parameter.Get();
        }
        // The tree's holder is gone: the context's reference alone keeps the parameter.
        ASSERT_EQ(before + 1, Context()->GetParameters().size());
        // The size check above is an ASSERT, which ends the test on failure, so back() is not
        // reached on an empty list. The new parameter is expected at the end.
        EXPECT_EQ(registered, Context()->GetParameters().back());
        EXPECT_EQ(1U, registered->GetRefCount());
        EXPECT_EQ(7, registered->GetParameterNumber());
    }
}
