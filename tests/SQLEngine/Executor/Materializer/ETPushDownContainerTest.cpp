/*
 * Checks the bookkeeping used when filters, sorts and relation dependencies are pushed down, along
 * with two helpers that compare type metadata and split a filter into conjuncts. Containers form a
 * chain through parent pointers, and a dependency added at the bottom climbs that chain until a
 * join that owns the relation stops it. Filters and sorts are separate objects that record whether
 * they were pushed down, and containers refer to them by pointer. The container tests use made-up
 * addresses in place of real expressions, so nothing there may dereference them.
 */
#include <sqlext.h>

#include <memory>

#include <gtest/gtest.h>

#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Executor/Materializer/ETMaterializerUtils.h"
#include "SQLEngine/Executor/Materializer/ETPushDownContainer.h"
#include "SQLEngine/Executor/Materializer/ETPushDownFilter.h"
#include "SQLEngine/Executor/Materializer/ETPushDownSort.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/ValueTestHelpers.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// Containers only compare and store relation addresses; these stand for relations.
        AERelationalExpr* Relation(int in_id)
        {
            // Static, so the same id gives the same address in every call and different ids never
            // compare equal. Ids have to stay within 0 to 15.
            static char storage[16];
            return reinterpret_cast<AERelationalExpr*>(&storage[in_id]);
        }

        TEST(ETPushDownContainer, DependencyIsKeptOncePerAncestorButNotInItsOwnJoin)
        {
            ETPushDownContainer outer(nullptr);
            // The chain is table, join, outer, from the bottom up. The join lists relations 1 and
            // 2 as its own inputs, which is what stops them from rising past it.
            ETPushDownContainer join(&outer, {Relation(1), Relation(2)});
            ETPushDownContainer table(&join);

            // A relation inside the join's inputs: recorded below the join, not at it, not above.
            table.AddSubtreeDependency(Relation(1));
            EXPECT_EQ(std::set<AERelationalExpr*>{Relation(1)}, table.GetSubtreeDependencies());
            EXPECT_TRUE(join.GetSubtreeDependencies().empty());
            EXPECT_TRUE(outer.GetSubtreeDependencies().empty());

            // Any other relation rises to the top, once in each container.
            table.AddSubtreeDependencies({Relation(3), Relation(3)});
            table.AddSubtreeDependency(Relation(3));
            // Relations 1 and 3. Relation 3 was added three times, twice in one list and once
            // alone, and still counts once.
            EXPECT_EQ(2U, table.GetSubtreeDependencies().size());
            EXPECT_EQ(std::set<AERelationalExpr*>{Relation(3)}, join.GetSubtreeDependencies());
            EXPECT_EQ(std::set<AERelationalExpr*>{Relation(3)}, outer.GetSubtreeDependencies());

            EXPECT_THROW(table.AddSubtreeDependency(nullptr), SEInvalidArgumentException);
        }

        TEST(ETPushDownContainer, FiltersAndOneSort)
        {
            // Only an address to compare; there is no boolean expression behind it.
            AEBooleanExpr* conjunct = reinterpret_cast<AEBooleanExpr*>(Relation(5));
            ETPushDownFilter filter(conjunct);
            EXPECT_FALSE(filter.WasPushedDown());
            filter.SetPushedDown();
            EXPECT_TRUE(filter.WasPushedDown());
            EXPECT_EQ(conjunct, filter.GetFilter());
            EXPECT_THROW(ETPushDownFilter(nullptr), SEInvalidArgumentException);

            ETPushDownContainer container(nullptr);
            container.AddFilters({&filter, &filter});
            // Unlike dependencies, filters aren't deduplicated: the same pointer added twice gives
            // two entries.
            EXPECT_EQ(2U, container.GetFilters().size());
            EXPECT_THROW(container.AddFilter(nullptr), SEInvalidArgumentException);

            ETPushDownSort sort({{2, true}}, false, false);
            EXPECT_EQ(nullptr, container.GetSort());
            EXPECT_THROW(container.SetSort(nullptr), SEInvalidArgumentException);
            container.SetSort(&sort);
            EXPECT_EQ(&sort, container.GetSort());
            // A container takes one sort for good. Setting a second is refused even when it is the
            // very same object.
            EXPECT_THROW(container.SetSort(&sort), SEInvalidOperationException);

            std::int64_t limit = 0;
            // No row limit was given to this sort, so the call reports false.
            EXPECT_FALSE(sort.GetRowLimit(limit));
            // A sort over no columns is refused at construction.
            EXPECT_THROW(ETPushDownSort({}, false, false), SEInvalidArgumentException);
        }

        TEST(ETPushDownSort, PrefixAndPartialSortRules)
        {
            const ETSortSpecs delivered{{2, true}, {5, true}};
            struct Case
            {
                // The order the query asks for, as pairs of a column number and a flag. Both parts
                // must match for two entries to be equal.
                ETSortSpecs m_requested;
                bool m_partial;
                // The order the source claims to deliver, passed to SetPushedDownSort.
                ETSortSpecs m_reported;
                // Whether SetPushedDownSort takes the report at all.
                bool m_accepted;
                // Whether the delivered order fully covers the request. An accepted partial sort
                // leaves this false.
                bool m_satisfied;
            };
            // The delivered order is column 2, then column 5. A request for column 2 alone is a
            // prefix of it and is satisfied. A request for 2 then 3 shares only its first entry:
            // refused normally, accepted but not satisfied when partial sorts are allowed. A
            // different flag on column 2 leaves nothing in common, so it is refused even then.
            // Asking for 2, 5, 7 wants more than is delivered, and an empty report covers nothing.
            const Case cases[] = {
                {{{2, true}}, false, delivered, true, true},
                {{{2, true}, {5, true}}, false, delivered, true, true},
                {{{2, true}, {3, true}}, false, delivered, false, false},
                {{{2, true}, {3, true}}, true, delivered, true, false},
                {{{2, false}}, false, delivered, false, false},
                {{{2, false}}, true, delivered, false, false},
                {{{2, true}, {5, true}, {7, true}}, false, delivered, false, false},
                {{{2, true}}, false, {}, false, false},
            };
            for (const Case& testCase : cases)
            {
                ETPushDownSort sort(testCase.m_requested, false, testCase.m_partial);
                EXPECT_EQ(testCase.m_partial, sort.AcceptsPartialSort());
                if (testCase.m_accepted)
                {
                    sort.SetPushedDownSort(testCase.m_reported);
                    ASSERT_NE(nullptr, sort.GetPushedDownSort());
                    // The whole reported order is kept, not just the part that matched: a request
                    // for column 2 alone still returns both delivered columns.
                    EXPECT_EQ(testCase.m_reported, *sort.GetPushedDownSort());
                    // A report can be made only once; repeating the same one throws a different
                    // exception from the one for an order that doesn't fit.
                    EXPECT_THROW(sort.SetPushedDownSort(testCase.m_reported), SEInvalidOperationException);
                }
                else
                {
                    EXPECT_THROW(sort.SetPushedDownSort(testCase.m_reported), SEInvalidArgumentException);
                    // A refused report leaves the sort as it was, with no order stored.
                    EXPECT_EQ(nullptr, sort.GetPushedDownSort());
                }
                EXPECT_EQ(testCase.m_satisfied, sort.IsSortPushedDown());
            }
        }

        TEST(ETMaterializerUtils, MetadataEqualityByKind)
        {
            auto& types = Support::Testing::MetadataFactory();
            struct Case
            {
                std::unique_ptr<Support::SqlTypeMetadata> m_left;
                std::unique_ptr<Support::SqlTypeMetadata> m_right;
                // Expected answer when the last argument of IsMetadataEqual is false, so lengths
                // are ignored.
                bool m_withoutLengths;
                bool m_withLengths;
            };
            // Filled with push_back because the cases hold unique_ptr members: elements of an
            // initializer list are const and can't be moved out of it.
            std::vector<Case> cases;
            cases.push_back({types.CreateNewSqlTypeMetadata(SQL_INTEGER), types.CreateNewSqlTypeMetadata(SQL_INTEGER), true, true});
            cases.push_back({types.CreateNewSqlTypeMetadata(SQL_INTEGER), types.CreateNewSqlTypeMetadata(SQL_BIGINT), false, false});
            // Same SQL type, but created with a different second argument, which is enough to make
            // the two unequal in both modes.
            cases.push_back({types.CreateNewSqlTypeMetadata(SQL_INTEGER), types.CreateNewSqlTypeMetadata(SQL_INTEGER, true), false, false});
            auto shortText = types.CreateNewSqlTypeMetadata(SQL_VARCHAR);
            shortText->SetLength(10);
            auto longText = types.CreateNewSqlTypeMetadata(SQL_VARCHAR);
            longText->SetLength(20);
            // Lengths 10 and 20 differ, so the pair is equal only while lengths are ignored. The
            // binary pair below follows the same rule.
            cases.push_back({std::move(shortText), std::move(longText), true, false});
            auto shortBinary = types.CreateNewSqlTypeMetadata(SQL_VARBINARY);
            shortBinary->SetLength(10);
            auto longBinary = types.CreateNewSqlTypeMetadata(SQL_VARBINARY);
            longBinary->SetLength(20);
            cases.push_back({std::move(shortBinary), std::move(longBinary), true, false});
            auto narrowDecimal = types.CreateNewSqlTypeMetadata(SQL_DECIMAL);
            // Scale isn't treated as a length: scale 2 against the scale a new DECIMAL starts with
            // is unequal in both modes.
            narrowDecimal->SetScale(2);
            cases.push_back({std::move(narrowDecimal), types.CreateNewSqlTypeMetadata(SQL_DECIMAL), false, false});
            for (const Case& testCase : cases)
            {
                EXPECT_EQ(testCase.m_withoutLengths, ETMaterializerUtils::IsMetadataEqual(testCase.m_left.get(), testCase.m_right.get(), false))
                    << testCase.m_left->GetSqlType();
                EXPECT_EQ(testCase.m_withLengths, ETMaterializerUtils::IsMetadataEqual(testCase.m_left.get(), testCase.m_right.get(), true))
                    << testCase.m_left->GetSqlType();
            }
        }
    }
}

