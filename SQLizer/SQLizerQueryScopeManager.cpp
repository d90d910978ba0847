#include "SQLizer/SQLizerQueryScopeManager.h"

#include <algorithm>
#include <iterator>

#include "SQLEngine/AEProcessor/AETree/AENode.h"
#include "SQLEngine/AEProcessor/AETree/AEStatement.h"
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEAggregate.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AENamedRelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEProject.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESelect.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETop.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETopNSort.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AELiteral.h"
#include "SQLizer/SQLizerAETreeAnalyzer.h"
#include "SQLizer/SQLizerAliasManager.h"
#include "Support/ThreadKept.h"

namespace Kelvo::SQLizer
{
    using namespace Kelvo::SQLEngine;

    namespace
    {
        constexpr bool IsScopeOpening(AENodeType in_kind)
        {
            return (AE_NT_STMT_QUERY == in_kind) || (AE_NT_STMT_INSERT == in_kind) || (AE_NT_VX_VALUE_SUBQUERY == in_kind) ||
                   (AE_NT_RX_SUBQUERY == in_kind);
        }

        /// Whether RecordNodeFlags notes anything for nodes of the kind: a few relational kinds
        /// (most nodes are values, and are not asked).
        constexpr bool SetsScopeFlags(AENodeType in_kind)
        {
            switch (in_kind)
            {
                case AE_NT_RX_AGGREGATE:
                case AE_NT_RX_DISTINCT:
                case AE_NT_RX_EXCEPT:
                case AE_NT_RX_INTERSECT:
                case AE_NT_RX_UNION:
                case AE_NT_RX_PROJECT:
                case AE_NT_RX_SELECT:
                case AE_NT_RX_TOP:
                case AE_NT_RX_TOPNSORT:
                case AE_NT_RX_SORT:
                    return true;
                default:
                    return false;
            }
        }

        constexpr bool IsSyntheticCapable(AENodeType in_kind)
        {
            switch (in_kind)
            {
                case AE_NT_RX_TOP:
                case AE_NT_RX_TOPNSORT:
                case AE_NT_RX_SORT:
                case AE_NT_RX_DISTINCT:
                case AE_NT_RX_PROJECT:
                case AE_NT_RX_EXCEPT:
                case AE_NT_RX_INTERSECT:
                case AE_NT_RX_UNION:
                case AE_NT_RX_JOIN:
                    return true;
                default:
                    return false;
            }
        }

        /// Whether the scope walk does no more for a node of the kind than record its level
        /// (and, for a column, whether it is a joined relation's; for a list, whether it is a
        /// projection's): no scope opens, no level flag or relation, and no invented level can
        /// be asked for it. Most nodes are values of such kinds, or the lists that hold them
        /// (an operand of a comparison is a list of its own).
        constexpr bool IsPlainKind(AENodeType in_kind)
        {
            return !IsScopeOpening(in_kind) && !SetsScopeFlags(in_kind) && !IsSyntheticCapable(in_kind) &&
                   (AE_NT_RX_TABLE != in_kind) && (AE_NT_RX_SUBQUERY != in_kind);
        }

        /// IsPlainKind by the kind's number, one load per node.
        struct PlainKinds
        {
            static constexpr std::size_t COUNT = static_cast<std::size_t>(AENodeKinds::HIGHEST) + 1;

            constexpr PlainKinds() : m_plain()
            {
                for (std::size_t number = 0; number < COUNT; ++number)
                {
                    m_plain[number] = IsPlainKind(static_cast<AENodeType>(number));
                }
            }

            constexpr bool Has(AENodeType in_kind) const
            {
                const auto number = static_cast<std::size_t>(in_kind);
                return (number < COUNT) && m_plain[number];
            }

            bool m_plain[COUNT];
        };

        constexpr PlainKinds PLAIN_KINDS;

        /// The plain kinds as bits by kind number, 64 a word.
        struct PlainKindWords
        {
            static constexpr std::size_t COUNT = (PlainKinds::COUNT + 63) / 64;

            constexpr PlainKindWords() : m_words()
            {
                for (std::size_t number = 0; number < PlainKinds::COUNT; ++number)
                {
                    if (PLAIN_KINDS.Has(static_cast<AENodeType>(number)))
                    {
                        m_words[number / 64] |= std::uint64_t{1} << (number % 64);
                    }
                }
            }

            std::uint64_t m_words[COUNT];
        };

        constexpr PlainKindWords PLAIN_KIND_WORDS;

        bool IsSetOperation(const AENode* in_node)
        {
            const AENodeType kind = (nullptr == in_node) ? AE_NT_RX_TABLE : in_node->GetNodeType();
            return (AE_NT_RX_EXCEPT == kind) || (AE_NT_RX_INTERSECT == kind) || (AE_NT_RX_UNION == kind);
        }

