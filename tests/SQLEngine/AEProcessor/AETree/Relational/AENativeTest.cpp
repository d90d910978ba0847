/*
 * Exercises the nodes that embed a native query or native value in the tree, using an in-memory
 * result set in place of a real data source. A test prepares the result set through the engine,
 * builds a node around it, and then changes the result set through the fixture's shared pointer to
 * see how the node reacts. Building a node may leave columns or parameter types open;
 * RefreshForExecution completes them, and Validate refuses a node whose parameter types are still
 * unknown. The cases also cover failed refreshes, cloning and the optional list of passing values.
 */
#include <sqlext.h>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "SQLEngine/AEProcessor/AETree/AERelationalTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AENativeRelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEParameter.h"
#include "SQLEngine/DSIExt/DSIExtNativeResultSet.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::kelvo_wstring;
    using Kelvo::Support::SharedPtr;
    using Kelvo::Support::SqlTypeMetadata;
    using KelvoTest::CaptureFailure;
    using KelvoTest::List;
    using KelvoTest::Literal;
    using KelvoTest::TestNativeResultSet;
    using KelvoTest::TypeFactory;

    // The override leaves the metadata vector untouched, so a parameter type that starts out null
    // stays null for nodes built on this value.
    class TestNativeValue : public DSIExtNativeValue
    {
    public:
        void UpdateParameterMetadata(std::vector<std::unique_ptr<SqlTypeMetadata>>&, bool) override
        {
        }
    };

    class AENativeTest : public KelvoTest::AERelationalFixture
    {
    protected:
        /// The engine's native query over (a INTEGER, b VARCHAR) and two rows in memory.
        SharedPtr<DSIExtNativeResultSet> Prepare()
        {
            // Each call replaces m_native. A node built earlier keeps its own result set, while
            // the fixture's pointer moves on to the new one.
            m_native = SharedPtr<TestNativeResultSet>(new TestNativeResultSet({{u"a", SQL_INTEGER}, {u"b", SQL_VARCHAR}}));
            m_native->m_rows = {{"1", "one"}, {"2", "two"}};
            // Must be set before CreateNativeResultSet, because a test engine without a result set
            // refuses the query with FuncNotSupported.
            Engine().m_nativeResultSet = m_native;
            return Engine().CreateNativeResultSet(kelvo_wstring(u"select a, b from native where c = ?"), {kelvo_wstring(u"c")});
        }

        /// One passing value, a parameter whose type is not known yet.
        AENativeParameters OneParameter()
        {
            // Values, metadata and names run in parallel: index 0 of each describes the same
            // parameter.
            AENativeParameters parameters;
            parameters.m_values = List({AEParameterPtr(new AEParameter(1, false, Context()))});
            // Null marks a type that is still open. Validate reports InvalidSqlDataTypeSpecified
            // as long as it stays that way.
            parameters.m_metadata.push_back(nullptr);
            parameters.m_names.push_back(kelvo_wstring(u"c"));
            return parameters;
        }

        // Shared with the node under test, so changes made here after construction are seen by the
        // node.
        SharedPtr<TestNativeResultSet> m_native;
    };

    TEST_F(AENativeTest, ColumnsComeFromTheResultSetWhenNoneAreDeclared)
    {
        // Passing null for the declared columns makes the node take them from the result set.
        const auto node = std::make_unique<AENativeRelationalExpr>(Prepare(), OneParameter(), nullptr);
        EXPECT_TRUE(node->AreColumnsFromResultSet());
        EXPECT_EQ(2U, node->GetColumnCount());
        EXPECT_EQ(kelvo_wstring(u"b"), node->GetColumn(1)->GetName());
        EXPECT_EQ(2U, node->GetDataNeededColumns().size());
        node->SetDataNeeded(1, true);
        EXPECT_TRUE(node->GetDataNeededColumns()[1]);
        // With two columns the valid indexes are 0 and 1, so 2 is the first one out of range.
        EXPECT_ANY_THROW(node->SetDataNeeded(2, true));
        // The passing value stays a bound parameter: the text and names reach the engine
        // as they were written.
        EXPECT_EQ(kelvo_wstring(u"select a, b from native where c = ?"), Engine().m_lastNativeSql);
        EXPECT_EQ(std::vector<kelvo_wstring>{kelvo_wstring(u"c")}, node->GetParamNames());

        // Declared columns are kept and never asked for.
        auto declared = std::make_unique<Kelvo::DSI::DSIResultSetColumns>(true);
        // One DOUBLE column is declared against a result set that has two, so the count of 1 below
        // can only come from the declaration.
        declared->AddColumn(std::make_unique<Kelvo::DSI::DSIResultSetColumn>(
            TypeFactory().CreateNewSqlTypeMetadata(SQL_DOUBLE), std::make_unique<Kelvo::DSI::DSIColumnMetadata>()));
        const SharedPtr<DSIExtNativeResultSet> prepared = Prepare();
        const auto typed = std::make_unique<AENativeRelationalExpr>(prepared, OneParameter(), std::move(declared));
        EXPECT_FALSE(typed->AreColumnsFromResultSet());
        EXPECT_EQ(1U, typed->GetColumnCount());
        // The second Prepare call put a fresh result set into m_native, so the request made by the
        // first node is not counted here.
        EXPECT_EQ(0, m_native->m_columnRequests);
    }

    TEST_F(AENativeTest, RefusedColumnsLeaveTheNodeAsItWas)
    {
        const auto node = std::make_unique<AENativeRelationalExpr>(Prepare(), OneParameter(), nullptr);
        // Kept to compare identity: an equal but rebuilt column would have another address and
        // fail the checks below.
        Kelvo::DSI::IColumn* before = node->GetColumn(0);
        node->SetDataNeeded(0, true);

        // The node already holds two columns, and a third one at refresh is refused. Growing from
        // no columns at all is allowed, as FlagsFollowColumnsThatArriveLate shows.
        m_native->m_columns.push_back({u"c", SQL_INTEGER});
        EXPECT_EQ("LogicError", CaptureFailure([&] { node->RefreshForExecution(); }).m_keyOrText);
        EXPECT_EQ(2U, node->GetColumnCount());
        EXPECT_EQ(before, node->GetColumn(0));

        // Here the result set itself refuses to give columns. The old column and the flag set on
        // it must survive, so the node may let go of its columns only once the new ones have been
        // accepted.
        m_native->m_refuseColumns = true;
        EXPECT_EQ("LogicError", CaptureFailure([&] { node->SetColumns(); }).m_keyOrText);
        EXPECT_EQ(before, node->GetColumn(0));
        EXPECT_TRUE(node->GetDataNeededColumns()[0]);
    }

    TEST_F(AENativeTest, FlagsFollowColumnsThatArriveLate)
    {
        // A query that cannot name its columns at preparation gives them at execution.
        m_native = SharedPtr<TestNativeResultSet>(new TestNativeResultSet({}));
        // Prepare is bypassed because it would announce two columns from the start.
        Engine().m_nativeResultSet = m_native;
        const auto node = std::make_unique<AENativeRelationalExpr>(
            Engine().CreateNativeResultSet(kelvo_wstring(u"x"), {kelvo_wstring(u"c")}), OneParameter(), nullptr);
        EXPECT_EQ(0U, node->GetColumnCount());
        EXPECT_TRUE(node->GetDataNeededColumns().empty());
        m_native->m_columns = {{u"a", SQL_INTEGER}, {u"b", SQL_INTEGER}, {u"c", SQL_INTEGER}};
        // The refresh has to resize the data-needed flags along with the columns; otherwise
        // SetDataNeeded(2, true) would have no entry to set.
        node->RefreshForExecution();
        EXPECT_EQ(3U, node->GetColumnCount());
        // Asserted, not just expected, since the lines below index the vector.
        ASSERT_EQ(3U, node->GetDataNeededColumns().size());
        node->SetDataNeeded(2, true);
        EXPECT_TRUE(node->GetDataNeededColumns()[2]);
    }

    TEST_F(AENativeTest, ParameterTypesAreCompletedBeforeExecution)
    {
        const auto node = std::make_unique<AENativeRelationalExpr>(Prepare(), OneParameter(), nullptr);
        // OneParameter left the type null, so validation fails until the refresh has run.
        EXPECT_EQ("InvalidSqlDataTypeSpecified", CaptureFailure([&] { node->Validate(); }).m_keyOrText);
        node->RefreshForExecution();
        EXPECT_FALSE(m_native->m_lastPrepareFlag);
        // Stops the test before a null entry is dereferenced on the next line.
        ASSERT_NE(nullptr, node->GetParamMetadata()[0]);
        EXPECT_EQ(SQL_VARCHAR, node->GetParamMetadata()[0]->GetSqlType());
        EXPECT_FALSE(CaptureFailure([&] { node->Validate(); }).m_thrown);

        // Cloned after the refresh, so the copy must carry the completed VARCHAR type and not the
        // null it started as.
        std::unique_ptr<AENode> copy(node->Clone());
        const AENativeRelationalExpr& cloned = *copy->GetAsRelationalExpr()->GetAsNativeRelationalExpr();
        EXPECT_EQ(SQL_VARCHAR, cloned.GetParamMetadata()[0]->GetSqlType());
        // Columns are separate objects in the clone, but the native result set checked at the end
        // is shared. A change to that result set therefore reaches both nodes.
        EXPECT_NE(node->GetColumn(0), cloned.GetColumn(0));
        EXPECT_EQ(node->GetColumn(1)->GetName(), cloned.GetColumn(1)->GetName());
        EXPECT_EQ(copy.get(), cloned.GetParamList()->GetParent());
        EXPECT_EQ(node->GetNativeResultSet().Get(), cloned.GetNativeResultSet().Get());
    }

    TEST_F(AENativeTest, PassingClauseIsTheOnlyChild)
    {
        // A missing value list differs from an empty one. Without a list there is no child,
        // GetParamList throws and Validate refuses the node; with an empty list there is one child
        // and the node is valid.
        AENativeParameters none;
        const auto bare = std::make_unique<AENativeRelationalExpr>(Prepare(), std::move(none), nullptr);
        EXPECT_EQ(0U, bare->GetChildCount());
        EXPECT_EQ("InvalidOperation", CaptureFailure([&] { bare->GetParamList(); }).m_keyOrText);
        EXPECT_EQ("InvalidAET", CaptureFailure([&] { bare->Validate(); }).m_keyOrText);

        AENativeParameters empty;
        empty.m_values = std::make_unique<AEValueList>();
        const auto unbound = std::make_unique<AENativeRelationalExpr>(Prepare(), std::move(empty), nullptr);
        EXPECT_EQ(1U, unbound->GetChildCount());
        // Index 1 is one past the single child.
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { unbound->GetChild(1); }).m_keyOrText);
        EXPECT_FALSE(CaptureFailure([&] { unbound->Validate(); }).m_thrown);
        EXPECT_EQ(kelvo_wstring(u"AENativeRelationalExpr"), unbound->GetLogString());
    }

    TEST_F(AENativeTest, NativeValueCarriesItsParameters)
    {
        const SharedPtr<DSIExtNativeValue> value(new TestNativeValue());
        const auto type = TypeFactory().CreateNewSqlTypeMetadata(SQL_DOUBLE);
        const SharedPtr<AENativeValueExpr> node(new AENativeValueExpr(value, *type, OneParameter()));
        EXPECT_TRUE(node->ContainsParameter());
        EXPECT_EQ(SQL_DOUBLE, node->GetMetadata()->GetSqlType());
        EXPECT_EQ(value.Get(), node->GetNativeValue().Get());
        EXPECT_EQ("InvalidSqlDataTypeSpecified", CaptureFailure([&] { node->Validate(); }).m_keyOrText);

        AENativeParameters literal;
        // A literal with a known type and an empty name: ContainsParameter is false, and
        // validation passes without any refresh.
        literal.m_values = List({Literal(PS_LITERAL_USINT, "1")});
        literal.m_metadata.push_back(TypeFactory().CreateNewSqlTypeMetadata(SQL_INTEGER));
        literal.m_names.push_back(kelvo_wstring());
        const SharedPtr<AENativeValueExpr> constant(new AENativeValueExpr(value, *type, std::move(literal)));
        EXPECT_FALSE(constant->ContainsParameter());
        EXPECT_FALSE(CaptureFailure([&] { constant->Validate(); }).m_thrown);
        std::unique_ptr<AENode> copy(constant->Clone());
        EXPECT_EQ(copy.get(), copy->GetChild(0)->GetParent());

        // The constructor accepts a null value; the refusal comes on use. OneParameter's open type
        // would also fail validation, so InvalidAET here shows that the missing value is reported
        // ahead of it.
        const SharedPtr<AENativeValueExpr> orphan(new AENativeValueExpr(SharedPtr<DSIExtNativeValue>(), *type, OneParameter()));
        EXPECT_EQ("InvalidOperation", CaptureFailure([&] { orphan->GetNativeValue(); }).m_keyOrText);
        EXPECT_EQ("InvalidAET", CaptureFailure([&] { orphan->Validate(); }).m_keyOrText);
    }

    TEST_F(AENativeTest, TheBaseEngineRefusesNativeQueries)
    {
        // No result set is assigned to the engine in this test, so the call ends in the engine's
        // default refusal.
        EXPECT_EQ("FuncNotSupported", CaptureFailure([&] { Engine().CreateNativeResultSet(kelvo_wstring(u"x"), {}); }).m_keyOrText);
    }
}
