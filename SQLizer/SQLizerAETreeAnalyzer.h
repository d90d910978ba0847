#pragma once

namespace Kelvo::SQLEngine
{
    class AENode;
}

namespace Kelvo::SQLizer
{
    class SQLizerOptions;
    class SQLizerQueryScope;
    class SQLizerQueryScopeManager;

    /// Shapes the query scopes while they are built; a dialect overrides the three hooks to
    /// ask for derived tables or options its server needs. The generic hooks do nothing.
    class SQLizerAETreeAnalyzer
    {
    public:
        SQLizerAETreeAnalyzer() = default;

        virtual ~SQLizerAETreeAnalyzer();

        SQLizerAETreeAnalyzer(const SQLizerAETreeAnalyzer&) = delete;
        SQLizerAETreeAnalyzer& operator=(const SQLizerAETreeAnalyzer&) = delete;

        /// Called for every node before its scope is known.
        virtual void AnalyzeNode(SQLEngine::AENode* in_node);

        /// Called for every node with the scope it belongs to.
        virtual void AnalyzeNodeInScope(SQLEngine::AENode* in_node, SQLizerQueryScope* in_scope);

        /// Called for every scope once its nodes have all been seen.
        virtual void AnalyzeScope(SQLizerQueryScope* in_scope);

        /// The node is a column whose relation is an operand of a join.
        bool IsColumnOfJoinedRelation(const SQLEngine::AENode* in_node) const;

        /// As IsColumnOfJoinedRelation, and the relation's scope is a synthetic one.
        bool IsColumnOfJoinedSyntheticScope(const SQLEngine::AENode* in_node) const;

        void SetOptions(SQLizerOptions* in_options)
        {
            m_options = in_options;
        }

        void SetScopeManager(SQLizerQueryScopeManager* in_scopeManager)
        {
            m_scopeManager = in_scopeManager;
        }

    protected:
        SQLizerOptions* m_options = nullptr;
        SQLizerQueryScopeManager* m_scopeManager = nullptr;
    };
}
