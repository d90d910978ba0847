/*
 * Carries out CREATE and DROP for tables and indexes as nodes of the execution tree. The
 * constructors reject missing tables, specifications or contexts, so execution can use them
 * unchecked. Each execution first asks the target table or the data engine whether the named
 * object exists, raises an SQL error carrying the name when the answer rules the statement out,
 * and only then hands the request on. Index statements work on the opened table they hold, while
 * table statements reach the data engine through their context.
 */
#include "SQLEngine/Executor/ETree/Statement/ETDDLStatements.h"

#include "DSI/DSIConnProperties.h"
#include "DSI/IColumn.h"
#include "DSI/IColumns.h"
#include "DSI/IIndexMetadataList.h"
#include "DSI/DSIResultSetColumns.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineFrame.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Common/SEUtilities.h"
#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "SQLEngine/Executor/ETree/MemManager/ETMemoryManager.h"
#include "Support/AttributeData.h"
#include "Support/Assertions.h"
#include "Support/LocalizableString.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        // The name becomes the message's only parameter. Callers have no return after this call
        // and rely on it not coming back: otherwise CREATE INDEX, for one, would go on to create
        // an index it had just found.
        [[noreturn]] void ThrowNamed(SESqlErrorType in_error, const Support::kelvo_wstring& in_name)
        {
            SETHROW_SQL_ERROR(SESqlError(in_error), {Support::LocalizableString(in_name)});
        }

        // Looks the engine up at each execution, so the statements keep only the context pointer,
        // which must stay valid for as long as they can be executed.
        DSIExtDataEngineFrame& DataEngineOf(DSIExtDataEngineContext& in_context)
        {
            DSIExtDataEngineFrame* dataEngine = in_context.GetDataEngine();
            KELVO_ASSERT_MSG(nullptr != dataEngine, "dataEngine");
            return *dataEngine;
        }
    }

// The body is repeated per class so that *this has the concrete statement's type when Visit is
// chosen. Written once in the base class, it would pass the base type for all of them.
#define ET_DDL_STATEMENT_ACCEPT(in_class)                                                        \
    void in_class::AcceptVisitor(ETNodeVisitor* in_visitor)                                      \
    {                                                                                            \
        KELVO_ASSERT_MSG(nullptr != in_visitor, "in_visitor");                                   \
        in_visitor->Visit(*this);                                                                \
    }

    ET_DDL_STATEMENT_ACCEPT(ETCreateIndexStatement)
    ET_DDL_STATEMENT_ACCEPT(ETCreateTableStatement)
    ET_DDL_STATEMENT_ACCEPT(ETCreateTableAsSelectStatement)
    ET_DDL_STATEMENT_ACCEPT(ETDropIndexStatement)
    ET_DDL_STATEMENT_ACCEPT(ETDropTableStatement)

