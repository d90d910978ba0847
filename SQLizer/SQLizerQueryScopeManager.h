#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "SQLEngine/AEProcessor/AETree/AENodeType.h"
#include "SQLizer/SQLizerAliasManager.h"
#include "SQLizer/SQLizerClause.h"
#include "SQLizer/SQLizerNodeMap.h"
#include "SQLizer/SQLizerQueryScope.h"

namespace Kelvo::SQLEngine
{
    class AENode;
    class AEStatement;
    class AEValueExpr;
}

namespace Kelvo::SQLizer
{
    class SQLizerAETreeAnalyzer;

    /// The expressions that feed one output column of a set operation, in tree order.
    using SQLizerColumnClass = std::vector<const SQLEngine::AENode*>;

    /// Divides a statement's tree into the query levels of its text and tracks the level
    /// being written.
    class SQLizerQueryScopeManager
    {
    public:
        SQLizerQueryScopeManager(SQLEngine::AEStatement* in_root, SQLizerClauseStack* in_clauses, SQLizerAETreeAnalyzer* in_analyzer);

        ~SQLizerQueryScopeManager();

        SQLizerQueryScopeManager(const SQLizerQueryScopeManager&) = delete;
        SQLizerQueryScopeManager& operator=(const SQLizerQueryScopeManager&) = delete;

        /// Drops every scope and builds them again from the root statement.
        void Reset();

        /// Forgets the statement, for the generator to be bound to another one: the tables,
        /// which hold its nodes' addresses, are emptied (the rest is set by RebindStatement). False when they grew too large to be
        /// kept (the generator is then deleted, not bound again).
        bool ReleaseStatement();

        /// After ReleaseStatement: the manager as made for the statement (its clause set and
        /// alias manager are the generator's own and stay).
        void RebindStatement(SQLEngine::AEStatement* in_root);

        /// Asks for a derived table around the node; ignored for kinds that cannot have one.
        void RequestSyntheticScope(SQLEngine::AENode* in_node);

        /// In line: the writer asks for the level of most nodes it writes.
        SQLizerQueryScope* GetScope(const SQLEngine::AENode* in_node) const
        {
            return m_room->m_nodeScopes.Find(in_node);
        }

        SQLizerQueryScope* GetOpenedScope(const SQLEngine::AENode* in_node) const;

        SQLizerQueryScope* GetRootScope() const
        {
            return m_root;
        }

        SQLizerQueryScope* GetCurrentScope() const
        {
            return m_current;
        }

        /// Every scope in the order it was made.
        const std::vector<std::unique_ptr<SQLizerQueryScope>>& GetScopes() const
        {
            return m_room->m_scopes;
        }

        /// The nodes the last Reset walked.
        std::size_t GetNodeCount() const
        {
            return m_nodeCount;
        }

        /// Counts the Resets: what was learnt of the scopes of one build (their addresses
        /// too) holds until the number changes.
        std::uint64_t GetBuildNumber() const
        {
            return m_buildNumber;
        }

        /// Asked for every node written; in line, as most statements ask for no invented level.
        bool IsSyntheticScopePending(const SQLEngine::AENode* in_node) const
        {
            return __builtin_expect(!m_room->m_syntheticNodes.empty(), 0) && IsRequestedSyntheticScopePending(in_node);
        }

        /// Whether the last Reset made a level the generator invents: most statements have
        /// none, and the questions about such levels need no look-up then.
        bool HasSyntheticScope() const
        {
            return m_hasSyntheticScope;
        }

        void MoveToSyntheticScopeParent(const SQLEngine::AENode* in_node);

        void EnterSyntheticScope(SQLEngine::AENode* in_node);

        void EnterNode(SQLEngine::AENode* in_node);

        void LeaveNode(SQLEngine::AENode* in_node);

        bool IsInCurrentScope(const SQLEngine::AENode* in_node) const;

        bool IsRelationOfItsScope(const SQLEngine::AENode* in_node) const;

        bool IsSelectItemOfCurrentScope(const SQLEngine::AENode* in_node) const;

