/*
 * Builds and checks the tree node of a MERGE statement, which pairs a target table with a source
 * and carries an update branch, an insert branch or both. The constructor attaches the insert
 * column list beside the five base operands, types the DEFAULT markers of the assignments and then
 * validates, so a finished node has passed its checks. Validation compares the counts of values
 * and columns first, then matches the insert values to their target columns by position to type
 * them or test their conversion. An empty column list means that no columns were written; a null
 * one is refused.
 */
#include "SQLEngine/AEProcessor/AETree/Statement/AEMerge.h"

#include <set>
#include <string>

#include "DSI/DynamicFunction.h"
#include "SQLEngine/AEProcessor/AETree/AECloneValidator.h"
#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEAssignment.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/DSIExt/ISupportedConversions.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;

    namespace
    {
        constexpr const char* MERGE_UNIT = "AEMerge";

    }

    AEMerge::AEMerge(
        std::unique_ptr<AETable> in_target,
        std::unique_ptr<AERelationalExpr> in_source,
        std::unique_ptr<AEBooleanExpr> in_condition,
        std::unique_ptr<AESetClauseList> in_setClauses,
        std::unique_ptr<AEValueList> in_insertValues,
        std::unique_ptr<AEValueList> in_insertColumns,
        ISupportedConversions* in_supportedConversions)
        : AEMergeBase(
              std::move(in_target), std::move(in_source), std::move(in_condition), std::move(in_setClauses), std::move(in_insertValues)),
          m_supportedConversions(in_supportedConversions)
    {
        // Must come before Validate, because the count check dereferences the list without a null
        // test.
        SetInsertColumnList(std::move(in_insertColumns));
        // The assignments type their DEFAULT markers as UPDATE does.
        m_fourth->UpdateDefaultMetadata();
        // If this throws, the base and members already built are destroyed, and the operands they
        // own go with them.
        Validate();
    }

    // The conversions pointer is shared with the source and not owned. The validated flag is
    // copied too, so Validate on the copy of a checked node does nothing.
    AEMerge::AEMerge(const AEMerge& in_other)
        : AEMergeBase(in_other),
          m_supportedConversions(in_other.m_supportedConversions),
          m_isValidated(in_other.m_isValidated)
    {
        KELVO_ASSERT(in_other.m_insertColumnList);
        // The member is still null here because the initialiser list leaves it out, which
        // SetInsertColumnList requires. That call also makes the copy the parent of the cloned
        // list.
        SetInsertColumnList(std::unique_ptr<AEValueList>(in_other.m_insertColumnList->CloneList()));
    }

    void AEMerge::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitMerge(this);
    }

    AENode* AEMerge::Clone() const
    {
        // The copy constructor is private, so std::make_unique cannot be used. The unique_ptr owns
        // the copy until release hands it to the caller.
        return AECloneValidator::ValidateStrict(std::unique_ptr<AEMerge>(new AEMerge(*this))).release();
    }

    Support::kelvo_wstring AEMerge::GetLogString() const
    {
        return kelvo_wstring(AEGetNodeLogText(AE_NT_STMT_MERGE));
    }

    std::uint32_t AEMerge::GetChildCount() const
    {
        return (0 < m_insertColumnList->GetSize()) ? 6 : 5;
    }

    // The meaning of index 4 depends on the column list: with two listed columns it is the list
    // and 5 is the values, while with none it is the values and 5 is out of range. Keep this in
    // step with GetChildCount.
    const AENode* AEMerge::GetChild(std::uint32_t in_index) const
    {
        const bool hasColumns = 0 < m_insertColumnList->GetSize();
        switch (in_index)
        {
            case 0:
                return m_first.get();
            case 1:
                return m_second.get();
            case 2:
                return m_third.get();
            case 3:
                return m_fourth.get();
            case 4:
                return hasColumns ? static_cast<const AENode*>(m_insertColumnList.get()) : m_fifth.get();
            case 5:
                if (hasColumns)
                {
                    return m_fifth.get();
                }
                [[fallthrough]];
            default:
                PS_THROW_INVALID_ARG(MERGE_UNIT);
        }
    }

    AENode* AEMerge::GetChild(std::uint32_t in_index)
    {
        return const_cast<AENode*>(static_cast<const AEMerge*>(this)->GetChild(in_index));
    }

    const DSI::DynamicFunction* AEMerge::GetExecutedSQLInfo() const
    {
        return &DSI::DynamicFunction::GetEmpty();
    }

    void AEMerge::Validate()
    {
        if (!m_isValidated)
        {
            UpdateMetadataAndValidate();
            // Set only after the checks succeed, so a call that throws leaves it false and the
            // next call checks again.
            m_isValidated = true;
        }
    }

    // Appends non-owning pointers and keeps what the vector already holds. The insert column list
    // is not added, even when it counts as a child.
    void AEMerge::GetDependencies(std::vector<AENode*>& io_dependencies)
    {
        io_dependencies.push_back(m_first.get());
        io_dependencies.push_back(m_second.get());
        io_dependencies.push_back(m_third.get());
        io_dependencies.push_back(m_fourth.get());
        io_dependencies.push_back(m_fifth.get());
    }

    void AEMerge::SetInsertColumnList(std::unique_ptr<AEValueList> in_columns)
    {
        if (!in_columns)
        {
            PS_THROW_INVALID_ARG(MERGE_UNIT);
        }
        if (m_insertColumnList)
        {
            PS_THROW_INVALID_OPR("SetInsertColumnList", MERGE_UNIT);
        }
        m_insertColumnList = std::move(in_columns);
        m_insertColumnList->SetParent(this);
    }

    void AEMerge::ValidateNumberColumns() const
    {
        const std::size_t values = m_fifth->GetSize();
        // Without values there is no insert branch, so neither the counts nor the names of a
        // column list are checked.
        if (0 == values)
        {
            return;
        }
        const std::size_t columns = m_first->GetColumnCount();
        const std::size_t listed = m_insertColumnList->GetSize();
        // Take a table of three columns. A list of two needs two values; no list needs exactly
        // three, so two values fail the last test; four values fail the first test whatever the
        // list holds.
        if ((values > columns) || ((0 < listed) && (values != listed)) || ((0 == listed) && (values != columns)))
        {
            SETHROW_SQL_ERROR(
                SESqlError(SE_ERR_INVALID_NUM_INSERT_VALUES),
                AEMakeTextParams({kelvo_wstring(std::to_string(values)), kelvo_wstring(std::to_string(listed))}));
        }
        std::set<std::u16string> names;
        for (std::size_t index = 0; index < listed; ++index)
        {
            const kelvo_wstring name = m_insertColumnList->GetElement(index)->GetName();
            // The second member is false when the name is already in the set, so for the list (a,
            // b, a) the error is raised at index 2.
            if (!names.insert(name.GetAsPlatformWString()).second)
            {
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_DUPLICATE_INSERT_COLUMN), AEMakeTextParams({name}));
            }
        }
    }

    void AEMerge::UpdateMetadataAndValidate()
    {
        // Runs first because the loop below indexes the values by column position and needs
        // matching counts.
        ValidateNumberColumns();
        // Either branch may be empty, but not both.
        if ((0 == m_fourth->GetSize()) && (0 == m_fifth->GetSize()))
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_NO_MERGE_OPERATION_SPECIFIED));
        }
        if (0 == m_fifth->GetSize())
        {
            return;
        }
        const bool hasColumns = 0 < m_insertColumnList->GetSize();
        // Equals the number of values in both cases once the count check has passed, so GetElement
        // on the values stays in range.
        const std::size_t count = hasColumns ? m_insertColumnList->GetSize() : m_first->GetColumnCount();
        for (std::size_t index = 0; index < count; ++index)
        {
            const Support::SqlTypeMetadata* target = nullptr;
            if (hasColumns)
            {
                const AEColumn* colRef = m_insertColumnList->GetElement(index)->GetAsColumn();
                KELVO_ASSERT(colRef);
                target = colRef->GetMetadata();
            }
            else
            {
                const DSI::IColumn* colRef = m_first->GetColumn(static_cast<std::uint16_t>(index));
                KELVO_ASSERT(colRef);
                target = colRef->GetMetadata();
            }
            AEValueExpr* valExpr = m_fifth->GetElement(index);
            KELVO_ASSERT(valExpr);
            const AENodeType kind = valExpr->GetNodeType();
            // These two kinds are adapted to the target column in place and skip the conversion
            // test. Other expressions keep their own type, which must be convertible to the
            // column's.
            if ((AE_NT_VX_DEFAULT == kind) || (AE_NT_VX_LITERAL == kind))
            {
                AEAdaptAssignedValue(*valExpr, *target);
                continue;
            }
            // Reached only for values that are neither literals nor DEFAULT, so an insert branch
            // made up of those does not use the pointer.
            KELVO_ASSERT(m_supportedConversions);
            const std::int16_t valueType = valExpr->GetMetadata()->GetSqlType();
            if (!m_supportedConversions->IsSupportedConversion(valueType, target->GetSqlType()))
            {
                SETHROW_SQL_ERROR(
                    SESqlError(SE_ERR_INCOMP_TYPE_FOR_INSERT), AEMakeTextParams({AESqlTypeName(target->GetSqlType()), AESqlTypeName(valueType)}));
            }
        }
    }
}