        /// True when a table or derived table stands in the FROM clause of its level: the
        /// first query block above it, through joins only.
        bool IsFromItem(const AENode* in_relation)
        {
            for (const AENode* ancestor = in_relation->GetParent(); nullptr != ancestor; ancestor = ancestor->GetParent())
            {
                switch (ancestor->GetNodeType())
                {
                    case AE_NT_RX_AGGREGATE:
                    case AE_NT_RX_PROJECT:
                    case AE_NT_RX_SELECT:
                        return true;
                    case AE_NT_RX_CROSSJOIN:
                    case AE_NT_RX_JOIN:
                        continue;
                    default:
                        return false;
                }
            }
            return false;
        }

        /// The select list that gives a set operation's branch its columns.
        const AEValueList* SelectListOf(const AENode* in_relation)
        {
            for (const AENode* node = in_relation; (nullptr != node) && node->IsRelationalExpr(); node = node->GetChild(0))
            {
                if (AE_NT_RX_PROJECT == node->GetNodeType())
                {
                    return static_cast<const AEProject*>(node)->GetProjectionList();
                }
                if (0 == node->GetChildCount() || IsSetOperation(node))
                {
                    break;
                }
            }
            return nullptr;
        }

        /// A kept room larger than this goes with its manager: one huge statement does not
        /// hold its tables' memory for the life of the thread.
        constexpr std::size_t MAX_KEPT_SLOTS = std::size_t{1} << 16;

        /// The emptied scopes a room keeps: enough for the levels of most statements.
        constexpr std::size_t MAX_SPARE_SCOPES = 16;
    }

    void SQLizerQueryScopeManager::Room::Clear()
    {
        m_nodeScopes.Clear();
        m_namedNodes.Clear();
        m_openedScopes.clear();
        m_openedIndex.Clear();
        m_frames.clear();
        // The scopes hold addresses of the statement's nodes: emptied now, not when used again.
        // A scope the generator invented is never kept (it is asked only when the room holds one).
        for (std::unique_ptr<SQLizerQueryScope>& scope : m_scopes)
        {
            if ((m_spareScopes.size() < MAX_SPARE_SCOPES) && (!m_holdsInventedScope || !scope->IsSynthetic()) && scope->Recycle())
            {
                m_spareScopes.push_back(std::move(scope));
            }
        }
        m_scopes.clear();
        m_holdsInventedScope = false;
        // Emptied by a fresh container when used: a cleared one keeps its buckets, and each
        // clear would cost the most a statement of the thread ever needed.
        if (__builtin_expect(!m_syntheticNodes.empty(), 0))
        {
            m_syntheticNodes = std::unordered_set<const AENode*>();
        }
        m_columnClasses.clear();
        if (__builtin_expect(!m_columnClassOf.empty(), 0))
        {
            m_columnClassOf = std::unordered_map<const AENode*, const SQLizerColumnClass*>();
        }
        m_joinedColumns.Clear();
    }

    SQLizerQueryScope* SQLizerQueryScopeManager::Room::FindOpened(const AENode* in_node) const
    {
        const auto keyAt = [this](std::size_t in_position) { return m_openedScopes[in_position].first; };
        const std::size_t position = m_openedIndex.Find(in_node, m_openedScopes.size(), keyAt);
        return (SQLizerNodeIndex::NOT_FOUND == position) ? nullptr : m_openedScopes[position].second;
    }

    inline void SQLizerQueryScopeManager::Room::SetOpened(const AENode* in_node, SQLizerQueryScope* in_scope)
    {
        const auto keyAt = [this](std::size_t in_position) { return m_openedScopes[in_position].first; };
        const std::size_t position = m_openedIndex.Find(in_node, m_openedScopes.size(), keyAt);
        if (SQLizerNodeIndex::NOT_FOUND != position)
        {
            m_openedScopes[position].second = in_scope;
            return;
        }
        m_openedScopes.emplace_back(in_node, in_scope);
        m_openedIndex.Added(m_openedScopes.size(), keyAt);
    }

    SQLizerQueryScope* SQLizerQueryScopeManager::Room::MakeScope(SQLizerQueryScopeManager* in_manager, SQLizerQueryScope* in_parent)
    {
        if (m_spareScopes.empty())
        {
            m_scopes.push_back(std::make_unique<SQLizerQueryScope>(in_manager, in_parent));
        }
        else
        {
            m_scopes.push_back(std::move(m_spareScopes.back()));
            m_spareScopes.pop_back();
            m_scopes.back()->Attach(in_manager, in_parent);
        }
        return m_scopes.back().get();
    }

    std::unique_ptr<SQLizerQueryScopeManager::Room>* SQLizerQueryScopeManager::SpareRoom()
    {
        return Support::ThreadKept<std::unique_ptr<Room>>::Get();
    }

    SQLizerQueryScopeManager::SQLizerQueryScopeManager(AEStatement* in_root, SQLizerClauseStack* in_clauses, SQLizerAETreeAnalyzer* in_analyzer) :
        m_room(),
        m_clauseSet(ClauseBit(SQLIZER_CLAUSE_ORDER_BY) | ClauseBit(SQLIZER_CLAUSE_TOP)),
        m_clauses(in_clauses),
        m_rootStatement(in_root),
        m_analyzer(in_analyzer)
    {
        if (std::unique_ptr<Room>* const spare = SpareRoom())
        {
            m_room = std::move(*spare);
        }
        if (!m_room)
        {
            m_room = std::make_unique<Room>();
        }
    }

