/*
 * Implements the leaf nodes for creating and dropping indexes and tables. The index statements
 * hold the table object and refuse a null one both when built and when copied, through one helper;
 * CREATE TABLE holds a shared specification, and DROP TABLE just holds names. Each node passes
 * itself to the visitor method for its kind, clones itself through its private copy constructor,
 * and reports the DynamicFunction entry for its statement.
 */
#include "SQLEngine/AEProcessor/AETree/Statement/AEDdlStatements.h"

#include "DSI/DynamicFunction.h"
#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr const char* DDL_UNIT = "AEDdlStatements";

        // Returns its argument, so the check can sit in a member initializer: a null table throws
        // before the constructor finishes, and no node without a table comes to exist.
        const Support::SharedPtr<DSIExtResultSet>& RequireTable(const Support::SharedPtr<DSIExtResultSet>& in_table)
        {
            if (in_table.IsNull())
            {
                PS_THROW_INVALID_ARG(DDL_UNIT);
            }
            return in_table;
        }
    }

    AECreateIndex::AECreateIndex(
        const Support::kelvo_wstring& in_indexName,
        const std::vector<DSIExtIndexColumn>& in_keyColumns,
        const Support::kelvo_wstring& in_indexType,
        bool in_isUnique,
        const Support::SharedPtr<DSIExtResultSet>& in_table)
        : m_indexName(in_indexName),
          m_keyColumns(in_keyColumns),
          m_indexType(in_indexType),
          m_isUnique(in_isUnique),
          m_table(RequireTable(in_table))
    {
    }

    // Written out rather than defaulted so that the copy's table passes the null check too; the
    // pointer is copied, so both statements refer to the same result set object.
    AECreateIndex::AECreateIndex(const AECreateIndex& in_other)
        : AEDdlStatementBase(in_other),
          m_indexName(in_other.m_indexName),
          m_keyColumns(in_other.m_keyColumns),
          m_indexType(in_other.m_indexType),
          m_isUnique(in_other.m_isUnique),
          m_table(RequireTable(in_other.m_table))
    {
    }

    void AECreateIndex::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitCreateIndex(this);
    }

    AENode* AECreateIndex::Clone() const
    {
        // The copy needs no AECloneValidator pass, as AECreateTableAsSelect's does: a leaf has no
        // child nodes whose references could still point into the original.
        return new AECreateIndex(*this);
    }

    Support::kelvo_wstring AECreateIndex::GetLogString() const
    {
        return Support::kelvo_wstring(AEGetNodeLogText(AE_NT_STMT_CREATEINDEX));
    }

    const DSI::DynamicFunction* AECreateIndex::GetExecutedSQLInfo() const
    {
        return &DSI::DynamicFunction::Get(DSI::DF_CREATE_INDEX);
    }

    AECreateTable::AECreateTable(const Support::SharedPtr<TableSpecification>& in_tableSpecification)
        : m_tableSpecification(in_tableSpecification)
    {
        // A null specification is treated as a programming error, hence an assertion here and not
        // the argument exception the index statements throw.
        KELVO_ASSERT(!m_tableSpecification.IsNull());
    }

    void AECreateTable::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitCreateTable(this);
    }

    AENode* AECreateTable::Clone() const
    {
        return new AECreateTable(*this);
    }

    Support::kelvo_wstring AECreateTable::GetLogString() const
    {
        return Support::kelvo_wstring(AEGetNodeLogText(AE_NT_STMT_CREATETABLE));
    }

    const DSI::DynamicFunction* AECreateTable::GetExecutedSQLInfo() const
    {
        return &DSI::DynamicFunction::Get(DSI::DF_CREATE_TABLE);
    }

    AEDropIndex::AEDropIndex(const Support::kelvo_wstring& in_indexName, const Support::SharedPtr<DSIExtResultSet>& in_table)
        : m_indexName(in_indexName), m_table(RequireTable(in_table))
    {
    }

    // Repeats the null check on copying, as AECreateIndex does, and shares the table with the
    // original.
    AEDropIndex::AEDropIndex(const AEDropIndex& in_other)
        : AEDdlStatementBase(in_other), m_indexName(in_other.m_indexName), m_table(RequireTable(in_other.m_table))
    {
    }

    void AEDropIndex::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitDropIndex(this);
    }

    AENode* AEDropIndex::Clone() const
    {
        return new AEDropIndex(*this);
    }

    Support::kelvo_wstring AEDropIndex::GetLogString() const
    {
        return Support::kelvo_wstring(AEGetNodeLogText(AE_NT_STMT_DROPINDEX));
    }

    const DSI::DynamicFunction* AEDropIndex::GetExecutedSQLInfo() const
    {
        return &DSI::DynamicFunction::Get(DSI::DF_DROP_INDEX);
    }

    // Takes names and no table object, so nothing is looked up or null-checked here.
    AEDropTable::AEDropTable(
        const Support::kelvo_wstring& in_catalogName,
        const Support::kelvo_wstring& in_schemaName,
        const Support::kelvo_wstring& in_tableName)
        : m_catalogName(in_catalogName), m_schemaName(in_schemaName), m_tableName(in_tableName)
    {
    }

    void AEDropTable::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitDropTable(this);
    }

    AENode* AEDropTable::Clone() const
    {
        return new AEDropTable(*this);
    }

    Support::kelvo_wstring AEDropTable::GetLogString() const
    {
        return Support::kelvo_wstring(AEGetNodeLogText(AE_NT_STMT_DROPTABLE));
    }

    const DSI::DynamicFunction* AEDropTable::GetExecutedSQLInfo() const
    {
        return &DSI::DynamicFunction::Get(DSI::DF_DROP_TABLE);
    }
}
