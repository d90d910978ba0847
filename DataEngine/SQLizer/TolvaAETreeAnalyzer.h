#pragma once
// How the server's SQL shapes the query levels of a pushed-down statement: derived tables
// where the server needs them, inner joins whose conditions the server cannot take in ON,
// and the DISTINCT that stands in for UNION on servers without UNION DISTINCT.

#include <memory>
#include <unordered_map>

#include "SQLizer/SQLizerAETreeAnalyzer.h"

namespace Kelvo::SQLEngine
{
    class AEJoin;
    class AENode;
    class AEUnion;
}

namespace Kelvo::SQLizer
{
    class SQLizerQueryScopeManager;
}

namespace Kelvo::Tolva
{
    class TolvaSettings;

    class TolvaAETreeAnalyzer : public SQLizer::SQLizerAETreeAnalyzer
    {
    public:
        /// Reads the server's Hive version from the settings, which must outlive the analyzer.
        explicit TolvaAETreeAnalyzer(const TolvaSettings& in_settings);

        ~TolvaAETreeAnalyzer() override;

        /// The analyzer as made with the settings, for its generator's next statement.
        void Rebind(const TolvaSettings& in_settings)
        {
            m_settings = &in_settings;
            // Made by a statement with joins only: its teardown is kept off the common road.
            if (__builtin_expect(nullptr != m_holdsRestrictedJoin, 0))
            {
                ForgetJoins();
            }
        }

        /// A UNION the server cannot write as it stands (no ALL on Hive 1.1 and older), a
        /// top-level UNION on Hive 0.12 and older, and a join that is an operand of a join
        /// where it cannot stay in place (see NeedsDerivedTable) each get a derived table.
        void AnalyzeNode(SQLEngine::AENode* in_node) override;

        /// An inner join whose condition is not built of equalities only is restricted: its
        /// condition is written as a filter above it.
        void AnalyzeNodeInScope(SQLEngine::AENode* in_node, SQLizer::SQLizerQueryScope* in_scope) override;

        /// DISTINCT with GROUP BY keeps TOP and DISTINCT apart in the scope; the derived table
        /// around a UNION without ALL applies DISTINCT itself. The tree is never changed: the
        /// scopes are built again for every generation (one per parameter set) and must come
        /// out the same each time.
        void AnalyzeScope(SQLizer::SQLizerQueryScope* in_scope) override;

        /// Whether the UNION is to be written as UNION ALL: it has ALL, or its derived table
        /// applies DISTINCT in its place.
        static bool IsUnionWrittenWithAll(const SQLEngine::AEUnion& in_union,
                                          const SQLizer::SQLizerQueryScopeManager& in_scopes);

    private:
        /// An inner join whose condition is not built of equalities only.
        static bool IsRestrictedJoin(const SQLEngine::AEJoin& in_join);

        /// Whether a join that is an operand of another join is written as a derived table.
        /// The left operand stays in place: "a JOIN b ON p JOIN c ON q" is the same
        /// left-deep tree to the server, and a chain of joins written flat costs text in
        /// proportion to its joins (a derived table per join re-lists every column used
        /// above it). A right operand would need parentheses around a join, which the
        /// server's syntax does not take. Under a right or full outer join a left operand
        /// holding a restricted join keeps its derived table: the restricted condition,
        /// moved into the WHERE of the level, would there drop the rows the outer join
        /// extends with NULLs; inside the derived table it filters before the outer join.
        bool NeedsDerivedTable(const SQLEngine::AEJoin& in_join);

        /// Drops the answers of HoldsRestrictedJoin.
        [[gnu::noinline, gnu::cold]] void ForgetJoins();

        /// Whether the join or a join written in the same level down its left operands is
        /// restricted; remembered per join.
        bool HoldsRestrictedJoin(const SQLEngine::AEJoin& in_join);

        const TolvaSettings* m_settings;
        /// The answers of HoldsRestrictedJoin for the joins of the tree being written; made at
        /// the first question (the analyzer lives in its generator, which a statement without
        /// joins keeps small).
        std::unique_ptr<std::unordered_map<const SQLEngine::AENode*, bool>> m_holdsRestrictedJoin;
    };
}
