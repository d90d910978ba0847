#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "SQLizer/SQLizerNodeMap.h"
#include "SQLizer/SQLizerOptions.h"

namespace Kelvo::SQLEngine
{
    class AENode;
    class AEValueExpr;
    class AEColumn;
}

namespace Kelvo::SQLizer
{
    class SQLizerQueryScopeManager;

    /// Members kept in the order they were added (tree order), with a fast membership test.
    /// Nothing that shapes the text is ever walked in address order, so the text and its
    /// generated names are the same on every run.
    template <typename TNode>
    class SQLizerNodeList
    {
    public:
        /// False when the node was there already.
        bool Add(TNode* in_node)
        {
            if (Contains(in_node))
            {
                return false;
            }
            AddNew(in_node);
            return true;
        }

        /// Adds a node the caller knows is not there (no search of the list). In line: the
        /// walk adds each select item with it.
        [[gnu::always_inline]] void AddNew(TNode* in_node)
        {
            m_nodes.push_back(in_node);
            m_index.Added(m_nodes.size(), KeyAt());
        }

        /// AddNew by another append of the list (see SQLizerQueryScope::AppendNewSelectItem).
        void AppendNew(TNode* in_node)
        {
            m_nodes.emplace_back(in_node);
            m_index.Added(m_nodes.size(), KeyAt());
        }

        bool Contains(const TNode* in_node) const
        {
            return SQLizerNodeIndex::NOT_FOUND != Find(in_node);
        }

        /// The node's position; SQLizerNodeIndex::NOT_FOUND when it is not there.
        std::size_t Find(const TNode* in_node) const
        {
            return m_index.Find(in_node, m_nodes.size(), KeyAt());
        }

        const std::vector<TNode*>& GetNodes() const
        {
            return m_nodes;
        }

        /// Drops every node, keeping the room.
        void Clear()
        {
            m_nodes.clear();
            m_index.Clear();
        }

        /// Room for in_count nodes in all, when the caller knows how many will come.
        void Reserve(std::size_t in_count)
        {
            m_nodes.reserve(in_count);
        }

        std::size_t GetSize() const
        {
            return m_nodes.size();
        }

    private:
        auto KeyAt() const
        {
            return [this](std::size_t in_position) { return m_nodes[in_position]; };
        }

        std::vector<TNode*> m_nodes;
        SQLizerNodeIndex m_index;
    };

    /// One query level of the text being written: the statement, a subquery or a derived
    /// table.
    class SQLizerQueryScope
    {
    public:
        SQLizerQueryScope(SQLizerQueryScopeManager* in_manager, SQLizerQueryScope* in_parent);

        virtual ~SQLizerQueryScope();

        SQLizerQueryScope(const SQLizerQueryScope&) = delete;
        SQLizerQueryScope& operator=(const SQLizerQueryScope&) = delete;

        /// Empties the level for another generation, keeping its lists' room: a generator is
        /// made per statement, and its levels would otherwise be allocated and their lists
        /// given room again every time. False when the level held too much to be worth
        /// keeping (its room goes with it).
        bool Recycle();

        /// Gives a recycled level its place in a new build.
        void Attach(SQLizerQueryScopeManager* in_manager, SQLizerQueryScope* in_parent)
        {
            m_manager = in_manager;
            m_parent = in_parent;
        }

        virtual bool WrapsJoin() const
        {
            return false;
        }

        virtual bool WrapsNonJoin() const
        {
            return false;
        }

        virtual bool IsSynthetic() const
        {
            return false;
        }

        void AddExposedColumn(SQLEngine::AEColumn* in_column)
        {
            m_exposedColumns.Add(in_column);
        }

        const SQLizerNodeList<SQLEngine::AEColumn>& GetExposedColumns() const
        {
            return m_exposedColumns;
        }

        void AddRelation(SQLEngine::AENode* in_relation)
        {
            m_relations.Add(in_relation);
        }

        const SQLizerNodeList<SQLEngine::AENode>& GetRelations() const
        {
            return m_relations;
        }

        void AddSelectItem(SQLEngine::AEValueExpr* in_item)
        {
            m_selectItems.Add(in_item);
        }

        /// AddSelectItem for an item the caller knows is not yet one of this level's. In line:
        /// the walk adds each select item with it.
        [[gnu::always_inline]] void AddNewSelectItem(SQLEngine::AEValueExpr* in_item)
        {
            m_selectItems.AddNew(in_item);
        }

        const SQLizerNodeList<SQLEngine::AEValueExpr>& GetSelectItems() const
        {
            return m_selectItems;
        }

