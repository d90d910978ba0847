/*
 * Tests that ETComparisonFactory turns a SQL type code, a comparison kind and its operands into
 * the right boolean node, or refuses them with the right exception. Class checks compare exact
 * runtime types, so they pin the template arguments chosen for the value type, the NULL mode and
 * the comparison kind. Refusal checks read the message parameters of the caught exception to tell
 * one refusal site from another. Where a subquery is handed over, a relation that sets a flag in
 * its destructor shows that ownership passed to the callee and that nothing is left alive after a
 * throw. A few nodes are also opened and evaluated, to show that the chosen class works without a
 * collation.
 */
#include <gtest/gtest.h>

#include <sqlext.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "ComparisonAlgorithms/ETComparisonTestSupport.h"
#include "DSI/Client/DSIBinaryCollation.h"
#include "DSI/DSIColumnMetadata.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/DSIExt/DSIExtOperatorFunctorFactory.h"
#include "SQLEngine/Executor/ETree/Boolean/ComparisonAlgorithms/ETCharComparisonT.h"
#include "SQLEngine/Executor/ETree/Boolean/ComparisonAlgorithms/ETComparisonCreators.h"
#include "SQLEngine/Executor/ETree/Boolean/ComparisonAlgorithms/ETComparisonT.h"
#include "SQLEngine/Executor/ETree/Boolean/ComparisonAlgorithms/ETComparisonValueTypes.h"
#include "SQLEngine/Executor/ETree/Boolean/ETComparisonFactory.h"
#include "SQLEngine/Executor/ETree/Boolean/ETInVLPredicate.h"

namespace Kelvo::SQLEngine::ComparisonFactoryTests
{
    namespace
    {
        using ETTesting::Metadata;
        using ETTesting::TypedRelation;
        using ETTesting::Value;
        using Support::TDWGuid;
        using Support::TDWExactNumericType;

        using OptInt = std::optional<std::int32_t>;

        /// A subquery that records its destruction.
        class WatchedRelation : public TypedRelation<std::int32_t>
        {
        public:
            // The relation holds the single row 1. The flag is only ever set here, never cleared,
            // so a test that reuses one flag must reset it before building the next relation.
            explicit WatchedRelation(bool* io_destroyed) : TypedRelation<std::int32_t>({OptInt(1)}), m_destroyed(io_destroyed)
            {
            }

            // The base destructor is virtual, so this also runs when the factory deletes the
            // relation through a base pointer, including while an exception unwinds.
            ~WatchedRelation() override
            {
                *m_destroyed = true;
            }

        private:
            // Not owned. The flag must outlive the relation, because the destructor writes through
            // it; the tests keep it in a local declared before the call that takes the relation.
            bool* m_destroyed;
        };

        /// A hook that supplies an integer comparison functor for every comparison.
        class SupplyingHook : public DSIExtOperatorFunctorFactory
        {
        public:
            // Filling out_functor is what makes the factory build the plain ETComparison or
            // ETInSQPredicate node instead of a typed template. The functor is built from the
            // comparison type alone, so neither the metadata nor the column is looked at and a
            // null column does no harm here.
            void CreateComparisonFunctor(
                std::unique_ptr<IETComparisonFunctor>& out_functor,
                SEComparisonType in_type,
                Support::SqlTypeMetadata* /*in_metadata*/,
                DSI::DSIColumnMetadata* /*in_columnMetadata*/) override
            {
                ++m_calls;
                out_functor = std::make_unique<ETTesting::IntComparisonFunctor>(in_type);
            }

            // Accumulates over the life of the hook, so a test that checks for zero must read it
            // before a later call passes the same hook to a valid comparison.
            int m_calls = 0;
        };

        // Shared inputs for the factory calls: a column with a binary collation, which the
        // character classes need, and a base-class hook with which the factory still picks its
        // typed classes.
        struct Fixture
        {
            DSI::DSIColumnMetadata m_column{Support::SharedPtr<DSI::ICollation>(new DSI::DSIBinaryCollation())};
            DSIExtOperatorFunctorFactory m_hook;

