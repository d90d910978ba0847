/*
 * Exercises how a data engine's context is made, what it reads at that moment, what a recycled
 * context must not carry over, and how the behaviour provider, parameters, executor context and
 * random identifiers depend on it. Most tests set connection or engine properties first, then put
 * a TestSqlEngine on the fixture's statement and call GetContext, because part of the settings is
 * fixed from then on. Contexts that are let go serve later statements, so tests about reuse hold
 * one context throughout and release the others in a chosen order. Others race threads for
 * something made once, or run the test program again as a child process.
 */
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "DSIExtTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/AEStatement.h"
#include "SQLEngine/DSIExt/DSIExtColumnFactory.h"
#include "SQLEngine/DSIExt/DSIExtCustomBehaviorProvider.h"
#include "SQLEngine/DSIExt/DSIExtOperatorFunctorFactory.h"
#include "SQLEngine/DSIExt/DSIExtRandomIdentifier.h"
#include "SQLEngine/DSIExt/DSIExtSupportedConversions.h"
#include "SQLEngine/Executor/ETree/Boolean/ETComparisonFunctor.h"
#include "SQLEngine/Executor/ETree/Value/ETArithmeticFunctor.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::AttributeData;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::CaptureFailure;
    using KelvoTest::Failure;

    class EngineContextTest : public KelvoTest::EngineFixture
    {
    protected:
        // Stores both values without judging them; an unaccepted pair shows only when an engine
        // next makes its context. The connection may briefly hold a mixed pair between the two
        // calls, so no context should be made there.
        void SetIdentifierCases(std::uint16_t in_identifierCase, std::uint16_t in_quotedCase)
        {
            SetConnectionProperty(Kelvo::DSI::DSI_CONN_IDENTIFIER_CASE, AttributeData::MakeNewUInt16AttributeData(in_identifierCase));
            SetConnectionProperty(
                Kelvo::DSI::DSI_CONN_QUOTED_IDENTIFIER_CASE, AttributeData::MakeNewUInt16AttributeData(in_quotedCase));
        }
    };

    TEST_F(EngineContextTest, IdentifierCasePairs)
    {
        // Sixteen pairs are tried and six are accepted: 1/1, 2/2, 3/3, 3/4, 4/3 and 4/4. Values 1
        // and 2 must match exactly, while 3 and 4 go with each other in either order, so 2/1 and
        // 2/3 are refused.
        for (std::uint16_t identifierCase = 1; identifierCase <= 4; ++identifierCase)
        {
            for (std::uint16_t quotedCase = 1; quotedCase <= 4; ++quotedCase)
            {
                const bool accepted = ((1 == identifierCase) && (1 == quotedCase)) ||
                    ((2 == identifierCase) && (2 == quotedCase)) || ((identifierCase >= 3) && (quotedCase >= 3));
                SetIdentifierCases(identifierCase, quotedCase);
                // Each pair gets an engine of its own, because an engine goes on returning the
                // context it has already made and would not look at the changed connection again.
                KelvoTest::TestSqlEngine engine(m_statement.get(), {});
                if (accepted)
                {
                    EXPECT_NO_THROW(engine.GetContext()) << identifierCase << "/" << quotedCase;
                }
                else
                {
                    EXPECT_THROW(engine.GetContext(), std::runtime_error) << identifierCase << "/" << quotedCase;
                }
            }
        }
    }

    TEST_F(EngineContextTest, CurrentCatalogIsTakenAtCreationOnlyWhenCatalogsAreReportedExactly)
    {
        // The two spellings differ only in case. The upper-case one makes the context take a copy
        // of the current catalog, the lower-case one leaves the property to be read from the
        // connection on request.
        for (const char16_t* catalogSupport : {u"Y", u"y"})
        {
            SetConnectionProperty(Kelvo::DSI::DSI_CONN_CATALOG_NAME, AttributeData::MakeNewWStringAttributeData(kelvo_wstring(catalogSupport)));
            SetConnectionProperty(
                Kelvo::DSI::DSI_CONN_CURRENT_CATALOG, AttributeData::MakeNewWStringAttributeData(kelvo_wstring(u"before")));
            KelvoTest::TestSqlEngine engine(m_statement.get(), {});
            // The context has to exist before the catalog is changed below. Made later, it would
            // read "after" for both spellings and the test could not tell a copy from a live read.
            const auto context = engine.GetContext();
            SetConnectionProperty(
                Kelvo::DSI::DSI_CONN_CURRENT_CATALOG, AttributeData::MakeNewWStringAttributeData(kelvo_wstring(u"after")));
            // With "Y" the context still answers "before", the value at its creation; with "y" it
            // answers "after", the value now on the connection.
            const kelvo_wstring expected(kelvo_wstring(u"Y") == kelvo_wstring(catalogSupport) ? u"before" : u"after");
            EXPECT_EQ(expected, context->GetConnectionProperty(Kelvo::DSI::DSI_CONN_CURRENT_CATALOG)->GetWStringValue());
        }
    }

    TEST_F(EngineContextTest, EachNewContextReadsTheConnectionAsItIsNow)
    {
        // What a context reads when it is made is kept by the thread while the connection's
        // properties stay: every change must reach the next context, and a context made before
        // keeps what it read.
        struct Step
        {
            // Zero means a Unicode application, so IsUnicodeApplication is expected to be true for
            // 0 and false for 1.
            std::int32_t m_ansi;
            const char16_t* m_catalog;
        };
        // Each step changes something different: both properties from the first to the second,
        // only the catalog from the second to the third, only the application kind from the third
        // to the fourth. Kept readings that were checked against just one of the two properties
        // would fail at one of these steps.
        const Step steps[] = {{0, u"first"}, {1, u"second"}, {1, u"third"}, {0, u"third"}};
        // With this value a context fixes its catalog when it is made. Without it the closing loop
        // would see the last catalog, "third", in the older contexts too.
        SetConnectionProperty(Kelvo::DSI::DSI_CONN_CATALOG_NAME, AttributeData::MakeNewWStringAttributeData(kelvo_wstring(u"Y")));
        // The engines stay alive to the end so that their contexts can be asked again after the
        // later changes. They are held by pointer, so an engine does not move when the vector
        // grows.
        std::vector<std::unique_ptr<KelvoTest::TestSqlEngine>> engines;
        for (const Step& step : steps)
        {
            SetConnectionProperty(Kelvo::DSI::DSI_CONN_ANSI_APP, AttributeData::MakeNewInt32AttributeData(step.m_ansi));
            SetConnectionProperty(
                Kelvo::DSI::DSI_CONN_CURRENT_CATALOG, AttributeData::MakeNewWStringAttributeData(kelvo_wstring(step.m_catalog)));
            // The second pass makes a context with the connection unchanged since the first, which
            // is the case where readings kept by the thread may be used again.
            for (int twice = 0; twice < 2; ++twice)
            {
                engines.push_back(std::make_unique<KelvoTest::TestSqlEngine>(m_statement.get(), std::vector<KelvoTest::Row>{}));
                const auto context = engines.back()->GetContext();
                EXPECT_EQ(0 == step.m_ansi, context->IsUnicodeApplication()) << kelvo_wstring(step.m_catalog).GetAsUTF8();
                EXPECT_EQ(kelvo_wstring(step.m_catalog),
                          context->GetConnectionProperty(Kelvo::DSI::DSI_CONN_CURRENT_CATALOG)->GetWStringValue());
            }
        }
        // By now the connection holds the last step's values, so a context that read it again
        // instead of keeping its own readings would fail for the earlier steps.
        for (std::size_t e = 0; e < engines.size(); ++e)
        {
            // Two engines were made for each step: engines 0 and 1 belong to step 0, and engines 6
            // and 7 to step 3.
            const Step& step = steps[e / 2];
            const auto context = engines[e]->GetContext();
            EXPECT_EQ(0 == step.m_ansi, context->IsUnicodeApplication()) << e;
            EXPECT_EQ(kelvo_wstring(step.m_catalog), context->GetConnectionProperty(Kelvo::DSI::DSI_CONN_CURRENT_CATALOG)->GetWStringValue())
                << e;
        }
    }

    // A context let go is kept for the next statement's: nothing the statement before put in
    // it (parameters, scope ids, type names, provider, properties read, the engine's flags)
    // reaches the next one, which reads its own engine and the connection as they are now.
    TEST_F(EngineContextTest, AContextLetGoCarriesNothingOfItsStatementIntoTheNext)
    {
        // Whatever an earlier context left for reuse is taken first: the one let go below is
        // then the one the next statement gets.
        KelvoTest::TestSqlEngine holder(m_statement.get(), {});
        const auto held = holder.GetContext();
        int made = 0;
        // Counts the providers made across both engines, so that a provider carried over can be
        // told from a new one.
        const auto countingMaker = [&made](Kelvo::DSI::IConnection* in_connection) {
            ++made;
            return std::make_unique<DSIExtCustomBehaviorProvider>(in_connection);
        };
        SetConnectionProperty(Kelvo::DSI::DSI_CONN_NULL_COLLATION, AttributeData::MakeNewUInt16AttributeData(SQL_NC_HIGH));
        // Only the address is remembered. A shared pointer here would keep the context in use, and
        // it could never pass to the next statement.
        const void* first = nullptr;
        {
            // Everything done in this block leaves a trace in the context that the checks on the
            // next one would notice: a set flag, a parameter, a moved counter, a filled type
            // lookup, a provider and a property already read.
            KelvoTest::TestSqlEngine engine(m_statement.get(), {{{16, std::u16string(u"INT")}, {15, std::int16_t{4}}}});
            engine.m_providerMaker = countingMaker;
            // Set before the context is made, so that its flag starts out on. The next engine
            // leaves the property alone and must see the flag off.
            engine.SetProperty(DEP_PREDICATE_MODE, AttributeData::MakeNewWStringAttributeData(kelvo_wstring(u"Y")));
            const auto context = engine.GetContext();
            first = context.Get();
            ASSERT_TRUE(context->GetPredicateModeFlag());
            // This local holder is destroyed before the context, in reverse order of declaration,
            // so the context is let go with the parameter still registered.
            Kelvo::Support::SharedPtr<AEParameter> parameter(new AEParameter(1, false, context.Get()));
            context->RegisterParameter(parameter.Get());
            // Two draws move the counter on, so a context that kept it would hand out 3 to the
            // next statement instead of 1.
            EXPECT_EQ(1U, context->GenerateCommonTableExprScopeID());
            EXPECT_EQ(2U, context->GenerateCommonTableExprScopeID());
            // Fills the type lookup with code 4 for this name. The next engine reports 5 for the
            // same name, so a lookup left over would give itself away.
            EXPECT_EQ(4, context->GetSqlTypeFromString(kelvo_wstring(u"INT")));
            ASSERT_NE(nullptr, context->GetCustomBehaviorProvider());
            EXPECT_EQ(SQL_NC_HIGH, context->GetConnectionProperty(Kelvo::DSI::DSI_CONN_NULL_COLLATION)->GetUInt16Value());
            static_cast<void>(context->GetCancelFlag());
        }
        // The change falls after the first context was let go and before the next is set up, so a
        // reading kept inside the recycled context would still say SQL_NC_HIGH.
        SetConnectionProperty(Kelvo::DSI::DSI_CONN_NULL_COLLATION, AttributeData::MakeNewUInt16AttributeData(SQL_NC_LOW));

        KelvoTest::TestSqlEngine next(m_statement.get(), {{{16, std::u16string(u"INT")}, {15, std::int16_t{5}}}});
        next.m_providerMaker = countingMaker;
        const auto context = next.GetContext();
        // The checks below mean something only for a recycled context; a newly allocated one would
        // pass them without proving that anything was cleared. Hence the test stops here if the
        // address differs.
        ASSERT_EQ(first, context.Get()) << "the context let go serves the next statement";
        EXPECT_EQ(&next, context->GetDataEngine());
        EXPECT_EQ(m_statement.get(), context->GetStatement());
        EXPECT_FALSE(context->GetPredicateModeFlag());
        EXPECT_TRUE(context->GetParameters().empty());
        EXPECT_TRUE(context->GetNonDefaultParameters().empty());
        EXPECT_TRUE(context->GetDefaultParameters().empty());
        EXPECT_EQ(1U, context->GenerateCommonTableExprScopeID());
        EXPECT_EQ(5, context->GetSqlTypeFromString(kelvo_wstring(u"INT")));
        // One request shows that the next engine was asked for its own type information, and that
        // the code 5 did not come from anywhere else.
        EXPECT_EQ(1, next.m_typeInfoRequests);
        EXPECT_EQ(SQL_NC_LOW, context->GetConnectionProperty(Kelvo::DSI::DSI_CONN_NULL_COLLATION)->GetUInt16Value());
        DSIExtCustomBehaviorProvider* const provider = context->GetCustomBehaviorProvider();
        // One provider for each engine: neither sets m_providerReusable here, so the first
        // provider is not passed on.
        EXPECT_EQ(2, made);
        ASSERT_NE(nullptr, provider);
        EXPECT_EQ(&next, provider->GetDataEngine());
    }

    // One context waits for the next statement: one let go while another waits is emptied and
    // deleted (what it registered goes with it), and the one waiting serves the next statement.
    TEST_F(EngineContextTest, AContextLetGoWhileAnotherWaitsIsDeletedAndTheWaitingOneServes)
    {
        KelvoTest::TestSqlEngine holder(m_statement.get(), {});
        const auto held = holder.GetContext();
        // These holders are declared outside the block so that both contexts outlive the engines
        // they were made for and can then be let go one at a time, in a known order.
        Kelvo::Support::SharedPtr<DSIExtDataEngineContext> waiting;
        Kelvo::Support::SharedPtr<DSIExtDataEngineContext> deleted;
        Kelvo::Support::SharedPtr<AEParameter> waitingParameter;
        Kelvo::Support::SharedPtr<AEParameter> deletedParameter;
        {
            KelvoTest::TestSqlEngine first(m_statement.get(), {});
            KelvoTest::TestSqlEngine second(m_statement.get(), {});
            waiting = first.GetContext();
            deleted = second.GetContext();
            ASSERT_NE(waiting.Get(), deleted.Get());
            // The test keeps its own hold on each parameter, so the reference count can still be
            // read after the context that registered it has been emptied or deleted.
            waitingParameter.Reset(new AEParameter(1, false, waiting.Get()));
            waiting->RegisterParameter(waitingParameter.Get());
            deletedParameter.Reset(new AEParameter(1, false, deleted.Get()));
            deleted->RegisterParameter(deletedParameter.Get());
        }
        // Taken before the reset, after which the holder no longer points at the context.
        const void* const waitingAddress = waiting.Get();
        // The order decides the outcome. The context released first finds no other waiting and
        // becomes the one kept; the one released second finds that place taken and is deleted.
        // Swapping the two lines would make the address check below fail.
        waiting.Reset();
        deleted.Reset();

        KelvoTest::TestSqlEngine next(m_statement.get(), {});
        const auto context = next.GetContext();
        ASSERT_EQ(waitingAddress, context.Get());
        EXPECT_EQ(&next, context->GetDataEngine());
        EXPECT_TRUE(context->GetParameters().empty());
        EXPECT_EQ(1U, context->GenerateCommonTableExprScopeID());
        // Both contexts let go of their parameters: the test's holders are the last.
        EXPECT_EQ(1U, waitingParameter->GetRefCount());
        EXPECT_EQ(1U, deletedParameter->GetRefCount());
    }

    // A provider the engines call reusable passes, with the context let go, to the next
    // statement that asks, bound to that statement's engine; any other is made anew: when
    // either engine refuses it, or the statement before made the handlers made on first
    // request (its column factory is its engine's).
    TEST_F(EngineContextTest, AProviderBothEnginesCallReusablePassesToTheNextStatement)
    {
        struct Case
        {
            const char* m_name;
            bool m_isFirstReusable;
            bool m_isNextReusable;
            bool m_isRareAsked;
            bool m_isPassed;
        };
        // The provider passes on only if both engines agree and the rare handlers were never made.
        // The first row meets all three conditions, and each later row breaks exactly one of them.
        const Case cases[] = {
            {"both reusable", true, true, false, true},
            {"the next engine refuses", true, false, false, false},
            {"the first engine refuses", false, true, false, false},
            {"the first statement made the rare handlers", true, true, true, false},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            // Whatever an earlier context left for reuse is taken first.
            KelvoTest::TestSqlEngine holder(m_statement.get(), {});
            const auto held = holder.GetContext();
            // Holds addresses in the order of making, for comparison only. A provider listed here
            // may already have been deleted, so the entries must not be dereferenced.
            std::vector<const DSIExtCustomBehaviorProvider*> made;
            const auto maker = [&made](Kelvo::DSI::IConnection* in_connection) {
                auto provider = std::make_unique<DSIExtCustomBehaviorProvider>(in_connection);
                made.push_back(provider.get());
                return provider;
            };
            const void* firstContext = nullptr;
            {
                KelvoTest::TestSqlEngine first(m_statement.get(), {});
                first.m_providerMaker = maker;
                first.m_providerReusable = [&c](const DSIExtCustomBehaviorProvider&) { return c.m_isFirstReusable; };
                const auto context = first.GetContext();
                firstContext = context.Get();
                DSIExtCustomBehaviorProvider* const provider = context->GetCustomBehaviorProvider();
                ASSERT_NE(nullptr, provider);
                EXPECT_EQ(&first, provider->GetDataEngine());
                // Asking for the column factory is enough to make the rare handlers. They are tied
                // to the first engine, so this provider can no longer serve another one.
                if (c.m_isRareAsked)
                {
                    ASSERT_NE(nullptr, provider->GetColumnFactory());
                }
            }
            KelvoTest::TestSqlEngine next(m_statement.get(), {});
            next.m_providerMaker = maker;
            // The providers the next engine is asked about before it made one of its own.
            int offeredBeforeMaking = 0;
            // Counts a question only while the first engine's provider is the sole one made and is
            // the one asked about. Once the next engine has made its own, the list has two entries
            // and further questions add nothing.
            next.m_providerReusable = [&c, &made, &offeredBeforeMaking](const DSIExtCustomBehaviorProvider& in_provider) {
                offeredBeforeMaking += ((1U == made.size()) && (made.front() == &in_provider)) ? 1 : 0;
                return c.m_isNextReusable;
            };
            const auto context = next.GetContext();
            ASSERT_EQ(firstContext, context.Get());
            DSIExtCustomBehaviorProvider* const provider = context->GetCustomBehaviorProvider();
            ASSERT_NE(nullptr, provider);
            // A provider passed on leaves the count at 1; one made anew brings it to 2. Either way
            // the last entry in the list is the provider the next statement must hold.
            EXPECT_EQ(c.m_isPassed ? 1U : 2U, made.size());
            EXPECT_EQ(made.back(), provider);
            EXPECT_EQ(&next, provider->GetDataEngine());
            EXPECT_EQ(m_statement->GetParentConnection(), provider->GetConnection());
            // This has to come before the column factory is asked for below, since that request
            // makes the rare handlers and turns the answer to true.
            EXPECT_FALSE(provider->HasRareHandlers());
            EXPECT_NE(nullptr, provider->GetCoercionHandler());
            EXPECT_NE(nullptr, provider->GetSupportedConversions());
            // A provider the first statement kept is offered to the next engine before it makes one.
            EXPECT_EQ((c.m_isFirstReusable && !c.m_isRareAsked) ? 1 : 0, offeredBeforeMaking);
            // The handlers made on first request are the next engine's.
            auto* const factory = dynamic_cast<DSIExtColumnFactory*>(provider->GetColumnFactory());
            ASSERT_NE(nullptr, factory);
            EXPECT_TRUE(provider->HasRareHandlers());
        }
    }

    // The connection and the engine's properties as each statement's context reads them, with
    // every context let go before the next is made (and so set up again): a change of either
    // reaches the next context, a refused identifier-case pair is refused again, and the
    // context after a refusal reads the connection afresh.
    TEST_F(EngineContextTest, ContextsOfLaterStatementsReadWhatChangedBeforeThem)
    {
        struct Step
        {
            std::int32_t m_ansi;
            const char16_t* m_catalog;
            std::uint16_t m_quotedCase;
            const char16_t* m_predicateMode;  // null: the default
            bool m_isRefused;
        };
        // The refused step stands between two accepted ones, and the step after it also changes
        // the catalog, so readings left from before the refusal would show up as "second" instead
        // of "third". The predicate mode is given once as "Y" and once as "y", and both must turn
        // the flag on.
        const Step steps[] = {
            {0, u"first", DSI_IC_UPPER, nullptr, false},  {1, u"second", DSI_IC_UPPER, u"Y", false},
            {1, u"second", DSI_IC_LOWER, nullptr, true}, {1, u"third", DSI_IC_UPPER, u"y", false},
            {0, u"third", DSI_IC_UPPER, nullptr, false},
        };
        SetConnectionProperty(Kelvo::DSI::DSI_CONN_CATALOG_NAME, AttributeData::MakeNewWStringAttributeData(kelvo_wstring(u"Y")));
        // The identifier case stays upper for the whole test. A quoted case of upper therefore
        // matches it, and a quoted case of lower gives the refused pair.
        SetConnectionProperty(Kelvo::DSI::DSI_CONN_IDENTIFIER_CASE, AttributeData::MakeNewUInt16AttributeData(DSI_IC_UPPER));
        for (const Step& step : steps)
        {
            SCOPED_TRACE(kelvo_wstring(step.m_catalog).GetAsUTF8() + "/" + std::to_string(step.m_quotedCase));
            SetConnectionProperty(Kelvo::DSI::DSI_CONN_ANSI_APP, AttributeData::MakeNewInt32AttributeData(step.m_ansi));
            SetConnectionProperty(
                Kelvo::DSI::DSI_CONN_CURRENT_CATALOG, AttributeData::MakeNewWStringAttributeData(kelvo_wstring(step.m_catalog)));
            SetConnectionProperty(Kelvo::DSI::DSI_CONN_QUOTED_IDENTIFIER_CASE, AttributeData::MakeNewUInt16AttributeData(step.m_quotedCase));
            // Engine and context both end with each pass, so the second pass starts from a context
            // that was let go, with the same settings. For the refused step it shows that the
            // refusal is repeated and not remembered as done.
            for (int twice = 0; twice < 2; ++twice)
            {
                KelvoTest::TestSqlEngine engine(m_statement.get(), {});
                if (nullptr != step.m_predicateMode)
                {
                    engine.SetProperty(DEP_PREDICATE_MODE, AttributeData::MakeNewWStringAttributeData(kelvo_wstring(step.m_predicateMode)));
                }
                if (step.m_isRefused)
                {
                    EXPECT_THROW(engine.GetContext(), std::runtime_error);
                    // No context exists after a refusal, so there is nothing further to check in
                    // this pass.
                    continue;
                }
                const auto context = engine.GetContext();
                EXPECT_EQ(0 == step.m_ansi, context->IsUnicodeApplication());
                EXPECT_EQ(kelvo_wstring(step.m_catalog),
                          context->GetConnectionProperty(Kelvo::DSI::DSI_CONN_CURRENT_CATALOG)->GetWStringValue());
                EXPECT_EQ(step.m_quotedCase,
                          context->GetConnectionProperty(Kelvo::DSI::DSI_CONN_QUOTED_IDENTIFIER_CASE)->GetUInt16Value());
                EXPECT_EQ(nullptr != step.m_predicateMode, context->GetPredicateModeFlag());
            }
        }
    }

    TEST_F(EngineContextTest, TypeNamesComeFromTypeInfoAndTheFirstRowWins)
    {
        // In each row, key 16 carries the type name and key 15 its code. The third row repeats the
        // first name in lower case with code 5; names are matched without regard to case, so it
        // must lose to the 4 that came earlier.
        std::vector<KelvoTest::Row> rows = {
            {{16, std::u16string(u"INT")}, {15, std::int16_t{4}}},
            {{16, std::u16string(u"VARCHAR")}, {15, std::int16_t{12}}},
            {{16, std::u16string(u"int")}, {15, std::int16_t{5}}},
            {{16, std::u16string(u"STRING")}, {15, std::int16_t{-9}}},
        };
        // This call gives the fixture's engine its rows; the later calls without an argument reach
        // the same engine.
        Engine(rows);
        const auto context = Engine().GetContext();
        EXPECT_EQ(4, context->GetSqlTypeFromString(kelvo_wstring(u"Int")));
        EXPECT_EQ(12, context->GetSqlTypeFromString(kelvo_wstring(u"varchar")));
        EXPECT_EQ(12, context->GetSqlTypeFromString(kelvo_wstring(u"VARCHAR")));
        // Codes come back as unsigned 16-bit values, so the code -9 is returned as 65527. A
        // comparison with plain -9 would fail.
        EXPECT_EQ(static_cast<std::uint16_t>(-9), context->GetSqlTypeFromString(kelvo_wstring(u"string")));
        // A name that no row has yields 0 and does not throw.
        EXPECT_EQ(0, context->GetSqlTypeFromString(kelvo_wstring(u"BLOB")));
        // Five lookups, one of them for an unknown name, cost a single request for type
        // information: the rows are read once and kept by the context.
        EXPECT_EQ(1, Engine().m_typeInfoRequests);
    }

    TEST_F(EngineContextTest, CommonTableExpressionScopesCountFromOnePerContext)
    {
        const auto context = Engine().GetContext();
        EXPECT_EQ(1U, context->GenerateCommonTableExprScopeID());
        EXPECT_EQ(2U, context->GenerateCommonTableExprScopeID());
        EXPECT_EQ(3U, context->GenerateCommonTableExprScopeID());
        // The first context is still held at this point, so the second is a separate object with
        // its own counter, although both belong to the same statement.
        KelvoTest::TestSqlEngine other(m_statement.get(), {});
        EXPECT_EQ(1U, other.GetContext()->GenerateCommonTableExprScopeID());
    }

    TEST_F(EngineContextTest, ApplicationKindAndPropertyFlags)
    {
        // A lower-case "y" turns this flag on. The predicate mode is left unset and must therefore
        // read false below.
        SetEngineProperty(DEP_POWER_DOUBLE_EXPONENT, u"y");
        SetOdbcVersion(2);
        const auto context = Engine().GetContext();
        EXPECT_TRUE(context->IsOdbc2Application());
        EXPECT_TRUE(context->GetPowerDoubleExponentFlag());
        EXPECT_FALSE(context->GetPredicateModeFlag());
        EXPECT_EQ(m_statement.get(), context->GetStatement());
        EXPECT_EQ(&Engine(), context->GetDataEngine());
    }

    TEST_F(EngineContextTest, ParametersAreListedByWhetherTheyTakeTheirDefault)
    {
        AEParameter& first = AddParameter(1);
        AEParameter& second = AddDefaultedParameter(2);
        AEParameter& third = AddParameter(3);
        const auto context = Engine().GetContext();
        // The full list keeps the order in which the parameters were added. Parameter 2 takes its
        // default, so it is absent from the second list and alone in the third.
        EXPECT_EQ((std::vector<AEParameter*>{&first, &second, &third}), context->GetParameters());
        EXPECT_EQ((std::vector<AEParameter*>{&first, &third}), context->GetNonDefaultParameters());
        EXPECT_EQ(std::vector<AEParameter*>{&second}, context->GetDefaultParameters());
    }

    TEST_F(EngineContextTest, ContextsShareTheStatementsCancelFlag)
    {
        const auto context = Engine().GetContext();
        KelvoTest::TestSqlEngine other(m_statement.get(), {});
        // Set through one context and read through the other: the two have different engines and
        // share only the statement. Clearing it afterwards shows that both directions of the
        // change arrive.
        context->SetCanceled(true);
        EXPECT_TRUE(other.GetContext()->GetCancelFlag().load());
        context->SetCanceled(false);
        EXPECT_FALSE(other.GetContext()->GetCancelFlag().load());
    }

    TEST_F(EngineContextTest, ProviderIsInitialisedWithEveryHandler)
    {
        DSIExtCustomBehaviorProvider* provider = Engine().GetContext()->GetCustomBehaviorProvider();
        ASSERT_NE(nullptr, provider);
        EXPECT_EQ(&Engine(), provider->GetDataEngine());
        EXPECT_NE(nullptr, provider->GetCoercionHandler());
        EXPECT_NE(nullptr, provider->GetOperationHandlerFactory());
        EXPECT_NE(nullptr, provider->GetMaterializerHandler());
        EXPECT_NE(nullptr, provider->GetColumnFactory());
        EXPECT_NE(nullptr, provider->GetDerivedNameBuilder());
        EXPECT_NE(nullptr, provider->GetTypeAcceptanceHandler());
        EXPECT_NE(nullptr, provider->GetHasherFactory());
        EXPECT_NE(nullptr, provider->GetSortKeyGetterFactory());
        // The context adds the supported conversions itself when it supplies the provider. A
        // provider that is only initialised by hand has none, as a later test shows.
        EXPECT_NE(nullptr, provider->GetSupportedConversions());
        EXPECT_NE(nullptr, provider->GetOperatorFunctorFactory());
    }

    // The provider is made when the statement being built first asks for it: a text of literals
    // alone never does, an operator does, and its context keeps that one provider.
    TEST_F(EngineContextTest, TheProviderIsMadeOnlyWhenTheBuiltStatementAsksForIt)
    {
        int made = 0;
        Engine().m_providerMaker = [&made](Kelvo::DSI::IConnection* in_connection) {
            ++made;
            return std::make_unique<DSIExtCustomBehaviorProvider>(in_connection);
        };
        Engine().m_tables["t"] = {{u"a", SQL_INTEGER}};
        struct Case
        {
            const char16_t* m_text;
            // The running total of providers made by the time this text has been built, not the
            // number made for this text alone.
            int m_madeWhenBuilt;
        };
        // The order matters because the count runs on from text to text. The two texts of literals
        // come first and must leave it at 0; the third raises it to 1, and the fourth finds that
        // provider already there.
        for (const Case& c : {Case{u"SELECT 1", 0}, Case{u"SELECT 'x', 2 FROM t", 0}, Case{u"SELECT a + 1 FROM t", 1},
                              Case{u"SELECT a FROM t WHERE a > 1", 1}})
        {
            SCOPED_TRACE(kelvo_wstring(c.m_text).GetAsUTF8());
            // A value no count can have, so the check fails if the callback below never runs.
            int madeWhenBuilt = -1;
            // Samples the count at the moment the query executor is created, after the statement
            // was built, so that a provider asked for later would not be taken for one the
            // building needed.
            Engine().m_onCreateQueryExecutor = [&](KelvoTest::TestSqlEngine&) { madeWhenBuilt = made; };
            const std::unique_ptr<Kelvo::DSI::IQueryExecutor> executor = Engine().Prepare(kelvo_wstring(c.m_text), false);
            EXPECT_EQ(c.m_madeWhenBuilt, madeWhenBuilt);
        }
        EXPECT_EQ(1, made);
    }

    // Threads that ask a new context at once all get the one provider, made once and
    // initialised for the context's engine.
    TEST_F(EngineContextTest, ThreadsAskingAtOnceShareOneProvider)
    {
        // Atomic because the provider may be made on whichever asking thread comes first.
        std::atomic<int> made{0};
        Engine().m_providerMaker = [&made](Kelvo::DSI::IConnection* in_connection) {
            ++made;
            return std::make_unique<DSIExtCustomBehaviorProvider>(in_connection);
        };
        const Kelvo::Support::SharedPtr<DSIExtDataEngineContext> context = Engine().GetContext();
        // Making the context alone must not make a provider; otherwise the threads below would
        // only fetch one that already exists.
        EXPECT_EQ(0, made.load());
        // Sized in advance so that each thread writes to its own element and the vector never
        // grows while they run. The elements are read only after the joins.
        std::vector<const void*> seen(4);
        std::vector<std::thread> askers;
        for (std::size_t i = 0; i < seen.size(); ++i)
        {
            askers.emplace_back([&context, &seen, i] { seen[i] = context->GetCustomBehaviorProvider(); });
        }
        for (std::thread& asker : askers)
        {
            asker.join();
        }
        EXPECT_EQ(1, made.load());
        DSIExtCustomBehaviorProvider* const provider = context->GetCustomBehaviorProvider();
        ASSERT_NE(nullptr, provider);
        // Each thread must have received the same pointer that a later request gets, and not null
        // from a provider still being set up.
        EXPECT_EQ(std::vector<const void*>(seen.size(), provider), seen);
        EXPECT_EQ(&Engine(), provider->GetDataEngine());
        EXPECT_NE(nullptr, provider->GetCoercionHandler());
        EXPECT_NE(nullptr, provider->GetSupportedConversions());
    }

    // The handlers few statements ask for are made at the first request for any of them, once,
    // by the driver's own creating operations, and only once the provider is initialised.
    TEST_F(EngineContextTest, HandlersAskedForRarelyAreMadeOnceByTheDriversOperationsWhenFirstAsked)
    {
        // Static because a member function of a local class cannot use the automatic variables of
        // the function around it.
        static int s_factoriesMade = 0;
        struct MarkedFactory : DSIExtColumnFactory
        {
            using DSIExtColumnFactory::DSIExtColumnFactory;
        };
        // Stands in for a driver that replaces one creating operation. The override fills the
        // inherited member directly, and the getter then hands out what it finds there.
        struct MarkingProvider : DSIExtCustomBehaviorProvider
        {
            void CreateColumnFactory(DSIExtDataEngineFrame* in_dataEngine) override
            {
                ++s_factoriesMade;
                m_columnFactory = std::make_unique<MarkedFactory>(in_dataEngine);
            }
        };
        MarkingProvider provider;
        // A request before initialisation answers null and does not use up the one chance to make
        // the handlers: the same getter delivers a factory further down.
        EXPECT_EQ(nullptr, provider.GetColumnFactory());
        EXPECT_EQ(nullptr, provider.GetHasherFactory());
        provider.InitializeBehaviors(&Engine());
        EXPECT_NE(nullptr, provider.GetCoercionHandler());
        // Initialising makes the coercion handler at once but leaves the column factory for its
        // first request.
        EXPECT_EQ(0, s_factoriesMade);
        std::vector<std::thread> askers;
        std::vector<const void*> seen(4);
        for (std::size_t i = 0; i < seen.size(); ++i)
        {
            askers.emplace_back([&provider, &seen, i] { seen[i] = provider.GetColumnFactory(); });
        }
        for (std::thread& asker : askers)
        {
            asker.join();
        }
        EXPECT_EQ(1, s_factoriesMade);
        // The type of the result proves that the overriding operation made it and not the base
        // class.
        EXPECT_NE(nullptr, dynamic_cast<MarkedFactory*>(provider.GetColumnFactory()));
        EXPECT_EQ(std::vector<const void*>(seen.size(), provider.GetColumnFactory()), seen);
        EXPECT_NE(nullptr, provider.GetSortKeyGetterFactory());
        EXPECT_NE(nullptr, provider.GetTypeAcceptanceHandler());
        // Asking for other rare handlers afterwards must not run the creating operations a second
        // time.
        EXPECT_EQ(1, s_factoriesMade);
    }

    // A data engine takes over operators by installing its own hook; the provider owns it for
    // its life and the default hook supplies no functor at all.
    TEST_F(EngineContextTest, OperatorHookIsTheProvidersOwnAndTheDefaultSuppliesNothing)
    {
        static int s_hooksAlive = 0;
        struct CountingHook : DSIExtOperatorFunctorFactory
        {
            // The constructor and destructor keep a count of living hooks, which shows when the
            // provider destroys the one it owns.
            CountingHook() { ++s_hooksAlive; }
            ~CountingHook() override { --s_hooksAlive; }
        };
        struct HookingProvider : DSIExtCustomBehaviorProvider
        {
            void CreateOperatorFunctorFactory() override
            {
                m_operatorFunctorFactory = std::make_unique<CountingHook>();
            }
        };
        {
            HookingProvider provider;
            // The hook is made during initialisation, so there is none before it.
            EXPECT_EQ(nullptr, provider.GetOperatorFunctorFactory());
            provider.InitializeBehaviors(&Engine());
            EXPECT_NE(nullptr, dynamic_cast<CountingHook*>(provider.GetOperatorFunctorFactory()));
            EXPECT_EQ(1, s_hooksAlive);
        }
        // The provider has gone out of scope, and its hook must have gone with it.
        EXPECT_EQ(0, s_hooksAlive);

        DSIExtCustomBehaviorProvider plain;
        plain.InitializeBehaviors(&Engine());
        DSIExtOperatorFunctorFactory* hook = plain.GetOperatorFunctorFactory();
        ASSERT_NE(nullptr, hook);
        // Each operation clears whatever the out argument held before.
        struct StaleArithmetic : IETArithmeticFunctor
        {
            void SetInputs(ETDataRequest*, ETDataRequest*) override {}
            bool Evaluate(ETDataRequest&) override { return false; }
        };
        struct StaleComparison : IETComparisonFunctor
        {
            void SetInputs(ETDataRequest*, ETDataRequest*) override {}
            ETBoolean Evaluate() override { return ETBoolean::ET_FALSE; }
        };
        // Starts with an object in place: had it been empty, a hook that left the argument
        // untouched would pass as well.
        std::unique_ptr<IETArithmeticFunctor> arithmetic = std::make_unique<StaleArithmetic>();
        hook->CreateBinaryArithmeticFunctor(arithmetic, SE_ARITH_PLUS, nullptr);
        EXPECT_EQ(nullptr, arithmetic);
        arithmetic = std::make_unique<StaleArithmetic>();
        hook->CreateUnaryArithmeticFunctor(arithmetic, nullptr);
        EXPECT_EQ(nullptr, arithmetic);
        std::unique_ptr<IETComparisonFunctor> comparison = std::make_unique<StaleComparison>();
        hook->CreateComparisonFunctor(comparison, SE_COMP_EQ, nullptr, nullptr);
        EXPECT_EQ(nullptr, comparison);
    }

    TEST_F(EngineContextTest, ProviderInitialisationLeavesTheSupportedConversionsToTheContext)
    {
        DSIExtCustomBehaviorProvider provider;
        provider.InitializeBehaviors(&Engine());
        EXPECT_NE(nullptr, provider.GetSortKeyGetterFactory());
        // Initialising leaves the conversions out, and a separate call makes them. Code that uses
        // a provider without a context has to make that call itself.
        EXPECT_EQ(nullptr, provider.GetSupportedConversions());
        provider.CreateSupportedConversions();
        EXPECT_NE(nullptr, provider.GetSupportedConversions());
    }

    TEST_F(EngineContextTest, ExecutorContextChecksItsStateAndDrawsTheStandardSequence)
    {
        KelvoTest::FactoryScript script;
        const KelvoTest::ScopedResultFactory factory(script);
        DSIExtQueryExecutor& executor = MakeExecutor();
        const auto& executorContext = executor.GetExecutorContext();
        // With no listener set, asking for one throws instead of returning null, and setting a
        // null listener is refused too.
        EXPECT_THROW(executorContext->GetWarningListener(), std::runtime_error);
        EXPECT_THROW(executorContext->SetWarningListener(nullptr), std::runtime_error);

        KelvoTest::TestAEStatement first;
        KelvoTest::TestAEStatement second;
        // While one statement is being materialised another cannot take its place. Passing null
        // ends the first, and only then is the second accepted.
        executorContext->SetCurrentlyMaterializingStatement(&first);
        const Failure failure = CaptureFailure([&] { executorContext->SetCurrentlyMaterializingStatement(&second); });
        EXPECT_EQ("InvalidArgument", failure.m_keyOrText);
        executorContext->SetCurrentlyMaterializingStatement(nullptr);
        EXPECT_NO_THROW(executorContext->SetCurrentlyMaterializingStatement(&second));

        // Each executor starts the standard sequence of its generator again.
        const double firstValue = executorContext->GenerateRandomDouble();
        EXPECT_GE(firstValue, 0.0);
        EXPECT_LT(firstValue, 1.0);
        KelvoTest::TestSqlEngine other(m_statement.get(), {});
        other.GetContext();
        // Built over another engine's context, this one must still draw the same first value. Each
        // executor context thus has its own generator starting from the same state; one shared
        // generator would continue with its next value here.
        const Kelvo::Support::SharedPtr<DSIExtExecutorContext> fresh(new DSIExtExecutorContext(other.GetContext(), &executor));
        EXPECT_EQ(firstValue, fresh->GenerateRandomDouble());
    }

    bool IsRandomIdentifier(const std::string& in_identifier)
    {
        // The length is tested first, so the first character is looked at only in a string of 30
        // characters. An empty string, which is what a failed child run yields, is turned down
        // here.
        if ((30 != in_identifier.size()) || (in_identifier[0] < 'A') || (in_identifier[0] > 'Z'))
        {
            return false;
        }
        // Digits are allowed from the second character on: "A" followed by 29 digits passes, while
        // any lower-case letter fails.
        return std::string::npos == in_identifier.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    }

    // Links parent and child: the parent sets this variable for the child's run, and the printing
    // test stays silent without it.
    constexpr const char* PRINT_IDENTIFIER_VARIABLE = "KELVO_TEST_PRINT_RANDOM_IDENTIFIER";

    /// The first identifier a fresh run of this test program draws: the program runs again
    /// with only the printing test below.
    std::string IdentifierOfFreshProcess()
    {
        char self[4096] = {};
        // readlink does not add a terminating zero, so the returned length is what marks the end
        // of the path when the command is put together.
        const ssize_t length = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
        if (length <= 0)
        {
            return "";
        }
        // The assignment in front of the command sets the variable for the child alone and leaves
        // this process's environment as it is. The quotes keep a path with spaces in one piece.
        // The filter must match the suite and test name of the printing test, or the child prints
        // no identifier.
        const std::string command = std::string(PRINT_IDENTIFIER_VARIABLE) + "=1 '" + std::string(self, static_cast<std::size_t>(length)) +
            "' --gtest_filter=RandomIdentifierChild.PrintsOneIdentifier";
        FILE* output = ::popen(command.c_str(), "r");
        if (nullptr == output)
        {
            return "";
        }
        std::string text;
        char buffer[256];
        // Reads up to the end of the output before closing, because the test framework prints
        // lines of its own around the identifier and fgets returns at most 255 characters at a
        // time.
        while (nullptr != std::fgets(buffer, sizeof(buffer), output))
        {
            text += buffer;
        }
        ::pclose(output);
        const std::string::size_type marker = text.find("IDENTIFIER=");
        // The marker "IDENTIFIER=" is 11 characters long, and the 30 after it are the identifier.
        // Without a marker the result is empty, which the callers report as a malformed
        // identifier.
        return (std::string::npos == marker) ? "" : text.substr(marker + 11, 30);
    }

    TEST(RandomIdentifierChild, PrintsOneIdentifier)
    {
        // In an ordinary run the variable is not set, and the test passes without doing anything.
        if (nullptr != std::getenv(PRINT_IDENTIFIER_VARIABLE))
        {
            std::printf("IDENTIFIER=%s\n", GenerateRandomIdentifier().GetAsUTF8().c_str());
        }
    }

    TEST(RandomIdentifier, ThirtyCharactersBeginningWithALetter)
    {
        std::set<std::string> identifiers;
        for (int draw = 0; draw < 200; ++draw)
        {
            const std::string identifier = GenerateRandomIdentifier().GetAsUTF8();
            EXPECT_TRUE(IsRandomIdentifier(identifier)) << identifier;
            identifiers.insert(identifier);
        }
        // The set drops repeats, so a size below 200 would mean that two draws in this process
        // gave the same identifier.
        EXPECT_EQ(200U, identifiers.size());
    }

    TEST(RandomIdentifier, FreshProcessesDrawDifferentSequences)
    {
        // Two separate processes are needed: two draws in one process would differ merely because
        // the sequence moves on, even if each process started from the same state.
        const std::string first = IdentifierOfFreshProcess();
        const std::string second = IdentifierOfFreshProcess();
        EXPECT_TRUE(IsRandomIdentifier(first)) << first;
        EXPECT_TRUE(IsRandomIdentifier(second)) << second;
        EXPECT_NE(first, second);
    }
}