    SQLizerQueryScopeManager::~SQLizerQueryScopeManager()
    {
        std::unique_ptr<Room>* const spare = SpareRoom();
        if ((nullptr != spare) && !*spare && m_room && (m_room->m_nodeScopes.GetSlotCount() <= MAX_KEPT_SLOTS))
        {
            // The tables hold addresses of this statement's nodes: emptied before another
            // generator could look anything up in them (a generator that wrote nothing has
            // nothing to empty).
            if (!m_roomIsEmpty)
            {
                m_room->Clear();
            }
            *spare = std::move(m_room);
        }
    }

    bool SQLizerQueryScopeManager::ReleaseStatement()
    {
        // The rest is made as new when the manager is bound again.
        if (!m_roomIsEmpty)
        {
            m_room->Clear();
            m_roomIsEmpty = true;
        }
        return m_room->m_nodeScopes.GetSlotCount() <= MAX_KEPT_SLOTS;
    }

    void SQLizerQueryScopeManager::RebindStatement(AEStatement* in_root)
    {
        m_rootStatement = in_root;
        ForgetWalk();
        m_unnamedItemsLevel = nullptr;
        m_lastColumnRelation = nullptr;
        m_lastRelationIsJoined = false;
        m_buildNumber = 0;
        std::fill(std::begin(m_shortKinds), std::end(m_shortKinds), 0);
    }

    void SQLizerQueryScopeManager::ForgetWalk()
    {
        m_root = nullptr;
        m_current = nullptr;
        m_nodeCount = 0;
        m_hasSyntheticScope = false;
        m_lastItemScope = nullptr;
        m_lastItem = 0;
    }

    void SQLizerQueryScopeManager::Reset()
    {
        ++m_buildNumber;
        if (!m_roomIsEmpty)
        {
            m_room->Clear();
        }
        m_roomIsEmpty = false;
        ForgetWalk();
        if (nullptr != m_rootStatement)
        {
            BuildScopes(m_rootStatement);
        }
        // Only a column of a join's operand is listed: most statements have none to pass on.
        if (!m_room->m_joinedColumns.GetNodes().empty())
        {
            PropagateJoinedColumns();
        }
        m_current = m_root;
    }

    void SQLizerQueryScopeManager::RequestSyntheticScope(AENode* in_node)
    {
        if ((nullptr != in_node) && IsSyntheticCapable(in_node->GetNodeType()))
        {
            m_room->m_syntheticNodes.insert(in_node);
            m_roomIsEmpty = false;
        }
    }

    SQLizerQueryScope* SQLizerQueryScopeManager::GetOpenedScope(const AENode* in_node) const
    {
        return m_room->FindOpened(in_node);
    }

    bool SQLizerQueryScopeManager::IsRequestedSyntheticScopePending(const AENode* in_node) const
    {
        return (0 != m_room->m_syntheticNodes.count(in_node)) && (GetOpenedScope(in_node) != m_current);
    }

    void SQLizerQueryScopeManager::MoveToSyntheticScopeParent(const AENode* in_node)
    {
        SQLizerQueryScope* synthetic = GetOpenedScope(in_node);
        SQLizerQueryScope* parent = (nullptr == synthetic) ? nullptr : synthetic->GetParent();
        if ((nullptr != parent) && (m_current != parent) && (m_current == parent->GetParent()))
        {
            m_current = parent;
        }
    }

    void SQLizerQueryScopeManager::EnterSyntheticScope(AENode* in_node)
    {
        SQLizerQueryScope* scope = GetScope(in_node);
        if (nullptr == scope)
        {
            return;
        }
        scope->SetEnteredNode(in_node);
        m_current = scope;
        m_clauses->Push(SQLIZER_CLAUSE_STATEMENT);
        if (!scope->GetHasSelectList())
        {
            m_clauses->Push(SQLIZER_CLAUSE_FROM_ITEM);
        }
    }

    void SQLizerQueryScopeManager::EnterNode(AENode* in_node)
    {
        if (in_node->IsValueExpr())
        {
            return;
        }
        SQLizerQueryScope* scope = GetScope(in_node);
        if ((nullptr == scope) || (scope == m_current) || IsRelationOfItsScope(in_node))
        {
            return;
        }
        m_current = scope;
        scope->SetEnteredNode(in_node);
        m_clauses->Push(SQLIZER_CLAUSE_STATEMENT);
    }

    void SQLizerQueryScopeManager::LeaveNode(AENode* in_node)
    {
        if ((nullptr == m_current) || (m_current->GetEnteredNode() != in_node))
        {
            return;
        }
        m_current->SetEnteredNode(nullptr);
        if (!m_current->GetHasSelectList() && m_current->IsSynthetic())
        {
            m_clauses->Pop();
        }
        m_clauses->Pop();
        SQLizerQueryScope* parentScope = (nullptr == in_node->GetParent()) ? nullptr : GetScope(in_node->GetParent());
        m_current = (nullptr == parentScope) ? m_root : parentScope;
    }