            // Both operands are the integer 1 whatever the SQL type, which is enough because the
            // callers look only at the class, node type and log string of the result, or expect a
            // throw. The metadata is local to this call, so a test that opens or evaluates a node
            // builds its own metadata and keeps it in scope.
            std::unique_ptr<ETBooleanExpr> Comparison(
                std::int16_t in_sqlType,
                bool in_isUnsigned = false,
                SEComparisonType in_kind = SE_COMP_EQ,
                bool in_nullAsEmpty = false)
            {
                auto metadata = Metadata(in_sqlType, in_isUnsigned);
                return ETComparisonFactory::MakeNewComparison(
                    in_kind, metadata.get(), &m_column, Value<std::int32_t>(1), Value<std::int32_t>(1), &m_hook, in_nullAsEmpty);
            }
        };

        // Uses typeid on a reference to a polymorphic object, which gives the dynamic type. The
        // match is exact: a class derived from Node does not pass, as it would with dynamic_cast.
        template <typename Node>
        bool IsA(const ETBooleanExpr& in_node)
        {
            return typeid(in_node) == typeid(Node);
        }

        struct ClassCase
        {
            const char* m_name;
            std::int16_t m_sqlType;
            bool m_isUnsigned;
            // A plain function pointer, because each IsA instantiation has its own Node type while
            // all share this signature. That lets one table hold expectations for unrelated
            // classes.
            bool (*m_isExpected)(const ETBooleanExpr&);
        };

        TEST(ETComparisonFactory, TypeCodesPickTheirClasses)
        {
            // The unsigned flag changes the value type, not the node template: SQL_INTEGER gives
            // int32_t when signed and uint32_t when unsigned. SQL_REAL compares as float, while
            // SQL_FLOAT and SQL_DOUBLE both compare as double. The character and binary rows
            // expect a functor whose first argument is 0 because Comparison leaves in_nullAsEmpty
            // at false.
            const std::vector<ClassCase> cases = {
                {"integer", SQL_INTEGER, false, &IsA<ETComparisonT<ETEQFunctorT<std::int32_t>>>},
                {"unsigned integer", SQL_INTEGER, true, &IsA<ETComparisonT<ETEQFunctorT<std::uint32_t>>>},
                {"bit", SQL_BIT, false, &IsA<ETComparisonT<ETEQFunctorT<std::uint8_t>>>},
                {"tinyint", SQL_TINYINT, false, &IsA<ETComparisonT<ETEQFunctorT<std::int8_t>>>},
                {"unsigned bigint", SQL_BIGINT, true, &IsA<ETComparisonT<ETEQFunctorT<std::uint64_t>>>},
                {"real", SQL_REAL, false, &IsA<ETComparisonT<ETEQFunctorT<float>>>},
                {"float", SQL_FLOAT, false, &IsA<ETComparisonT<ETEQFunctorT<double>>>},
                {"double", SQL_DOUBLE, false, &IsA<ETComparisonT<ETEQFunctorT<double>>>},
                {"decimal", SQL_DECIMAL, false, &IsA<ETComparisonT<ETEQFunctorT<TDWExactNumericType>>>},
                {"date", SQL_DATE, false, &IsA<ETComparisonT<ETEQFunctorT<Support::TDWDate>>>},
                {"type time", SQL_TYPE_TIME, false, &IsA<ETComparisonT<ETEQFunctorT<Support::TDWTime>>>},
                {"timestamp", SQL_TIMESTAMP, false, &IsA<ETComparisonT<ETEQFunctorT<Support::TDWTimestamp>>>},
                {"guid", SQL_GUID, false, &IsA<ETComparisonT<ETEQFunctorT<TDWGuid>>>},
                {"interval month", SQL_INTERVAL_MONTH, false, &IsA<ETComparisonT<ETEQFunctorT<Support::TDWSingleFieldInterval>>>},
                {"interval second", SQL_INTERVAL_SECOND, false, &IsA<ETComparisonT<ETEQFunctorT<Support::TDWSecondInterval>>>},
                {"interval hour to second", SQL_INTERVAL_HOUR_TO_SECOND, false, &IsA<ETComparisonT<ETEQFunctorT<Support::TDWHourSecondInterval>>>},
                {"varchar", SQL_VARCHAR, false, &IsA<ETCharComparisonT<ETCharFunctorT<0, std::equal_to<int>>>>},
                {"wlongvarchar", SQL_WLONGVARCHAR, false, &IsA<ETCharComparisonT<ETCharFunctorT<0, std::equal_to<int>>>>},
                // Bytes compare in their order, as text does by its collation.
                {"binary", SQL_BINARY, false, &IsA<ETCharComparisonT<ETCharFunctorT<0, std::equal_to<int>>>>},
                {"varbinary", SQL_VARBINARY, false, &IsA<ETCharComparisonT<ETCharFunctorT<0, std::equal_to<int>>>>},
                {"longvarbinary", SQL_LONGVARBINARY, false, &IsA<ETCharComparisonT<ETCharFunctorT<0, std::equal_to<int>>>>},
            };
            Fixture fixture;
            for (const ClassCase& testCase : cases)
            {
                std::unique_ptr<ETBooleanExpr> node = fixture.Comparison(testCase.m_sqlType, testCase.m_isUnsigned);
                // On failure the message prints the implementation's name for the class that was
                // really built, next to the name of the row.
                EXPECT_TRUE(testCase.m_isExpected(*node)) << testCase.m_name << ": " << typeid(*node).name();
                EXPECT_EQ(ET_NT_COMPARISON, node->GetNodeType()) << testCase.m_name;
            }
            // Here in_nullAsEmpty is true, so the first functor argument becomes 1, and SE_COMP_GE
            // selects greater_equal. The extra parentheses are needed because the preprocessor
            // would otherwise split the macro argument at the comma inside the template argument
            // list.
            EXPECT_TRUE((IsA<ETCharComparisonT<ETCharFunctorT<1, std::greater_equal<int>>>>(
                *fixture.Comparison(SQL_CHAR, false, SE_COMP_GE, true))));
            EXPECT_EQ(Support::kelvo_wstring("ETComparison: GE"), fixture.Comparison(SQL_BIGINT, false, SE_COMP_GE)->GetLogString());
        }

