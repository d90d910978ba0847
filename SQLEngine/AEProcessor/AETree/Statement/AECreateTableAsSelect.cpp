/*
 * Implements the CREATE TABLE AS statement node, which keeps the new table's names itself and
 * hands the query to its unary base as the one operand. It reports the same executed-SQL entry as
 * a plain CREATE TABLE.
 */
#include "SQLEngine/AEProcessor/AETree/Statement/AECreateTableAsSelect.h"

#include "DSI/DynamicFunction.h"
#include "SQLEngine/AEProcessor/AETree/AECloneValidator.h"
#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"

namespace Kelvo::SQLEngine
{
    AECreateTableAsSelect::AECreateTableAsSelect(
        const Support::kelvo_wstring& in_catalogName,
        const Support::kelvo_wstring& in_schemaName,
        const Support::kelvo_wstring& in_tableName,
        const std::vector<Support::kelvo_wstring>& in_columnNames,
        std::unique_ptr<AERelationalExpr> in_query)
        : AECreateTableAsSelectBase(std::move(in_query)),
          m_catalogName(in_catalogName),
          m_schemaName(in_schemaName),
          m_tableName(in_tableName),
          m_columnNames(in_columnNames)
    {
    }

    void AECreateTableAsSelect::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitCreateTableAsSelect(this);
    }

    AENode* AECreateTableAsSelect::Clone() const
    {
        // The unique_ptr owns the copy during validation, so it is not leaked if validation
        // throws; release then passes ownership to the caller as a raw pointer.
        return AECloneValidator::ValidateStrict(std::unique_ptr<AECreateTableAsSelect>(new AECreateTableAsSelect(*this))).release();
    }

    Support::kelvo_wstring AECreateTableAsSelect::GetLogString() const
    {
        return Support::kelvo_wstring(AEGetNodeLogText(AE_NT_STMT_CREATETABLEASSELECT));
    }

    const DSI::DynamicFunction* AECreateTableAsSelect::GetExecutedSQLInfo() const
    {
        return &DSI::DynamicFunction::Get(DSI::DF_CREATE_TABLE);
    }
}