        /// IsSelectItemOfCurrentScope for a value, asked for every value of a select list
        /// written. A select list is written in its order, each item asked for before and
        /// after it is written: the item found last and the one after it are looked at (in
        /// line) before the level's items are searched.
        bool IsValueSelectItemOfCurrentScope(const SQLEngine::AEValueExpr* in_value) const
        {
            if ((nullptr != m_current) && (m_lastItemScope == m_current))
            {
                const std::vector<SQLEngine::AEValueExpr*>& items = m_current->GetSelectItems().GetNodes();
                for (const std::size_t position : {m_lastItem, m_lastItem + 1})
                {
                    if ((position < items.size()) && (items[position] == in_value))
                    {
                        m_lastItem = position;
                        return true;
                    }
                }
            }
            return FindSelectItemOfCurrentScope(in_value);
        }

        /// The position among the current level's select items of the one
        /// IsValueSelectItemOfCurrentScope found last (valid right after it answered true).
        std::size_t GetLastSelectItemPosition() const
        {
            return m_lastItem;
        }

        bool IsCurrentClauseInClauseSet() const;

        /// The class of the expression's output column, null when it feeds no set operation.
        const SQLizerColumnClass* GetSetOperationColumnClass(const SQLEngine::AENode* in_node) const;

        const std::vector<std::unique_ptr<SQLizerColumnClass>>& GetSetOperationColumnClasses() const
        {
            return m_room->m_columnClasses;
        }

        void SetClauseSet(std::initializer_list<SQLizerClause> in_clauses)
        {
            m_clauseSet = 0;
            for (const SQLizerClause clause : in_clauses)
            {
                m_clauseSet |= ClauseBit(clause);
            }
        }

        /// Notes that a level records a generated name for the node; true when no level had
        /// named it before.
        bool NoteName(const SQLEngine::AENode* in_node, const SQLizerQueryScope* in_scope)
        {
            m_roomIsEmpty = false;
            return m_room->m_namedNodes.Set(in_node, in_scope);
        }

        /// The table NoteName fills, for a run of names noted in one loop (see
        /// SQLizerQueryScope::SetNamesOfRun): a name will be recorded.
        SQLizerNodeMap<const SQLizerQueryScope*>& GetNamedNodesToNote()
        {
            m_roomIsEmpty = false;
            return m_room->m_namedNodes;
        }

        /// False when no level records a name for the node: most nodes of a long list have
        /// none, and are not looked for level by level.
        bool HasName(const SQLEngine::AENode* in_node) const
        {
            return nullptr != m_room->m_namedNodes.Find(in_node);
        }

        void SetAliasManager(SQLizerAliasManager* in_aliasManager)
        {
            m_aliasManager = in_aliasManager;
        }

        /// The name set this thread's last generator left (null when none): the alias manager
        /// takes it when made, so that a generator's records come from one place.
        std::unique_ptr<SQLizerAliasManager::NameSet> TakeKeptNames()
        {
            return std::move(m_room->m_names);
        }

        /// Keeps the alias manager's emptied name set with the tables, for the next generator
        /// of the thread that gets them.
        void KeepNames(std::unique_ptr<SQLizerAliasManager::NameSet> in_names)
        {
            m_room->m_names = std::move(in_names);
        }

        /// The node (a query) opening the level whose select items the generator never writes
        /// nor refers to by name (a list it writes as a star): they are given no names. Null:
        /// every level's items are.
        void SetUnnamedItemsLevel(const SQLEngine::AENode* in_opening)
        {
            m_unnamedItemsLevel = in_opening;
        }

    private:
        /// What one walk of the statement leaves behind (its levels, counts and last look-ups),
        /// back to nothing: before a new walk and when another statement is bound.
        void ForgetWalk();

        /// The clause's bit in m_clauseSet (the clauses number fewer than 32).
        static std::uint32_t ClauseBit(SQLizerClause in_clause)
        {
            return std::uint32_t{1} << static_cast<std::uint32_t>(in_clause);
        }

        /// A node of the scope walk whose children are being walked.
        struct BuildFrame
        {
            SQLEngine::AENode* m_node = nullptr;
            SQLEngine::AENodeType m_kind = SQLEngine::AE_NT_VALUELIST;
            /// The next child to walk, counting a TOP's row count and skip after the children.
            std::uint32_t m_nextChild = 0;
            std::uint32_t m_childCount = 0;
            /// The scopes the node opened, innermost last, and the scopes current before each
            /// (the first m_openedCount of each are set).
            SQLizerQueryScope* m_opened[2];
            SQLizerQueryScope* m_saved[2];
            std::size_t m_openedCount = 0;
            /// The node is a projection's list: its children are the level's select items.
            bool m_listsSelectItems = false;
        };