        TEST(ETComparisonFactory, SubqueryFormsPickTheirClasses)
        {
            Fixture fixture;
            auto bigint = Metadata(SQL_BIGINT);
            // Makes a new empty relation on each call, since every factory call takes ownership of
            // the one it is given.
            auto rows = []() { return std::make_unique<TypedRelation<std::int32_t>>(std::vector<OptInt>{}); };

            // The kind and the type are picked independently of the quantifier: GT over SQL_BIGINT
            // gives ETGTFunctorT<int64_t>, and the quantifier becomes a separate template
            // argument.
            auto all = ETComparisonFactory::MakeNewQuantifiedComparison(
                SE_QUANTIFIER_ALL, SE_COMP_GT, bigint.get(), &fixture.m_column, Value<std::int32_t>(1), rows(), false);
            EXPECT_TRUE((IsA<ETQuantifiedComparisonT<ET_QUANTIFIER_ALL, ETGTFunctorT<std::int64_t>>>(*all)));
            EXPECT_EQ(ET_NT_QUANTIFIED_COMPARISON, all->GetNodeType());
            EXPECT_EQ(Support::kelvo_wstring("ETQuantifiedComparison ALL"), all->GetLogString());

            // Any quantifier other than ANY is ALL.
            auto two = ETComparisonFactory::MakeNewQuantifiedComparison(
                static_cast<SEQuantifierType>(2), SE_COMP_LE, bigint.get(), &fixture.m_column, Value<std::int32_t>(1), rows(), false);
            EXPECT_TRUE((IsA<ETQuantifiedComparisonT<ET_QUANTIFIER_ALL, ETLEFunctorT<std::int64_t>>>(*two)));

            auto any = ETComparisonFactory::MakeNewQuantifiedComparison(
                SE_QUANTIFIER_ANY, SE_COMP_NE, bigint.get(), &fixture.m_column, Value<std::int32_t>(1), rows(), false);
            EXPECT_TRUE((IsA<ETQuantifiedComparisonT<ET_QUANTIFIER_ANY, ETNEFunctorT<std::int64_t>>>(*any)));
            EXPECT_EQ(Support::kelvo_wstring("ETQuantifiedComparison ANY"), any->GetLogString());

            auto real = Metadata(SQL_REAL);
            // IN takes no comparison kind and uses the equality functor, so SQL_REAL leads to
            // ETEQFunctorT<float>.
            auto in = ETComparisonFactory::MakeNewInPredicate(
                real.get(), &fixture.m_column, Value<std::int32_t>(1), rows(), &fixture.m_hook, false);
            EXPECT_TRUE((IsA<ETInSQPredicateT<ETEQFunctorT<float>>>(*in)));
            EXPECT_EQ(ET_NT_IN_SQ_PREDICATE, in->GetNodeType());
            // Child index 2 must be refused with an exception. The same holds for the character
            // form below, which is a separate class and so is checked separately.
            EXPECT_THROW(in->GetChild(2), SEInvalidArgumentException);

            auto varchar = Metadata(SQL_VARCHAR);
            // The trailing true is the NULL mode and shows up as the 1 in ETCharFunctorT. The
            // character IN further down passes false and so expects 0.
            auto charAny = ETComparisonFactory::MakeNewQuantifiedComparison(
                SE_QUANTIFIER_ANY, SE_COMP_LT, varchar.get(), &fixture.m_column, Value<std::int32_t>(1), rows(), true);
            EXPECT_TRUE((IsA<ETCharQuantifiedComparisonT<ET_QUANTIFIER_ANY, ETCharFunctorT<1, std::less<int>>>>(*charAny)));
            EXPECT_EQ(ET_NT_CHAR_QUANTIFIED_COMPARISON, charAny->GetNodeType());
            EXPECT_EQ(Support::kelvo_wstring("ETCharQuantifiedComparison ANY"), charAny->GetLogString());
            EXPECT_THROW(charAny->GetChild(2), SEInvalidArgumentException);

            // Character IN reuses ETInSQPredicateT, the template that also serves numbers; only
            // the functor differs. Quantified character comparisons, by contrast, have their own
            // node template and node type.
            auto charIn = ETComparisonFactory::MakeNewInPredicate(
                varchar.get(), &fixture.m_column, Value<std::int32_t>(1), rows(), &fixture.m_hook, false);
            EXPECT_TRUE((IsA<ETInSQPredicateT<ETCharFunctorT<0, std::equal_to<int>>>>(*charIn)));
        }

