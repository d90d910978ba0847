/*
 * Builds and checks the INSERT statement node: a target table, a source relation and an optional
 * column list. Construction checks the column counts, adapts DEFAULT markers and literals to the
 * target columns, and then validates type conversions and duplicate columns. Both the adapting and
 * the conversion checks pair target and source by position, against the listed columns or, without
 * a list, the table's own. Validation state and the answer to whether the source reads the target
 * are cached in the node and carried into clones.
 */
#include "SQLEngine/AEProcessor/AETree/Statement/AEInsert.h"

#include <set>
#include <string>

#include "DSI/DynamicFunction.h"
#include "DSI/IColumn.h"
#include "SQLEngine/AEProcessor/AETree/AECloneValidator.h"
#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AECommonTableExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETableConstructor.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEAssignment.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/DSIExt/DSIExtCustomBehaviorProvider.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/DSIExt/DSIExtResultSet.h"
#include "SQLEngine/DSIExt/DSIExtSupportedConversions.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;

    namespace
    {
        constexpr const char* INSERT_UNIT = "AEInsert";


        // The message takes the target type first, the reverse of the argument order of
        // IsSupportedConversion.
        [[noreturn]] void ThrowIncompatible(std::int16_t in_targetType, std::int16_t in_sourceType)
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_INCOMP_TYPE_FOR_INSERT), AEMakeTextParams({AESqlTypeName(in_targetType), AESqlTypeName(in_sourceType)}));
        }
    }

    AEInsert::AEInsert(
        std::unique_ptr<AETable> in_target,
        std::unique_ptr<AEValueList> in_columns,
        std::unique_ptr<AERelationalExpr> in_source,
        DSIExtDataEngineContext* in_context)
        : AEInsertBase(std::move(in_target), std::move(in_source)),
          m_insertColumns(in_columns ? std::move(in_columns) : std::make_unique<AEValueList>()),
          m_context(in_context)
    {
        // A null list has become an empty one, so later code can use m_insertColumns without a
        // null check.
        m_insertColumns->SetParent(this);
        // Must run before Validate, so that the values already carry their adapted types when
        // conversions are checked.
        UpdateDefaultAndLiteralMetadata();
        Validate();
    }

    // m_insertColumns is left out of the initializers and starts null, which SetInsertColumns
    // requires. The copied m_isValidated makes a later Validate on the clone skip the count and
    // duplicate checks.
    AEInsert::AEInsert(const AEInsert& in_other)
        : AEInsertBase(in_other),
          m_context(in_other.m_context),
          m_isSourceReferenceComputed(in_other.m_isSourceReferenceComputed),
          m_doesSourceReferenceTarget(in_other.m_doesSourceReferenceTarget),
          m_isValidated(in_other.m_isValidated)
    {
        SetInsertColumns(std::unique_ptr<AEValueList>(in_other.m_insertColumns->CloneList()));
    }

    void AEInsert::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitInsert(this);
    }

    AENode* AEInsert::Clone() const
    {
        return AECloneValidator::ValidateStrict(std::unique_ptr<AEInsert>(new AEInsert(*this))).release();
    }

    Support::kelvo_wstring AEInsert::GetLogString() const
    {
        return kelvo_wstring(AEGetNodeLogText(AE_NT_STMT_INSERT));
    }

    std::uint32_t AEInsert::GetChildCount() const
    {
        // The column list counts as a child just when it is present, and GetChild must agree:
        // index 2 is the list, 0 and 1 are the base's operands.
        return HasInsertColumns() ? 3 : 2;
    }

    const AENode* AEInsert::GetChild(std::uint32_t in_index) const
    {
        if ((2 == in_index) && HasInsertColumns())
        {
            return m_insertColumns.get();
        }
        return AEInsertBase::GetChild(in_index);
    }

    AENode* AEInsert::GetChild(std::uint32_t in_index)
    {
        return const_cast<AENode*>(static_cast<const AEInsert*>(this)->GetChild(in_index));
    }

    const DSI::DynamicFunction* AEInsert::GetExecutedSQLInfo() const
    {
        return &DSI::DynamicFunction::Get(DSI::DF_INSERT);
    }

    void AEInsert::SetInsertColumns(std::unique_ptr<AEValueList> in_columns)
    {
        if (!in_columns)
        {
            PS_THROW_INVALID_ARG(INSERT_UNIT);
        }
        // The list can be set once: the public constructor fills it even for a null argument, so
        // this succeeds just on a node still being copied.
        if (m_insertColumns)
        {
            PS_THROW_INVALID_OPR("SetInsertColumns", INSERT_UNIT);
        }
        m_insertColumns = std::move(in_columns);
        m_insertColumns->SetParent(this);
    }

    // With two listed columns and a source of three, targets is 2 and sources 3, and the error
    // reports 3 then 2. Without a list the table's full column count is the target.
    void AEInsert::ValidateNumberColumns() const
    {
        const std::size_t targets = HasInsertColumns() ? m_insertColumns->GetSize() : GetLeftOperand()->GetColumnCount();
        const std::size_t sources = GetRightOperand()->GetColumnCount();
        if (targets != sources)
        {
            SETHROW_SQL_ERROR(
                SESqlError(SE_ERR_INVALID_NUM_INSERT_VALUES),
                AEMakeTextParams({kelvo_wstring(std::to_string(sources)), kelvo_wstring(std::to_string(targets))}));
        }
    }

    // The pointers are borrowed from the column references or the table's columns, in the order
    // the source columns are matched to them.
    std::vector<const Support::SqlTypeMetadata*> AEInsert::GetTargetTypes() const
    {
        std::vector<const Support::SqlTypeMetadata*> types;
        if (HasInsertColumns())
        {
            for (std::size_t index = 0; index < m_insertColumns->GetSize(); ++index)
            {
                const AEColumn* colRef = m_insertColumns->GetElement(index)->GetAsColumn();
                KELVO_ASSERT(colRef);
                types.push_back(colRef->GetMetadata());
            }
            return types;
        }
        const AETable& table = *GetLeftOperand();
        for (std::uint16_t index = 0; index < table.GetColumnCount(); ++index)
        {
            types.push_back(table.GetColumn(index)->GetMetadata());
        }
        return types;
    }

    void AEInsert::UpdateDefaultAndLiteralMetadata()
    {
        // The count check comes first because columns[index] below relies on one target type for
        // each value.
        ValidateNumberColumns();
        const std::vector<const Support::SqlTypeMetadata*> columns = GetTargetTypes();

        AETreeWalker walker(GetRightOperand());
        while (walker.HasMore())
        {
            AENode* node = walker.GetNext();
            // Each table constructor met holds one list of values matched to the columns by
            // position; for columns of DECIMAL and VARCHAR, the list (1, DEFAULT) gets a DECIMAL
            // literal and a DEFAULT typed VARCHAR. Other nodes are passed over, though the walk
            // goes on through the tree.
            if (AE_NT_RX_TABLE_CONSTRUCTOR != node->GetNodeType())
            {
                continue;
            }
            AEValueList* list = static_cast<AETableConstructor*>(node->GetAsRelationalExpr())->GetOperand();
            KELVO_ASSERT(list);
            KELVO_ASSERT(list->GetChildCount() == columns.size());
            for (std::size_t index = 0; index < list->GetSize(); ++index)
            {
                AEValueExpr* valExpr = list->GetElement(index);
                KELVO_ASSERT(valExpr);
                AEAdaptAssignedValue(*valExpr, *columns[index]);
            }
        }
    }

    void AEInsert::Validate()
    {
        // Repeat calls skip the count and duplicate checks but ask for the conversions again, so a
        // type changed since then is still checked.
        if (!m_isValidated)
        {
            ValidateNumberColumns();
        }
        KELVO_ASSERT(m_context);
        DSIExtSupportedConversions& conversions = *m_context->GetCustomBehaviorProvider()->GetSupportedConversions();
        const AERelationalExpr& source = *GetRightOperand();

        // The conversion asked for is the one the rows undergo: from the source column's type
        // into the target column's.
        if (HasInsertColumns())
        {
            for (std::size_t index = 0; index < m_insertColumns->GetSize(); ++index)
            {
                const AEValueExpr* valExpr = m_insertColumns->GetElement(index);
                KELVO_ASSERT(valExpr);
                KELVO_ASSERT(AE_NT_VX_COLUMN == valExpr->GetNodeType());
                const std::int16_t targetType = valExpr->GetMetadata()->GetSqlType();
                const std::int16_t sourceType = source.GetColumn(static_cast<std::uint16_t>(index))->GetMetadata()->GetSqlType();
                if (!conversions.IsSupportedConversion(sourceType, targetType))
                {
                    ThrowIncompatible(targetType, sourceType);
                }
                // Each column is compared with those after it, so a list (a, b, a) fails at index
                // 0 against index 2 and the error names a.
                if (!m_isValidated)
                {
                    for (std::size_t later = index + 1; later < m_insertColumns->GetSize(); ++later)
                    {
                        if (valExpr->IsEquivalent(m_insertColumns->GetElement(later)))
                        {
                            SETHROW_SQL_ERROR(SESqlError(SE_ERR_DUPLICATE_INSERT_COLUMN), AEMakeTextParams({valExpr->GetName()}));
                        }
                    }
                }
            }
        }
        else
        {
            const AETable& table = *GetLeftOperand();
            for (std::uint16_t index = 0; index < table.GetColumnCount(); ++index)
            {
                const std::int16_t targetType = table.GetColumn(index)->GetMetadata()->GetSqlType();
                const std::int16_t sourceType = source.GetColumn(index)->GetMetadata()->GetSqlType();
                if (!conversions.IsSupportedConversion(sourceType, targetType))
                {
                    ThrowIncompatible(targetType, sourceType);
                }
            }
        }

        AEInsertBase::Validate();
        // Set last, so that a first validation that throws leaves the full checks to be run again.
        m_isValidated = true;
    }

    bool AEInsert::DoesSourceReferenceTarget()
    {
        // The first answer is kept, and the copy constructor carries it over, so changes to the
        // source made after that call do not alter it.
        if (m_isSourceReferenceComputed)
        {
            return m_doesSourceReferenceTarget;
        }
        bool found = false;
        // Definitions of common table expressions are searched as they are met; each once,
        // so a definition that refers to itself ends the search.
        std::vector<AENode*> pending{GetRightOperand()};
        std::set<const AENode*> searched;
        while (!found && !pending.empty())
        {
            AENode* root = pending.back();
            pending.pop_back();
            // For a definition r that refers to r, the second visit finds r in the set and skips
            // it; with nothing else pending the loop ends.
            if (!searched.insert(root).second)
            {
                continue;
            }
            AETreeWalker walker(root);
            while (walker.HasMore())
            {
                AENode* node = walker.GetNext();
                if ((AE_NT_RX_TABLE == node->GetNodeType()) && GetLeftOperand()->IsEqual(node))
                {
                    found = true;
                    break;
                }
                if (AE_NT_RX_COMMON_TABLE_EXPR == node->GetNodeType())
                {
                    // The reference leads to the definition in the WITH clause, which is queued as
                    // a new root and not searched in the middle of this walk.
                    AENamedRelationalExpr* definition =
                        static_cast<AECommonTableExpr*>(node->GetAsRelationalExpr())->GetReference().GetDefinition();
                    if (nullptr != definition)
                    {
                        pending.push_back(definition);
                    }
                }
            }
        }
        m_doesSourceReferenceTarget = found;
        m_isSourceReferenceComputed = true;
        return found;
    }
}