    bool SQLizerQueryScopeManager::IsInCurrentScope(const AENode* in_node) const
    {
        return GetScope(in_node) == m_current;
    }

    bool SQLizerQueryScopeManager::IsRelationOfItsScope(const AENode* in_node) const
    {
        const AENodeType kind = in_node->GetNodeType();
        if ((AE_NT_RX_TABLE != kind) && (AE_NT_RX_SUBQUERY != kind))
        {
            return false;
        }
        const SQLizerQueryScope* scope = GetScope(in_node);
        return (nullptr != scope) && scope->GetRelations().Contains(in_node);
    }

    bool SQLizerQueryScopeManager::IsSelectItemOfCurrentScope(const AENode* in_node) const
    {
        return in_node->IsValueExpr() && IsValueSelectItemOfCurrentScope(static_cast<const AEValueExpr*>(in_node));
    }

    bool SQLizerQueryScopeManager::FindSelectItemOfCurrentScope(const AEValueExpr* in_value) const
    {
        if (nullptr == m_current)
        {
            return false;
        }
        const std::size_t position = m_current->GetSelectItems().Find(in_value);
        if (SQLizerNodeIndex::NOT_FOUND == position)
        {
            return false;
        }
        m_lastItemScope = m_current;
        m_lastItem = position;
        return true;
    }

    bool SQLizerQueryScopeManager::IsCurrentClauseInClauseSet() const
    {
        const SQLizerClause clause = m_clauses->Top();
        return (static_cast<std::uint32_t>(clause) < 32) && (0 != (m_clauseSet & ClauseBit(clause)));
    }

    const SQLizerColumnClass* SQLizerQueryScopeManager::GetSetOperationColumnClass(const AENode* in_node) const
    {
        const auto found = m_room->m_columnClassOf.find(in_node);
        return (m_room->m_columnClassOf.end() == found) ? nullptr : found->second;
    }

    inline void SQLizerQueryScopeManager::AddBuiltSelectItem(SQLizerQueryScope* in_scope, AEValueExpr* in_item, bool in_isNewNode)
    {
        // A long select list is not searched once per item: a node the walk meets for the
        // first time is no level's select item yet.
        if (in_isNewNode)
        {
            in_scope->AddNewSelectItem(in_item);
        }
        else
        {
            in_scope->AddSelectItem(in_item);
        }
    }

    inline void SQLizerQueryScopeManager::NoteBuiltColumn(AENode* in_column)
    {
        // A level's columns mostly name a few relations, one after another: the answer for the
        // last one is kept.
        const AENode* relation = static_cast<const AEColumn*>(in_column)->GetNamedRelationalExpr();
        if (relation != m_lastColumnRelation)
        {
            m_lastColumnRelation = relation;
            m_lastRelationIsJoined = SQLizerAETreeAnalyzer::IsJoinOperand(relation);
        }
        if (m_lastRelationIsJoined)
        {
            m_room->m_joinedColumns.Add(in_column);
        }
    }

    inline bool SQLizerQueryScopeManager::NoteBuiltList(const AENode* in_list, SQLizerQueryScope* in_scope, std::uint32_t in_childCount)
    {
        const AENode* parent = in_list->GetParent();
        const bool listsSelectItems = (nullptr != parent) && (AE_NT_RX_PROJECT == parent->GetNodeType());
        if (listsSelectItems)
        {
            in_scope->ReserveSelectItems(in_childCount);
        }
        return listsSelectItems;
    }