        /// The last message parameter: the refusal site.
        template <typename Exception>
        std::vector<std::string> ParametersOf(const std::function<void()>& in_call)
        {
            // Exception cannot be deduced and must be named by the caller. An exception of another
            // type is not caught here and escapes to the test framework, which reports the test as
            // failed.
            try
            {
                in_call();
            }
            catch (const Exception& e)
            {
                std::vector<std::string> parameters;
                for (const Support::kelvo_wstring& parameter : e.GetMessageParameters())
                {
                    parameters.push_back(parameter.GetAsUTF8());
                }
                return parameters;
            }
            // A non-fatal failure, so control returns to the caller with an empty vector. Callers
            // must check the size before they index into the result.
            ADD_FAILURE() << "no " << typeid(Exception).name();
            return {};
        }

        // One row per way of asking for a node. The form decides which factory method is called
        // and whether a subquery is handed over.
        struct RefusalCase
        {
            const char* m_name;
            std::int16_t m_sqlType;
            /// 0 comparison, 1 IN, 2 ANY, 3 ALL.
            int m_form;
            // The expected message parameters in order. The first is left empty because the test
            // blanks the real text before comparing; the file and site must match exactly.
            std::vector<std::string> m_expected;
        };

        TEST(ETComparisonFactory, UnknownTypesAreRefused)
        {
            const std::string file = "ETComparisonFactory.cpp";
            // The site strings must differ between rows, which is how the test tells that ANY and
            // ALL are refused in separate places even though both go through
            // MakeNewQuantifiedComparison.
            const std::vector<RefusalCase> cases = {
                {"unknown comparison", 0, 0, {"", file, "513"}},
                {"unknown IN", 0, 1, {"", file, "1286"}},
                {"unknown ANY", 0, 2, {"", file, "806"}},
                {"unknown ALL", 0, 3, {"", file, "1084"}},
            };
            Fixture fixture;
            for (const RefusalCase& testCase : cases)
            {
                SCOPED_TRACE(testCase.m_name);
                auto metadata = Metadata(SQL_INTEGER);
                // A type code the metadata factory does not make is set on an integer's metadata.
                auto typed = (0 == testCase.m_sqlType) ? std::move(metadata) : Metadata(testCase.m_sqlType);
                if (0 == testCase.m_sqlType)
                {
                    typed->SetSqlType(0);
                }
                bool destroyed = false;
                // Captures by reference, so the destroyed flag read after the call is the one the
                // relation wrote to. The returned nodes are dropped because each call is expected
                // to throw.
                const std::function<void()> call = [&]() {
                    switch (testCase.m_form)
                    {
                        case 0:
                            ETComparisonFactory::MakeNewComparison(
                                SE_COMP_EQ, typed.get(), &fixture.m_column, Value<std::int32_t>(1), Value<std::int32_t>(1), &fixture.m_hook, false);
                            break;
                        case 1:
                            ETComparisonFactory::MakeNewInPredicate(
                                typed.get(), &fixture.m_column, Value<std::int32_t>(1), std::make_unique<WatchedRelation>(&destroyed), &fixture.m_hook, false);
                            break;
                        // Forms 2 and 3 share this branch: 2 passes ANY and 3 passes ALL.
                        default:
                            ETComparisonFactory::MakeNewQuantifiedComparison(
                                (2 == testCase.m_form) ? SE_QUANTIFIER_ANY : SE_QUANTIFIER_ALL,
                                SE_COMP_EQ, typed.get(), &fixture.m_column, Value<std::int32_t>(1),
                                std::make_unique<WatchedRelation>(&destroyed), false);
                            break;
                    }
                };
                std::vector<std::string> parameters = ParametersOf<SESqlErrorException>(call);
                // Guards the indexing below. If nothing was thrown the vector is empty, and this
                // assertion leaves the test at once instead of reading parameters[0].
                ASSERT_EQ(3U, parameters.size());
                EXPECT_FALSE(parameters[0].empty());
                // The first parameter only has to be non-empty. Clearing it afterwards makes it
                // equal to the empty string in the table, so one vector comparison covers the
                // rest.
                parameters[0].clear();
                EXPECT_EQ(testCase.m_expected, parameters);
                // Form 0 hands in no subquery, so its flag must still be false; forms 1 to 3 must
                // have set it by the time the exception has been caught.
                EXPECT_EQ(0 != testCase.m_form, destroyed) << "the subquery handed in is deleted";
            }
        }

