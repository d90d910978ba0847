/*
 * Implements the statement nodes for searched DELETE, UPDATE and UPSERT and for an INSERT of
 * default values. The operands live in the base templates, so the code here fills in a missing
 * condition, types DEFAULT assignments and supplies what differs by statement: the visitor
 * callback, the log text and the executed-SQL record. UPDATE and UPSERT share one constructor path
 * through their common base. Clones take another path, through the copy constructors and then a
 * strict check.
 */
#include "SQLEngine/AEProcessor/AETree/Statement/AESearchedStatements.h"

#include "DSI/DynamicFunction.h"
#include "SQLEngine/AEProcessor/AETree/AECloneValidator.h"
#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEBooleanTrue.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// A statement without WHERE reads every row.
        std::unique_ptr<AEBooleanExpr> ConditionOrTrue(std::unique_ptr<AEBooleanExpr> in_condition)
        {
            // Either branch yields a non-null condition, so the base constructors get a real
            // operand and code reading the condition needs no special case for a statement without
            // WHERE.
            return in_condition ? std::move(in_condition) : std::make_unique<AEBooleanTrue>();
        }
    }

    AESearchedDelete::AESearchedDelete(std::unique_ptr<AETable> in_table, std::unique_ptr<AEBooleanExpr> in_condition)
        : AESearchedDeleteBase(std::move(in_table), ConditionOrTrue(std::move(in_condition)))
    {
    }

    void AESearchedDelete::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitSearchedDelete(this);
    }

    AENode* AESearchedDelete::Clone() const
    {
        // The copy constructor is private, which rules out std::make_unique. The copy stays owned
        // by a unique_ptr during the strict check and passes to the caller on release.
        return AECloneValidator::ValidateStrict(std::unique_ptr<AESearchedDelete>(new AESearchedDelete(*this))).release();
    }

    Support::kelvo_wstring AESearchedDelete::GetLogString() const
    {
        return Support::kelvo_wstring(AEGetNodeLogText(AE_NT_STMT_SEARCHEDDELETE));
    }

    const DSI::DynamicFunction* AESearchedDelete::GetExecutedSQLInfo() const
    {
        // The record does not depend on the condition: a DELETE written without WHERE reports the
        // same one.
        return &DSI::DynamicFunction::Get(DSI::DF_DELETE_WHERE);
    }

    AESearchedSetStatement::AESearchedSetStatement(
        std::unique_ptr<AETable> in_table,
        std::unique_ptr<AESetClauseList> in_setClauses,
        std::unique_ptr<AEBooleanExpr> in_condition)
        : AESearchedSetBase(std::move(in_table), std::move(in_setClauses), ConditionOrTrue(std::move(in_condition)))
    {
        // Runs after the base has taken the list, and for both derived statements. The defaulted
        // copy constructor does not come through here, so a clone relies on the types carried by
        // the copied values.
        m_second->UpdateDefaultMetadata();
    }

    AESearchedUpdate::AESearchedUpdate(
        std::unique_ptr<AETable> in_table,
        std::unique_ptr<AESetClauseList> in_setClauses,
        std::unique_ptr<AEBooleanExpr> in_condition)
        : AESearchedSetStatement(std::move(in_table), std::move(in_setClauses), std::move(in_condition))
    {
    }

    void AESearchedUpdate::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitSearchedUpdate(this);
    }

    AENode* AESearchedUpdate::Clone() const
    {
        return AECloneValidator::ValidateStrict(std::unique_ptr<AESearchedUpdate>(new AESearchedUpdate(*this))).release();
    }

    Support::kelvo_wstring AESearchedUpdate::GetLogString() const
    {
        return Support::kelvo_wstring(AEGetNodeLogText(AE_NT_STMT_SEARCHEDUPDATE));
    }

    const DSI::DynamicFunction* AESearchedUpdate::GetExecutedSQLInfo() const
    {
        return &DSI::DynamicFunction::Get(DSI::DF_UPDATE_WHERE);
    }

    // Adds nothing to the shared constructor. What sets this node apart from an UPDATE is its
    // kind, and with it the visitor callback, log text and record.
    AESearchedUpsert::AESearchedUpsert(
        std::unique_ptr<AETable> in_table,
        std::unique_ptr<AESetClauseList> in_setClauses,
        std::unique_ptr<AEBooleanExpr> in_condition)
        : AESearchedSetStatement(std::move(in_table), std::move(in_setClauses), std::move(in_condition))
    {
    }

    void AESearchedUpsert::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitSearchedUpsert(this);
    }

    AENode* AESearchedUpsert::Clone() const
    {
        return AECloneValidator::ValidateStrict(std::unique_ptr<AESearchedUpsert>(new AESearchedUpsert(*this))).release();
    }

    Support::kelvo_wstring AESearchedUpsert::GetLogString() const
    {
        return Support::kelvo_wstring(AEGetNodeLogText(AE_NT_STMT_SEARCHEDUPSERT));
    }

    const DSI::DynamicFunction* AESearchedUpsert::GetExecutedSQLInfo() const
    {
        return &DSI::DynamicFunction::Get(DSI::DF_UPSERT);
    }

    // The table is the sole operand; there are no assignments or condition to prepare, so neither
    // ConditionOrTrue nor the DEFAULT typing is involved.
    AEInsertDefaults::AEInsertDefaults(std::unique_ptr<AETable> in_table) : AEInsertDefaultsBase(std::move(in_table))
    {
    }

    void AEInsertDefaults::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitInsertDefaults(this);
    }

    AENode* AEInsertDefaults::Clone() const
    {
        return AECloneValidator::ValidateStrict(std::unique_ptr<AEInsertDefaults>(new AEInsertDefaults(*this))).release();
    }

    Support::kelvo_wstring AEInsertDefaults::GetLogString() const
    {
        return Support::kelvo_wstring(AEGetNodeLogText(AE_NT_STMT_INSERTDEFAULTS));
    }

    const DSI::DynamicFunction* AEInsertDefaults::GetExecutedSQLInfo() const
    {
        // The same record as an INSERT with a written source, so the two cannot be told apart by
        // it; use the node kind for that.
        return &DSI::DynamicFunction::Get(DSI::DF_INSERT);
    }
}