    inline bool SQLizerQueryScopeManager::PushBuiltNode(AENode* in_node, bool in_isSelectItem, AENode** out_only, bool* out_onlyIsSelectItem)
    {
        const AENodeType kind = in_node->GetNodeType();
        ++m_nodeCount;
        std::vector<BuildFrame>& frames = m_room->m_frames;
        if (IsShortKind(kind))
        {
            // A plain node belongs to the current level and opens none: no invented level can
            // be asked for its kind. A leaf (most nodes are) needs no frame: nothing is left
            // to walk below it, and it leaves no level.
            const bool isNewNode = m_room->m_nodeScopes.Set(in_node, m_current);
            bool listsSelectItems = false;
            // The kinds most nodes are answer their child count in line: the kind is the
            // node's class's, so the class's own answer is called by name.
            std::uint32_t childCount = 0;
            if (AE_NT_VX_COLUMN == kind)
            {
                childCount = static_cast<const AEColumn*>(in_node)->AEColumn::GetChildCount();
                NoteBuiltColumn(in_node);
            }
            else if (AE_NT_VALUELIST == kind)
            {
                auto* const list = static_cast<AEValueList*>(in_node);
                childCount = list->AEValueList::GetChildCount();
                listsSelectItems = NoteBuiltList(in_node, m_current, childCount);
                // A list of one value (a comparison's side, a function's one argument) is no
                // value itself, and nothing of it is left for after its value: the caller that
                // can walks the value next, in place of the list's frame.
                if ((1 == childCount) && (nullptr != out_only)) [[likely]]
                {
                    *out_only = list->AEValueList::GetChild(0);
                    *out_onlyIsSelectItem = listsSelectItems;
                    return false;
                }
            }
            else if (AE_NT_VX_LITERAL == kind)
            {
                childCount = static_cast<const AELiteral*>(in_node)->AELiteral::GetChildCount();
            }
            else
            {
                childCount = in_node->GetChildCount();
            }
            // A column (the kind is its class's, as NoteBuiltColumn counts on) is a value: a
            // select list's columns are not asked.
            if (in_isSelectItem && ((AE_NT_VX_COLUMN == kind) || in_node->IsValueExpr()))
            {
                AddBuiltSelectItem(m_current, static_cast<AEValueExpr*>(in_node), isNewNode);
            }
            if (0 == childCount)
            {
                return false;
            }
            BuildFrame& frame = frames.emplace_back();
            frame.m_node = in_node;
            frame.m_kind = kind;
            frame.m_childCount = childCount;
            frame.m_listsSelectItems = listsSelectItems;
            return true;
        }
        return PushSpecialNode(in_node, kind, in_isSelectItem);
    }

    void SQLizerQueryScopeManager::BuildScopes(AENode* in_root)
    {
        // A loop over an explicit stack, not a call per node: an OR chain at the parser's
        // nesting limit is a tree as deep as it is long, and the walk runs on application
        // threads whose stacks may be small.
        std::vector<BuildFrame>& frames = m_room->m_frames;
        frames.clear();
        frames.reserve(16);
        m_lastColumnRelation = nullptr;
        m_lastRelationIsJoined = false;
        // The analyzer's kinds are folded in once: a node then asks one bit for both.
        static_assert(PlainKindWords::COUNT == KIND_WORDS, "the plain kinds' words are the walk's");
        for (std::size_t word = 0; word < KIND_WORDS; ++word)
        {
            m_shortKinds[word] = PLAIN_KIND_WORDS.m_words[word] & ~m_analyzer->GetAnalyzedKindWord(word);
        }
        if (nullptr == m_root)
        {
            m_root = m_room->MakeScope(this, m_current);
            m_current = m_root;
        }
        if (BuildOneLevelWithoutTable(in_root))
        {
            return;
        }
        PushBuiltNode(in_root, false, nullptr, nullptr);
        while (!frames.empty())
        {
            const std::size_t at = frames.size() - 1;
            BuildFrame& frame = frames[at];
            if (frame.m_nextChild < frame.m_childCount)
            {
                // The children are entered one after another here while they need no frame
                // of their own (most are leaves, with nothing below them and no level to
                // leave); the first that does is walked before its next sibling. The frame
                // reference dies with a push: what the children need of it is read first.
                // The children of a select list are its items.
                // A list's elements (most children are) are read in line, as its class gives them.
                AENode* const node = frame.m_node;
                AEValueList* const list = (AE_NT_VALUELIST == frame.m_kind) ? static_cast<AEValueList*>(node) : nullptr;
                const std::uint32_t count = frame.m_childCount;
                const bool isSelectItem = frame.m_listsSelectItems;
                std::uint32_t next = frame.m_nextChild;
                // The value of a list of one, walked before the next sibling (null: none).
                AENode* only = nullptr;
                bool onlyIsSelectItem = false;
                for (;;)
                {
                    AENode* child = only;
                    bool childIsSelectItem = onlyIsSelectItem;
                    if (nullptr == child)
                    {
                        if (next >= count)
                        {
                            break;
                        }
                        child = (nullptr != list) ? list->AEValueList::GetChild(next++) : node->GetChild(next++);
                        if (nullptr == child)
                        {
                            continue;
                        }
                        childIsSelectItem = isSelectItem;
                    }
                    only = nullptr;
                    if (PushBuiltNode(child, childIsSelectItem, &only, &onlyIsSelectItem))
                    {
                        break;
                    }
                }
                frames[at].m_nextChild = next;
                continue;
            }
            // A TOP's row count and skip are looked for once its children are walked.
            if (((AE_NT_RX_TOP == frame.m_kind) || (AE_NT_RX_TOPNSORT == frame.m_kind)) && PushTopExtra(frame))
            {
                continue;
            }
            // The scopes the node opened are left innermost first.
            while (0 != frame.m_openedCount)
            {
                --frame.m_openedCount;
                LeaveBuiltScope(frame.m_opened[frame.m_openedCount]);
                m_current = frame.m_saved[frame.m_openedCount];
            }
            frames.pop_back();
        }
    }