        TEST(ETComparisonFactory, KindOutOfRangeAndNullOperandsAreInvalidArguments)
        {
            Fixture fixture;
            // An integer and a character type are both tried because they lead to different node
            // templates, and a bad kind must be refused on each path.
            for (std::int16_t sqlType : {SQL_INTEGER, SQL_VARCHAR})
            {
                for (int kind : {6, -1})
                {
                    SCOPED_TRACE(std::to_string(sqlType) + " kind " + std::to_string(kind));
                    EXPECT_THROW(fixture.Comparison(sqlType, false, static_cast<SEComparisonType>(kind)), SEInvalidArgumentException);
                    auto metadata = Metadata(sqlType);
                    bool destroyed = false;
                    // The subquery is already owned by the call when the kind is refused, so it
                    // must be destroyed as well.
                    EXPECT_THROW(
                        ETComparisonFactory::MakeNewQuantifiedComparison(
                            SE_QUANTIFIER_ANY, static_cast<SEComparisonType>(kind), metadata.get(), &fixture.m_column,
                            Value<std::int32_t>(1), std::make_unique<WatchedRelation>(&destroyed), false),
                        SEInvalidArgumentException);
                    EXPECT_TRUE(destroyed);
                }
            }

            auto metadata = Metadata(SQL_INTEGER);
            SupplyingHook hook;
            // Gives the last message parameter, the refusal site. When nothing was thrown it gives
            // an empty string, since calling back() on an empty vector is undefined; the
            // comparison with the expected site then fails too.
            const auto lineOf = [](const std::function<void()>& in_call) {
                const std::vector<std::string> parameters = ParametersOf<SEInvalidArgumentException>(in_call);
                return parameters.empty() ? std::string() : parameters.back();
            };
            // The second operand is null. Comparing the site as well as the exception type proves
            // that the missing operand was the reason, not some other invalid argument.
            EXPECT_EQ("226", lineOf([&]() {
                ETComparisonFactory::MakeNewComparison(
                    SE_COMP_EQ, metadata.get(), &fixture.m_column, Value<std::int32_t>(1), ETValueExprPtr(), &hook, false);
            }));
            EXPECT_EQ(0, hook.m_calls) << "the hook is not asked about a comparison with a missing operand";
            // Here the operand is present and the subquery is null, which is refused at a
            // different site from a null comparison operand.
            EXPECT_EQ("1099", lineOf([&]() {
                ETComparisonFactory::MakeNewInPredicate(
                    metadata.get(), &fixture.m_column, Value<std::int32_t>(1), nullptr, &hook, false);
            }));
            // The quantified form takes no hook. Its left operand is null while the subquery is
            // valid but empty.
            EXPECT_EQ("528", lineOf([&]() {
                ETComparisonFactory::MakeNewQuantifiedComparison(
                    SE_QUANTIFIER_ALL, SE_COMP_EQ, metadata.get(), &fixture.m_column, ETValueExprPtr(),
                    std::make_unique<TypedRelation<std::int32_t>>(std::vector<OptInt>{}), false);
            }));
        }

