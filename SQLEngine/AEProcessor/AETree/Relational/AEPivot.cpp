/*
 * Implements the PIVOT and UNPIVOT relations and the list nodes they are built from. A pivot works
 * out at construction which operand columns its aggregates and FOR list use, groups by the
 * remaining ones and appends one generated column per aggregate and entry. An unpivot carries over
 * the operand columns that no group names, then appends value columns and name columns typed by
 * uniting the groups' inputs. Both fix their layout in the constructor, after the correlation name
 * is set, and later calls map a result position back to operand positions. Operand columns are
 * referred to by position, so replacing an operand depends on an equal layout.
 */
#include "SQLEngine/AEProcessor/AETree/Relational/AEPivot.h"

#include <sqlext.h>

#include <algorithm>
#include <set>
#include <string>
#include <unordered_set>

#include "DSI/DSIColumnMetadata.h"
#include "DSI/DSIResultSetColumn.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEQueryScope.h"
#include "SQLEngine/AEProcessor/AETree/AEMetadataUtils.h"
#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AERename.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/DSIExt/DSIExtCustomBehaviorProvider.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/DSIExt/DSIExtDerivedNameBuilder.h"
#include "SQLEngine/Parser/PSParseNode.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;
    using Support::SqlTypeMetadata;

    namespace
    {
        constexpr const char* PIVOT_UNIT = "AEPivot";
        constexpr const char* UNPIVOT_UNIT = "AEUnpivot";

        /// A result column over copies of the source's type and column metadata.
        std::unique_ptr<DSI::IColumn> CopyColumn(const DSI::IColumn& in_source)
        {
            return std::make_unique<DSI::DSIResultSetColumn>(in_source.GetMetadata()->Clone(), in_source.GetColumnMetadata()->Clone());
        }

        // Keeps the order, so positions stored elsewhere also fit the copies. Every entry must be
        // non-null, since it is dereferenced.
        std::vector<std::unique_ptr<DSI::IColumn>> CopyColumns(const std::vector<std::unique_ptr<DSI::IColumn>>& in_columns)
        {
            std::vector<std::unique_ptr<DSI::IColumn>> copies;
            copies.reserve(in_columns.size());
            for (const std::unique_ptr<DSI::IColumn>& column : in_columns)
            {
                copies.push_back(CopyColumn(*column));
            }
            return copies;
        }

        // Clones an optional list for a new owner and sets the new parent; null stays null. The
        // cast brings the AENode pointer that Clone returns back to the list type, and the
        // unique_ptr takes ownership before anything else happens.
        template <typename TList>
        std::unique_ptr<TList> CloneOwned(const std::unique_ptr<TList>& in_list, AENode* in_parent)
        {
            if (!in_list)
            {
                return nullptr;
            }
            std::unique_ptr<TList> copy(static_cast<TList*>(in_list->Clone()));
            copy->SetParent(in_parent);
            return copy;
        }

        // Takes over a list that must be present and parents it. Used in initializer lists, it
        // makes a null list fail before the constructor body runs, so the code there can use the
        // member without a test.
        template <typename TList>
        std::unique_ptr<TList> Adopt(std::unique_ptr<TList> in_list, AENode* in_parent, const char* in_unit)
        {
            if (!in_list)
            {
                PS_THROW_INVALID_ARG(in_unit);
            }
            in_list->SetParent(in_parent);
            return in_list;
        }

        // Gives the key under which names are compared. A null name and an empty one give the same
        // key, and the comparison is exact: names that differ only in case count as different.
        std::u16string Units(const kelvo_wstring& in_text)
        {
            return in_text.IsNull() ? std::u16string() : in_text.GetAsPlatformWString();
        }

        /// The operand column an item of a FOR or group list names (assertions otherwise).
        std::uint16_t OperandColumnOf(const AENode* in_item, const AENamedRelationalExpr* in_operand)
        {
            KELVO_ASSERT_MSG(in_item && (AE_NT_VX_COLUMN == in_item->GetNodeType()), "AE_NT_VX_COLUMN == item->GetNodeType()");
            const AEColumn& column = *in_item->GetAsValueExpr()->GetAsColumn();
            KELVO_ASSERT_MSG(column.GetNamedRelationalExpr() == in_operand, "column->GetNamedRelationalExpr() == m_operand");
            return column.GetColumnNum();
        }
    }

    AEPivotColumn::AEPivotColumn(AEValueListPtr in_values) : AEPivotColumnBase(std::move(in_values))
    {
    }

    void AEPivotColumn::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitPivotColumn(this);
    }

    AENode* AEPivotColumn::Clone() const
    {
        return new AEPivotColumn(*this);
    }

    kelvo_wstring AEPivotColumn::GetLogString() const
    {
        // A null name means the entry was not named, as SetName refuses both null and empty text.
        if (m_name.IsNull())
        {
            return kelvo_wstring(AEGetNodeLogText(AE_NT_PIVOT_COLUMN));
        }
        return kelvo_wstring(u"AEPivotColumn: ") + m_name;
    }

    void AEPivotColumn::SetName(const kelvo_wstring& in_name)
    {
        if (in_name.IsNull() || (0 == in_name.GetLength()))
        {
            PS_THROW_INVALID_ARG(PIVOT_UNIT);
        }
        m_name = in_name;
    }

    void AEPivotColumnList::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitPivotColumnList(this);
    }

    AENode* AEPivotColumnList::Clone() const
    {
        return new AEPivotColumnList(*this);
    }

    kelvo_wstring AEPivotColumnList::GetLogString() const
    {
        return kelvo_wstring(AEGetNodeLogText(AE_NT_PIVOT_COLUMN_LIST));
    }

    // The column list is required and the alias list is optional, so only the first goes through
    // Adopt, which throws on null.
    AEUnpivotGroupDefinition::AEUnpivotGroupDefinition(std::unique_ptr<AEValueList> in_columns, std::unique_ptr<AEValueList> in_aliases)
        : m_columns(Adopt(std::move(in_columns), this, UNPIVOT_UNIT)), m_aliases(std::move(in_aliases))
    {
        if (m_aliases)
        {
            m_aliases->SetParent(this);
        }
    }

    AEUnpivotGroupDefinition::AEUnpivotGroupDefinition(const AEUnpivotGroupDefinition& in_other)
        : AESharedNode(in_other), m_columns(CloneOwned(in_other.m_columns, this)), m_aliases(CloneOwned(in_other.m_aliases, this))
    {
    }

    void AEUnpivotGroupDefinition::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitUnpivotGroupDefinition(this);
    }

    AENode* AEUnpivotGroupDefinition::Clone() const
    {
        return new AEUnpivotGroupDefinition(*this);
    }

    kelvo_wstring AEUnpivotGroupDefinition::GetLogString() const
    {
        return kelvo_wstring(AEGetNodeLogText(AE_NT_UNPIVOT_GROUP_DEF));
    }

    // Without aliases the count is 1, and GetChild refuses index 1 accordingly, so a walk by count
    // does not meet a null child.
    std::uint32_t AEUnpivotGroupDefinition::GetChildCount() const
    {
        return m_aliases ? 2U : 1U;
    }

    const AENode* AEUnpivotGroupDefinition::GetChild(std::uint32_t in_index) const
    {
        if (0 == in_index)
        {
            return m_columns.get();
        }
        if ((1 == in_index) && m_aliases)
        {
            return m_aliases.get();
        }
        PS_THROW_INVALID_ARG(UNPIVOT_UNIT);
    }

    AENode* AEUnpivotGroupDefinition::GetChild(std::uint32_t in_index)
    {
        // The const overload holds the index rules. Casting const away is allowed here, as this
        // object is not const in this overload.
        return const_cast<AENode*>(static_cast<const AEUnpivotGroupDefinition*>(this)->GetChild(in_index));
    }

    void AEUnpivotGroupDefinition::GetDependencies(std::vector<AENode*>& io_dependencies)
    {
        io_dependencies.push_back(m_columns.get());
        if (m_aliases)
        {
            io_dependencies.push_back(m_aliases.get());
        }
    }

    void AEUnpivotGroupDefinitionList::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitUnpivotGroupDefinitionList(this);
    }

    AENode* AEUnpivotGroupDefinitionList::Clone() const
    {
        return new AEUnpivotGroupDefinitionList(*this);
    }

    kelvo_wstring AEUnpivotGroupDefinitionList::GetLogString() const
    {
        return kelvo_wstring(AEGetNodeLogText(AE_NT_UNPIVOT_GROUP_DEF_LIST));
    }

    // The three lists are required. in_entryParseNodes runs parallel to in_entries, one parse node
    // per entry, and is used only during construction to build the names of the generated columns.
    AEPivot::AEPivot(
        const Support::SharedPtr<AEQueryScope>& in_scope,
        AENamedRelationalExprPtr in_operand,
        std::unique_ptr<AEValueList> in_aggregates,
        std::unique_ptr<AEValueList> in_forColumns,
        std::unique_ptr<AEPivotColumnList> in_entries,
        const std::vector<const PSParseNode*>& in_entryParseNodes,
        const kelvo_wstring& in_correlationName)
        : AEPivotBase(std::move(in_operand)),
          m_scope(in_scope),
          m_aggregates(Adopt(std::move(in_aggregates), this, PIVOT_UNIT)),
          m_forColumns(Adopt(std::move(in_forColumns), this, PIVOT_UNIT)),
          m_entries(Adopt(std::move(in_entries), this, PIVOT_UNIT))
    {
        KELVO_ASSERT_MSG(!m_scope.IsNull() && (nullptr != m_scope->GetDataEngineContext()), "m_queryScope");
        // The name builder must be in place before InitializeColumns, which reaches it through
        // GenerateResultColumns.
        m_nameBuilder = m_scope->GetDataEngineContext()->GetCustomBehaviorProvider()->GetDerivedNameBuilder();
        KELVO_ASSERT_MSG(m_nameBuilder, "m_nameBuilder");
        // Set before the columns are made, because ClauseName puts the correlation name into the
        // duplicate name errors.
        SetCorrelationName(in_correlationName);
        InitializeColumns(in_entryParseNodes);
    }

    // The positions are copied as they are and the generated columns are cloned. m_groupingView is
    // not copied, since it holds bare pointers into the operand of the source node.
    AEPivot::AEPivot(const AEPivot& in_other)
        : AEPivotBase(in_other),
          m_scope(in_other.m_scope),
          m_aggregates(CloneOwned(in_other.m_aggregates, this)),
          m_forColumns(CloneOwned(in_other.m_forColumns, this)),
          m_entries(CloneOwned(in_other.m_entries, this)),
          m_groupByColumns(in_other.m_groupByColumns),
          m_baseColumns(in_other.m_baseColumns),
          m_pivotMeasureColumns(CopyColumns(in_other.m_pivotMeasureColumns)),
          m_nameBuilder(in_other.m_nameBuilder)
    {
        // Fills the view from this node's own operand. Until then GetColumnCount would leave out
        // the grouping columns.
        RebuildGroupingView();
        RebaseOverridingColumns();
    }

    AEPivot::~AEPivot() = default;

    void AEPivot::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitPivot(this);
    }

    AENode* AEPivot::Clone() const
    {
        return new AEPivot(*this);
    }

    kelvo_wstring AEPivot::GetLogString() const
    {
        KELVO_ASSERT_MSG(!GetCorrelationName().IsNull(), "!m_corName.IsNull()");
        return kelvo_wstring(AEGetNodeLogText(AE_NT_RX_PIVOT)) + kelvo_wstring(u": ") + GetCorrelationName();
    }

    // The count is fixed, as the constructor refuses null for each of the three lists.
    std::uint32_t AEPivot::GetChildCount() const
    {
        return 4;
    }

    const AENode* AEPivot::GetChild(std::uint32_t in_index) const
    {
        switch (in_index)
        {
            case 0:
                return m_operand.get();
            case 1:
                return m_aggregates.get();
            case 2:
                return m_forColumns.get();
            case 3:
                return m_entries.get();
            default:
                PS_THROW_INVALID_ARG(PIVOT_UNIT);
        }
    }

    AENode* AEPivot::GetChild(std::uint32_t in_index)
    {
        return const_cast<AENode*>(static_cast<const AEPivot*>(this)->GetChild(in_index));
    }

    void AEPivot::GetDependencies(std::vector<AENode*>& io_dependencies)
    {
        io_dependencies.push_back(m_operand.get());
        io_dependencies.push_back(m_aggregates.get());
        io_dependencies.push_back(m_forColumns.get());
        io_dependencies.push_back(m_entries.get());
    }

    // Grouping columns come first, then the generated ones. The narrowing relies on the check
    // against AE_MAX_PIVOT_COLUMN_COUNT in InitializeColumns and on that limit fitting into 16
    // bits.
    std::uint16_t AEPivot::GetColumnCount() const
    {
        return static_cast<std::uint16_t>(m_groupingView.size() + m_pivotMeasureColumns.size());
    }

    DSI::IColumn* AEPivot::GetBaseColumn(std::uint16_t in_column) const
    {
        KELVO_ASSERT_MSG(in_column < GetColumnCount(), "in_column < GetColumnCount()");
        // With 3 grouping columns, position 2 is the last of them and belongs to the operand,
        // while position 4 is m_pivotMeasureColumns[1] and belongs to this node.
        if (in_column < m_groupingView.size())
        {
            return m_groupingView[in_column];
        }
        return m_pivotMeasureColumns[in_column - m_groupingView.size()].get();
    }

    // A pivoted relation is known by its correlation name alone, which GetTableName returns;
    // catalog and schema are reported as empty text.
    void AEPivotedRelation::GetCatalogName(kelvo_wstring& out_name) const
    {
        out_name = kelvo_wstring(u"");
    }

    void AEPivotedRelation::GetSchemaName(kelvo_wstring& out_name) const
    {
        out_name = kelvo_wstring(u"");
    }

    void AEPivotedRelation::GetTableName(kelvo_wstring& out_name) const
    {
        out_name = GetCorrelationName();
    }

    void AEPivot::SetDataNeeded(std::uint16_t in_column, bool in_isNeeded)
    {
        KELVO_ASSERT_MSG(in_column < GetColumnCount(), "in_column < GetColumnCount()");
        // m_groupByColumns and m_groupingView have the same length and order, so this splits the
        // positions just as GetBaseColumn does. A grouping column stands for exactly one operand
        // column, so both true and false are passed on.
        if (in_column < m_groupByColumns.size())
        {
            m_operand->SetDataNeeded(m_groupByColumns[in_column], in_isNeeded);
            return;
        }
        // Every generated column depends on the same set of base columns. A false for one of them
        // is therefore ignored: clearing the operand's flags would take away data that another
        // generated column still needs.
        if (in_isNeeded)
        {
            for (std::uint16_t column : m_baseColumns)
            {
                m_operand->SetDataNeeded(column, true);
            }
        }
    }

    void AEPivot::SetOperand(AENamedRelationalExprPtr /* in_operand */)
    {
        // A plain exchange of the operand would leave m_groupingView pointing into the old one.
        KELVO_ASSERT_MSG(false, "Must call ReplaceNode() instead to update group by columns.");
    }

    AENamedRelationalExprPtr AEPivot::ReplaceOperand(AENamedRelationalExprPtr in_operand)
    {
        return ReplaceNode(std::move(in_operand));
    }

    // Exchanges the operand and hands the old one back to the caller. m_groupByColumns,
    // m_baseColumns and the generated columns are not worked out again, so the new operand must
    // offer the same columns at the same positions.
    AENamedRelationalExprPtr AEPivot::ReplaceNode(AENamedRelationalExprPtr in_operand)
    {
        if (!in_operand)
        {
            PS_THROW_INVALID_ARG(PIVOT_UNIT);
        }
        // The old operand is kept alive in a local until the view no longer points into it.
        AENamedRelationalExprPtr old = TakeOperand();
        in_operand->SetParent(this);
        m_operand = std::move(in_operand);
        RebuildGroupingView();
        return old;
    }

    // Looks up the current operand's column for each grouping position. The pointers are borrowed,
    // so this has to run again whenever the operand changes.
    void AEPivot::RebuildGroupingView()
    {
        m_groupingView.clear();
        m_groupingView.reserve(m_groupByColumns.size());
        for (std::uint16_t column : m_groupByColumns)
        {
            m_groupingView.push_back(m_operand->GetColumn(column));
        }
        ForgetColumnNames();
    }

    kelvo_wstring AEPivot::ClauseName() const
    {
        return GetCorrelationName().IsNull() ? kelvo_wstring(u"PIVOT Clause") : GetCorrelationName();
    }

    // Collects the operand positions used by the aggregates or the FOR list. The set removes
    // repeats and sorts, and InitializeColumns depends on that order for its binary search. An
    // aggregate over column 3 with FOR on column 1 gives {1, 3}.
    std::vector<std::uint16_t> AEPivot::GetBaseColumnsInPivot() const
    {
        std::set<std::uint16_t> columns;
        for (std::size_t index = 0; index < m_aggregates->GetSize(); ++index)
        {
            // An aggregate may hold its column references at any depth, such as inside an
            // arithmetic argument, so the whole subtree is walked.
            AETreeWalker walker(m_aggregates->GetElement(index));
            while (walker.HasMore())
            {
                AENode* node = walker.GetNext();
                if (AE_NT_VX_COLUMN != node->GetNodeType())
                {
                    continue;
                }
                const AEColumn& column = *node->GetAsValueExpr()->GetAsColumn();
                // Outer references belong to another relation.
                if (column.GetNamedRelationalExpr() == m_operand.get())
                {
                    columns.insert(column.GetColumnNum());
                }
            }
        }
        for (std::size_t index = 0; index < m_forColumns->GetSize(); ++index)
        {
            // Items of the FOR list must be plain columns of the operand; anything else is an
            // assertion here, while foreign columns inside aggregates are skipped.
            columns.insert(OperandColumnOf(m_forColumns->GetElement(index), m_operand.get()));
        }
        return std::vector<std::uint16_t>(columns.begin(), columns.end());
    }

    // Fixes the layout: grouping positions, width check, generated columns, name check, then the
    // view. With 5 operand columns of which 1 and 3 are used, the grouping columns are 0, 2 and 4;
    // 2 aggregates and 3 entries add 6 more, 9 columns in all.
    void AEPivot::InitializeColumns(const std::vector<const PSParseNode*>& in_entryParseNodes)
    {
        KELVO_ASSERT_MSG(in_entryParseNodes.size() == m_entries->GetSize(), "in_pivotColumns.size() == m_pivotColumnList->GetChildCount()");
        m_baseColumns = GetBaseColumnsInPivot();
        const std::uint16_t operandCount = m_operand->GetColumnCount();
        for (std::uint16_t column = 0; column < operandCount; ++column)
        {
            // Every column the clause does not mention becomes a grouping column, in operand
            // order. A wider operand therefore changes the grouping even if the clause itself
            // stays the same.
            if (!std::binary_search(m_baseColumns.begin(), m_baseColumns.end(), column))
            {
                m_groupByColumns.push_back(column);
            }
        }
        // The width is known before any name is made: a short statement can ask for a
        // product of aggregates and entries far beyond what a result may hold.
        const std::uint64_t generated = static_cast<std::uint64_t>(m_aggregates->GetSize()) * m_entries->GetSize();
        // The product is taken in 64 bits so that it cannot wrap around and pass the limit by
        // accident.
        if ((m_groupByColumns.size() + generated) > AE_MAX_PIVOT_COLUMN_COUNT)
        {
            SETHROW_SQL_ERROR(
                SESqlError(SE_ERR_MAX_COLUMNS_IN_SELECT_EXCEEDED), AEMakeTextParams({kelvo_wstring(std::to_string(AE_MAX_PIVOT_COLUMN_COUNT))}));
        }
        m_pivotMeasureColumns.reserve(static_cast<std::size_t>(generated));

        std::size_t unaliased = 0;
        for (std::size_t index = 0; index < m_aggregates->GetSize(); ++index)
        {
            const AEValueExpr& aggregate = *m_aggregates->GetElement(index);
            // One aggregate without an alias is allowed, and the second raises the error. The
            // counter moves only for aggregates that are not renamed, since && skips the increment
            // for the others.
            if ((AE_NT_VX_RENAME != aggregate.GetNodeType()) && (2 == ++unaliased))
            {
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_AGGR_FN_ALIAS_IN_PIVOT));
            }
            GenerateResultColumns(aggregate, in_entryParseNodes);
        }

        // A generated name may not repeat an operand column's, whichever role that column has.
        std::unordered_set<std::u16string> operandNames;
        // All operand columns are entered, also those used up by the aggregates or the FOR list,
        // which do not appear in the result themselves.
        for (std::uint16_t column = 0; column < operandCount; ++column)
        {
            operandNames.insert(Units(m_operand->GetColumn(column)->GetName()));
        }
        for (const std::unique_ptr<DSI::IColumn>& column : m_pivotMeasureColumns)
        {
            const kelvo_wstring name = column->GetName();
            if (operandNames.end() != operandNames.find(Units(name)))
            {
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_DUPLICATED_COL_NAME), AEMakeTextParams({name, ClauseName()}));
            }
        }
        // Comes after the checks, so the view is filled only once the layout is accepted.
        // GetColumnCount is complete from here on.
        RebuildGroupingView();
    }

    // Adds one column per entry for a single aggregate. Called once per aggregate, it orders the
    // generated columns by aggregate first: with 3 entries, the second aggregate's columns start
    // at index 3 of m_pivotMeasureColumns.
    void AEPivot::GenerateResultColumns(const AEValueExpr& in_aggregate, const std::vector<const PSParseNode*>& in_entryParseNodes)
    {
        kelvo_wstring alias;
        const AEValueExpr* source = &in_aggregate;
        // A rename only supplies the alias. Type and column metadata come from the expression
        // below it, so the rename node does not shape the result column.
        if (AE_NT_VX_RENAME == in_aggregate.GetNodeType())
        {
            alias = in_aggregate.GetName();
            source = in_aggregate.GetAsUnaryValueExpr()->GetOperand();
        }
        // Names already made, by code units: a hash set keeps a wide IN list linear.
        std::unordered_set<std::u16string> names;
        // The columns of earlier aggregates are entered too, so a clash between two aggregates is
        // found as well as one between two entries.
        for (const std::unique_ptr<DSI::IColumn>& column : m_pivotMeasureColumns)
        {
            names.insert(Units(column->GetName()));
        }
        for (std::size_t index = 0; index < m_entries->GetSize(); ++index)
        {
            const PSParseNode* entry = in_entryParseNodes[index];
            KELVO_ASSERT_MSG(entry && (entry->GetChildCount() > 0), "pivotColumn");
            // The first child of the entry's parse node holds the values, and its children are
            // handed to the name builder as the operands of the name.
            const PSParseNode* values = entry->GetChild(0);
            std::vector<const PSParseNode*> operands;
            operands.reserve(values->GetChildCount());
            for (std::uint32_t child = 0; child < values->GetChildCount(); ++child)
            {
                operands.push_back(values->GetChild(child));
            }
            kelvo_wstring name;
            m_nameBuilder->BuildName(name, alias, m_entries->GetElement(index)->GetName(), operands);
            // insert reports false when the name is already there, so test and registration are
            // one step.
            if (!names.insert(Units(name)).second)
            {
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_DUPLICATED_COL_NAME), AEMakeTextParams({name, ClauseName()}));
            }
            // Each result column gets its own clone, because the name and label written next
            // differ from entry to entry.
            std::unique_ptr<DSI::DSIColumnMetadata> metadata = source->GetColumnMetadata()->Clone();
            metadata->m_name = name;
            metadata->m_label = name;
            metadata->m_unnamed = false;
            m_pivotMeasureColumns.push_back(std::make_unique<DSI::DSIResultSetColumn>(source->GetMetadata()->Clone(), std::move(metadata)));
        }
    }

    // The operand is passed to the base class first, which is why m_columnSources can be sized
    // from m_operand here. The lists of value and name column names decide how many columns follow
    // the carried ones.
    AEUnpivot::AEUnpivot(
        AENamedRelationalExprPtr in_operand,
        const std::vector<kelvo_wstring>& in_valueColumnNames,
        const std::vector<kelvo_wstring>& in_nameColumnNames,
        std::unique_ptr<AEUnpivotGroupDefinitionList> in_groups,
        ICoercionHandler* in_coercionHandler,
        bool in_includeNulls,
        const kelvo_wstring& in_correlationName)
        : AEUnpivotBase(std::move(in_operand)),
          m_valueColumnNames(in_valueColumnNames),
          m_nameColumnNames(in_nameColumnNames),
          m_groups(Adopt(std::move(in_groups), this, UNPIVOT_UNIT)),
          m_coercionHandler(in_coercionHandler),
          m_columnSources(m_operand->GetColumnCount(), 0),
          m_includeNulls(in_includeNulls)
    {
        KELVO_ASSERT_MSG(m_coercionHandler, "in_coercionHandler");
        // Every value column needs a group to take its type from.
        if ((0 == m_groups->GetSize()) || m_valueColumnNames.empty())
        {
            PS_THROW_INVALID_ARG(UNPIVOT_UNIT);
        }
        // UnitedColumn writes the correlation name into each column as its table name, so it has
        // to be set before any column is added.
        SetCorrelationName(in_correlationName);
        // The order of these three calls is the column order of the result: carried, value, name.
        AddCarriedColumns();
        AddValueColumns();
        AddNameColumns();
    }

    // The result columns are cloned with the kinds and sources that describe them, so the layout
    // is taken over and not computed again; the coercion is not repeated.
    AEUnpivot::AEUnpivot(const AEUnpivot& in_other)
        : AEUnpivotBase(in_other),
          m_columnKinds(in_other.m_columnKinds),
          m_valueColumnNames(in_other.m_valueColumnNames),
          m_nameColumnNames(in_other.m_nameColumnNames),
          m_groups(CloneOwned(in_other.m_groups, this)),
          m_coercionHandler(in_other.m_coercionHandler),
          m_columns(CopyColumns(in_other.m_columns)),
          m_carriedColumns(in_other.m_carriedColumns),
          m_columnSources(in_other.m_columnSources),
          m_includeNulls(in_other.m_includeNulls)
    {
        RebaseOverridingColumns();
    }

    AEUnpivot::~AEUnpivot() = default;

    void AEUnpivot::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitUnpivot(this);
    }

    AENode* AEUnpivot::Clone() const
    {
        return new AEUnpivot(*this);
    }

    kelvo_wstring AEUnpivot::GetLogString() const
    {
        KELVO_ASSERT_MSG(!GetCorrelationName().IsNull(), "!m_corName.IsNull()");
        // Formats a list of names for the log: the names a and b give ={"a","b"}, and an empty
        // list gives ={}.
        const auto braces = [](const std::vector<kelvo_wstring>& in_names) {
            kelvo_wstring text(u"={");
            for (std::size_t index = 0; index < in_names.size(); ++index)
            {
                if (0 != index)
                {
                    text += kelvo_wstring(u",");
                }
                text += kelvo_wstring(u"\"") + in_names[index] + kelvo_wstring(u"\"");
            }
            return text + kelvo_wstring(u"}");
        };
        return kelvo_wstring(AEGetNodeLogText(AE_NT_RX_UNPIVOT)) + kelvo_wstring(u": Alias=\"") + GetCorrelationName() +
               kelvo_wstring(u"\" MeasureCols") + braces(m_valueColumnNames) + kelvo_wstring(u" UnpivotCols") + braces(m_nameColumnNames);
    }

    std::uint32_t AEUnpivot::GetChildCount() const
    {
        return 2;
    }

    const AENode* AEUnpivot::GetChild(std::uint32_t in_index) const
    {
        switch (in_index)
        {
            case 0:
                return m_operand.get();
            case 1:
                return m_groups.get();
            default:
                PS_THROW_INVALID_ARG(UNPIVOT_UNIT);
        }
    }

    AENode* AEUnpivot::GetChild(std::uint32_t in_index)
    {
        return const_cast<AENode*>(static_cast<const AEUnpivot*>(this)->GetChild(in_index));
    }

    void AEUnpivot::GetDependencies(std::vector<AENode*>& io_dependencies)
    {
        io_dependencies.push_back(m_operand.get());
        io_dependencies.push_back(m_groups.get());
    }

    std::uint16_t AEUnpivot::GetColumnCount() const
    {
        // The narrowing relies on AddColumn, which refuses a column once AE_MAX_PIVOT_COLUMN_COUNT
        // is reached.
        return static_cast<std::uint16_t>(m_columns.size());
    }

    DSI::IColumn* AEUnpivot::GetBaseColumn(std::uint16_t in_column) const
    {
        KELVO_ASSERT_MSG(in_column < m_columns.size(), "in_column < GetColumnCount()");
        return m_columns[in_column].get();
    }

    void AEUnpivot::SetDataNeeded(std::uint16_t in_column, bool in_isNeeded)
    {
        KELVO_ASSERT_MSG(in_column < m_columns.size(), "in_column < GetColumnCount()");
        // A carried column comes from one operand column, found through m_columnSources, so both
        // true and false can be passed on.
        if (AE_UNPIVOT_CARRIED == m_columnKinds[in_column])
        {
            m_operand->SetDataNeeded(m_columnSources[in_column], in_isNeeded);
            return;
        }
        // Value and name columns share the operand columns of the groups. Clearing them for one
        // result column could take data from another, so only a request for data has an effect.
        if (!in_isNeeded)
        {
            return;
        }
        // Marks the columns of every group, not just one, as each group supplies rows to the
        // result. Asking for a name column marks them as well.
        for (std::size_t group = 0; group < m_groups->GetSize(); ++group)
        {
            const AEValueList& columns = *m_groups->GetElement(group)->GetColumns();
            for (std::size_t index = 0; index < columns.GetSize(); ++index)
            {
                m_operand->SetDataNeeded(OperandColumnOf(columns.GetElement(index), m_operand.get()), true);
            }
        }
    }

    // Appends one column and keeps m_columns, m_columnKinds and m_columnSources aligned by
    // position. The meaning of in_source depends on the kind: an operand position for a carried
    // column, otherwise the index within the value or name columns.
    void AEUnpivot::AddColumn(std::unique_ptr<DSI::IColumn> in_column, AEUnpivotColumnKind in_kind, std::uint16_t in_source)
    {
        const std::size_t position = m_columns.size();
        // Checked before anything is appended, so the three vectors still agree when the error is
        // raised.
        if (position >= AE_MAX_PIVOT_COLUMN_COUNT)
        {
            SETHROW_SQL_ERROR(
                SESqlError(SE_ERR_MAX_COLUMNS_IN_SELECT_EXCEEDED), AEMakeTextParams({kelvo_wstring(std::to_string(AE_MAX_PIVOT_COLUMN_COUNT))}));
        }
        m_columns.push_back(std::move(in_column));
        m_columnKinds.push_back(in_kind);
        // m_columnSources starts with one slot per operand column, but the result can be wider. An
        // operand with 1 column that is named by a group gives no carried column, 1 value and 1
        // name column, so position 1 needs a second slot.
        if (position >= m_columnSources.size())
        {
            m_columnSources.resize(position + 1, 0);
        }
        m_columnSources[position] = in_source;
    }

    // Carries over the operand columns that no group names. For operand columns a, b, c and the
    // groups (b) and (c), only a is carried, with source 0.
    void AEUnpivot::AddCarriedColumns()
    {
        // A set, because the same column may be named by several groups and must still be left out
        // just once.
        std::set<std::uint16_t> named;
        for (std::size_t group = 0; group < m_groups->GetSize(); ++group)
        {
            const AEValueList& columns = *m_groups->GetElement(group)->GetColumns();
            for (std::size_t index = 0; index < columns.GetSize(); ++index)
            {
                named.insert(OperandColumnOf(columns.GetElement(index), m_operand.get()));
            }
        }
        const std::uint16_t count = m_operand->GetColumnCount();
        for (std::uint16_t column = 0; column < count; ++column)
        {
            if (named.end() == named.find(column))
            {
                // The column is copied, so unlike the grouping columns of a pivot it does not
                // point into the operand.
                AddColumn(CopyColumn(*m_operand->GetColumn(column)), AE_UNPIVOT_CARRIED, column);
                m_carriedColumns.push_back(column);
            }
        }
    }

    // Finds the common type of the inputs by the rules used for a union, then replaces the name,
    // table name and unnamed mark in the resulting metadata with those of the unpivoted column.
    // The inputs are read only during the call.
    std::unique_ptr<DSI::IColumn> AEUnpivot::UnitedColumn(const std::vector<const DSI::IColumn*>& in_inputs, const kelvo_wstring& in_name)
    {
        std::unique_ptr<SqlTypeMetadata> type;
        std::unique_ptr<DSI::DSIColumnMetadata> metadata;
        AEMetadataUtils::CoerceMetadataForUnion(*m_coercionHandler, in_inputs, type, metadata);
        metadata->m_name = in_name;
        metadata->m_tableName = GetCorrelationName();
        metadata->m_unnamed = false;
        return std::make_unique<DSI::DSIResultSetColumn>(std::move(type), std::move(metadata));
    }

    // Types each value column from the columns at the same place in every group. For the groups
    // (q1, r1) and (q2, r2), the first value column unites q1 with q2 and the second r1 with r2.
    // Each group must therefore have at least as many columns as there are value column names.
    void AEUnpivot::AddValueColumns()
    {
        for (std::size_t value = 0; value < m_valueColumnNames.size(); ++value)
        {
            std::vector<const DSI::IColumn*> inputs;
            inputs.reserve(m_groups->GetSize());
            for (std::size_t group = 0; group < m_groups->GetSize(); ++group)
            {
                inputs.push_back(m_groups->GetElement(group)->GetColumns()->GetElement(value));
            }
            AddColumn(UnitedColumn(inputs, m_valueColumnNames[value]), AE_UNPIVOT_VALUE, static_cast<std::uint16_t>(value));
        }
    }

    // Types each name column from the groups' aliases at that index, or from a made-up text column
    // for a group without aliases. The two kinds may be mixed among the groups of one clause.
    void AEUnpivot::AddNameColumns()
    {
        for (std::size_t nameIndex = 0; nameIndex < m_nameColumnNames.size(); ++nameIndex)
        {
            std::vector<const DSI::IColumn*> inputs;
            // The texts naming the groups without aliases, kept until the column is typed.
            std::vector<std::unique_ptr<DSI::IColumn>> synthetic;
            // NULL aliases are left out of the typing as long as another group offers an input,
            // and the last one seen is kept for the case that none does.
            const AEValueExpr* lastNull = nullptr;
            for (std::size_t group = 0; group < m_groups->GetSize(); ++group)
            {
                const AEUnpivotGroupDefinition& definition = *m_groups->GetElement(group);
                if (definition.HasAliases())
                {
                    const AEValueExpr* alias = definition.GetAliases()->GetElement(nameIndex);
                    if (AE_NT_VX_NULL == alias->GetNodeType())
                    {
                        lastNull = alias;
                    }
                    else
                    {
                        inputs.push_back(alias);
                    }
                    continue;
                }
                // The name of such a group is its columns' names joined by one separator.
                const AEValueList& columns = *definition.GetColumns();
                // Starts with the room for the separators, one fewer than the columns. Columns
                // named Jan and Feb give 1 + 3 + 3 = 7. The group's name has the same length for
                // every name column, since nameIndex plays no part in it.
                std::int64_t length = static_cast<std::int64_t>(columns.GetSize()) - 1;
                for (std::size_t index = 0; index < columns.GetSize(); ++index)
                {
                    const kelvo_wstring name = columns.GetElement(index)->GetName();
                    length += name.IsNull() ? 0 : name.GetLength();
                }
                std::unique_ptr<SqlTypeMetadata> type = AEMetadataUtils::MakeMetadata(SQL_WVARCHAR, false);
                type->SetLength(length);
                synthetic.push_back(std::make_unique<DSI::DSIResultSetColumn>(std::move(type), std::make_unique<DSI::DSIColumnMetadata>()));
                // The plain pointer stays valid when synthetic grows: the vector moves its
                // unique_ptrs, not the columns they own.
                inputs.push_back(synthetic.back().get());
            }
            // Empty only if every group has a NULL alias at this index. As the constructor demands
            // at least one group, lastNull is then set, and the column takes its type from that
            // NULL.
            if (inputs.empty())
            {
                inputs.push_back(lastNull);
            }
            AddColumn(UnitedColumn(inputs, m_nameColumnNames[nameIndex]), AE_UNPIVOT_NAME, static_cast<std::uint16_t>(nameIndex));
        }
    }
}