        /// The words of bits by kind number that cover every kind.
        static constexpr std::size_t KIND_WORDS = (static_cast<std::size_t>(SQLEngine::AENodeKinds::HIGHEST) + 64) / 64;

        /// Whether the walk does no more for a node of the kind than record it in the current
        /// level (a plain kind the analyzer does not look at): one bit of m_shortKinds.
        bool IsShortKind(SQLEngine::AENodeType in_kind) const
        {
            const auto number = static_cast<std::size_t>(in_kind);
            return (number < 64 * KIND_WORDS) && (0 != ((m_shortKinds[number / 64] >> (number % 64)) & 1));
        }

        /// Whether the walk has anything left to do for the entered node: children, a TOP's
        /// row count and skip, or levels to leave.
        static bool NeedsFrame(const BuildFrame& in_frame)
        {
            return (0 != in_frame.m_childCount) || (0 != in_frame.m_openedCount) || (SQLEngine::AE_NT_RX_TOP == in_frame.m_kind) ||
                   (SQLEngine::AE_NT_RX_TOPNSORT == in_frame.m_kind);
        }

        /// IsSyntheticScopePending once a level the generator invents was asked for.
        bool IsRequestedSyntheticScopePending(const SQLEngine::AENode* in_node) const;

        /// Walks the tree below the node in tree order, without a call per level.
        void BuildScopes(SQLEngine::AENode* in_root);

        /// Gives the node its scope (opening the ones it starts) and records it there, and
        /// pushes a frame for it on the walk's stack only when the walk has more to do for it
        /// (see NeedsFrame); true when it is pushed. A node of a short kind (most are) is
        /// recorded with no frame made unless it has children. In the walk's loop: a call per
        /// node would cost as much as what most nodes ask for. The flag is passed by value: a
        /// reference into the stack would die with the push.
        /// With out_only (null: the caller cannot take it), a list of one value pushes no frame:
        /// its value (null when the list holds none) and whether it is a select item are given
        /// back instead, for the caller to walk before anything else.
        [[gnu::always_inline]] bool PushBuiltNode(SQLEngine::AENode* in_node, bool in_isSelectItem, SQLEngine::AENode** out_only, bool* out_onlyIsSelectItem);

        /// BuildScopes' road for a statement of one level over no table (a select list of
        /// literals and plain expressions, the common probe): the walk's records made without
        /// its frames and its questions for kinds that cannot occur. False, with nothing
        /// recorded, for any other statement.
        bool BuildOneLevelWithoutTable(SQLEngine::AENode* in_root);

        /// PushBuiltNode's road for a node of a kind that may open or name a level, or that the
        /// analyzer looks at: its frame made, the node entered, and the frame pushed when the
        /// walk has more to do for it (true then). Out of line, one copy for the walk's root and
        /// its loop: few nodes take it.
        [[gnu::noinline]] bool PushSpecialNode(SQLEngine::AENode* in_node, SQLEngine::AENodeType in_kind, bool in_isSelectItem);

        /// PushSpecialNode's entry of the node into its frame.
        [[gnu::always_inline]] void EnterSpecialNode(SQLEngine::AENode* in_node, SQLEngine::AENodeType in_kind, bool in_isSelectItem, BuildFrame& io_frame);

        /// Makes the scope the node opens current, noted in the node's frame to be left after it.
        [[gnu::always_inline]] void OpenBuiltScope(SQLEngine::AENode* in_node, SQLizerQueryScope* in_scope, BuildFrame& io_frame);

        /// Opens the level the generator invents around the node (asked for by
        /// RequestSyntheticScope). Rare: kept off the walk's common road.
        [[gnu::cold, gnu::noinline]] void OpenSyntheticScope(SQLEngine::AENode* in_node, BuildFrame& io_frame);

        /// Records the column (a node of that kind) among the joined relations' columns when
        /// its relation is an operand of a join.
        [[gnu::always_inline]] void NoteBuiltColumn(SQLEngine::AENode* in_column);

        /// Whether the list's children are the level's select items (the list of a
        /// projection); makes room for them when they are.
        [[gnu::always_inline]] static bool NoteBuiltList(const SQLEngine::AENode* in_list, SQLizerQueryScope* in_scope, std::uint32_t in_childCount);

