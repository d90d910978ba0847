/*
 * Exercises the nodes that stand for calls: built-in, cast and custom scalar functions, built-in
 * and custom aggregates, and the scalar subquery. A scalar call starts with the types handed to
 * its constructor, gives its parameter arguments the expected types, and asks the installed
 * catalogue again on UpdateMetadata; custom functions ask their function object instead.
 * Aggregates derive their type from the operand unless a handler answers first. The catalogue is
 * installed through a static call and therefore outlasts one test, so the fixture puts its own in
 * place and restores the previous one afterwards.
 */
#include <sqlext.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SQLEngine/AEProcessor/AEBuilder/AEScalarFnMetadataFactory.h"
#include "SQLEngine/AEProcessor/AETree/AERelationalTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/AETreeTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETable.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEAggrFunction.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEParameter.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEScalarFn.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/DSIExt/DSIExtCustomFunctions.h"
#include "Support/SingletonWrapperT.h"
#include "Support/TypedDataWrapper/SqlDataTypeUtilities.h"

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
    using KelvoTest::TypeFactory;

    // ABS_ID also has to match what the builder returns for the name "abs", as one test checks.
    // The other two are matched just against this file's own catalogue and nodes.
    constexpr std::int32_t ABS_ID = 43;
    constexpr std::int32_t LENGTH_ID = 6;
    constexpr std::int32_t CAST_ID = 73;

    /// A few functions: ABS answers its first argument's type and expects DOUBLE; LENGTH
    /// answers INTEGER, expects VARCHAR and refuses binary arguments; PAD (by name) answers
    /// VARCHAR of a length that grows with each typing and expects DOUBLE, then VARCHAR.
    class TestScalarCatalog : public AEScalarFnCatalog
    {
    public:
        // Counts the call before typing, so repeated typings of the same arguments give different
        // answers: ABS over an argument of precision p yields p + 1 on the first call and p + 2 on
        // the second. That lets a test tell a kept type from a replaced one.
        AEScalarFnTypes MakeNewMetadata(AEMetadataContext*, const kelvo_wstring&, std::int32_t in_id, const AEValueList* in_arguments) override
        {
            ++m_calls;
            AEScalarFnTypes types;
            if (ABS_ID == in_id)
            {
                // Cloned first, because the precision set on the next line must not reach the
                // argument's own metadata. The argument list needs at least one element here.
                types.m_result = in_arguments->GetElement(0)->GetMetadata()->Clone();
                types.m_result->SetPrecision(static_cast<std::int16_t>(types.m_result->GetPrecision() + m_calls));
                types.m_arguments.push_back(TypeFactory().CreateNewSqlTypeMetadata(SQL_DOUBLE));
            }
            else if (LENGTH_ID == in_id)
            {
                types.m_result = TypeFactory().CreateNewSqlTypeMetadata(SQL_INTEGER);
                types.m_arguments.push_back(TypeFactory().CreateNewSqlTypeMetadata(SQL_VARCHAR));
            }
            else
            {
                // Taken for every id other than the two above. The length is 11 on the first call,
                // 12 on the second.
                types.m_result = TypeFactory().CreateNewSqlTypeMetadata(SQL_VARCHAR);
                types.m_result->SetLength(10 + m_calls);
                types.m_arguments.push_back(TypeFactory().CreateNewSqlTypeMetadata(SQL_DOUBLE));
                types.m_arguments.push_back(TypeFactory().CreateNewSqlTypeMetadata(SQL_VARCHAR));
            }
            return types;
        }

        void ValidateMetadata(AEMetadataContext*, const kelvo_wstring& in_name, std::int32_t in_id, const AEValueList* in_arguments) override
        {
            // One combination is refused; all other calls pass without a check of their arguments.
            if ((LENGTH_ID == in_id) && in_arguments->GetElement(0)->GetMetadata()->IsBinaryType())
            {
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_INCOMP_ARG_TYPE_FOR_SCALAR_FN), AEMakeTextParams({in_name}));
            }
        }

        // Counts typings of all nodes in a test together, not per node.
        int m_calls = 0;
    };

    class AEFunctionNodesTest : public KelvoTest::AERelationalFixture
    {
    protected:
        void SetUp() override
        {
            // Remembers what was installed before, so that TearDown can put it back.
            m_previous = AEScalarFnMetadataFactory::InstallCatalog(&m_catalog);
        }

        void TearDown() override
        {
            // Must happen before the fixture is destroyed: m_catalog is a member, and the factory
            // would be left with a pointer to a dead object.
            AEScalarFnMetadataFactory::InstallCatalog(m_previous);
        }

        // Makes a call whose result type is INTEGER whatever the function, with a single expected
        // argument type for position 0. A null in_arguments gives a call without an argument list.
        // The vector of expected types is new each time because the constructor empties it.
        static SharedPtr<AEScalarFn> Fn(const char16_t* in_name, std::int32_t in_id, std::unique_ptr<AEValueList> in_arguments = nullptr, std::int16_t in_expected = SQL_DOUBLE)
        {
            std::vector<std::unique_ptr<SqlTypeMetadata>> expected;
            expected.push_back(TypeFactory().CreateNewSqlTypeMetadata(in_expected));
            return SharedPtr<AEScalarFn>(new AEScalarFn(
                kelvo_wstring(in_name), in_id, TypeFactory().CreateNewSqlTypeMetadata(SQL_INTEGER), nullptr, std::move(in_arguments), expected));
        }

        // Makes a cast from an INTEGER column to VARCHAR without expected argument types, so that
        // two casts made here differ in their format alone.
        static SharedPtr<AECastFn> Cast(const char16_t* in_format)
        {
            std::vector<std::unique_ptr<SqlTypeMetadata>> expected;
            return SharedPtr<AECastFn>(new AECastFn(
                kelvo_wstring(u"CAST"), CAST_ID, TypeFactory().CreateNewSqlTypeMetadata(SQL_VARCHAR), nullptr, List({Column(u"a", SQL_INTEGER)}), expected, kelvo_wstring(in_format)));
        }

        AEParameterPtr Param(std::uint16_t in_number)
        {
            return AEParameterPtr(new AEParameter(in_number, false, Context()));
        }

        // The function object is wrapped a second time from its raw pointer. That works because
        // the reference count lives in the object itself, so both pointers share it.
        SharedPtr<AECustomScalarFn> CustomFn(const char16_t* in_name, std::vector<std::int16_t> in_argumentTypes, std::unique_ptr<AEValueList> in_arguments)
        {
            SharedPtr<KelvoTest::TestCustomScalarFunction> function(new KelvoTest::TestCustomScalarFunction(in_name, SQL_VARCHAR, std::move(in_argumentTypes)));
            return SharedPtr<AECustomScalarFn>(new AECustomScalarFn(SharedPtr<DSIExtCustomScalarFunction>(function.Get()), std::move(in_arguments)));
        }

        TestScalarCatalog m_catalog;
        // Not owned: it is whatever catalogue was installed before this test.
        AEScalarFnCatalog* m_previous = nullptr;
    };

    TEST_F(AEFunctionNodesTest, ScalarFunctionsAreEqualByIdAndNameOnlyFunctionsByNameIgnoringCase)
    {
        struct Case
        {
            const char16_t* m_leftName;
            std::int32_t m_leftId;
            const char16_t* m_rightName;
            std::int32_t m_rightId;
            bool m_equal;
        };
        // Two calls with built-in ids are compared by id. The by-name id makes the name decide,
        // ignoring case. A call by name and a call by id differ even when both are spelled ABS,
        // whichever side asks.
        const Case cases[] = {
            {u"abs", ABS_ID, u"ABS", ABS_ID, true},
            {u"ABS", ABS_ID, u"LENGTH", LENGTH_ID, false},
            {u"myFunc", AE_SCALAR_FN_BY_NAME, u"MYFUNC", AE_SCALAR_FN_BY_NAME, true},
            {u"myFunc", AE_SCALAR_FN_BY_NAME, u"otherFunc", AE_SCALAR_FN_BY_NAME, false},
            {u"ABS", AE_SCALAR_FN_BY_NAME, u"ABS", ABS_ID, false},
            {u"ABS", ABS_ID, u"ABS", AE_SCALAR_FN_BY_NAME, false},
        };
        for (const Case& testCase : cases)
        {
            const auto left = Fn(testCase.m_leftName, testCase.m_leftId);
            const auto right = Fn(testCase.m_rightName, testCase.m_rightId);
            EXPECT_EQ(testCase.m_equal, left->IsEqual(right.Get())) << kelvo_wstring(testCase.m_leftName).GetAsUTF8();
        }
        // A cast is another kind of node than the plain function it derives from.
        EXPECT_FALSE(Fn(u"CAST", CAST_ID)->IsEqual(Cast(u"").Get()));
        // Asked from the cast's side too, since base and derived class could each give their own
        // answer.
        EXPECT_FALSE(Cast(u"").Get()->IsEqual(Fn(u"CAST", CAST_ID).Get()));
    }

    TEST_F(AEFunctionNodesTest, BuilderIdsTellOverloadsByArgumentCount)
    {
        EXPECT_EQ(ABS_ID, AEScalarOrAggrFnBuilder::GetScalarFnID(kelvo_wstring(u"abs"), 1));
        // The same name yields two ids, 7 with two arguments and 8 with three, while its case does
        // not matter.
        EXPECT_EQ(7, AEScalarOrAggrFnBuilder::GetScalarFnID(kelvo_wstring(u"Locate"), 2));
        EXPECT_EQ(8, AEScalarOrAggrFnBuilder::GetScalarFnID(kelvo_wstring(u"LOCATE"), 3));
        // An unknown name is not an error; it yields the marker that sends later comparisons to
        // the name.
        EXPECT_EQ(AE_SCALAR_FN_BY_NAME, AEScalarOrAggrFnBuilder::GetScalarFnID(kelvo_wstring(u"no_such_fn"), 1));
        // A name beyond ASCII is looked up by its UTF-8, which no built-in name has.
        EXPECT_EQ(AE_SCALAR_FN_BY_NAME, AEScalarOrAggrFnBuilder::GetScalarFnID(kelvo_wstring(u"\u00c1bs"), 1));
        // Here the accent is a separate combining character after the plain letters a, b, s. It
        // must not be dropped, or the name would be taken for ABS.
        EXPECT_EQ(AE_SCALAR_FN_BY_NAME, AEScalarOrAggrFnBuilder::GetScalarFnID(kelvo_wstring(u"ab\u0073\u0301"), 1));
        // The grammar's EXTRACT (part FROM value) arrives as a call of that name.
        EXPECT_EQ(30, AEScalarOrAggrFnBuilder::GetScalarFnID(kelvo_wstring(u"EXTRACT"), 2));
    }

    TEST_F(AEFunctionNodesTest, CustomFunctionsAreEqualByExactNameAndArity)
    {
        const auto base = CustomFn(u"MYFN", {SQL_INTEGER}, nullptr);
        // The declared argument types differ, INTEGER against VARCHAR, and the functions still
        // count as equal; the name and the number of arguments decide. Unlike built-in functions
        // called by name, the case of the name matters.
        EXPECT_TRUE(base->IsEqual(CustomFn(u"MYFN", {SQL_VARCHAR}, nullptr).Get()));
        EXPECT_FALSE(base->IsEqual(CustomFn(u"myfn", {SQL_INTEGER}, nullptr).Get()));
        EXPECT_FALSE(base->IsEqual(CustomFn(u"MYFN", {SQL_INTEGER, SQL_INTEGER}, nullptr).Get()));
        EXPECT_EQ(kelvo_wstring(u"AECustomScalarFn: MYFN"), base->GetLogString());
        EXPECT_EQ(0, base->GetColumnMetadata()->m_collatingCoercibility);
    }

    TEST_F(AEFunctionNodesTest, ArgumentListIsTheOnlyChild)
    {
        const auto bare = Fn(u"PI", 57);
        EXPECT_EQ(0U, bare->GetChildCount());
        // Position 0 is valid but empty, which is a wrong state. Position 1 can never exist, which
        // is a wrong argument.
        EXPECT_EQ("InvalidOperation", CaptureFailure([&] { bare->GetChild(0); }).m_keyOrText);
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { bare->GetChild(1); }).m_keyOrText);
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { bare->SetArguments(nullptr); }).m_keyOrText);
        // An argument list can be supplied later, but just once: the second attempt below is
        // refused while the first list is in place.
        bare->SetArguments(List({Column(u"a", SQL_INTEGER)}));
        EXPECT_EQ(1U, bare->GetChildCount());
        EXPECT_EQ(bare.Get(), bare->GetChild(0)->GetParent());
        EXPECT_EQ("InvalidOperation", CaptureFailure([&] { bare->SetArguments(List({Column(u"b", SQL_INTEGER)})); }).m_keyOrText);
        // Asking a plain function for its cast form fails rather than giving a null pointer.
        EXPECT_EQ("InvalidOperation", CaptureFailure([&] { bare->GetAsCastFn(); }).m_keyOrText);

        // Without a supplied record a call reads unnamed with a NULL name, as does the record
        // made when one is asked for; naming that record names this call only, its copy too.
        EXPECT_TRUE(bare->IsUnnamed());
        EXPECT_TRUE(bare->GetName().IsNull());
        // Read before GetColumnMetadata is called, because that call creates the record and the
        // state without one would no longer be tested.
        EXPECT_TRUE(bare->ReadColumnMetadata().m_unnamed);
        EXPECT_TRUE(bare->GetColumnMetadata()->m_unnamed);
        EXPECT_TRUE(bare->GetColumnMetadata()->m_name.IsNull());
        bare->SetName(kelvo_wstring(u"p"));
        EXPECT_FALSE(bare->IsUnnamed());
        const AEValueExprPtr copy(bare->Clone()->GetAsValueExpr());
        EXPECT_EQ(kelvo_wstring(u"p"), copy->GetName());
        // A second call to the same function shows that the name set above did not end up in a
        // record shared between nodes.
        const auto other = Fn(u"PI", 57);
        EXPECT_TRUE(other->IsUnnamed());
        EXPECT_TRUE(other->GetName().IsNull());

        // A supplied column metadata ends unnamed with a NULL name.
        auto named = std::make_unique<Kelvo::DSI::DSIColumnMetadata>();
        named->m_name = kelvo_wstring(u"x");
        named->m_unnamed = false;
        std::vector<std::unique_ptr<SqlTypeMetadata>> expected;
        expected.push_back(TypeFactory().CreateNewSqlTypeMetadata(SQL_DOUBLE));
        const AEScalarFn three(
            kelvo_wstring(u"PAD"), AE_SCALAR_FN_BY_NAME, TypeFactory().CreateNewSqlTypeMetadata(SQL_VARCHAR), std::move(named),
            List({Column(u"a", SQL_INTEGER), Column(u"b", SQL_INTEGER), Column(u"c", SQL_INTEGER)}), expected);
        // The constructor takes the expected types out of the caller's vector, so a vector cannot
        // be reused for a second node.
        EXPECT_TRUE(expected.empty());
        EXPECT_TRUE(three.IsUnnamed());
        EXPECT_TRUE(three.GetColumnMetadata()->m_name.IsNull());
        EXPECT_TRUE(three.HasMoreThanTwoArgs());
        // The number of expected types follows the supplied list, not the number of arguments: one
        // entry for three arguments.
        EXPECT_EQ(1U, three.GetArgumentMetadata().size());
    }

    TEST_F(AEFunctionNodesTest, ParameterArgumentTakesTheExpectedTypeOfItsPosition)
    {
        // PAD(col, ?) expects VARCHAR at position 1: the parameter does not copy the DOUBLE
        // sibling nor the function's result.
        std::vector<std::unique_ptr<SqlTypeMetadata>> expected;
        expected.push_back(TypeFactory().CreateNewSqlTypeMetadata(SQL_DOUBLE));
        expected.push_back(TypeFactory().CreateNewSqlTypeMetadata(SQL_VARCHAR));
        const AEParameterPtr second = Param(1);
        const SharedPtr<AEScalarFn> pad(new AEScalarFn(
            kelvo_wstring(u"PAD"), AE_SCALAR_FN_BY_NAME, TypeFactory().CreateNewSqlTypeMetadata(SQL_VARCHAR), nullptr,
            List({Column(u"d", SQL_DOUBLE), second}), expected));
        EXPECT_TRUE(pad->ContainsParameter());
        EXPECT_EQ(SQL_VARCHAR, second->GetMetadata()->GetSqlType());

        // A custom function's own expectation types its parameter argument.
        const AEParameterPtr custom = Param(2);
        // The parameter is at position 0, where the function declares BIGINT. The VARCHAR column
        // beside it has no influence.
        const auto myfn = CustomFn(u"MYFN", {SQL_BIGINT}, List({custom, Column(u"v", SQL_VARCHAR)}));
        EXPECT_EQ(SQL_BIGINT, custom->GetMetadata()->GetSqlType());

        // A position the function says nothing about gives INTEGER.
        const AEParameterPtr third = Param(3);
        // Fn supplies an expected type for position 0 only, so position 1 has none.
        const auto abs = Fn(u"ABS", ABS_ID, List({Column(u"d", SQL_DOUBLE), third}));
        EXPECT_EQ(SQL_INTEGER, third->GetMetadata()->GetSqlType());
    }

    TEST_F(AEFunctionNodesTest, UpdateMetadataReplacesOnlyOnAChangeOfTypeSignOrLength)
    {
        const AEParameterPtr parameter = Param(1);
        // The constructor types the argument but not the result: the parameter becomes DOUBLE from
        // the expected type, while the call keeps the INTEGER it was given.
        const auto abs = Fn(u"ABS", ABS_ID, List({parameter}));
        EXPECT_EQ(SQL_INTEGER, abs->GetMetadata()->GetSqlType());
        EXPECT_EQ(SQL_DOUBLE, parameter->GetMetadata()->GetSqlType());
        abs->UpdateMetadata(nullptr);
        // The refresh asks the catalogue, whose ABS answers the type of its first argument. That
        // is DOUBLE by now, so INTEGER is replaced.
        EXPECT_EQ(SQL_DOUBLE, abs->GetMetadata()->GetSqlType());
        EXPECT_TRUE(abs->IsUnnamed());

        // The same type again with another precision: the node keeps what it has.
        const SqlTypeMetadata* kept = abs->GetMetadata();
        const std::int16_t precision = kept->GetPrecision();
        // The catalogue's answer is DOUBLE again, with a precision one higher than last time.
        // Type, sign and length are the same, so the new object is dropped and the old address
        // stays valid.
        abs->UpdateMetadata(nullptr);
        EXPECT_EQ(kept, abs->GetMetadata());
        EXPECT_EQ(precision, abs->GetMetadata()->GetPrecision());

        // A refusal of the catalogue passes through and changes nothing.
        const auto length = Fn(u"LENGTH", LENGTH_ID, List({Column(u"b", SQL_VARBINARY)}), SQL_VARCHAR);
        const SqlTypeMetadata* before = length->GetMetadata();
        EXPECT_EQ("IncompatibleArgTypeForScalarFn", CaptureFailure([&] { length->UpdateMetadata(nullptr); }).m_keyOrText);
        // The same address after the failure shows that the old type is replaced only once a new
        // one has been accepted.
        EXPECT_EQ(before, length->GetMetadata());
    }

    TEST_F(AEFunctionNodesTest, CustomFunctionRetypesThroughItsFunctionObject)
    {
        SharedPtr<KelvoTest::TestCustomScalarFunction> function(new KelvoTest::TestCustomScalarFunction(u"MYFN", SQL_VARCHAR, {SQL_INTEGER}));
        const SharedPtr<AECustomScalarFn> node(
            new AECustomScalarFn(SharedPtr<DSIExtCustomScalarFunction>(function.Get()), List({Column(u"d", SQL_DOUBLE)})));
        // At first the node reports the VARCHAR the function was set up with. After the refresh it
        // reports DOUBLE, the type of the actual argument, and the function was told that this was
        // not the first typing.
        EXPECT_EQ(SQL_VARCHAR, node->GetMetadata()->GetSqlType());
        node->UpdateMetadata(nullptr);
        EXPECT_FALSE(function->m_lastFirstTime);
        EXPECT_EQ(SQL_DOUBLE, node->GetMetadata()->GetSqlType());

        // The count is taken before cloning. One extra reference afterwards means that the copy
        // shares the function object and does not duplicate it.
        const std::uint64_t references = function->GetRefCount();
        std::unique_ptr<AENode> copy(node->Clone());
        EXPECT_EQ(references + 1, function->GetRefCount());
        EXPECT_TRUE(copy->IsEquivalent(node.Get()));
        EXPECT_EQ(copy.get(), copy->GetChild(0)->GetParent());
    }

    TEST_F(AEFunctionNodesTest, CastLogsItsFormatAndComparesItCaseSensitively)
    {
        EXPECT_EQ(kelvo_wstring(u"AECastFn: "), Cast(u"")->GetLogString());
        // A quote inside the format is doubled in the log, so YY"MM appears as "YY""MM". An empty
        // format leaves the FORMAT part out, as the line above shows.
        EXPECT_EQ(kelvo_wstring(u"AECastFn: FORMAT: \"YY\"\"MM\""), Cast(u"YY\"MM")->GetLogString());
        EXPECT_TRUE(Cast(u"yyyy")->IsEqual(Cast(u"yyyy").Get()));
        EXPECT_FALSE(Cast(u"yyyy")->IsEqual(Cast(u"YYYY").Get()));
        const auto cast = Cast(u"x");
        EXPECT_EQ(cast.Get(), cast->GetAsCastFn());
        // Changed after construction, so the clone has to copy the current format and not the one
        // first given.
        cast->SetFormat(kelvo_wstring(u"y"));
        std::unique_ptr<AENode> copy(cast->Clone());
        EXPECT_EQ(kelvo_wstring(u"y"), copy->GetAsValueExpr()->GetAsScalarFn()->GetAsCastFn()->GetFormat());
    }

    TEST_F(AEFunctionNodesTest, VisitorOfScalarFunctionsReceivesCasts)
    {
        // Overrides just the visit for scalar functions, so a cast reaches it only if the default
        // visit for casts passes the node on.
        class ScalarOnly : public AENodeVisitor
        {
        public:
            void VisitScalarFn(AEScalarFn* in_node) override
            {
                m_seen = in_node;
            }

            AEScalarFn* m_seen = nullptr;
        };
        ScalarOnly visitor;
        const auto cast = Cast(u"");
        cast->AcceptVisitor(visitor);
        // Converted to the base class so that both sides are the same pointer type.
        EXPECT_EQ(static_cast<AEScalarFn*>(cast.Get()), visitor.m_seen);
    }

    /// Answers INTEGER for SUM, nothing otherwise.
    class SumHandler : public KelvoTest::CountingCoercionHandler
    {
    public:
        std::unique_ptr<SqlTypeMetadata> CoerceAggrFnType(std::int32_t in_id, const SqlTypeMetadata*) override
        {
            // A null answer means no opinion, and the node then applies its own rules.
            return (7 == in_id) ? TypeFactory().CreateNewSqlTypeMetadata(SQL_INTEGER) : nullptr;
        }

        void CoerceAggrFnColumnMetadata(std::int32_t, const Kelvo::DSI::DSIColumnMetadata*, Kelvo::DSI::DSIColumnMetadata* io_result) override
        {
            // The label serves as a mark: finding it on a node proves that this method was given
            // the node's column metadata.
            io_result->m_label = kelvo_wstring(u"handled");
        }
    };

    // Turns a type code into the library's name for it, used in trace texts and in expected error
    // parameters.
    std::string TypeName(std::int16_t in_type)
    {
        return Kelvo::Support::SingletonWrapperT<Kelvo::Support::SqlDataTypeUtilities>::GetInstance()->GetStringForSqlType(in_type);
    }

    TEST_F(AEFunctionNodesTest, AggregateResultTypes)
    {
        // One row per aggregate id and operand type. With DECIMAL(10,2), id 0 gives 10 + 4 = 14
        // and scale 2 + 4 = 6, and id 7 gives 10 + 10 = 20 with scale 2. From precision 130 both
        // sums exceed 38 and are cut to it, while the scale still follows its own rule. Id 5 goes
        // straight to precision 38 with a scale of at least 6: 2 and 5 become 6, and 30 stays 30.
        struct Case
        {
            std::int32_t m_id;
            std::int16_t m_type;
            std::int16_t m_precision;
            std::int16_t m_scale;
            std::int16_t m_resultType;
            std::int16_t m_resultPrecision;
            std::int16_t m_resultScale;
        };
        // Precision and scale of -1: not checked.
        const Case cases[] = {
            // AVG four digits wider with four more decimals, SUM ten digits wider, within 38.
            {0, SQL_DECIMAL, 10, 2, SQL_DECIMAL, 14, 6},
            {0, SQL_DECIMAL, 130, 5, SQL_DECIMAL, 38, 9},
            {0, SQL_DECIMAL, 38, 30, SQL_DECIMAL, 38, 34},
            {7, SQL_DECIMAL, 10, 2, SQL_DECIMAL, 20, 2},
            {7, SQL_DECIMAL, 130, 5, SQL_DECIMAL, 38, 5},
            {7, SQL_DECIMAL, 38, 30, SQL_DECIMAL, 38, 30},
            {5, SQL_DECIMAL, 10, 2, SQL_DECIMAL, 38, 6},
            {5, SQL_DECIMAL, 130, 5, SQL_DECIMAL, 38, 6},
            {5, SQL_DECIMAL, 38, 30, SQL_DECIMAL, 38, 30},
            {0, SQL_INTEGER, -1, 0, SQL_DOUBLE, -1, -1},
            {7, SQL_INTEGER, -1, 0, SQL_BIGINT, -1, -1},
            {7, SQL_BIT, -1, 0, SQL_BIGINT, -1, -1},
            {7, SQL_TINYINT, -1, 0, SQL_BIGINT, -1, -1},
            {5, SQL_INTEGER, -1, 0, SQL_DOUBLE, -1, -1},
            {0, SQL_DOUBLE, -1, 0, SQL_DOUBLE, -1, -1},
            {7, SQL_DOUBLE, -1, 0, SQL_DOUBLE, -1, -1},
            {5, SQL_DOUBLE, -1, 0, SQL_DOUBLE, -1, -1},
            {8, SQL_BIT, -1, 0, SQL_DOUBLE, -1, -1},
            {3, SQL_VARCHAR, -1, 0, SQL_VARCHAR, -1, -1},
            {4, SQL_VARBINARY, -1, 0, SQL_VARBINARY, -1, -1},
        };
        for (const Case& testCase : cases)
        {
            // Length 25 is given to every operand, though it is checked just for character
            // results.
            const auto operand = Column(u"x", testCase.m_type, 25, testCase.m_precision, testCase.m_scale);
            const SharedPtr<AEAggrFunction> aggregate(new AEAggrFunction(testCase.m_id, SE_SQ_ALL, operand, nullptr));
            const SqlTypeMetadata& result = *aggregate->GetMetadata();
            // Adds the id and type to each failure message in this pass, since the checks
            // themselves do not name the row.
            SCOPED_TRACE(std::to_string(testCase.m_id) + " over " + TypeName(testCase.m_type));
            EXPECT_EQ(testCase.m_resultType, result.GetSqlType());
            if (0 <= testCase.m_resultPrecision)
            {
                EXPECT_EQ(testCase.m_resultPrecision, result.GetPrecision());
                EXPECT_EQ(testCase.m_resultScale, result.GetScale());
            }
            // Applies to a result that keeps the operand's character type, which must also keep
            // its length.
            if (testCase.m_type == testCase.m_resultType && result.IsAnyCharacterType())
            {
                EXPECT_EQ(25, result.GetLength());
            }
            EXPECT_TRUE(aggregate->IsUnnamed());
            EXPECT_TRUE(aggregate->GetColumnMetadata()->m_name.IsNull());
        }

        const SharedPtr<AEAggrFunction> count(new AEAggrFunction(1, SE_SQ_ALL, Column(u"x", SQL_VARCHAR), nullptr));
        EXPECT_EQ(SQL_BIGINT, count->GetMetadata()->GetSqlType());
        // Unsigned, whereas the COUNT(*) node is expected to be signed.
        EXPECT_TRUE(count->GetMetadata()->IsUnsigned());
    }

    TEST_F(AEFunctionNodesTest, AggregatesRefuseOperandTypesAndIds)
    {
        struct Case
        {
            std::int32_t m_id;
            std::int16_t m_type;
            const char* m_function;
        };
        // The message names the operand type first and the function second, and the comparison
        // below depends on that order.
        const Case refused[] = {
            {3, SQL_LONGVARBINARY, "MAX"},
            {0, SQL_CHAR, "AVG"},
            {7, SQL_TYPE_DATE, "SUM"},
            {5, SQL_VARCHAR, "STDDEV"},
        };
        for (const Case& testCase : refused)
        {
            // The node is a temporary: the refusal comes from the constructor, so no object
            // remains.
            const KelvoTest::Failure failure =
                CaptureFailure([&] { AEAggrFunction(testCase.m_id, SE_SQ_ALL, Column(u"x", testCase.m_type), nullptr); });
            EXPECT_EQ("InvalidOperandTypeForSetFn", failure.m_keyOrText) << testCase.m_function;
            EXPECT_EQ((std::vector<std::string>{TypeName(testCase.m_type), testCase.m_function}), failure.m_parameters);
        }
        // INTEGER is an operand other aggregates accept, so the id is what is refused, here and
        // for 10 below.
        EXPECT_EQ("InvalidAET", CaptureFailure([&] { AEAggrFunction(2, SE_SQ_ALL, Column(u"x", SQL_INTEGER), nullptr); }).m_keyOrText);
        EXPECT_EQ("InvalidAET", CaptureFailure([&] { AEAggrFunction(10, SE_SQ_ALL, Column(u"x", SQL_INTEGER), nullptr); }).m_keyOrText);
        // A missing operand is an InvalidOperation here, while the custom aggregate reports
        // InvalidArgument for the same mistake.
        EXPECT_EQ("InvalidOperation", CaptureFailure([&] { AEAggrFunction(0, SE_SQ_ALL, AEValueExprPtr(), nullptr); }).m_keyOrText);
    }

    TEST_F(AEFunctionNodesTest, HandlerAnswerWinsAndQuantifiersDiffer)
    {
        // Declared before the aggregates that receive its address, so it is destroyed after them.
        SumHandler handler;
        const SharedPtr<AEAggrFunction> sum(new AEAggrFunction(7, SE_SQ_ALL, Column(u"x", SQL_DOUBLE), &handler));
        // Without the handler, SUM over DOUBLE would be DOUBLE, so INTEGER shows that the
        // handler's answer wins.
        EXPECT_EQ(SQL_INTEGER, sum->GetMetadata()->GetSqlType());
        EXPECT_EQ(kelvo_wstring(u"handled"), sum->GetColumnMetadata()->m_label);
        const SharedPtr<AEAggrFunction> avg(new AEAggrFunction(0, SE_SQ_ALL, Column(u"x", SQL_INTEGER), &handler));
        // The handler returns null for this id, and the built-in rule turns INTEGER into DOUBLE.
        EXPECT_EQ(SQL_DOUBLE, avg->GetMetadata()->GetSqlType());

        const SharedPtr<AEAggrFunction> distinct(new AEAggrFunction(7, SE_SQ_DISTINCT, Column(u"x", SQL_DOUBLE), &handler));
        EXPECT_FALSE(sum->IsEqual(distinct.Get()));
        // Equal despite another column and no handler: IsEqual compares the function and its
        // quantifier, not the operand below it.
        EXPECT_TRUE(sum->IsEqual(SharedPtr<AEAggrFunction>(new AEAggrFunction(7, SE_SQ_ALL, Column(u"y", SQL_DOUBLE), nullptr)).Get()));
        EXPECT_EQ(kelvo_wstring(u"AEAggrFunction: SUM DISTINCT"), distinct->GetLogString());
        std::unique_ptr<AENode> copy(distinct->Clone());
        EXPECT_TRUE(copy->IsEquivalent(distinct.Get()));
        // The clone keeps the type the handler chose, not the DOUBLE the built-in rule would give.
        EXPECT_EQ(SQL_INTEGER, copy->GetAsValueExpr()->GetMetadata()->GetSqlType());
    }

    TEST_F(AEFunctionNodesTest, CustomAggregateSharesItsFunctionAndComparesExactNames)
    {
        // Opens the function through the engine on each call, so two nodes made here can be
        // compared without sharing one on purpose.
        const auto open = [this](const char16_t* in_name, std::int32_t in_quantifier, const AEValueExprPtr& in_argument) {
            return SharedPtr<AECustomAggregateFn>(
                new AECustomAggregateFn(Engine().OpenAggregateFunction(kelvo_wstring(in_name), in_quantifier, 1), in_argument));
        };
        const auto distinct = open(u"MYAGG", SE_SQ_DISTINCT, Column(u"x", SQL_INTEGER));
        EXPECT_EQ(kelvo_wstring(u"AECustomAggregateFn: MYAGG DISTINCT"), distinct->GetLogString());
        EXPECT_EQ(SQL_DOUBLE, distinct->GetMetadata()->GetSqlType());
        EXPECT_EQ(0, distinct->GetColumnMetadata()->m_collatingCoercibility);

        const auto other = open(u"MYAGG", SE_SQ_DISTINCT, Column(u"y", SQL_INTEGER));
        // The nodes match by name and quantifier, but their trees do not, because the operands are
        // columns x and y.
        EXPECT_TRUE(distinct->IsEqual(other.Get()));
        EXPECT_FALSE(distinct->IsEquivalent(other.Get()));
        EXPECT_FALSE(distinct->IsEqual(open(u"MYAGG", SE_SQ_ALL, Column(u"x", SQL_INTEGER)).Get()));
        auto renamed = open(u"MYAGG", SE_SQ_DISTINCT, Column(u"x", SQL_INTEGER));
        // The name is changed directly on the test's own function object. A second node is then
        // built around it, so the lower-case name is in place both when that node is made and when
        // it is compared.
        static_cast<KelvoTest::TestCustomAggregate*>(renamed->GetCustomAggregate().Get())->m_name = kelvo_wstring(u"myagg");
        EXPECT_FALSE(distinct->IsEqual(SharedPtr<AECustomAggregateFn>(new AECustomAggregateFn(renamed->GetCustomAggregate(), Column(u"x", SQL_INTEGER))).Get()));

        distinct->UpdateMetadata(nullptr);
        // The type starts as DOUBLE and becomes INTEGER, the operand's type, once the refresh asks
        // the function again.
        EXPECT_EQ(SQL_INTEGER, distinct->GetMetadata()->GetSqlType());

        SharedPtr<DSIExtCustomAggregateFunction> function = distinct->GetCustomAggregate();
        std::unique_ptr<AENode> copy(distinct->Clone());
        const SharedPtr<AECustomAggregateFn> source = distinct;
        // The same address on both sides: cloning the node shares the function object and does not
        // open another.
        EXPECT_EQ(function.Get(), copy->GetAsValueExpr()->GetAsCustomAggregateFn()->GetCustomAggregate().Get());
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { AECustomAggregateFn(function, AEValueExprPtr()); }).m_keyOrText);
    }

    TEST_F(AEFunctionNodesTest, ScalarSubqueryTakesTheFirstColumnAndMarksRescans)
    {
        auto table = Table({{u"a", SQL_DECIMAL}, {u"b", SQL_VARCHAR}});
        // The raw pointer is taken before the table is moved into the subquery, which owns it from
        // then on, so it may be used just while the subquery lives.
        AETable* leaf = table.get();
        const SharedPtr<AEValueSubQuery> plain(new AEValueSubQuery(std::move(table), false));
        // The type is that of column a; the VARCHAR column b is ignored.
        EXPECT_EQ(SQL_DECIMAL, plain->GetMetadata()->GetSqlType());
        EXPECT_TRUE(leaf->IsRescanned());
        EXPECT_FALSE(plain->HasCommonTableExprScope());
        EXPECT_EQ(kelvo_wstring(u"AEValueSubQuery"), plain->GetLogString());

        // A WITH scope inside: only the tables are read again.
        auto values = Row({Literal(PS_LITERAL_DECIMAL, "2.5"), Literal(PS_LITERAL_CHARSTR, "'x'")});
        AERelationalExpr* row = values.get();
        const SharedPtr<AEValueSubQuery> scoped(new AEValueSubQuery(std::move(values), true));
        // The row of values is not a table, so with a WITH scope it stays unmarked, whereas the
        // table above was marked without one.
        EXPECT_FALSE(row->IsRescanned());
        EXPECT_TRUE(scoped->HasCommonTableExprScope());
        std::unique_ptr<AENode> copy(scoped->Clone());
        EXPECT_EQ(scoped->GetMetadata()->GetSqlType(), copy->GetAsValueExpr()->GetMetadata()->GetSqlType());
        EXPECT_TRUE(copy->GetAsValueExpr()->GetMetadata()->IsExactNumericType());
        // The copied query must refer to the copied node as its parent, not to the source.
        EXPECT_EQ(copy.get(), copy->GetChild(0)->GetParent());
        // The relation is required, whatever the scope flag says.
        EXPECT_EQ("InvalidArgument", CaptureFailure([] { AEValueSubQuery(AERelationalExprPtr(), true); }).m_keyOrText);
    }
}