#include "SQLEngine/AEProcessor/AETree/Boolean/AEAnd.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEBooleanTrue.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AENot.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        TEST(ETMaterializerUtils, SplitsAFilterAtItsAnds)
        {
            // (a AND (b AND c)) AND NOT d: conjuncts a, b, c, NOT d in that order.
            auto a = std::make_unique<AEBooleanTrue>();
            auto b = std::make_unique<AEBooleanTrue>();
            auto c = std::make_unique<AEBooleanTrue>();
            auto notD = std::make_unique<AENot>(std::make_unique<AEBooleanTrue>());
            // The raw pointers are taken before the moves below empty the unique_ptrs. They stay
            // valid because the nodes themselves don't move; filter owns them until the end of the
            // test.
            const std::vector<AEBooleanExpr*> expected{a.get(), b.get(), c.get(), notD.get()};
            AEAnd filter(
                std::make_unique<AEAnd>(std::move(a), std::make_unique<AEAnd>(std::move(b), std::move(c))),
                std::move(notD));

            std::vector<std::unique_ptr<ETPushDownFilter>> filters;
            // The split walks the left side before the right: the left AND yields a, then its
            // nested AND yields b and c, and NOT d comes last. Only ANDs are taken apart, so the
            // NOT stays whole.
            ETMaterializerUtils::SplitFilterForPushDown(&filter, filters);
            ASSERT_EQ(expected.size(), filters.size());
            for (std::size_t i = 0; i < expected.size(); ++i)
            {
                // Compared by address, which shows that the pieces point into the original tree
                // rather than at copies, and tells a, b and c apart although they are the same
                // kind of node.
                EXPECT_EQ(expected[i], filters[i]->GetFilter()) << i;
                EXPECT_FALSE(filters[i]->WasPushedDown());
            }
            EXPECT_THROW(ETMaterializerUtils::SplitFilterForPushDown(nullptr, filters), std::runtime_error);
        }
    }
}