    bool SQLizerQueryScopeManager::BuildOneLevelWithoutTable(AENode* in_root)
    {
        // The shape: a query over a projection of the one-row table, whose items are plain
        // values with at most plain leaves below them (a literal, a literal renamed). Anything
        // else, or anything the analyzer or an invented level asks for, takes the walk.
        if ((AE_NT_STMT_QUERY != in_root->GetNodeType()) || (1 != in_root->GetChildCount()) || !m_room->m_syntheticNodes.empty())
        {
            return false;
        }
        AENode* const project = in_root->GetChild(0);
        if ((nullptr == project) || (AE_NT_RX_PROJECT != project->GetNodeType()) || (2 != project->GetChildCount()) ||
            m_analyzer->IsAnalyzedKind(AE_NT_STMT_QUERY) || m_analyzer->IsAnalyzedKind(AE_NT_RX_PROJECT))
        {
            return false;
        }
        AENode* const table = project->GetChild(0);
        AENode* const list = project->GetChild(1);
        if ((nullptr == table) || (nullptr == list) || (AE_NT_RX_DUMMYTABLE != table->GetNodeType()) || !IsShortKind(AE_NT_RX_DUMMYTABLE) ||
            (0 != table->GetChildCount()) || (AE_NT_VALUELIST != list->GetNodeType()) || !IsShortKind(AE_NT_VALUELIST) ||
            (list->GetParent() != project))
        {
            return false;
        }
        // A plain kind is one the walk records and looks no further at, but a column or a list
        // of its own.
        const auto isPlainValue = [this](AENodeType in_kind) __attribute__((always_inline)) {
            return IsShortKind(in_kind) && (AE_NT_VX_COLUMN != in_kind) && (AE_NT_VALUELIST != in_kind);
        };
        const std::uint32_t itemCount = list->GetChildCount();
        for (std::uint32_t i = 0; i < itemCount; ++i)
        {
            const AENode* const item = list->GetChild(i);
            if (nullptr == item)
            {
                continue;
            }
            if (!isPlainValue(item->GetNodeType()) || !item->IsValueExpr())
            {
                return false;
            }
            const std::uint32_t childCount = item->GetChildCount();
            for (std::uint32_t j = 0; j < childCount; ++j)
            {
                const AENode* const child = item->GetChild(j);
                if ((nullptr != child) && (!isPlainValue(child->GetNodeType()) || (0 != child->GetChildCount())))
                {
                    return false;
                }
            }
        }
        // The records of the walk, in its order: the query in the outer level and opening the
        // statement's own, which holds the rest.
        m_nodeCount += 4;
        SQLizerNodeMap<SQLizerQueryScope*>& scopes = m_room->m_nodeScopes;
        scopes.Set(in_root, m_current);
        SQLizerQueryScope* const outer = m_current;
        SQLizerQueryScope* const scope = m_room->MakeScope(this, outer);
        m_room->SetOpened(in_root, scope);
        outer->AddChildScope(scope);
        m_current = scope;
        scopes.Set(project, scope);
        scope->SetHasSelectList();
        scopes.Set(table, scope);
        scopes.Set(list, scope);
        scope->ReserveSelectItems(itemCount);
        for (std::uint32_t i = 0; i < itemCount; ++i)
        {
            AENode* const item = list->GetChild(i);
            if (nullptr == item)
            {
                continue;
            }
            ++m_nodeCount;
            auto* const value = static_cast<AEValueExpr*>(item);
            if (scopes.Set(item, scope))
            {
                scope->AppendNewSelectItem(value);
            }
            else
            {
                scope->AddSelectItem(value);
            }
            const std::uint32_t childCount = item->GetChildCount();
            for (std::uint32_t j = 0; j < childCount; ++j)
            {
                if (AENode* const child = item->GetChild(j))
                {
                    ++m_nodeCount;
                    scopes.Set(child, scope);
                }
            }
        }
        LeaveBuiltScope(scope);
        m_current = outer;
        return true;
    }

    bool SQLizerQueryScopeManager::PushTopExtra(BuildFrame& io_frame)
    {
        // The frame reference dies with the push: what the push needs of it is read first.
        AENode* child = nullptr;
        const std::uint32_t index = io_frame.m_nextChild++;
        if (!NextExtraChild(io_frame, index - io_frame.m_childCount, child))
        {
            return false;
        }
        if (nullptr != child)
        {
            PushBuiltNode(child, io_frame.m_listsSelectItems, nullptr, nullptr);
        }
        return true;
    }

    bool SQLizerQueryScopeManager::NextExtraChild(const BuildFrame& in_frame, std::uint32_t in_extra, AENode*& out_child)
    {
        // A TOP's row count and skip are no children of its node; they follow the children.
        AENode* extras[2] = {nullptr, nullptr};
        if (AE_NT_RX_TOP == in_frame.m_kind)
        {
            const auto* top = static_cast<AETop*>(in_frame.m_node);
            extras[0] = top->GetRowCountExpr();
            extras[1] = top->GetSkipExpr();
        }
        else if (AE_NT_RX_TOPNSORT == in_frame.m_kind)
        {
            const auto* top = static_cast<AETopNSort*>(in_frame.m_node);
            extras[0] = top->GetRowCountExpr().Get();
            extras[1] = top->GetSkipExpr().Get();
        }
        else
        {
            return false;
        }
        if (in_extra >= std::size(extras))
        {
            return false;
        }
        out_child = extras[in_extra];
        return true;
    }

