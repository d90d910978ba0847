/*
 * Implements two statement nodes that wrap another tree node: one pairs a list of returned columns
 * with the INSERT, DELETE, UPDATE or UPSERT that changes the rows, the other holds a procedure to
 * call. The first accepts a statement only if a target table can be found for it, and the same
 * lookup later supplies that table to callers, so the constructor and GetTargetTable agree on the
 * kinds allowed. Both nodes clone through a strict validator and dispatch visitors to their own
 * method.
 */
#include "SQLEngine/AEProcessor/AETree/Statement/AEWrappingStatements.h"

#include "DSI/DynamicFunction.h"
#include "SQLEngine/AEProcessor/AETree/AECloneValidator.h"
#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEInsert.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AESearchedStatements.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr const char* WRAPPING_UNIT = "AEWrappingStatements";

        /// The target of a statement that may return its changed rows; null for other kinds.
        AETable* TargetOf(const AERowCountStatement* in_statement)
        {
            if (nullptr == in_statement)
            {
                return nullptr;
            }
            // The node type decides the downcast, so each case must name the class that really
            // reports that type. A new kind of returning statement has to be added here, or the
            // constructor refuses it.
            switch (in_statement->GetNodeType())
            {
                case AE_NT_STMT_INSERT:
                    return static_cast<const AEInsert*>(in_statement)->GetLeftOperand();
                case AE_NT_STMT_INSERTDEFAULTS:
                    return static_cast<const AEInsertDefaults*>(in_statement)->GetOperand();
                case AE_NT_STMT_SEARCHEDDELETE:
                    return static_cast<const AESearchedDelete*>(in_statement)->GetTable();
                case AE_NT_STMT_SEARCHEDUPDATE:
                // Update and upsert share one base class that holds the table, so a single cast
                // serves both.
                case AE_NT_STMT_SEARCHEDUPSERT:
                    return static_cast<const AESearchedSetStatement*>(in_statement)->GetTable();
                default:
                    return nullptr;
            }
        }

        // Runs while the base initializer's arguments are built, so a refused statement never
        // becomes a child. A null statement and an unsupported kind both give a null target and
        // end in the same exception.
        std::unique_ptr<AERowCountStatement> RequireReturningKind(std::unique_ptr<AERowCountStatement> in_statement)
        {
            if (nullptr == TargetOf(in_statement.get()))
            {
                PS_THROW_INVALID_ARG(WRAPPING_UNIT);
            }
            return in_statement;
        }
    }

    AEModifiedRows::AEModifiedRows(std::unique_ptr<AEValueList> in_columns, std::unique_ptr<AERowCountStatement> in_statement)
        : AEModifiedRowsBase(std::move(in_columns), RequireReturningKind(std::move(in_statement)))
    {
    }

    void AEModifiedRows::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitModifiedRows(this);
    }

    AENode* AEModifiedRows::Clone() const
    {
        // The unique_ptr owns the copy during validation, so an exception there frees it; release
        // then passes ownership to the caller.
        return AECloneValidator::ValidateStrict(std::unique_ptr<AEModifiedRows>(new AEModifiedRows(*this))).release();
    }

    Support::kelvo_wstring AEModifiedRows::GetLogString() const
    {
        return Support::kelvo_wstring(AEGetNodeLogText(AE_NT_STMT_MODIFIEDROWS));
    }

    const DSI::DynamicFunction* AEModifiedRows::GetExecutedSQLInfo() const
    {
        return &DSI::DynamicFunction::GetEmpty();
    }

    std::vector<std::uint16_t> AEModifiedRows::ColumnsToIndices(const AEValueList& in_columns)
    {
        const std::size_t numColumns = in_columns.GetSize();
        // An empty list is a caller error, as is one of 65535 columns or more.
        KELVO_ASSERT(numColumns && (numColumns < UINT16_MAX));
        std::vector<std::uint16_t> indices;
        indices.reserve(numColumns);
        for (std::size_t index = 0; index < numColumns; ++index)
        {
            // Each element must be a column node, since the cast result is used directly.
            const AEColumn* column = in_columns.GetElement(index)->GetAsColumn();
            indices.push_back(column->GetColumnNum());
        }
        return indices;
    }

    Support::SharedPtr<DSIExtResultSet> AEModifiedRows::GetTargetTable() const
    {
        // The right operand is child 1, the wrapped statement.
        const AETable* table = TargetOf(GetRightOperand());
        if (nullptr == table)
        {
            PS_THROW_INVALID_OPR("GetTargetTable", WRAPPING_UNIT);
        }
        return table->GetTable();
    }

    AEProcedureCall::AEProcedureCall(std::unique_ptr<AEProcedure> in_procedure) : AEProcedureCallBase(std::move(in_procedure))
    {
    }

    void AEProcedureCall::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitProcedureCall(this);
    }

    AENode* AEProcedureCall::Clone() const
    {
        return AECloneValidator::ValidateStrict(std::unique_ptr<AEProcedureCall>(new AEProcedureCall(*this))).release();
    }

    Support::kelvo_wstring AEProcedureCall::GetLogString() const
    {
        return Support::kelvo_wstring(AEGetNodeLogText(AE_NT_STMT_PROCEDURECALL));
    }

    const DSI::DynamicFunction* AEProcedureCall::GetExecutedSQLInfo() const
    {
        return &DSI::DynamicFunction::Get(DSI::DF_CALL);
    }
}