        /// Room for in_count select items more: a select list says how long it is before its
        /// items are added one by one.
        /// AddNewSelectItem for the scope walk's road of a statement over no table: an add of
        /// its own, so that the walk's stays the one caller of its list's append, and in line.
        void AppendNewSelectItem(SQLEngine::AEValueExpr* in_item)
        {
            m_selectItems.AppendNew(in_item);
        }

        void ReserveSelectItems(std::size_t in_count)
        {
            m_selectItems.Reserve(m_selectItems.GetSize() + in_count);
        }

        /// Room for in_count generated names more, before they are given one by one.
        void ReserveNames(std::size_t in_count)
        {
            m_names.reserve(m_nameCount + in_count);
        }

        void AddChildScope(SQLizerQueryScope* in_child)
        {
            m_childScopes.push_back(in_child);
        }

        const std::vector<SQLizerQueryScope*>& GetChildScopes() const
        {
            return m_childScopes;
        }

        void EnableOption(std::int32_t in_option)
        {
            m_options.Enable(in_option);
        }

        bool IsOptionEnabled(std::int32_t in_option) const
        {
            return m_options.IsEnabled(in_option);
        }

        void AddRestrictedJoin(SQLEngine::AENode* in_join)
        {
            m_restrictedJoins.Add(in_join);
        }

        bool IsRestrictedJoin(const SQLEngine::AENode* in_join) const
        {
            return m_restrictedJoins.Contains(in_join);
        }

        /// The restricted joins in the order they were recorded.
        const std::vector<SQLEngine::AENode*>& GetRestrictedJoins() const
        {
            return m_restrictedJoins.GetNodes();
        }

        /// The first select item whose name equals the column's (case-sensitive): a rename's
        /// alias, a column's name, another expression's reported name. Null when none does.
        SQLEngine::AEValueExpr* FindSelectItemByName(const SQLEngine::AEValueExpr* in_column) const;

        /// The generated name recorded for the node in this level; null when none.
        const std::string* FindName(const SQLEngine::AENode* in_node) const;

        /// FindName's answer when the node's name is the one found last or the one after it
        /// (names are mostly asked for in the order they were given); null otherwise, whether
        /// or not the level names the node. In line: asked for most names written.
        const std::string* FindGuessedName(const SQLEngine::AENode* in_node) const
        {
            // The one after the last first: a list's names are mostly asked for one after
            // another (a node has one record in a level, so the order of the two tries does
            // not change the answer).
            for (const std::size_t guess : {m_lastName + 1, m_lastName})
            {
                if ((guess < m_nameCount) && (m_names[guess].m_node == in_node))
                {
                    m_lastName = guess;
                    return &m_names[guess].m_name;
                }
            }
            return nullptr;
        }

        /// Records the node's generated name in this level (and with the manager, which
        /// knows every named node). In line with the manager (SQLizerQueryScopeManager.h),
        /// whose answer takes most names straight to a new record: a level names each of
        /// its select items once, one after another. in_isReady: the name's bytes never
        /// change while the process lives (a ready made text), so a kept record copied from
        /// the same bytes holds the name without a comparison.
        [[gnu::always_inline]] inline void SetName(const SQLEngine::AENode* in_node, std::string_view in_name, bool in_isReady = false);

        /// SetName for each item from in_at on, with the name in_take gives it (in_take(item,
        /// name, isReady): false, the item not named, ends the run); the item the run ended
        /// at, or in_end. One loop for the taker and the records, so that what the taker
        /// holds stays with it across the items. For a level with a manager only.
        template <typename TItem, typename TTake>
        [[gnu::always_inline]] inline TItem* const* SetNamesOfRun(TItem* const* in_at, TItem* const* in_end, TTake&& in_take);

        SQLizerQueryScopeManager* GetManager() const
        {
            return m_manager;
        }

        SQLizerQueryScope* GetParent() const
        {
            return m_parent;
        }

        SQLEngine::AENode* GetEnteredNode() const
        {
            return m_enteredNode;
        }

        void SetEnteredNode(SQLEngine::AENode* in_node)
        {
            m_enteredNode = in_node;
        }

#define SQLIZER_SCOPE_FLAG(in_name)          \
    bool Get##in_name() const                \
    {                                        \
        return m_##in_name;                  \
    }                                        \
    void Set##in_name(bool in_value = true)  \
    {                                        \
        m_##in_name = in_value;              \
    }

        SQLIZER_SCOPE_FLAG(HasTop)
        SQLIZER_SCOPE_FLAG(HasDistinct)
        SQLIZER_SCOPE_FLAG(HasOrderBy)
        SQLIZER_SCOPE_FLAG(HasGroupBy)
        SQLIZER_SCOPE_FLAG(HasHaving)
        SQLIZER_SCOPE_FLAG(HasWhere)
        SQLIZER_SCOPE_FLAG(HasSelectList)
        SQLIZER_SCOPE_FLAG(FiltersWritten)
#undef SQLIZER_SCOPE_FLAG