        TEST(ETComparisonFactory, HookFunctorServesAnyTypeWithoutCollation)
        {
            Fixture fixture;
            SupplyingHook hook;
            // The column is null throughout. SQL_VARCHAR is the telling case: without a functor
            // from the hook it is refused when there is no collation, as
            // OnlyCharacterComparisonsNeedACollation shows.
            for (std::int16_t sqlType : {SQL_INTEGER, SQL_VARBINARY, SQL_VARCHAR})
            {
                auto metadata = Metadata(sqlType);
                auto node = ETComparisonFactory::MakeNewComparison(
                    SE_COMP_LT, metadata.get(), nullptr, ETTesting::Int(1), ETTesting::Int(2), &hook, false);
                // The exact type must be the plain ETComparison, not an ETComparisonT or
                // ETCharComparisonT instantiation.
                EXPECT_EQ(typeid(ETComparison), typeid(*node)) << sqlType;
                // The supplied functor compares integers, so just the integer node is run: 1 < 2
                // is true. For the other types the test stops at the class.
                if (SQL_INTEGER == sqlType)
                {
                    node->Open();
                    EXPECT_EQ(ET_TRUE, node->Evaluate());
                }
            }
            auto metadata = Metadata(SQL_INTEGER);
            // The first row, 1, does not match and the second, 2, does, so a true result shows
            // that the search goes past a row that differs.
            auto in = ETComparisonFactory::MakeNewInPredicate(
                metadata.get(), nullptr, ETTesting::Int(2),
                std::make_unique<ETTesting::VectorRelation>(std::vector<ETTesting::OptionalInt>{1, 2}), &hook, false);
            EXPECT_EQ(typeid(ETInSQPredicate), typeid(*in));
            in->Open();
            EXPECT_EQ(ET_TRUE, in->Evaluate());
        }

        TEST(ETComparisonFactory, OnlyCharacterComparisonsNeedACollation)
        {
            Fixture fixture;
            auto integer = Metadata(SQL_INTEGER);
            // WHERE int_col = 1 without column metadata, so without collation (a column record
            // always carries one, the default collation at least).
            auto node = ETComparisonFactory::MakeNewComparison(
                SE_COMP_EQ, integer.get(), nullptr, Value<std::int32_t>(1), Value<std::int32_t>(1), &fixture.m_hook, false);
            node->Open();
            EXPECT_EQ(ET_TRUE, node->Evaluate());
            auto in = ETComparisonFactory::MakeNewInPredicate(
                integer.get(), nullptr, Value<std::int32_t>(1),
                std::make_unique<TypedRelation<std::int32_t>>(std::vector<OptInt>{1}), &fixture.m_hook, false);
            in->Open();
            EXPECT_EQ(ET_TRUE, in->Evaluate());

            // NULL = NULL over integers is unknown in both NULL modes.
            for (bool nullAsEmpty : {false, true})
            {
                auto nulls = ETComparisonFactory::MakeNewComparison(
                    SE_COMP_EQ, integer.get(), nullptr, Value<std::int32_t>(std::nullopt),
                    Value<std::int32_t>(std::nullopt), &fixture.m_hook, nullAsEmpty);
                EXPECT_EQ(ET_UNKNOWN, nulls->Evaluate());
            }

            auto varchar = Metadata(SQL_VARCHAR);
            bool destroyed = false;
            // Character data cannot be compared without a collation, so the null column that was
            // accepted for integers is refused here. EXPECT_THROW also accepts exceptions derived
            // from std::runtime_error.
            EXPECT_THROW(
                ETComparisonFactory::MakeNewComparison(
                    SE_COMP_EQ, varchar.get(), nullptr, Value<std::int32_t>(1), Value<std::int32_t>(1), &fixture.m_hook, false),
                std::runtime_error);
            EXPECT_THROW(
                ETComparisonFactory::MakeNewQuantifiedComparison(
                    SE_QUANTIFIER_ALL, SE_COMP_EQ, varchar.get(), nullptr, Value<std::int32_t>(1),
                    std::make_unique<WatchedRelation>(&destroyed), false),
                std::runtime_error);
            EXPECT_TRUE(destroyed);
        }

