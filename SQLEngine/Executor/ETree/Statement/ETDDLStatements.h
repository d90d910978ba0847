#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "SQLEngine/DSIExt/DSIExtIndexColumn.h"
#include "SQLEngine/DSIExt/DSIExtResultSet.h"
#include "SQLEngine/DSIExt/TableSpecification.h"
#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"
#include "SQLEngine/Executor/ETree/MemManager/ETMemoryManager.h"
#include "SQLEngine/Executor/ETree/Statement/ETRowCountStatement.h"
#include "Support/SharedPtr.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::SQLEngine
{
    class DSIExtDataEngineContext;
    class ETMemoryManager;

    /// What the definition statements share: no children, nothing to begin or end, and no row
    /// count unless a statement reports one. Each parameter set repeats the statement's checks,
    /// so a second set of CREATE TABLE meets the table the first one made.
    class ETDDLStatementBase : public ETRowCountStatement
    {
    public:
        ~ETDDLStatementBase() override;

        std::size_t GetChildCount() const override
        {
            return 0;
        }

        /// SEInvalidArgumentException for any index.
        ETNode* GetChild(std::size_t in_index) override;

        bool GetRowCount(std::uint64_t& /*out_rowCount*/) override
        {
            return false;
        }

    protected:
        ETDDLStatementBase() = default;

        void DoBeginExecution(std::uint32_t /*in_numParamSets*/) override
        {
        }

        void DoEndExecution() override
        {
        }
    };

    /// CREATE INDEX on a table of the data engine.
    class ETCreateIndexStatement : public ETDDLStatementBase
    {
    public:
        /// A null table raises SEInvalidArgumentException.
        ETCreateIndexStatement(const Support::kelvo_wstring& in_name,
                               const std::vector<DSIExtIndexColumn>& in_indexColumns,
                               const Support::kelvo_wstring& in_indexType,
                               bool in_isUnique,
                               Support::SharedPtr<DSIExtResultSet> in_targetTable);
        ~ETCreateIndexStatement() override;

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_CREATE_INDEX_STATEMENT;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETCreateIndexStatement");
        }

    protected:
        /// An index of the name already listed: 42S11 (SE_ERR_INDEX_ALREADY_EXISTS).
        void DoExecuteCurrentParamSet() override;

    private:
        Support::kelvo_wstring m_name;
        std::vector<DSIExtIndexColumn> m_indexColumns;
        Support::kelvo_wstring m_indexType;
        bool m_isUnique;
        Support::SharedPtr<DSIExtResultSet> m_targetTable;
    };

    /// CREATE TABLE through the data engine.
    class ETCreateTableStatement : public ETDDLStatementBase
    {
    public:
        /// A null context is an assertion failure "NULL != m_deContext"; a null specification
        /// raises SEInvalidArgumentException.
        ETCreateTableStatement(DSIExtDataEngineContext* in_deContext, Support::SharedPtr<TableSpecification> in_tableSpecification);
        ~ETCreateTableStatement() override;

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_CREATE_TABLE_STATEMENT;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETCreateTableStatement");
        }

    protected:
        /// An existing table: 42S01 (SE_ERR_TABLE_OR_VIEW_ALREADY_EXISTS), nothing created.
        void DoExecuteCurrentParamSet() override;

    private:
        DSIExtDataEngineContext* m_deContext;
        Support::SharedPtr<TableSpecification> m_tableSpecification;
    };

    /// CREATE TABLE ... AS query. The data engine must offer to create a table and take its
    /// rows; one that does not ends the statement with its own error before the query is
    /// opened, as does the driver's.
    class ETCreateTableAsSelectStatement : public ETDDLStatementBase
    {
    public:
        /// A null context is an assertion failure "m_deContext"; a null table definition,
        /// query or memory manager raises SEInvalidArgumentException. The query's columns must
        /// match the table definition's in number and type (assertions).
        ETCreateTableAsSelectStatement(DSIExtDataEngineContext* in_deContext,
                                       Support::SharedPtr<TableSpecification> in_tableSpecification,
                                       std::unique_ptr<ETRelationalExpr> in_relExp,
                                       std::unique_ptr<ETMemoryManager> in_memManager,
                                       const std::atomic<bool>* in_cancelFlag);
        ~ETCreateTableAsSelectStatement() override;

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_CREATE_TABLE_STATEMENT;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETCreateTableAsSelectStatement");
        }

        /// The rows the last execution inserted.
        bool GetRowCount(std::uint64_t& out_rowCount) override
        {
            out_rowCount = m_rowCount;
            return true;
        }

    protected:
        /// An existing table: 42S01. Otherwise the data engine is asked to begin the table;
        /// its refusal passes on, and one that gives no way to fill the table is
        /// SE_ERR_CANNOT_CREATE_TABLE naming the qualified table.
        void DoExecuteCurrentParamSet() override;

    private:
        DSIExtDataEngineContext* m_deContext;
        Support::SharedPtr<TableSpecification> m_tableSpecification;
        std::unique_ptr<ETRelationalExpr> m_relExp;
        std::uint64_t m_rowCount = 0;
        const std::atomic<bool>* m_cancelFlag;
        std::unique_ptr<ETMemoryManager> m_memManager;
    };

    /// DROP INDEX of a table of the data engine.
    class ETDropIndexStatement : public ETDDLStatementBase
    {
    public:
        /// A null table raises SEInvalidArgumentException.
        ETDropIndexStatement(const Support::kelvo_wstring& in_indexName, Support::SharedPtr<DSIExtResultSet> in_targetTable);
        ~ETDropIndexStatement() override;

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_DROP_INDEX_STATEMENT;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETDropIndexStatement");
        }

    protected:
        /// An index not listed: 42S12 (SE_ERR_INDEX_NOT_FOUND).
        void DoExecuteCurrentParamSet() override;

    private:
        Support::kelvo_wstring m_indexName;
        Support::SharedPtr<DSIExtResultSet> m_targetTable;
    };

    /// DROP TABLE through the data engine.
    class ETDropTableStatement : public ETDDLStatementBase
    {
    public:
        /// A null context is an assertion failure "NULL != m_deContext".
        ETDropTableStatement(const Support::kelvo_wstring& in_catalogName,
                             const Support::kelvo_wstring& in_schemaName,
                             const Support::kelvo_wstring& in_tableName,
                             DSIExtDataEngineContext* in_deContext);
        ~ETDropTableStatement() override;

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_DROP_TABLE_STATEMENT;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETDropTableStatement");
        }

    protected:
        /// A missing table: 42S02 (SE_ERR_TABLE_OR_VIEW_NOT_FOUND), nothing dropped.
        void DoExecuteCurrentParamSet() override;

    private:
        Support::kelvo_wstring m_catalogName;
        Support::kelvo_wstring m_schemaName;
        Support::kelvo_wstring m_table;
        DSIExtDataEngineContext* m_deContext;
    };
}