    inline void SQLizerQueryScopeManager::OpenBuiltScope(AENode* in_node, SQLizerQueryScope* in_scope, BuildFrame& io_frame)
    {
        // The scope is recorded in the room's list already. The scopes a node opens are
        // noted innermost last.
        m_room->SetOpened(in_node, in_scope);
        m_current->AddChildScope(in_scope);
        io_frame.m_saved[io_frame.m_openedCount] = m_current;
        io_frame.m_opened[io_frame.m_openedCount] = in_scope;
        ++io_frame.m_openedCount;
        m_current = in_scope;
    }

    void SQLizerQueryScopeManager::OpenSyntheticScope(AENode* in_node, BuildFrame& io_frame)
    {
        std::string name;
        if (nullptr != m_aliasManager)
        {
            m_aliasManager->MakeScopeName(name);
        }
        m_room->m_scopes.push_back(std::make_unique<SQLizerSyntheticQueryScope>(this, m_current, in_node, name));
        m_room->m_holdsInventedScope = true;
        OpenBuiltScope(in_node, m_room->m_scopes.back().get(), io_frame);
        m_hasSyntheticScope = true;
    }

    inline void SQLizerQueryScopeManager::EnterSpecialNode(AENode* in_node, AENodeType in_kind, bool in_isSelectItem, BuildFrame& io_frame)
    {
        const AENodeType kind = in_kind;
        const bool analyzed = m_analyzer->IsAnalyzedKind(kind);
        if (analyzed)
        {
            m_analyzer->AnalyzeNode(in_node);
        }
        BuildFrame& frame = io_frame;
        // Levels the generator invents are rare: their making is kept off the common road.
        if (__builtin_expect(!m_room->m_syntheticNodes.empty() && (0 != m_room->m_syntheticNodes.count(in_node)), 0))
        {
            OpenSyntheticScope(in_node, frame);
        }
        // The node belongs to the level current before the scope it opens: the invented level
        // around it, when it opened one, or else the current one. Whether the walk meets the
        // node for the first time: then it is no level's select item yet.
        SQLizerQueryScope* scope = m_current;
        const bool isNewNode = m_room->m_nodeScopes.Set(in_node, m_current);
        if (IsScopeOpening(kind))
        {
            OpenBuiltScope(in_node, m_room->MakeScope(this, m_current), frame);
        }
        if (analyzed)
        {
            m_analyzer->AnalyzeNodeInScope(in_node, scope);
        }
        if (SetsScopeFlags(kind))
        {
            RecordNodeFlags(in_node, kind, scope);
        }

        switch (kind)
        {
            case AE_NT_RX_TABLE:
            case AE_NT_RX_SUBQUERY:
                if (IsFromItem(in_node))
                {
                    scope->AddRelation(in_node);
                }
                break;
            case AE_NT_VALUELIST:
                frame.m_listsSelectItems = NoteBuiltList(in_node, scope, frame.m_childCount);
                break;
            case AE_NT_VX_COLUMN:
                NoteBuiltColumn(in_node);
                break;
            default:
                break;
        }
        if (in_isSelectItem && in_node->IsValueExpr())
        {
            AddBuiltSelectItem(scope, static_cast<AEValueExpr*>(in_node), isNewNode);
        }
    }

    bool SQLizerQueryScopeManager::PushSpecialNode(AENode* in_node, AENodeType in_kind, bool in_isSelectItem)
    {
        // Entered in a frame of its own, pushed only when the walk has more to do for it.
        BuildFrame frame;
        frame.m_node = in_node;
        frame.m_kind = in_kind;
        frame.m_childCount = in_node->GetChildCount();
        EnterSpecialNode(in_node, in_kind, in_isSelectItem, frame);
        if (!NeedsFrame(frame))
        {
            return false;
        }
        m_room->m_frames.push_back(frame);
        return true;
    }

    inline void SQLizerQueryScopeManager::LeaveBuiltScope(SQLizerQueryScope* in_scope)
    {
        // A derived table the generator invents passes its select items up (a walk that made
        // none has no such child to look for).
        if (__builtin_expect(m_hasSyntheticScope, 0))
        {
            PassUpInventedItems(in_scope);
        }
        // The names are given while the scope is current, so they land in its own map:
        // relations first, then select items.
        if (nullptr != m_aliasManager)
        {
            // Names given after the walk (a generated level's joined columns) count on the
            // items' names being taken first: with any of them, every list is named.
            const bool namesItems = (nullptr == m_unnamedItemsLevel) || !m_room->m_joinedColumns.GetNodes().empty() ||
                                    (GetOpenedScope(m_unnamedItemsLevel) != in_scope);
            in_scope->ReserveNames(in_scope->GetRelations().GetSize() + (namesItems ? in_scope->GetSelectItems().GetSize() : 0));
            for (AENode* relation : in_scope->GetRelations().GetNodes())
            {
                m_aliasManager->AssignCorrelationName(relation);
            }
            if (namesItems)
            {
                m_aliasManager->AssignColumnAliases(in_scope->GetSelectItems().GetNodes());
            }
        }
        m_analyzer->AnalyzeScope(in_scope);
    }

