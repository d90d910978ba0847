/*
 * Turns an UNPIVOT clause of the parse tree into a relational node and adds that node to the scope
 * of the enclosing FROM clause. The visitor method drives everything: it builds the unpivoted
 * table, reads the NULLS option, the two name lists and the groups into members, checks that their
 * widths agree and then moves the pieces into the node. The order matters, because the groups are
 * resolved in the child scope that comes with the unpivoted table, and the width check needs all
 * three lists.
 */
#include "SQLEngine/AEProcessor/AEBuilder/Relational/AEUnpivotBuilder.h"

#include <string>

#include "SQLEngine/AEProcessor/AEBuilder/AEQueryScope.h"
#include "SQLEngine/AEProcessor/AEBuilder/Relational/AEPivotBuilder.h"
#include "SQLEngine/AEProcessor/AEBuilder/Value/AEValueExprBuilder.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/DSIExt/DSIExtCustomBehaviorProvider.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineFrame.h"
#include "SQLEngine/Parser/PSNonTerminalParseNode.h"
#include "SQLEngine/Parser/PSNonTerminalType.h"
#include "SQLEngine/Parser/PSParseTypes.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;
    using Support::SharedPtr;

    namespace
    {
        constexpr const char* UNPIVOT_BUILDER_UNIT = "AEUnpivotBuilder.cpp";

        /// The children of an UNPIVOT clause.
        enum : std::uint32_t
        {
            UP_NULLS = 0,
            UP_VALUE_COLUMNS = 1,
            UP_NAME_COLUMNS = 2,
            UP_GROUPS = 3,
            UP_CORRELATION = 4,
            // Indexes 0 to 4 are read one by one; for the table at index 5 the whole clause goes
            // to BuildReshapedOperand.
            UP_CHILD_COUNT = 6 // the unpivoted table comes last
        };

        /// The identifiers of a name list, as written; the placeholder of an absent part,
        /// another kind or a child that is no identifier is an invalid parse tree.
        void CollectNames(const PSParseNode* in_list, std::int32_t in_kind, std::vector<kelvo_wstring>& out_names)
        {
            KELVO_ASSERT(in_list);
            if (!IsParentOfKind(*in_list, in_kind))
            {
                PS_THROW_INVALID_PT(UNPIVOT_BUILDER_UNIT);
            }
            for (std::uint32_t i = 0; i < in_list->GetChildCount(); ++i)
            {
                const PSParseNode* name = in_list->GetChild(i);
                if ((nullptr == name) || (PS_DT_IDENTIFIER != name->GetDataType()))
                {
                    PS_THROW_INVALID_PT(UNPIVOT_BUILDER_UNIT);
                }
                // The empty entry is added first and then filled in place, so the names keep the
                // order of the list.
                out_names.emplace_back();
                GetIdentifier(name, out_names.back());
            }
        }

        /// Groups feed the value and name columns as the rows of a union feed its columns:
        /// a width that differs is refused rather than cut to fit.
        [[noreturn]] void ThrowWidthMismatch()
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_INVALID_NUM_COLUMNS_SET), AEMakeTextParams({kelvo_wstring(u"UNPIVOT")}));
        }
    }

    AEUnpivotBuilder::AEUnpivotBuilder(const SharedPtr<AEQueryScope>& in_scope) : m_scope(CheckedBuilderScope(in_scope))
    {
    }

    AEUnpivotBuilder::~AEUnpivotBuilder() = default;

    AERelationalExprPtr AEUnpivotBuilder::Build(PSParseNode* in_node)
    {
        // Passes this object as the visitor and m_nodePtr as the place where
        // VisitNonTerminalParseNode leaves the finished tree.
        return VisitForResult(in_node, *this, m_nodePtr);
    }

    // Fills the members step by step and ends by moving them into the node. The name lists are
    // appended to and never cleared, and m_groups is given away, which is why an object cannot be
    // used for a second clause.
    void AEUnpivotBuilder::VisitNonTerminalParseNode(PSNonTerminalParseNode* in_node)
    {
        KELVO_ASSERT(in_node);
        // An optional part that was not written still takes its place as a placeholder child, so
        // the count is the same for every clause.
        if ((PS_NT_UNPIVOT_CLAUSE != in_node->GetNonTerminalType()) || (UP_CHILD_COUNT != in_node->GetChildCount()))
        {
            PS_THROW_INVALID_PT(UNPIVOT_BUILDER_UNIT);
        }
        // This has to come before the groups: their columns are looked up in m_newQueryScope and
        // compared with this operand.
        AENamedRelationalExprPtr operand =
            BuildReshapedOperand(*in_node, m_scope, AE_QS_UNPIVOT, m_newQueryScope, "AEUnpivotBuilder");

        ProcessNullsOpt(in_node->GetChild(UP_NULLS));
        ProcessMeasureColumnList(in_node->GetChild(UP_VALUE_COLUMNS));
        ProcessUnpivotColumnList(in_node->GetChild(UP_NAME_COLUMNS));
        ProcessUnpivotGroupDefinitionList(in_node->GetChild(UP_GROUPS), *operand);
        // Must run while m_groups is still owned here; the constructor call below takes it away.
        CheckWidths();

        const kelvo_wstring name = CorrelationNameOrGenerated(in_node->GetChild(UP_CORRELATION));

        DSIExtDataEngineContext* context = m_scope->GetDataEngineContext();
        KELVO_ASSERT(context && context->GetCustomBehaviorProvider());
        auto unpivot = std::make_unique<AEUnpivot>(
            std::move(operand),
            m_valueColumnNames,
            m_nameColumnNames,
            std::move(m_groups),
            context->GetCustomBehaviorProvider()->GetCoercionHandler(),
            m_includeNulls,
            name);
        // The rest of the query sees the UNPIVOT, never the table it unpivots.
        m_scope->AddTable(unpivot.get());
        // The scope was given the raw pointer. Moving the unique_ptr changes the owner but not the
        // address, so that pointer stays valid as long as the tree lives.
        m_nodePtr = std::move(unpivot);
    }

    void AEUnpivotBuilder::ProcessNullsOpt(const PSParseNode* in_nullsOption)
    {
        KELVO_ASSERT(in_nullsOption);
        if (IsNull(in_nullsOption))
        {
            // Rows whose values are all NULL are left out unless asked for.
            return;
        }
        if (PS_DT_FLAG != in_nullsOption->GetDataType())
        {
            PS_THROW_INVALID_PT(UNPIVOT_BUILDER_UNIT);
        }
        // A flag other than INCLUDE gives false, the same result as an option that was not
        // written.
        m_includeNulls = (PS_FLAG_INCLUDE == in_nullsOption->GetFlagValue());
    }

    void AEUnpivotBuilder::ProcessMeasureColumnList(const PSParseNode* in_measureColumnList)
    {
        CollectNames(in_measureColumnList, PS_NT_MEASURE_COLUMN_LIST, m_valueColumnNames);
    }

    void AEUnpivotBuilder::ProcessUnpivotColumnList(const PSParseNode* in_unpivotColumnList)
    {
        CollectNames(in_unpivotColumnList, PS_NT_UNPIVOT_COLUMN_LIST, m_nameColumnNames);
    }

    // Builds the groups in written order. Widths are not looked at here: a list without groups
    // passes and is refused by CheckWidths.
    void AEUnpivotBuilder::ProcessUnpivotGroupDefinitionList(PSParseNode* in_unpivotGroupDefinitionList, const AENamedRelationalExpr& in_operand)
    {
        KELVO_ASSERT(in_unpivotGroupDefinitionList);
        if (!IsParentOfKind(*in_unpivotGroupDefinitionList, PS_NT_GROUP_DEF_LIST))
        {
            PS_THROW_INVALID_PT(UNPIVOT_BUILDER_UNIT);
        }
        m_groups = std::make_unique<AEUnpivotGroupDefinitionList>();
        for (std::uint32_t i = 0; i < in_unpivotGroupDefinitionList->GetChildCount(); ++i)
        {
            PSParseNode* group = in_unpivotGroupDefinitionList->GetChild(i);
            KELVO_ASSERT(group && IsParentOfKind(*group, PS_NT_GROUP_DEF));
            m_groups->AddNode(BuildUnpivotGroupDefinition(group, in_operand));
        }
    }

    // A group has one child, its columns, or two, its columns and their aliases. The columns are
    // resolved in the child scope, and each must belong to in_operand.
    SharedPtr<AEUnpivotGroupDefinition> AEUnpivotBuilder::BuildUnpivotGroupDefinition(PSParseNode* in_group, const AENamedRelationalExpr& in_operand)
    {
        const std::uint32_t childCount = in_group->GetChildCount();
        if ((1 != childCount) && (2 != childCount))
        {
            PS_THROW_INVALID_PT(UNPIVOT_BUILDER_UNIT);
        }
        PSParseNode* columnNodes = in_group->GetChild(0);
        KELVO_ASSERT(columnNodes && IsParentOfKind(*columnNodes, PS_NT_COLUMN_REFERENCE_LIST));
        auto columns = std::make_unique<AEValueList>();
        for (std::uint32_t i = 0; i < columnNodes->GetChildCount(); ++i)
        {
            PSParseNode* reference = columnNodes->GetChild(i);
            KELVO_ASSERT(reference && IsParentOfKind(*reference, PS_NT_COLUMN_REFERENCE));
            AEValueExprPtr column = AEColumnBuilder(m_newQueryScope).Build(reference);
            KELVO_ASSERT(AE_NT_VX_COLUMN == column->GetNodeType());
            // The tables are compared by address, not by name, so a column of the same name in
            // another table is told apart.
            if (column->GetAsColumn()->GetNamedRelationalExpr() != &in_operand)
            {
                // Reached through an enclosing query: not a column the UNPIVOT can turn.
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_COLUMN_NOT_REFER_TO_UNPIVOT_OPERAND), AEMakeTextParams({column->GetName()}));
            }
            columns->AddValue(std::move(column));
        }
        // The null alias list stands for a group without aliases; CheckWidths asks HasAliases
        // before it reads the list.
        if (1 == childCount)
        {
            return SharedPtr<AEUnpivotGroupDefinition>(new AEUnpivotGroupDefinition(std::move(columns), nullptr));
        }
        PSParseNode* aliasNodes = in_group->GetChild(1);
        KELVO_ASSERT(aliasNodes && IsParentOfKind(*aliasNodes, PS_NT_COLUMN_ALIAS_LIST));
        auto aliases = std::make_unique<AEValueList>();
        for (std::uint32_t i = 0; i < aliasNodes->GetChildCount(); ++i)
        {
            // Aliases are built as value expressions, unlike the value and name columns, which are
            // kept as plain identifiers. Their number is checked later.
            aliases->AddValue(AEValueExprBuilder(m_newQueryScope).Build(aliasNodes->GetChild(i)));
        }
        return SharedPtr<AEUnpivotGroupDefinition>(new AEUnpivotGroupDefinition(std::move(columns), std::move(aliases)));
    }

    void AEUnpivotBuilder::CheckWidths() const
    {
        // Empty lists are refused before the comparison, since a group of no columns would
        // otherwise match an empty list of value columns. At least one name column is needed as
        // well.
        if (m_valueColumnNames.empty() || m_nameColumnNames.empty() || (0 == m_groups->GetSize()))
        {
            ThrowWidthMismatch();
        }
        for (std::size_t i = 0; i < m_groups->GetSize(); ++i)
        {
            const AEUnpivotGroupDefinition& group = *m_groups->GetElement(i);
            // With value columns (v1, v2), a group (a, b) has 2 columns and passes, while a group
            // (a) has 1 and throws.
            if (group.GetColumns()->GetSize() != m_valueColumnNames.size())
            {
                ThrowWidthMismatch();
            }
            // Aliases are optional for each group on its own, so groups with and without them may
            // stand in one clause. With one name column, a group that has two aliases throws.
            if (group.HasAliases() && (group.GetAliases()->GetSize() != m_nameColumnNames.size()))
            {
                ThrowWidthMismatch();
            }
        }
    }
}
