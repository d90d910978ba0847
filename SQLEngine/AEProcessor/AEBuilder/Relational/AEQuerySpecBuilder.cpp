#include "SQLEngine/AEProcessor/AEBuilder/Relational/AEQuerySpecBuilder.h"

#include <optional>
#include <unordered_map>
#include <vector>

#include "SQLEngine/AEProcessor/AEBuilder/AEParseTreeVisitor.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEQueryScope.h"
#include "SQLEngine/AEProcessor/AEBuilder/Boolean/AEBooleanExprBuilder.h"
#include "SQLEngine/AEProcessor/AEBuilder/Value/AEValueExprBuilder.h"
#include "SQLEngine/AEProcessor/AEBuilder/Value/AEValueExprComposer.h"
#include "SQLEngine/AEProcessor/AEBuilder/Value/AEValueExprOuterRefProcessor.h"
#include "SQLEngine/AEProcessor/AEOptimizer/AETreeManipulator.h"
#include "SQLEngine/AEProcessor/AETree/AESemantics.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEAggregate.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEDistinct.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEDummyTable.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEBuilderUtilities.h"
#include "SQLEngine/AEProcessor/AEBuilder/Relational/AEGroupListBuilder.h"
#include "SQLEngine/AEProcessor/AEBuilder/Relational/AERelationalExprBuilder.h"
#include "SQLEngine/AEProcessor/AEBuilder/Relational/AESortSpecListBuilder.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETop.h"
#include "SQLEngine/AEProcessor/AEBuilder/Relational/AEJoinedTableBuilder.h"
#include "SQLEngine/AEProcessor/AEBuilder/Relational/AEPivotBuilder.h"
#include "SQLEngine/AEProcessor/AEBuilder/Relational/AEUnpivotBuilder.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AECommonTableExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AECrossJoin.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEProject.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESelect.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESubQuery.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETable.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AERename.h"
#include "SQLEngine/DSIExt/DSIExtRandomIdentifier.h"
#include "SQLEngine/DSIExt/DSIExtResultSet.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineFrame.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Parser/PSFlagParseNode.h"
#include "SQLEngine/Parser/PSNonTerminalParseNode.h"
#include "SQLEngine/Parser/PSNonTerminalType.h"
#include "SQLEngine/Parser/PSParseTypes.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "DSI/DSIConnProperties.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;
    using Support::SharedPtr;

    namespace
    {
        constexpr const char* QUERY_SPEC_UNIT = "AEQuerySpecBuilder.cpp";

        /// The query-specification children: set quantifier, select limit, select list, FROM,
        /// WHERE, GROUP BY, HAVING.
        enum : std::uint32_t
        {
            QS_QUANTIFIER = 0,
            QS_LIMIT = 1,
            QS_SELECT_LIST = 2,
            QS_FROM = 3,
            QS_WHERE = 4,
            QS_GROUP_BY = 5,
            QS_HAVING = 6,
            QS_CHILD_COUNT = 7
        };

        /// Appends a select column; past 0xFFFE columns the select list is too long. (Forced in
        /// line: every item passes here, and the call cost more than the append.)
        [[gnu::always_inline]] inline void AddSelectColumn(AEValueList& io_list, std::size_t& io_count, AEValueExprPtr&& in_value)
        {
            if (io_count >= SE_MAX_COLUMN_NUMBER)
            {
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_MAX_COLUMNS_IN_SELECT_EXCEEDED));
            }
            io_list.AddValue(std::move(in_value));
            ++io_count;
        }

        /// Whether the select-list entry is the sort key: the entry itself, or the expression a
        /// renamed entry renames.
        bool IsEntryOfSortKey(AEValueExpr* in_entry, const AEValueExpr* in_key)
        {
            AEValueExpr* renamed = (AE_NT_VX_RENAME == in_entry->GetNodeType()) ? in_entry->GetAsUnaryValueExpr()->GetOperand() : nullptr;
            return in_entry->IsEquivalent(in_key) || ((nullptr != renamed) && renamed->IsEquivalent(in_key));
        }

        /// The select-list entries that may be a column key, by the column's relation and
        /// number: only a column is equivalent to a column (every node's equality asks for its
        /// own kind first), so a column key can be the entries that are that column or rename
        /// it, and no other. Looking each unresolved key up in the whole list cost keys times
        /// entries; the candidates found here are checked as the scan checks an entry.
        class ColumnKeyIndex
        {
        public:
            /// The first entry that is the column key; none when no entry is. Entries appended
            /// since the last look-up are indexed first.
            std::optional<std::size_t> Find(const AEValueList& in_list, const AEColumn& in_key)
            {
                for (; m_indexed < in_list.GetSize(); ++m_indexed)
                {
                    AEValueExpr* entry = in_list.GetElement(m_indexed);
                    if (AE_NT_VX_RENAME == entry->GetNodeType())
                    {
                        entry = entry->GetAsUnaryValueExpr()->GetOperand();
                    }
                    if ((nullptr != entry) && (AE_NT_VX_COLUMN == entry->GetNodeType()))
                    {
                        m_entries[KeyOf(*static_cast<const AEColumn*>(entry))].push_back(m_indexed);
                    }
                }
                const auto chain = m_entries.find(KeyOf(in_key));
                if (m_entries.end() != chain)
                {
                    for (const std::size_t index : chain->second)
                    {
                        if (IsEntryOfSortKey(in_list.GetElement(index), &in_key))
                        {
                            return index;
                        }
                    }
                }
                return std::nullopt;
            }

        private:
            struct Key
            {
                const AENamedRelationalExpr* m_relation;
                std::uint16_t m_column;

                bool operator==(const Key& in_other) const
                {
                    return (m_relation == in_other.m_relation) && (m_column == in_other.m_column);
                }
            };

            struct KeyHash
            {
                std::size_t operator()(const Key& in_key) const
                {
                    return std::hash<const void*>()(in_key.m_relation) ^ (static_cast<std::size_t>(in_key.m_column) * 0x9E3779B97F4A7C15ull);
                }
            };

            static Key KeyOf(const AEColumn& in_column)
            {
                return Key{in_column.GetNamedRelationalExpr(), in_column.GetColumnInfo().GetColumnNumberInNamedRelationalExpr()};
            }

            std::unordered_map<Key, std::vector<std::size_t>, KeyHash> m_entries;
            std::size_t m_indexed = 0;
        };

        /// The position a key no entry is takes: refused under DISTINCT or over a set
        /// operation, otherwise appended as a hidden column behind the restricted count.
        std::uint16_t AppendSortKey(
            const AEValueExprPtr& in_sortExpr, AEValueList& io_selectList, const AEQueryScope& in_scope, bool in_isDistinct)
        {
            if (in_isDistinct)
            {
                // A hidden key would take part in telling rows apart.
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_ORDER_BY_EXPR_NOT_IN_SEL_DIST));
            }
            if (in_scope.IsSetOperationOrderBy())
            {
                // The set operation's rows have only the select-list columns.
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_ORDER_BY_EXPR_NOT_IN_SEL_LIST));
            }
            std::size_t count = io_selectList.GetSize();
            AddSelectColumn(io_selectList, count, AEValueExprPtr(in_sortExpr));
            return static_cast<std::uint16_t>(count - 1);
        }
    }

    AEWithClause::CTERef ResolveCommonTableExpression(
        const AEQueryScope& in_scope,
        const kelvo_wstring& in_name,
        bool in_caseSensitive)
    {
        // The nearest WITH clause that has the name wins; the clauses are attached to their
        // scopes only while their definitions and body are built.
        for (const AEQueryScope* scope = &in_scope; nullptr != scope; scope = scope->GetParent().Get())
        {
            if (nullptr != scope->GetWithClause())
            {
                const AEWithClause::CTERef found =
                    scope->GetWithClause()->ResolveCommonTableExpression(in_name, in_caseSensitive);
                if (found.m_isFound)
                {
                    return found;
                }
            }
        }
        return AEWithClause::CTERef{};
    }

    AEScopeLinksGuard::~AEScopeLinksGuard()
    {
        m_scope.ClearParseTreeLinks();
    }

    AERelationalExprPtr AEQuerySpecBuilder::Build(const PSParseNode& in_node, const SharedPtr<AEQueryScope>& in_scope)
    {
        if ((PS_NT_SELECT_STATEMENT != KindOf(in_node)) || !in_node.IsInterior() ||
            (QS_CHILD_COUNT != static_cast<const PSNonTerminalParseNode&>(in_node).GetChildCount()))
        {
            PS_THROW_INVALID_PT(QUERY_SPEC_UNIT);
        }
        // Only a non-terminal has children: the clauses are read in place.
        PSParseNode* const* const clauses = static_cast<const PSNonTerminalParseNode&>(in_node).GetChildren();
        in_scope->SetCurrentClause(AE_QS_FROM);
        // A SELECT without FROM reads one row of no columns.
        AERelationalExprPtr source = IsNull(clauses[QS_FROM]) ? std::make_unique<AEDummyTable>()
                                                               : AETableRefListBuilder::Build(*clauses[QS_FROM], in_scope);
        if (!IsNull(clauses[QS_WHERE]))
        {
            source = FilterByWhere(std::move(source), *clauses[QS_WHERE], in_scope);
        }
        // Most levels have neither GROUP BY nor HAVING, nor a set quantifier: told here from
        // the placeholders, without the calls. The clauses are held apart only when present,
        // so the common road neither makes nor destroys them.
        std::unique_ptr<AEGroupingClauses> grouping;
        if (!IsNull(clauses[QS_GROUP_BY]) || !IsNull(clauses[QS_HAVING])) [[unlikely]]
        {
            grouping = ProcessGroupingClauses(in_node, in_scope);
        }
        in_scope->SetHasDistinct(!IsNull(clauses[QS_QUANTIFIER]) && IsDistinct(*clauses[QS_QUANTIFIER]));
        std::unique_ptr<AEValueList> list = ProcessSelectList(*clauses[QS_SELECT_LIST], in_scope);
        in_scope->SetCurrentClause(AE_QS_NONE);
        if (in_scope->HasAggregation()) [[unlikely]]
        {
            source = BuildAggregation(std::move(source), *list, grouping.get(), in_scope);
        }
        KELVO_ASSERT(in_scope->IsProjectionNeeded());
        AERelationalExprPtr result = std::make_unique<AEProject>(std::move(source), std::move(list));
        if (in_scope->HasDistinct()) [[unlikely]]
        {
            result = std::make_unique<AEDistinct>(std::move(result));
        }
        if (!IsNull(clauses[QS_LIMIT])) [[unlikely]]
        {
            result = ProcessSelectLimit(*clauses[QS_LIMIT], std::move(result), in_scope);
        }
        return result;
    }

    AERelationalExprPtr AEQuerySpecBuilder::FilterByWhere(
        AERelationalExprPtr in_source,
        PSParseNode& in_where,
        const SharedPtr<AEQueryScope>& in_scope)
    {
        in_scope->SetCurrentClause(AE_QS_WHERE);
        // A WHERE clause is a non-terminal, built without a builder object of its own.
        AEBooleanExprPtr condition = in_where.IsInterior()
                                         ? AEWhereSearchCondBuilder::BuildClause(static_cast<const PSNonTerminalParseNode&>(in_where), in_scope)
                                         : AEWhereSearchCondBuilder(in_scope).Build(&in_where);
        return std::make_unique<AESelect>(std::move(in_source), std::move(condition));
    }

    bool AEQuerySpecBuilder::IsDistinct(const PSParseNode& in_quantifier)
    {
        if (IsNull(&in_quantifier))
        {
            return false;
        }
        if (PS_DT_FLAG != in_quantifier.GetDataType())
        {
            PS_THROW_INVALID_PT(QUERY_SPEC_UNIT);
        }
        switch (in_quantifier.GetFlagValue())
        {
            case PS_FLAG_DISTINCT:
                return true;
            case PS_FLAG_ALL:
                return false;
            default:
                PS_THROW_INVALID_PT(QUERY_SPEC_UNIT);
        }
    }

    inline std::unique_ptr<AEValueList> AEQuerySpecBuilder::ProcessSelectList(const PSParseNode& in_node, const SharedPtr<AEQueryScope>& in_scope)
    {
        if (IsNullLeaf(&in_node))
        {
            PS_THROW_INVALID_PT(QUERY_SPEC_UNIT);
        }
        in_scope->SetCurrentClause(AE_QS_SELECT_LIST);
        AESelectListShape shape;
        std::unique_ptr<AEValueList> list = AESelectListBuilder::Build(in_node, in_scope, shape);
        KELVO_ASSERT(list->GetSize() <= SE_MAX_COLUMN_NUMBER);
        const std::size_t built = list->GetSize();
        in_scope->SetRestrictedColumnCount(static_cast<std::uint16_t>(built));
        in_scope->SetProjectionNeeded();
        if (nullptr != in_scope->GetPtSortSpecList())
        {
            // Keys are matched against the select list as written; a key it lacks becomes a
            // hidden item, rewritten with the others when the level aggregates.
            ProcessOrderBy(*in_scope->GetPtSortSpecList(), *list, shape, in_scope, in_scope->HasDistinct());
            in_scope->SetCurrentClause(AE_QS_SELECT_LIST);
        }
        // The items as built are known to be columns, unless a subquery's list is rewritten.
        std::size_t first = shape.m_everyItemIsReference ? built : 0;
        bool namedAsBuilt = shape.m_everyItemNamed;
        if (!in_scope->GetParent().IsNull()) [[unlikely]]
        {
            // A subquery's reads of a grouped enclosing query go through that query's output,
            // hidden sort keys included.
            list = AEValueExprOuterRefProcessor::Process(std::move(list), in_scope);
            first = 0;
            namedAsBuilt = false;
        }
        bool aggregates = in_scope->HasAggregation();
        for (std::size_t i = first; (i < list->GetSize()) && !aggregates; ++i)
        {
            AEValueExpr* const item = list->GetElement(i);
            const AENodeType type = item->GetNodeType();
            if ((AE_NT_VX_COLUMN == type) || (AE_NT_VX_LITERAL == type))
            {
                // A plain column or a literal holds no aggregate and is refused beside none.
                continue;
            }
            // An aggregate beside a column of this level in one item is NonGroupingColInSelList.
            AEColumn* column = nullptr;
            aggregates = (1 == AESemantics::DetermineExprType(item, in_scope, column));
        }
        if (aggregates) [[unlikely]]
        {
            // The level aggregates: its select list reads the aggregation's output.
            list = AEValueExprComposer::Compose(*list, in_scope);
        }
        if (!namedAsBuilt || aggregates)
        {
            // Unless the items stand as built, each a column its table names, the unnamed
            // ones get names.
            NameUnnamedExpressions(*list, in_scope);
        }
        return list;
    }

    std::unique_ptr<AEGroupingClauses> AEQuerySpecBuilder::ProcessGroupingClauses(
        const PSParseNode& in_node,
        const SharedPtr<AEQueryScope>& in_scope)
    {
        auto grouping = std::make_unique<AEGroupingClauses>();
        AEGroupingClauses& io_grouping = *grouping;
        // The caller found the node a query specification of all its clauses.
        PSParseNode* const* const clauses = static_cast<const PSNonTerminalParseNode&>(in_node).GetChildren();
        const PSParseNode* groupBy = clauses[QS_GROUP_BY];
        if (!IsNull(groupBy))
        {
            if (!IsParentOfKind(*groupBy, PS_NT_GROUP_BY))
            {
                PS_THROW_INVALID_PT(QUERY_SPEC_UNIT);
            }
            CheckChildren(*groupBy, 1, 1);
            in_scope->SetCurrentClause(AE_QS_GROUP_BY);
            static const kelvo_wstring s_clause(u"GROUP BY");
            AESemantics::RejectDynParamsInList(groupBy->GetChild(0), s_clause);
            AEGroupListBuilder builder(in_scope, in_node.GetChild(QS_SELECT_LIST));
            io_grouping.m_groupingList = builder.Build(groupBy->GetChild(0));
            io_grouping.m_positionMap = builder.GetPositionMap();
        }
        const PSParseNode* having = clauses[QS_HAVING];
        if (!IsNull(having))
        {
            if (!IsParentOfKind(*having, PS_NT_HAVING))
            {
                PS_THROW_INVALID_PT(QUERY_SPEC_UNIT);
            }
            CheckChildren(*having, 1, 1);
            in_scope->SetCurrentClause(AE_QS_HAVING);
            // A HAVING clause makes the level aggregate even without GROUP BY or aggregates;
            // its values read the aggregation's output.
            in_scope->SetHasHaving();
            io_grouping.m_having = AEBooleanExprBuilder(in_scope).BuildHavingCondition(having->GetChild(0));
        }
        return grouping;
    }

    AERelationalExprPtr AEQuerySpecBuilder::BuildAggregation(
        AERelationalExprPtr in_source,
        AEValueList& io_selectList,
        AEGroupingClauses* io_clauses,
        const SharedPtr<AEQueryScope>& in_scope)
    {
        // Aggregates alone make a level aggregate without GROUP BY or HAVING.
        AEGroupingClauses none;
        AEGroupingClauses& io_grouping = (nullptr != io_clauses) ? *io_clauses : none;
        std::unique_ptr<AEValueList> outputs = in_scope->TakeAggrList();
        if (!outputs)
        {
            // HAVING over constants alone: one group, no output column of its own.
            outputs = std::make_unique<AEValueList>();
        }
        if (!io_grouping.m_groupingList)
        {
            io_grouping.m_groupingList = std::make_unique<AEValueList>();
        }
        AEValueList* groupingList = io_grouping.m_groupingList.get();
        auto aggregate = std::make_unique<AEAggregate>(
            std::move(in_source), std::move(io_grouping.m_groupingList), io_grouping.m_positionMap, std::move(outputs), in_scope);
        AETreeManipulator::UpdateProxyColumns(&io_selectList, aggregate.get(), in_scope);
        AETreeManipulator::UpdateProxyColumns(groupingList, aggregate.get(), in_scope);
        in_source = std::move(aggregate);
        if (io_grouping.m_having)
        {
            AETreeManipulator::UpdateProxyColumns(io_grouping.m_having.get(), in_source.get(), in_scope);
            in_source = std::make_unique<AESelect>(std::move(in_source), std::move(io_grouping.m_having));
        }
        return in_source;
    }

    void AEQuerySpecBuilder::NameUnnamedExpressions(AEValueList& io_selectList, const SharedPtr<AEQueryScope>& in_scope)
    {
        // Hidden sort keys behind the shown columns go unnamed. A named item is left where it
        // stands: the list is renamed in place rather than copied.
        const std::size_t shown = in_scope->GetRestrictedColumnCount();
        for (std::size_t i = 0; i < io_selectList.GetSize(); ++i)
        {
            AEValueExpr* const item = io_selectList.GetElement(i);
            if (item->IsUnnamed() && (i < shown))
            {
                if (!in_scope->GetGenerateNames())
                {
                    SETHROW_SQL_ERROR(
                        SESqlError(SE_ERR_NO_COL_NAME_SPECIFIED_RELATION_NAME_UNKNOWN),
                        AEMakeTextParams({kelvo_wstring(std::to_string(i + 1))}));
                }
                io_selectList.ReplaceNode(i, AEValueExprPtr(new AERename(AEValueExprPtr(item), in_scope->GenerateExprName())));
            }
        }
    }

    namespace
    {
        /// A leaf is no select list: refused as asking it for its kind refuses it.
        [[noreturn, gnu::noinline, gnu::cold]] void RefuseLeafSelectList(const PSParseNode& in_node)
        {
            static_cast<void>(in_node.GetNonTerminalType());
            PS_THROW_INVALID_PT(QUERY_SPEC_UNIT);
        }

        /// An item other than a column reference or a literal, by a value builder of its own
        /// (out of the line of the usual items).
        [[gnu::noinline]] AEValueExprPtr BuiltValue(PSParseNode* in_expression, const SharedPtr<AEQueryScope>& in_scope)
        {
            return AEValueExprBuilder(in_scope).Build(in_expression);
        }

        /// The literal of a derived column item that is a literal without an alias, the usual
        /// item of a level without tables; null for any other item. (Forced in line in the
        /// select list's loop.)
        [[gnu::always_inline]] inline const PSParseNode* PlainLiteralOf(const PSNonTerminalParseNode& in_item)
        {
            if (2 != in_item.GetChildCount())
            {
                return nullptr;
            }
            PSParseNode* const* const children = in_item.GetChildren();
            const PSParseNode* const expression = children[0];
            const bool isLiteral = (nullptr != expression) && !expression->IsInterior() && (PS_DT_LITERAL == expression->GetDataType());
            return (isLiteral && IsNull(children[1])) ? expression : nullptr;
        }

        /// The item under its alias. Out of line: most items have none, and the alias's string
        /// sat in the common road of the select list's loop.
        [[gnu::noinline]] AEValueExprPtr RenamedByAlias(AEValueExprPtr in_value, const PSParseNode* in_alias)
        {
            kelvo_wstring alias;
            GetIdentifier(in_alias, alias);
            if (0 < alias.GetLength())
            {
                // The alias renames the expression without touching it: a column keeps the name
                // its table gives it wherever else it is referred to.
                return AEValueExprPtr(new AERename(std::move(in_value), std::move(alias)));
            }
            return in_value;
        }
    }

    AEValueExprPtr AESelectListBuilder::BuildDerivedColumn(
        const PSParseNode& in_node,
        const SharedPtr<AEQueryScope>& in_scope,
        bool& out_isReference)
    {
        if (2 != in_node.GetChildCount())
        {
            PS_THROW_INVALID_PT(QUERY_SPEC_UNIT);
        }
        // A plain column, the usual item, is resolved without a value builder of its own. The
        // node has children, so it is a non-terminal: they are read in place.
        PSParseNode* const* const children = static_cast<const PSNonTerminalParseNode&>(in_node).GetChildren();
        PSParseNode* const expression = children[0];
        const bool isReference = (nullptr != expression) && IsParentOfKind(*expression, PS_NT_COLUMN_REFERENCE);
        // A literal, the usual item of a level without tables, is made without a value builder
        // either, as that builder would make it.
        const bool isLiteral = !isReference && (nullptr != expression) && !expression->IsInterior() &&
                               (PS_DT_LITERAL == expression->GetDataType());
        AEValueExprPtr value = isReference ? AEColumnBuilder::BuildReference(*expression, in_scope)
                               : isLiteral ? AEValueExprBuilder::BuildLiteral(*expression, *in_scope, true)
                                           : BuiltValue(expression, in_scope);
        if (IsNull(children[1]))
        {
            out_isReference = isReference;
            return value;
        }
        return RenamedByAlias(std::move(value), children[1]);
    }

    inline bool AESelectListBuilder::FindPlainColumnItem(
        const PSNonTerminalParseNode& in_item,
        const AEQueryScope& in_scope,
        const AEColumnNameIndex*& io_keptIndex,
        AENamedRelationalExpr*& io_keptTable,
        AENamedRelationalExpr*& out_table,
        std::uint16_t& out_column)
    {
        // The item and its expression are read in place, their kinds without a virtual call.
        if (2 != in_item.GetChildCount())
        {
            return false;
        }
        PSParseNode* const* const children = in_item.GetChildren();
        const PSParseNode* const expression = children[0];
        if ((nullptr == expression) || !expression->IsInterior())
        {
            return false;
        }
        const auto& reference = static_cast<const PSNonTerminalParseNode&>(*expression);
        if ((PS_NT_COLUMN_REFERENCE != reference.GetNonTerminalType()) || !IsNull(children[1]))
        {
            return false;
        }
        bool delimited = false;
        const std::string_view plain = AEColumnBuilder::ReadPlainNameOf(reference, delimited);
        if (plain.empty())
        {
            return false;
        }
        // Most levels read one base table whose index the look-ups so far kept (the WHERE
        // clause's, or the first item's): each name is looked up in it without the scope's
        // tests per name.
        if (nullptr == io_keptIndex)
        {
            io_keptIndex = in_scope.GetKeptOwnIndex(io_keptTable);
            if (nullptr == io_keptIndex)
            {
                return in_scope.FindOwnColumn(plain, delimited, out_table, out_column);
            }
        }
        out_table = io_keptTable;
        return io_keptIndex->FindAscii(plain, out_column, in_scope.OwnCaseRule(delimited));
    }

    std::unique_ptr<AEValueList> AESelectListBuilder::Build(
        const PSParseNode& in_node,
        const SharedPtr<AEQueryScope>& in_scope,
        AESelectListShape& out_shape)
    {
        out_shape = AESelectListShape();
        bool everyItemIsReference = true;
        if (!in_node.IsInterior())
        {
            RefuseLeafSelectList(in_node);
        }
        // One item per child unless a star stands among them, in the list's own block. Only a
        // non-terminal has children: its kind and items are read in place, without virtual
        // calls or the checked child access per item.
        const auto& listNode = static_cast<const PSNonTerminalParseNode&>(in_node);
        const std::uint32_t items = listNode.GetChildCount();
        if ((PS_NT_SELECT_LIST != listNode.GetNonTerminalType()) || (0 == items))
        {
            PS_THROW_INVALID_PT(QUERY_SPEC_UNIT);
        }
        PSParseNode* const* const children = listNode.GetChildren();
        std::unique_ptr<AEValueList> list = AEValueList::MakeWithRoom(items);
        std::size_t count = 0;
        // The plain column items made on the short road; those found otherwise than in the
        // kept index, and the one relation of all of these (null once two differ). The others
        // are columns of the kept index's table.
        const AEQueryScope& scope = *in_scope;
        std::size_t plainItems = 0;
        std::size_t unkeptItems = 0;
        const AENamedRelationalExpr* plainTable = nullptr;
        AENamedRelationalExpr* keptTable = nullptr;
        const AEColumnNameIndex* keptIndex = nullptr;
        for (std::uint32_t i = 0; i < items; ++i)
        {
            // Told apart here, in the one loop over the items, rather than by a call per item.
            PSParseNode* const item = children[i];
            KELVO_ASSERT(item);
            switch (KindOf(*item))
            {
                case PS_NT_DERIVED_COLUMN:
                {
                    AENamedRelationalExpr* table = nullptr;
                    std::uint16_t column = 0;
                    const auto& derived = static_cast<const PSNonTerminalParseNode&>(*item);
                    if (item->IsInterior() && FindPlainColumnItem(derived, scope, keptIndex, keptTable, table, column))
                    {
                        // The column made as a reference to it is, without an alias to look at.
                        AddSelectColumn(*list, count, AEValueExprPtr(new AEColumn(table, column, in_scope)));
                        if (table != keptTable) [[unlikely]]
                        {
                            plainTable = ((0 == unkeptItems) || (plainTable == table)) ? table : nullptr;
                            ++unkeptItems;
                        }
                        ++plainItems;
                        break;
                    }
                    const PSParseNode* const literal = item->IsInterior() ? PlainLiteralOf(derived) : nullptr;
                    if (nullptr != literal)
                    {
                        // Made as the derived column's own road makes it, without that call.
                        AddSelectColumn(*list, count, AEValueExprBuilder::BuildLiteral(*literal, scope, true));
                        everyItemIsReference = false;
                        break;
                    }
                    bool isReference = false;
                    AddSelectColumn(*list, count, BuildDerivedColumn(*item, in_scope, isReference));
                    everyItemIsReference = everyItemIsReference && isReference;
                    break;
                }
                case PS_NT_COLUMN_REFERENCE:
                    BuildStarColumns(*item, in_scope, *list, count);
                    break;
                default:
                    PS_THROW_INVALID_PT(QUERY_SPEC_UNIT);
            }
        }
        if ((plainItems == count) && (0 < count))
        {
            if (unkeptItems < plainItems)
            {
                // The items found in the kept index are columns of its table: one relation is
                // left only where the others' is that table too.
                plainTable = ((0 == unkeptItems) || (plainTable == keptTable)) ? keptTable : nullptr;
            }
            // Every item a plain column: what they are is known from the loop. The index the
            // look-ups kept tells whether any column of their one table says it is unnamed.
            out_shape.m_everyItemIsReference = true;
            out_shape.m_tableOfEveryItem = plainTable;
            const AEColumnNameIndex* const index = scope.GetTableSymbols().GetKeptIndexOf(plainTable);
            out_shape.m_everyItemNamed = (nullptr != index) && !index->HasColumnSayingUnnamed();
            out_shape.m_everyItemPlain = (nullptr != plainTable);
        }
        else if (everyItemIsReference && (0 < count))
        {
            // Read off the columns made, without asking each item what it is.
            const AENamedRelationalExpr* table = static_cast<const AEColumn*>(list->GetElement(0))->GetNamedRelationalExpr();
            for (std::size_t i = 1; (i < count) && (nullptr != table); ++i)
            {
                if (static_cast<const AEColumn*>(list->GetElement(i))->GetNamedRelationalExpr() != table)
                {
                    table = nullptr;
                }
            }
            out_shape.m_everyItemIsReference = true;
            out_shape.m_tableOfEveryItem = table;
        }
        return list;
    }

    void AESelectListBuilder::BuildStarColumns(
        const PSParseNode& in_node,
        const SharedPtr<AEQueryScope>& in_scope,
        AEValueList& io_list,
        std::size_t& io_count)
    {
        // A star: every column of the named table, or of all tables in FROM order.
        if ((4 != in_node.GetChildCount()) || (PS_DT_FLAG != in_node.GetChild(3)->GetDataType()) ||
            (PS_FLAG_STAR != in_node.GetChild(3)->GetFlagValue()))
        {
            PS_THROW_INVALID_PT(QUERY_SPEC_UNIT);
        }
        AEQColumnName qualifier = AEColumnBuilder::GetQualifier(in_node);
        const bool qualified = !IsNull(in_node.GetChild(2));
        if (!qualified && (!IsNull(in_node.GetChild(0)) || !IsNull(in_node.GetChild(1))))
        {
            PS_THROW_INVALID_PT(QUERY_SPEC_UNIT);
        }
        if (qualified && ((0 < qualifier.m_catalog.GetLength()) || (0 < qualifier.m_schema.GetLength())))
        {
            // Fitted to the connection as table names are.
            AEUtils::AdjustCatalogAndSchema(in_scope->GetDataEngineContext(), qualifier.m_catalog, qualifier.m_schema, true);
        }
        AEColumnIterator columns = qualified ? in_scope->GetColumns(qualifier) : in_scope->GetAllColumns();
        // Room for the star's columns at once: a list grown one column at a time was copied
        // over and over for a wide table.
        io_list.ReserveValues(io_list.GetSize() + columns.GetRemainingCount());
        while (columns.HasMore())
        {
            const AEColumnInfo info = columns.Next();
            AddSelectColumn(
                io_list,
                io_count,
                AEValueExprPtr(new AEColumn(info.GetNamedRelationalExpr(), info.GetColumnNumberInNamedRelationalExpr(), in_scope)));
        }
    }

    std::vector<kelvo_wstring> GetRenamedColumnNames(const PSParseNode* in_node)
    {
        if ((nullptr == in_node) || IsNull(in_node))
        {
            PS_THROW_INVALID_ARG(QUERY_SPEC_UNIT);
        }
        if ((PS_DT_PARENT != in_node->GetDataType()) || (PS_NT_COLUMN_NAME_LIST != in_node->GetNonTerminalType()))
        {
            PS_THROW_INVALID_PT(QUERY_SPEC_UNIT);
        }
        std::vector<kelvo_wstring> names;
        for (std::uint32_t i = 0; i < in_node->GetChildCount(); ++i)
        {
            const PSParseNode* name = in_node->GetChild(i);
            if ((nullptr == name) || (PS_DT_IDENTIFIER != name->GetDataType()))
            {
                PS_THROW_INVALID_PT(QUERY_SPEC_UNIT);
            }
            names.emplace_back();
            GetIdentifier(name, names.back());
        }
        return names;
    }

    AERelationalExprPtr AETableRefListBuilder::Build(const PSParseNode& in_node, const SharedPtr<AEQueryScope>& in_scope)
    {
        const std::uint32_t count = ChildCountOf(in_node);
        if ((PS_NT_TABLE_REFERENCE_LIST != KindOf(in_node)) || (0 == count))
        {
            PS_THROW_INVALID_PT(QUERY_SPEC_UNIT);
        }
        // Only a non-terminal has children: they are read in place.
        PSParseNode* const* const references = static_cast<const PSNonTerminalParseNode&>(in_node).GetChildren();
        AERelationalExprPtr result;
        for (std::uint32_t i = 0; i < count; ++i)
        {
            const PSParseNode* reference = references[i];
            KELVO_ASSERT(reference);
            AERelationalExprPtr table = AETableRefBuilder::Build(*reference, in_scope);
            result = result ? std::make_unique<AECrossJoin>(std::move(result), std::move(table)) : std::move(table);
        }
        return result;
    }

    AERelationalExprPtr AETableRefBuilder::Build(const PSParseNode& in_node, const SharedPtr<AEQueryScope>& in_scope)
    {
        // A table reference, the usual one, is no join, pivot or unpivot: told from its kind
        // alone, without asking for those.
        if (!IsParentOfKind(in_node, PS_NT_TABLE_REFERENCE))
        {
            return BuildOtherReference(in_node, in_scope);
        }
        return BuildTableReference(in_node, in_scope);
    }

    AERelationalExprPtr AETableRefBuilder::BuildOtherReference(const PSParseNode& in_node, const SharedPtr<AEQueryScope>& in_scope)
    {
        if (IsJoinedTableNode(in_node))
        {
            return AEJoinedTableBuilder(in_scope).Build(in_node);
        }
        if (PS_NT_PIVOT_CLAUSE == in_node.GetNonTerminalType())
        {
            return AEPivotBuilder(in_scope).Build(const_cast<PSParseNode*>(&in_node));
        }
        if (PS_NT_UNPIVOT_CLAUSE == in_node.GetNonTerminalType())
        {
            return AEUnpivotBuilder(in_scope).Build(const_cast<PSParseNode*>(&in_node));
        }
        if (PS_NT_TABLE_REFERENCE != in_node.GetNonTerminalType())
        {
            PS_THROW_INVALID_PT(QUERY_SPEC_UNIT);
        }
        return BuildTableReference(in_node, in_scope);
    }

    AERelationalExprPtr AETableRefBuilder::BuildTableReference(const PSParseNode& in_node, const SharedPtr<AEQueryScope>& in_scope)
    {
        // Both callers found the node of a table reference's kind; with its three parts it is a
        // non-terminal, whose parts are read in place.
        if (3 != ChildCountOf(in_node))
        {
            PS_THROW_INVALID_PT(QUERY_SPEC_UNIT);
        }
        PSParseNode* const* const parts = static_cast<const PSNonTerminalParseNode&>(in_node).GetChildren();
        if ((nullptr == parts[0]) || (nullptr == parts[1]) || (nullptr == parts[2]))
        {
            PS_THROW_INVALID_PT(QUERY_SPEC_UNIT);
        }
        const PSParseNode* correlation = parts[1];
        const bool hasCorrelation = !IsNull(correlation);
        if (!hasCorrelation && !IsNull(parts[2]))
        {
            // A column list renames the columns of a correlation name.
            PS_THROW_INVALID_PT(QUERY_SPEC_UNIT);
        }
        AERelationalExprPtr table;
        if (PS_NT_TABLE_NAME == KindOf(*parts[0]))
        {
            table = AETableNameBuilder::Build(*parts[0], in_scope);
        }
        else
        {
            AERelationalExprBuilder builder(in_scope, true);
            AERelationalExprPtr query = builder.Build(parts[0]);
            kelvo_wstring name;
            GetIdentifier(correlation, name);
            if (0 == name.GetLength())
            {
                name = GenerateRandomIdentifier();
            }
            table = std::make_unique<AESubQuery>(std::move(query), name, builder.HasOuterReference(), in_scope->GetCurrentClause());
        }
        auto& named = static_cast<AENamedRelationalExpr&>(*table);
        if (hasCorrelation)
        {
            if (!IsNull(parts[2]))
            {
                named.OverrideColumnNames(GetRenamedColumnNames(parts[2]));
            }
            AddCorrName(named, *correlation, *in_scope);
        }
        else
        {
            in_scope->AddTable(&named);
        }
        return table;
    }

    void AETableRefBuilder::AddCorrName(AENamedRelationalExpr& io_table, const PSParseNode& in_identifier, AEQueryScope& io_scope)
    {
        kelvo_wstring name;
        GetIdentifier(&in_identifier, name);
        io_table.SetCorrelationName(name);
        io_scope.AddTable(&io_table);
    }

    namespace
    {
        /// Whether the qualifier part of a table name names a catalog or a schema. Forced in
        /// line in the table name's builder, which checked the name already: called, it was a
        /// function of its own on every statement with a table.
        [[gnu::always_inline]] inline bool IsQualifierWritten(const PSParseNode* in_qualifiers)
        {
            KELVO_ASSERT(in_qualifiers);
            if (IsNullLeaf(in_qualifiers))
            {
                return false;
            }
            if (!IsParentOfKind(*in_qualifiers, PS_NT_SCHEMA_NAME) || (2 != ChildCountOf(*in_qualifiers)))
            {
                PS_THROW_INVALID_PT(QUERY_SPEC_UNIT);
            }
            // A non-terminal: its names are read in place.
            PSParseNode* const* const names = static_cast<const PSNonTerminalParseNode*>(in_qualifiers)->GetChildren();
            return !IsNull(names[0]) || !IsNull(names[1]);
        }
    }

    bool IsQualifiedTableReference(const PSParseNode& in_node)
    {
        if ((PS_NT_TABLE_NAME != in_node.GetNonTerminalType()) || (2 != in_node.GetChildCount()))
        {
            PS_THROW_INVALID_PT(QUERY_SPEC_UNIT);
        }
        return IsQualifierWritten(in_node.GetChild(0));
    }

    namespace
    {
        /// The catalog and schema a table name is written with (empty when not qualified).
        void GetWrittenQualifiers(const PSParseNode& in_node, bool in_qualified, kelvo_wstring& out_catalog, kelvo_wstring& out_schema)
        {
            if (in_qualified)
            {
                GetIdentifier(in_node.GetChild(0)->GetChild(0), out_catalog);
                GetIdentifier(in_node.GetChild(0)->GetChild(1), out_schema);
            }
        }

        /// The name as written, for the not-found error: catalog, schema and table with the
        /// connection's separator when qualified, the table alone otherwise.
        kelvo_wstring WrittenTableName(const PSParseNode& in_node, const AEQueryScope& in_scope)
        {
            kelvo_wstring table;
            GetIdentifier(in_node.GetChild(1), table);
            if (!IsQualifiedTableReference(in_node))
            {
                return table;
            }
            kelvo_wstring catalog;
            kelvo_wstring schema;
            GetWrittenQualifiers(in_node, true, catalog, schema);
            kelvo_wstring separator(u".");
            DSIExtDataEngineContext* context = in_scope.GetDataEngineContext();
            const Support::AttributeData* property =
                (nullptr == context) ? nullptr : context->GetConnectionProperty(DSI::DSI_CONN_CATALOG_NAME_SEPARATOR);
            if (nullptr != property)
            {
                separator = property->GetWStringValue();
            }
            return catalog + separator + schema + separator + table;
        }

        /// Opens the table a table name names (catalog and schema fitted to the connection)
        /// with the scope's open type; null when the data source has no such table. in_name is
        /// the node's table part as written and in_qualified whether it has a catalog or schema.
        /// Its one caller checked the node; in line there, with that caller's reads.
        SharedPtr<DSIExtResultSet> OpenDsiiTable(
            const PSParseNode& in_node,
            const kelvo_wstring& in_name,
            bool in_qualified,
            const AEQueryScope& in_scope,
            DSIExtDataEngineContext* in_context)
        {
            kelvo_wstring catalog;
            kelvo_wstring schema;
            GetWrittenQualifiers(in_node, in_qualified, catalog, schema);
            AEUtils::AdjustCatalogAndSchema(in_context, catalog, schema, true);
            DSIExtDataEngineFrame* engine = in_scope.GetDataEngine();
            KELVO_ASSERT(engine);
            // The table name goes to the data source exactly as written.
            return engine->OpenTable(catalog, schema, in_name, in_scope.GetTableOpenType());
        }
    }

    AERelationalExprPtr AETableNameBuilder::Build(const PSParseNode& in_node, const SharedPtr<AEQueryScope>& in_scope)
    {
        if (!IsParentOfKind(in_node, PS_NT_TABLE_NAME) || (2 != ChildCountOf(in_node)))
        {
            PS_THROW_INVALID_PT(QUERY_SPEC_UNIT);
        }
        // A table name is a non-terminal: its parts are read in place.
        PSParseNode* const* const parts = static_cast<const PSNonTerminalParseNode&>(in_node).GetChildren();
        kelvo_wstring name;
        GetIdentifier(parts[1], name);
        const bool qualified = IsQualifierWritten(parts[0]);
        if (!qualified && ((nullptr != in_scope->GetWithClause()) || !in_scope->GetParent().IsNull())) [[unlikely]]
        {
            // An unqualified name may name a WITH definition of this query or an enclosing one;
            // a root scope without a WITH clause has none in reach.
            if (AERelationalExprPtr reference = ReferenceToCommonTable(in_node, name, in_scope))
            {
                return reference;
            }
        }
        const SharedPtr<DSIExtResultSet> table = OpenDsiiTable(in_node, name, qualified, *in_scope, in_scope->GetDataEngineContext());
        if (table.IsNull()) [[unlikely]]
        {
            RefuseUnknownTable(in_node, *in_scope);
        }
        auto result = std::make_unique<AETable>(table);
        result->SetCorrelationName(name);
        return result;
    }

    AERelationalExprPtr AETableNameBuilder::ReferenceToCommonTable(
        const PSParseNode& in_node,
        const kelvo_wstring& in_name,
        const SharedPtr<AEQueryScope>& in_scope)
    {
        const bool caseSensitive = in_node.GetChild(1)->IsQuoted() ? in_scope->IsQuotedIdentifierCaseSensitive()
                                                                   : in_scope->IsIdentifierCaseSensitive();
        const AEWithClause::CTERef found = ResolveCommonTableExpression(*in_scope, in_name, caseSensitive);
        if (!found.m_isFound)
        {
            return nullptr;
        }
        if (TABLE_OPEN_READ_ONLY != in_scope->GetTableOpenType())
        {
            // A WITH definition is no table a statement can change.
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_DML_ON_CTE_NOT_SUPP));
        }
        auto reference = std::make_unique<AECommonTableExpr>(found);
        reference->SetCorrelationName(in_name);
        return reference;
    }

    void AETableNameBuilder::RefuseUnknownTable(const PSParseNode& in_node, const AEQueryScope& in_scope)
    {
        SETHROW_SQL_ERROR(SESqlError(SE_ERR_TABLE_OR_VIEW_NOT_FOUND), AEMakeTextParams({WrittenTableName(in_node, in_scope)}));
    }

    void AEQuerySpecBuilder::ProcessOrderBy(
        PSParseNode& in_sortSpecList,
        AEValueList& io_selectList,
        const AESelectListShape& in_shape,
        const SharedPtr<AEQueryScope>& in_scope,
        bool in_isDistinct)
    {
        // Only a non-terminal is a parent: told by its flag and kind, without virtual calls.
        if (!IsParentOfKind(in_sortSpecList, PS_NT_SORT_SPECIFICATION_LIST))
        {
            PS_THROW_INVALID_PT(QUERY_SPEC_UNIT);
        }
        in_scope->SetCurrentClause(AE_QS_ORDER_BY);
        // Resolved in the scope's own room, without a vector handed over; with keys kept
        // already, apart, then refused when kept, as a second list is.
        const bool kept = in_scope->HasSortSpec();
        std::vector<AESortSpec> apart;
        std::vector<AESortSpec>& specs = kept ? apart : in_scope->SortSpecRoom();
        // The usual list names plain select-list columns of one table: found by the items'
        // column numbers, without a sort list builder.
        if (!in_shape.m_everyItemPlain ||
            !AESortSpecListBuilder::BuildOverPlainItems(
                in_sortSpecList, *in_scope, io_selectList, in_shape.m_tableOfEveryItem, specs)) [[unlikely]]
        {
            ResolveOrderBy(in_sortSpecList, io_selectList, in_shape, in_scope, in_isDistinct, specs);
        }
        if (kept)
        {
            in_scope->SetSortSpec(std::move(apart));
            return;
        }
        in_scope->KeepSortSpec();
    }

    void AEQuerySpecBuilder::ResolveOrderBy(
        PSParseNode& in_sortSpecList,
        AEValueList& io_selectList,
        const AESelectListShape& in_shape,
        const SharedPtr<AEQueryScope>& in_scope,
        bool in_isDistinct,
        std::vector<AESortSpec>& out_specs)
    {
        const std::vector<AEUnresolvedSortKey> keys =
            AESortSpecListBuilder(
                in_scope,
                io_selectList,
                in_shape.m_everyItemIsReference ? std::optional<const AENamedRelationalExpr*>(in_shape.m_tableOfEveryItem) : std::nullopt)
                .Build(&in_sortSpecList, out_specs);
        if (!keys.empty())
        {
            // Most lists name select-list columns alone: the others are matched apart.
            ResolveSortKeys(keys, out_specs, io_selectList, in_scope, in_isDistinct);
        }
    }

    void AEQuerySpecBuilder::ResolveSortKeys(
        const std::vector<AEUnresolvedSortKey>& in_keys,
        std::vector<AESortSpec>& io_specs,
        AEValueList& io_selectList,
        const SharedPtr<AEQueryScope>& in_scope,
        bool in_isDistinct)
    {
        const std::vector<AEUnresolvedSortKey>& keys = in_keys;
        std::vector<AESortSpec>& specs = io_specs;
        // The first few unresolved keys are looked for in the whole list, as a short ORDER BY
        // costs least that way; past them the column keys are found by their column.
        constexpr std::size_t SCANNED_KEYS = 4;
        std::size_t unresolved = 0;
        std::optional<ColumnKeyIndex> columns;
        for (const AEUnresolvedSortKey& key : keys)
        {
            AESortSpec& spec = specs[key.m_index];
            KELVO_ASSERT(SE_INVALID_COLUMN_NUMBER == spec.m_columnNumber);
            if ((++unresolved <= SCANNED_KEYS) || (AE_NT_VX_COLUMN != key.m_key->GetNodeType()))
            {
                spec.m_columnNumber = ResolveSortSpec(key.m_key, io_selectList, in_scope, in_isDistinct);
                continue;
            }
            if (!columns)
            {
                columns.emplace();
            }
            const std::optional<std::size_t> found = columns->Find(io_selectList, *static_cast<const AEColumn*>(key.m_key.Get()));
            spec.m_columnNumber = found ? static_cast<std::uint16_t>(*found) : AppendSortKey(key.m_key, io_selectList, *in_scope, in_isDistinct);
        }
    }

    std::uint16_t AEQuerySpecBuilder::ResolveSortSpec(
        const AEValueExprPtr& in_sortExpr,
        AEValueList& io_selectList,
        const SharedPtr<AEQueryScope>& in_scope,
        bool in_isDistinct)
    {
        for (std::size_t i = 0; i < io_selectList.GetSize(); ++i)
        {
            if (IsEntryOfSortKey(io_selectList.GetElement(i), in_sortExpr.Get()))
            {
                return static_cast<std::uint16_t>(i);
            }
        }
        // Sorted on without being shown: a hidden column behind the restricted count.
        return AppendSortKey(in_sortExpr, io_selectList, *in_scope, in_isDistinct);
    }

    AERelationalExprPtr AEQuerySpecBuilder::ProcessSelectLimit(
        const PSParseNode& in_selLimitNode,
        AERelationalExprPtr in_relExpr,
        const SharedPtr<AEQueryScope>& in_scope)
    {
        if (in_scope->HasOrderBy() && !in_scope->IsSetOperationOrderBy())
        {
            // The sort above keeps the first rows of the sorted result.
            return in_relExpr;
        }
        AESelectLimitValues values = BuildSelectLimitValues(in_selLimitNode, in_scope);
        if (values.m_skip.IsNull())
        {
            return std::make_unique<AETop>(std::move(in_relExpr), values.m_rowCount, values.m_isPercent);
        }
        return std::make_unique<AETop>(std::move(in_relExpr), values.m_skip, values.m_rowCount);
    }
}