    void SQLizerQueryScopeManager::PassUpInventedItems(SQLizerQueryScope* in_scope)
    {
        for (SQLizerQueryScope* child : in_scope->GetChildScopes())
        {
            if (child->IsSynthetic())
            {
                for (AEValueExpr* item : child->GetSelectItems().GetNodes())
                {
                    in_scope->AddSelectItem(item);
                }
            }
        }
    }

    inline void SQLizerQueryScopeManager::RecordNodeFlags(AENode* in_node, AENodeType in_kind, SQLizerQueryScope* in_scope)
    {
        switch (in_kind)
        {
            case AE_NT_RX_AGGREGATE:
            {
                const AEValueList* grouping = static_cast<AEAggregate*>(in_node)->GetGroupingList();
                if ((nullptr != grouping) && (0 != grouping->GetChildCount()))
                {
                    in_scope->SetHasGroupBy();
                }
                break;
            }
            case AE_NT_RX_DISTINCT:
                in_scope->SetHasDistinct();
                break;
            case AE_NT_RX_EXCEPT:
            case AE_NT_RX_INTERSECT:
            case AE_NT_RX_UNION:
                MakeSetOperationColumnClasses(in_node);
                break;
            case AE_NT_RX_PROJECT:
                in_scope->SetHasSelectList();
                break;
            case AE_NT_RX_SELECT:
                if (nullptr != static_cast<AESelect*>(in_node)->GetSelectCond())
                {
                    if (AE_NT_RX_AGGREGATE == in_node->GetChild(0)->GetNodeType())
                    {
                        in_scope->SetHasHaving();
                    }
                    else
                    {
                        in_scope->SetHasWhere();
                    }
                }
                break;
            case AE_NT_RX_TOP:
                in_scope->SetHasTop();
                break;
            case AE_NT_RX_TOPNSORT:
                in_scope->SetHasTop();
                in_scope->SetHasOrderBy();
                break;
            case AE_NT_RX_SORT:
                in_scope->SetHasOrderBy();
                break;
            default:
                break;
        }
    }

    void SQLizerQueryScopeManager::MakeSetOperationColumnClasses(const AENode* in_node)
    {
        if (IsSetOperation(in_node->GetParent()))
        {
            return;
        }
        std::vector<SQLizerColumnClass*> classes;
        const auto count = static_cast<const AERelationalExpr*>(in_node)->GetColumnCount();
        for (std::uint16_t i = 0; i < count; ++i)
        {
            m_room->m_columnClasses.push_back(std::make_unique<SQLizerColumnClass>());
            classes.push_back(m_room->m_columnClasses.back().get());
        }
        CollectSetOperationColumns(in_node, classes);
    }

    void SQLizerQueryScopeManager::CollectSetOperationColumns(const AENode* in_node, std::vector<SQLizerColumnClass*>& io_classes)
    {
        // Branches in tree order, left before right; a loop, as a chain of set operations is
        // as deep as it is long.
        std::vector<const AENode*> pending{in_node};
        while (!pending.empty())
        {
            const AENode* node = pending.back();
            pending.pop_back();
            if (IsSetOperation(node))
            {
                pending.push_back(node->GetChild(1));
                pending.push_back(node->GetChild(0));
                continue;
            }
            const AEValueList* list = SelectListOf(node);
            for (std::uint32_t i = 0; (nullptr != list) && (i < list->GetChildCount()) && (i < io_classes.size()); ++i)
            {
                const AENode* expression = list->GetChild(i);
                io_classes[i]->push_back(expression);
                m_room->m_columnClassOf[expression] = io_classes[i];
            }
        }
    }

    void SQLizerQueryScopeManager::PropagateJoinedColumns()
    {
        for (AENode* node : m_room->m_joinedColumns.GetNodes())
        {
            auto* column = static_cast<AEColumn*>(node);
            SQLizerQueryScope* scope = GetScope(column->GetNamedRelationalExpr());
            if ((nullptr == scope) || !scope->IsSynthetic())
            {
                continue;
            }
            m_room->m_nodeScopes.Set(column, scope);
            while ((nullptr != scope->GetParent()) && !scope->GetHasGroupBy() && scope->IsSynthetic())
            {
                SQLizerQueryScope* parent = scope->GetParent();
                if (!parent->IsSynthetic() && !parent->GetHasSelectList())
                {
                    break;
                }
                if (nullptr != m_aliasManager)
                {
                    m_aliasManager->AssignGeneratedColumnAlias(scope, column);
                }
                scope->AddExposedColumn(column);
                scope->AddSelectItem(column);
                scope = parent;
            }
        }
    }
}