        /// Adds the item to the level's select items; in_isNewNode: the walk met the node for
        /// the first time.
        [[gnu::always_inline]] static void AddBuiltSelectItem(SQLizerQueryScope* in_scope, SQLEngine::AEValueExpr* in_item, bool in_isNewNode);

        /// The walk's step past a TOP's children (its row count, then its skip): true when it
        /// took one, or false when none is left. Out of line: most statements have no TOP, and
        /// its copy of the push would sit among the walk's common lines.
        [[gnu::noinline, gnu::cold]] bool PushTopExtra(BuildFrame& io_frame);

        /// The walk's next child past a frame's children: the in_extra-th of a TOP's row
        /// count and skip (null when absent); false when there is none.
        static bool NextExtraChild(const BuildFrame& in_frame, std::uint32_t in_extra, SQLEngine::AENode*& out_child);

        /// Notes on the scope what the node (of a kind SetsScopeFlags names) tells of its level.
        /// In line in PushSpecialNode, its one caller.
        [[gnu::always_inline]] void RecordNodeFlags(SQLEngine::AENode* in_node, SQLEngine::AENodeType in_kind, SQLizerQueryScope* in_scope);

        /// RecordNodeFlags' part for the outermost set operation of a chain: its column
        /// classes made and filled. Rare: kept off the walk's common road.
        [[gnu::cold, gnu::noinline]] void MakeSetOperationColumnClasses(const SQLEngine::AENode* in_node);

        void CollectSetOperationColumns(const SQLEngine::AENode* in_node, std::vector<SQLizerColumnClass*>& io_classes);

        void PropagateJoinedColumns();

        /// Names the scope's relations and select items once the walk is done with it. In line:
        /// a statement leaves a scope or two.
        [[gnu::always_inline]] void LeaveBuiltScope(SQLizerQueryScope* in_scope);

        /// LeaveBuiltScope's part for a walk that invented a level: the select items of the
        /// scope's invented children become its own.
        [[gnu::noinline]] void PassUpInventedItems(SQLizerQueryScope* in_scope);

        /// The tables a generation fills node by node. A generator is made for one statement:
        /// its tables come from the last one its thread dropped, with their room, so once a
        /// thread has written a statement of a size, the next one's walk allocates and grows
        /// none of them.
        struct Room
        {
            /// The slots of a node table at its first value.
            static constexpr std::size_t FIRST_SLOTS = 16;

            /// Both start small: the tables are emptied by a fill after every statement, and a
            /// short statement (the most common) fills a few slots; once a longer one has grown
            /// them, the room keeps them at that size.
            SQLizerNodeMap<SQLizerQueryScope*> m_nodeScopes{FIRST_SLOTS};
            SQLizerNodeMap<const SQLizerQueryScope*> m_namedNodes{FIRST_SLOTS};
            /// The scope each scope-opening node opened, in the order they opened: a few per
            /// statement, and asked for seldom, so a list (a table once it is long) that a
            /// statement of one level fills with one entry and empties without a table fill.
            std::vector<std::pair<const SQLEngine::AENode*, SQLizerQueryScope*>> m_openedScopes;
            SQLizerNodeIndex m_openedIndex;
            /// The walk's frames.
            std::vector<BuildFrame> m_frames;
            /// Every scope in the order it was made (owned).
            std::vector<std::unique_ptr<SQLizerQueryScope>> m_scopes;
            /// Emptied plain scopes of earlier builds, made use of again before any is made.
            std::vector<std::unique_ptr<SQLizerQueryScope>> m_spareScopes;
            /// The nodes asked to open a level the generator invents.
            std::unordered_set<const SQLEngine::AENode*> m_syntheticNodes;
            std::vector<std::unique_ptr<SQLizerColumnClass>> m_columnClasses;
            std::unordered_map<const SQLEngine::AENode*, const SQLizerColumnClass*> m_columnClassOf;
            SQLizerNodeList<SQLEngine::AENode> m_joinedColumns;
            /// The alias manager's emptied name set while no generator holds it.
            std::unique_ptr<SQLizerAliasManager::NameSet> m_names;
            /// Some scope of m_scopes is one the generator invented (most statements have
            /// none, and their scopes are not asked one by one).
            bool m_holdsInventedScope = false;

            void Clear();

            /// The scope the node opened last; null when it opened none.
            SQLizerQueryScope* FindOpened(const SQLEngine::AENode* in_node) const;