        // The constructor is called directly, not through the factory. A null list and a null
        // operand are each refused; in the second call the list exists but is empty, so the null
        // operand is the argument under test.
        TEST(ETInVLPredicate, NullValueListIsAnInvalidArgument)
        {
            auto metadata = Metadata(SQL_INTEGER);
            EXPECT_THROW(ETInVLPredicate(metadata.get(), Value<std::int32_t>(1), nullptr, nullptr), SEInvalidArgumentException);
            EXPECT_THROW(
                ETInVLPredicate(metadata.get(), ETValueExprPtr(), std::make_unique<ETValueList>(), nullptr), SEInvalidArgumentException);
        }

        TEST(ETComparisonFactory, MissingHookOrCollatorIsRefusedCleanly)
        {
            Fixture fixture;
            auto integer = Metadata(SQL_INTEGER);
            // Even an integer comparison, which needs no collation, must have a hook. The column
            // is supplied here so that the null hook is the only thing missing.
            EXPECT_THROW(
                ETComparisonFactory::MakeNewComparison(
                    SE_COMP_EQ, integer.get(), &fixture.m_column, Value<std::int32_t>(1), Value<std::int32_t>(1), nullptr, false),
                std::runtime_error);
            bool destroyed = false;
            EXPECT_THROW(
                ETComparisonFactory::MakeNewInPredicate(
                    integer.get(), &fixture.m_column, Value<std::int32_t>(1), std::make_unique<WatchedRelation>(&destroyed), nullptr, false),
                std::runtime_error);
            EXPECT_TRUE(destroyed);

            // A collation without a collator for the encoding.
            auto varchar = Metadata(SQL_VARCHAR);
            // Calls the creators directly so that a null collator can be passed in. The expected
            // type is SEInvalidArgumentException, whereas a missing column given to the factory is
            // expected as std::runtime_error.
            EXPECT_THROW(
                ETComparisonCreators::CreateCharComparison(
                    SE_COMP_EQ, varchar.get(), Value<std::int32_t>(1), Value<std::int32_t>(1), nullptr, true),
                SEInvalidArgumentException);
            // Both NULL modes are tried because the mode is a template argument of the character
            // functor, so each value leads to a different instantiation.
            for (bool nullAsEmpty : {false, true})
            {
                // Must be reset before each call. The flag is still true from the previous
                // relation, and without the reset the check after the throw would pass even if the
                // new relation leaked.
                destroyed = false;
                EXPECT_THROW(
                    ETComparisonCreators::CreateCharQuantifiedComparison(
                        SE_QUANTIFIER_ANY, SE_COMP_EQ, varchar.get(), Value<std::int32_t>(1),
                        std::make_unique<WatchedRelation>(&destroyed), nullptr, nullAsEmpty, nullptr),
                    SEInvalidArgumentException);
                EXPECT_TRUE(destroyed);
                // Reset again for the IN form, which receives a relation of its own.
                destroyed = false;
                EXPECT_THROW(
                    ETComparisonCreators::CreateCharInPredicate(
                        varchar.get(), Value<std::int32_t>(1), std::make_unique<WatchedRelation>(&destroyed), nullptr, nullAsEmpty, nullptr),
                    SEInvalidArgumentException);
                EXPECT_TRUE(destroyed);
            }
        }
    }
}