    private:
        /// SetName for a node some level named before: this level's record of it, if any, is
        /// looked for and given the name.
        void SetNameOfNamedNode(const SQLEngine::AENode* in_node, std::string_view in_name, bool in_isReady);

        /// Records a name for a node this level has not named (no look-up).
        [[gnu::always_inline]] void AddNewName(const SQLEngine::AENode* in_node, std::string_view in_name, bool in_isReady)
        {
            if (m_nameCount < m_names.size())
            {
                ReuseNameRecord(m_names[m_nameCount], in_node, in_name, in_isReady);
            }
            else
            {
                AppendNameRecord(in_node, in_name, in_isReady);
            }
            ++m_nameCount;
            m_nameIndex.Added(m_nameCount, [this](std::size_t in_position) { return m_names[in_position].m_node; });
        }

        struct NameRecord;

        /// Gives a record an earlier statement left (with its text's room, and mostly with the
        /// text itself: the same statement written again names its nodes alike, in order) the
        /// node's name.
        [[gnu::always_inline]] static void ReuseNameRecord(NameRecord& io_record, const SQLEngine::AENode* in_node, std::string_view in_name, bool in_isReady)
        {
            io_record.m_node = in_node;
            if (!in_isReady || (io_record.m_readyFrom != in_name.data()))
            {
                if (std::string_view(io_record.m_name) != in_name)
                {
                    io_record.m_name.assign(in_name.data(), in_name.size());
                }
                io_record.m_readyFrom = in_isReady ? in_name.data() : nullptr;
            }
        }

        /// A record more for AddNewName, past those kept.
        [[gnu::noinline]] void AppendNameRecord(const SQLEngine::AENode* in_node, std::string_view in_name, bool in_isReady);

        /// A generated name given in the level.
        struct NameRecord
        {
            const SQLEngine::AENode* m_node;
            std::string m_name;
            /// The ready made bytes (see SetName) the name was copied from last, which it
            /// still holds; null when it was copied from others, or changed since.
            const char* m_readyFrom;
        };

        SQLizerNodeList<SQLEngine::AEColumn> m_exposedColumns;
        SQLizerNodeList<SQLEngine::AENode> m_restrictedJoins;
        SQLizerOptionSet m_options;
        std::vector<SQLizerQueryScope*> m_childScopes;
        SQLizerNodeList<SQLEngine::AENode> m_relations;
        SQLizerNodeList<SQLEngine::AEValueExpr> m_selectItems;
        /// The generated names in the order they were given (the first m_nameCount), and
        /// where each node's is. A recycled level keeps the records past the count with their
        /// texts' room: a table's generated name is mostly too long to be held in place, and
        /// would otherwise be allocated and freed again for every statement.
        std::vector<NameRecord> m_names;
        std::size_t m_nameCount = 0;
        SQLizerNodeIndex m_nameIndex;
        /// The position of the name found last: the names are given in the order the level's
        /// text asks for them, so the next one asked for is mostly there or just after it.
        mutable std::size_t m_lastName = 0;
        SQLizerQueryScopeManager* m_manager;
        SQLizerQueryScope* m_parent;
        SQLEngine::AENode* m_enteredNode = nullptr;
        bool m_HasTop = false;
        bool m_HasDistinct = false;
        bool m_HasOrderBy = false;
        bool m_HasGroupBy = false;
        bool m_HasHaving = false;
        bool m_HasWhere = false;
        bool m_HasSelectList = false;
        bool m_FiltersWritten = false;
    };

    /// A query level the generator invents: one relational node written as a derived table
    /// under a generated name.
    class SQLizerSyntheticQueryScope : public SQLizerQueryScope
    {
    public:
        SQLizerSyntheticQueryScope(
            SQLizerQueryScopeManager* in_manager,
            SQLizerQueryScope* in_parent,
            SQLEngine::AENode* in_wrapped,
            std::string in_name);

        bool WrapsJoin() const override
        {
            return m_wrapsJoin;
        }

        bool WrapsNonJoin() const override
        {
            return !m_wrapsJoin;
        }

        bool IsSynthetic() const override
        {
            return true;
        }

        void GetName(std::string& out_name) const
        {
            out_name = m_name;
        }

        const std::string& GetName() const
        {
            return m_name;
        }

        SQLEngine::AENode* GetWrappedNode() const
        {
            return m_wrapped;
        }

        void SetApplyDistinct(bool in_apply)
        {
            m_applyDistinct = in_apply;
        }

        bool GetApplyDistinct() const
        {
            return m_applyDistinct;
        }

    private:
        SQLEngine::AENode* m_wrapped;
        std::string m_name;
        bool m_applyDistinct = false;
        bool m_wrapsJoin;
    };
}
