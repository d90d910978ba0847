#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>

#include "SQLEngine/AEProcessor/AETree/AENode.h"
#include "SQLEngine/AEProcessor/AETree/AENodeType.h"
#include "SQLizer/SQLizerQueryScopeManager.h"

namespace Kelvo::SQLEngine
{
    class AENode;
}

namespace Kelvo::SQLizer
{
    class SQLizerOptions;
    class SQLizerQueryScope;

    /// Shapes the query scopes while they are built; a dialect overrides the three hooks to
    /// ask for derived tables or options its server needs. The generic hooks do nothing.
    class SQLizerAETreeAnalyzer
    {
    public:
        SQLizerAETreeAnalyzer() = default;

        virtual ~SQLizerAETreeAnalyzer();

        SQLizerAETreeAnalyzer(const SQLizerAETreeAnalyzer&) = delete;
        SQLizerAETreeAnalyzer& operator=(const SQLizerAETreeAnalyzer&) = delete;

        /// Called for every node of an analyzed kind (see IsAnalyzedKind) before its scope is
        /// known.
        virtual void AnalyzeNode(SQLEngine::AENode* in_node);

        /// Called for every node of an analyzed kind with the scope it belongs to.
        virtual void AnalyzeNodeInScope(SQLEngine::AENode* in_node, SQLizerQueryScope* in_scope);

        /// Whether the node hooks above are called for nodes of the kind: every kind, unless
        /// the analyzer named the few it looks at (the hooks are asked about every node of
        /// the tree, and a dialect's look at most of them in vain).
        bool IsAnalyzedKind(SQLEngine::AENodeType in_kind) const
        {
            if (!m_hasKindList)
            {
                return true;
            }
            // One bit per kind: asked for every node, a bit test and no scan of the list.
            const auto number = static_cast<std::uint32_t>(in_kind);
            return (number < KIND_BITS) && (0 != (m_kindBits[number / 64] & (std::uint64_t{1} << (number % 64))));
        }

        /// The kinds IsAnalyzedKind is true for, as bits by kind number: the in_word-th 64 of
        /// them (all set when every kind is looked at). The scope walk folds them into its own
        /// table of kinds once per walk, and asks one bit per node.
        std::uint64_t GetAnalyzedKindWord(std::size_t in_word) const
        {
            if (!m_hasKindList)
            {
                return ~std::uint64_t{0};
            }
            return (in_word < std::size(m_kindBits)) ? m_kindBits[in_word] : 0;
        }

        /// Called for every scope once its nodes have all been seen.
        virtual void AnalyzeScope(SQLizerQueryScope* in_scope);

        /// The node is a column whose relation is an operand of a join.
        bool IsColumnOfJoinedRelation(const SQLEngine::AENode* in_node) const;

        /// Whether the relation (null: none) is an operand of a join. In line: the scope walk
        /// asks for the relation of every column it meets.
        static bool IsJoinOperand(const SQLEngine::AENode* in_relation)
        {
            const SQLEngine::AENode* parent = (nullptr == in_relation) ? nullptr : in_relation->GetParent();
            return (nullptr != parent) && (SQLEngine::AE_NT_RX_JOIN == parent->GetNodeType());
        }

        /// As IsColumnOfJoinedRelation, and the relation's scope is a synthetic one. In line:
        /// asked for every column written, and without an invented level no column is one.
        bool IsColumnOfJoinedSyntheticScope(const SQLEngine::AENode* in_node) const
        {
            return (nullptr != m_scopeManager) && m_scopeManager->HasSyntheticScope() && IsColumnOfSyntheticJoinedRelation(in_node);
        }

        void SetOptions(SQLizerOptions* in_options)
        {
            m_options = in_options;
        }

        void SetScopeManager(SQLizerQueryScopeManager* in_scopeManager)
        {
            m_scopeManager = in_scopeManager;
        }

    protected:
        /// Limits the node hooks to nodes of these kinds (at most four).
        void SetAnalyzedKinds(std::initializer_list<SQLEngine::AENodeType> in_kinds);

        SQLizerOptions* m_options = nullptr;
        SQLizerQueryScopeManager* m_scopeManager = nullptr;

    private:
        /// IsColumnOfJoinedSyntheticScope's look-up, once a level the generator invents exists.
        bool IsColumnOfSyntheticJoinedRelation(const SQLEngine::AENode* in_node) const;

        /// The kind numbers the bits cover (every kind there is).
        static constexpr std::uint32_t KIND_BITS = 128;
        static_assert(SQLEngine::AENodeKinds::HIGHEST < static_cast<std::int32_t>(KIND_BITS), "a node kind has no bit");

        /// The listed kinds' bits.
        std::uint64_t m_kindBits[KIND_BITS / 64] = {};
        bool m_hasKindList = false;
    };
}
