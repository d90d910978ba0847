#pragma once
// How the server's SQL shapes the query levels of a pushed-down statement: derived tables
// where the server needs them, inner joins whose conditions the server cannot take in ON,
// and the DISTINCT that stands in for UNION on servers without UNION DISTINCT.

#include "SQLizer/SQLizerAETreeAnalyzer.h"

namespace Kelvo::SQLEngine
{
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

        /// A UNION the server cannot write as it stands (no ALL on Hive 1.1 and older), a
        /// top-level UNION on Hive 0.12 and older, and a join that is an operand of a join
        /// each get a derived table.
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
        const TolvaSettings& m_settings;
    };
}