            /// Records that the node opened the scope (the innermost, when it opens two). In
            /// line where a scope is opened: a statement opens one or two.
            [[gnu::always_inline]] void SetOpened(const SQLEngine::AENode* in_node, SQLizerQueryScope* in_scope);

            /// A plain scope of the manager below the parent, a spare one when there is one;
            /// recorded in m_scopes.
            SQLizerQueryScope* MakeScope(SQLizerQueryScopeManager* in_manager, SQLizerQueryScope* in_parent);
        };

        /// The room its thread's last dropped manager left (empty when none is kept); null once
        /// the thread's kept room is gone, in its exit.
        static std::unique_ptr<Room>* SpareRoom();

        std::unique_ptr<Room> m_room;
        /// The room holds nothing of a statement: it was taken emptied, and no build has filled
        /// it since (the first Reset has nothing to clear).
        bool m_roomIsEmpty = true;
        /// The clauses in which a value is referred to by its name in its level (bits).
        std::uint32_t m_clauseSet = 0;
        SQLizerClauseStack* m_clauses;
        SQLEngine::AEStatement* m_rootStatement;
        SQLizerQueryScope* m_root = nullptr;
        SQLizerQueryScope* m_current = nullptr;
        SQLizerAliasManager* m_aliasManager = nullptr;
        SQLizerAETreeAnalyzer* m_analyzer;
        const SQLEngine::AENode* m_unnamedItemsLevel = nullptr;
        std::size_t m_nodeCount = 0;
        /// The relation of the column the walk met last (null: none, or a column of none), and
        /// whether it is an operand of a join.
        const SQLEngine::AENode* m_lastColumnRelation = nullptr;
        bool m_lastRelationIsJoined = false;
        std::uint64_t m_buildNumber = 0;
        bool m_hasSyntheticScope = false;
        /// Bit n: the walk's short road takes nodes of kind n (see IsShortKind); made at the
        /// walk's start from the plain kinds and the analyzer's.
        std::uint64_t m_shortKinds[KIND_WORDS] = {};
        /// The level's items searched for the value (IsValueSelectItemOfCurrentScope's search).
        bool FindSelectItemOfCurrentScope(const SQLEngine::AEValueExpr* in_value) const;

        /// The level whose select item was found last, and its position there: a guess,
        /// checked before it is trusted.
        mutable const SQLizerQueryScope* m_lastItemScope = nullptr;
        mutable std::size_t m_lastItem = 0;
    };

    inline void SQLizerQueryScope::SetName(const SQLEngine::AENode* in_node, std::string_view in_name, bool in_isReady)
    {
        // A node named nowhere yet (the usual case: a level names each of its items once) is
        // not looked for among this level's names. The manager learns of the name first, and
        // tells whether it knew the node, in one look-up.
        if ((nullptr != m_manager) && m_manager->NoteName(in_node, this))
        {
            AddNewName(in_node, in_name, in_isReady);
            return;
        }
        SetNameOfNamedNode(in_node, in_name, in_isReady);
    }

    template <typename TItem, typename TTake>
    inline TItem* const* SQLizerQueryScope::SetNamesOfRun(TItem* const* in_at, TItem* const* in_end, TTake&& in_take)
    {
        // SetName's records, with the manager's table and this level's count held for the
        // run: the count is stored back before any step that reads it.
        SQLizerNodeMap<const SQLizerQueryScope*>& namedNodes = m_manager->GetNamedNodesToNote();
        std::size_t count = m_nameCount;
        NameRecord* records = m_names.data();
        std::size_t kept = m_names.size();
        for (; in_at != in_end; ++in_at)
        {
            const SQLEngine::AENode* const node = *in_at;
            std::string_view name;
            bool isReady = false;
            if (!in_take(*in_at, name, isReady))
            {
                break;
            }
            if (!namedNodes.Set(node, this)) [[unlikely]]
            {
                m_nameCount = count;
                SetNameOfNamedNode(node, name, isReady);
                count = m_nameCount;
                records = m_names.data();
                kept = m_names.size();
                continue;
            }
            if (count < kept)
            {
                ReuseNameRecord(records[count], node, name, isReady);
            }
            else [[unlikely]]
            {
                AppendNameRecord(node, name, isReady);
                records = m_names.data();
                kept = m_names.size();
            }
            ++count;
            m_nameIndex.Added(count, [this](std::size_t in_position) { return m_names[in_position].m_node; });
        }
        m_nameCount = count;
        return in_at;
    }
}