#undef ET_DDL_STATEMENT_ACCEPT

    ETDDLStatementBase::~ETDDLStatementBase() = default;

    // No index is valid here: every call throws, whatever number is passed.
    ETNode* ETDDLStatementBase::GetChild(std::size_t /*in_index*/)
    {
        SETHROW_INVALID_ARG();
    }

    // CREATE INDEX.

    ETCreateIndexStatement::ETCreateIndexStatement(const Support::kelvo_wstring& in_name,
                                                   const std::vector<DSIExtIndexColumn>& in_indexColumns,
                                                   const Support::kelvo_wstring& in_indexType,
                                                   bool in_isUnique,
                                                   Support::SharedPtr<DSIExtResultSet> in_targetTable) :
        m_name(in_name),
        m_indexColumns(in_indexColumns),
        m_indexType(in_indexType),
        m_isUnique(in_isUnique),
        m_targetTable(std::move(in_targetTable))
    {
        // The member is tested, not the parameter, which has just been moved from. When this
        // throws, the destructor below does not run, so EndExecution is not called for a statement
        // that was never fully built.
        if (m_targetTable.IsNull())
        {
            SETHROW_INVALID_ARG();
        }
    }

    ETCreateIndexStatement::~ETCreateIndexStatement()
    {
        // Called here rather than left to a base destructor because the members are still alive
        // and virtual calls still reach this class.
        EndExecution();
    }

    // The duplicate check and the lookup of every key column come before the table is touched, so
    // a refused statement leaves it without a partly defined index.
    void ETCreateIndexStatement::DoExecuteCurrentParamSet()
    {
        if (nullptr != m_targetTable->GetIndexMetadataList()->FindIndex(m_name))
        {
            ThrowNamed(SE_ERR_INDEX_ALREADY_EXISTS, m_name);
        }
        // The table takes its own column positions: each key column is found by name.
        DSI::IColumns* columns = m_targetTable->GetSelectColumns();
        // Positions follow the order of the index definition, not of the table: for a table with
        // columns A, B, C, an index on C, A gives 2, 0.
        std::vector<std::uint16_t> positions;
        for (const DSIExtIndexColumn& indexColumn : m_indexColumns)
        {
            const Support::kelvo_wstring name = indexColumn.GetName();
            std::uint16_t position = 0;
            // A table without a column list counts as having no columns, so the first key column
            // then fails the lookup below instead of dereferencing null.
            const std::uint16_t count = (nullptr == columns) ? 0 : columns->GetColumnCount();
            while ((position < count) && (columns->GetColumn(position)->GetName() != name))
            {
                ++position;
            }
            // The search ran off the end, so no column has this name. This is raised as an invalid
            // argument, not as an SQL error naming the column. If two columns shared a name, the
            // first would have been taken.
            if (position == count)
            {
                SETHROW_INVALID_ARG();
            }
            positions.push_back(position);
        }
        m_targetTable->CreateIndex(m_name, positions, m_isUnique);
    }

    // CREATE TABLE.

    ETCreateTableStatement::ETCreateTableStatement(DSIExtDataEngineContext* in_deContext, Support::SharedPtr<TableSpecification> in_tableSpecification) :
        m_deContext(in_deContext),
        m_tableSpecification(std::move(in_tableSpecification))
    {
        KELVO_ASSERT_MSG(nullptr != m_deContext, "NULL != m_deContext");
        // A null context is a broken assertion, while a null specification raises an exception the
        // caller can catch.
        if (m_tableSpecification.IsNull())
        {
            SETHROW_INVALID_ARG();
        }
    }

    ETCreateTableStatement::~ETCreateTableStatement()
    {
        EndExecution();
    }

    void ETCreateTableStatement::DoExecuteCurrentParamSet()
    {
        DSIExtDataEngineFrame& dataEngine = DataEngineOf(*m_deContext);
        const TableSpecification& specification = *m_tableSpecification;
        if (dataEngine.DoesTableExist(specification.GetCatalogName(), specification.GetSchemaName(), specification.GetTableName()))
        {
            // Only the table's own name goes into the message, although the lookup also used the
            // catalog and schema.
            ThrowNamed(SE_ERR_TABLE_OR_VIEW_ALREADY_EXISTS, specification.GetTableName());
        }
        // The engine gets a plain pointer; the statement's shared reference keeps the
        // specification alive during the call.
        dataEngine.CreateTable(m_tableSpecification.Get());
    }

    // CREATE TABLE AS SELECT.

    ETCreateTableAsSelectStatement::ETCreateTableAsSelectStatement(DSIExtDataEngineContext* in_deContext,
                                                                   Support::SharedPtr<TableSpecification> in_tableSpecification,
                                                                   std::unique_ptr<ETRelationalExpr> in_relExp,
                                                                   std::unique_ptr<ETMemoryManager> in_memManager,
                                                                   const std::atomic<bool>* in_cancelFlag) :
        m_deContext(in_deContext),
        m_tableSpecification(std::move(in_tableSpecification)),
        m_relExp(std::move(in_relExp)),
        m_cancelFlag(in_cancelFlag),
        m_memManager(std::move(in_memManager))
    {
        KELVO_ASSERT_MSG(nullptr != m_deContext, "m_deContext");
        // Tested on the members after the moves. The checks below dereference both the
        // specification and the query, so this has to come first.
        if (m_tableSpecification.IsNull() || !m_relExp || !m_memManager)
        {
            SETHROW_INVALID_ARG();
        }
        DSI::DSIResultSetColumns* tableSpecColumns = m_tableSpecification->GetColumns();
        const std::uint16_t colCount = m_relExp->GetColumnCount();
        // The null test comes first in the condition, so a specification without columns fails the
        // assertion before its count is read.
        KELVO_ASSERT_MSG((nullptr != tableSpecColumns) && (colCount == tableSpecColumns->GetColumnCount()),
                         "colCount == tableSpecColumns->GetColumnCount()");
        // Columns are matched by position and compared by SQL type only. Names, lengths and
        // precisions are not looked at, so a VARCHAR(10) query column passes against a VARCHAR(20)
        // table column.
        for (std::uint16_t column = 0; column < colCount; ++column)
        {
            KELVO_ASSERT_MSG(m_relExp->GetColumn(column)->GetMetadata()->GetSqlType() ==
                                 tableSpecColumns->GetColumn(column)->GetMetadata()->GetSqlType(),
                             "the query's column types equal the table's");
        }
    }

    ETCreateTableAsSelectStatement::~ETCreateTableAsSelectStatement()
    {
        // The query and its memory manager are members and are destroyed only after this body, so
        // both still exist while execution is ended.
        EndExecution();
    }

    // No path through here returns normally: an existing table, a refusal by the engine and the
    // final error all leave by exception, with the row count at 0.
    void ETCreateTableAsSelectStatement::DoExecuteCurrentParamSet()
    {
        m_rowCount = 0;
        DSIExtDataEngineFrame& dataEngine = DataEngineOf(*m_deContext);
        const Support::kelvo_wstring catalogName = m_tableSpecification->GetCatalogName();
        const Support::kelvo_wstring schemaName = m_tableSpecification->GetSchemaName();
        const Support::kelvo_wstring tableName = m_tableSpecification->GetTableName();
        if (dataEngine.DoesTableExist(catalogName, schemaName, tableName))
        {
            ThrowNamed(SE_ERR_TABLE_OR_VIEW_ALREADY_EXISTS, tableName);
        }
        // The data engine refuses here unless it creates tables from a query; none hands
        // out a way to write the rows, so the query is never opened.
        dataEngine.BeginCreateTable(m_tableSpecification.Get());
        // Keeps its default value when the connection has no such property; the name is then put
        // together with that.
        Support::kelvo_wstring separator;
        const Support::AttributeData* separatorProperty = m_deContext->GetConnectionProperty(DSI::DSI_CONN_CATALOG_NAME_SEPARATOR);
        if (nullptr != separatorProperty)
        {
            separator = separatorProperty->GetWStringValue();
        }
        // One qualifier is enough: schema S with table T and no catalog counts as qualified, while
        // T alone does not.
        const bool qualify = (0 != catalogName.GetLength()) || (0 != schemaName.GetLength());
        ThrowNamed(SE_ERR_CANNOT_CREATE_TABLE, SEQualifyIdentifier(qualify, catalogName, schemaName, tableName, separator));
    }

    // DROP INDEX.

    ETDropIndexStatement::ETDropIndexStatement(const Support::kelvo_wstring& in_indexName, Support::SharedPtr<DSIExtResultSet> in_targetTable) :
        m_indexName(in_indexName),
        m_targetTable(std::move(in_targetTable))
    {
        if (m_targetTable.IsNull())
        {
            SETHROW_INVALID_ARG();
        }
    }

    ETDropIndexStatement::~ETDropIndexStatement()
    {
        EndExecution();
    }

    // The reverse of the check in CREATE INDEX: here a missing index is the error, and it is
    // reported by name before the table is asked to drop anything.
    void ETDropIndexStatement::DoExecuteCurrentParamSet()
    {
        if (nullptr == m_targetTable->GetIndexMetadataList()->FindIndex(m_indexName))
        {
            ThrowNamed(SE_ERR_INDEX_NOT_FOUND, m_indexName);
        }
        m_targetTable->DropIndex(m_indexName);
    }

    // DROP TABLE.

    ETDropTableStatement::ETDropTableStatement(const Support::kelvo_wstring& in_catalogName,
                                               const Support::kelvo_wstring& in_schemaName,
                                               const Support::kelvo_wstring& in_tableName,
                                               DSIExtDataEngineContext* in_deContext) :
        m_catalogName(in_catalogName),
        m_schemaName(in_schemaName),
        m_table(in_tableName),
        m_deContext(in_deContext)
    {
        // Only the context is checked. The three names are taken as given, and an empty catalog or
        // schema goes to the engine unchanged.
        KELVO_ASSERT_MSG(nullptr != m_deContext, "NULL != m_deContext");
    }

    ETDropTableStatement::~ETDropTableStatement()
    {
        EndExecution();
    }

    void ETDropTableStatement::DoExecuteCurrentParamSet()
    {
        DSIExtDataEngineFrame& dataEngine = DataEngineOf(*m_deContext);
        // The lookup and the drop use the same three name parts, so the table found is the one
        // named to the engine. The error carries the table name alone.
        if (!dataEngine.DoesTableExist(m_catalogName, m_schemaName, m_table))
        {
            ThrowNamed(SE_ERR_TABLE_OR_VIEW_NOT_FOUND, m_table);
        }
        dataEngine.DropTable(m_catalogName, m_schemaName, m_table);
    }
}
