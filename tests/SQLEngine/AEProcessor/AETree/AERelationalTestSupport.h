#pragma once

// Fixtures of the relational node tests: tables of the test engine as tree leaves (the test
// table records every data-needed request), VALUES rows, and a stand-in for a materialized
// execution relation.

#include <initializer_list>
#include <memory>
#include <vector>

#include "SQLEngine/AEProcessor/AETree/AETreeTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETable.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETableConstructor.h"
#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"

namespace KelvoTest
{
    /// An execution relation of a chosen kind over a list of columns; only its kind and
    /// columns are asked for.
    class TestExecutionRelation : public Kelvo::SQLEngine::ETRelationalExpr
    {
    public:
        TestExecutionRelation(std::int32_t in_kind, Kelvo::DSI::IColumns* in_columns) : m_kind(in_kind), m_columns(in_columns)
        {
        }

        void AcceptVisitor(Kelvo::SQLEngine::ETNodeVisitor* /*in_visitor*/) override
        {
        }

        Kelvo::SQLEngine::ETNodeType GetNodeType() const override
        {
            return static_cast<Kelvo::SQLEngine::ETNodeType>(m_kind);
        }

        std::size_t GetChildCount() const override
        {
            return 0;
        }

        Kelvo::SQLEngine::ETNode* GetChild(std::size_t /*in_index*/) override
        {
            return nullptr;
        }

        Kelvo::Support::kelvo_wstring GetLogString() const override
        {
            return Kelvo::Support::kelvo_wstring("TestExecutionRelation");
        }

        void Close() override
        {
        }

        bool IsOpen() const override
        {
            return false;
        }

        void Reset() override
        {
        }

        void Open(const Context& /*in_context*/) override
        {
        }

        Kelvo::DSI::IColumn* GetColumn(std::uint16_t in_column) const override
        {
            return m_columns->GetColumn(in_column);
        }

        Kelvo::DSI::IColumns* GetColumns() const override
        {
            return m_columns;
        }

        std::uint16_t GetColumnCount() const override
        {
            return m_columns->GetColumnCount();
        }

        bool GetRowCount(std::uint64_t& /*out_count*/) override
        {
            return false;
        }

        bool IsOffsetSupported() const override
        {
            return false;
        }

        bool RetrieveData(std::uint16_t /*in_column*/, Kelvo::SQLEngine::ETDataRequest& /*io_request*/) override
        {
            return false;
        }

        bool MarkCell(std::uint16_t /*in_column*/) override
        {
            return false;
        }

    protected:
        bool DoMove(const Kelvo::SQLEngine::ETMoveRequest& /*in_request*/) override
        {
            return false;
        }

    private:
        std::int32_t m_kind;
        Kelvo::DSI::IColumns* m_columns;
    };

    class AERelationalFixture : public AETreeFixture
    {
    protected:
        /// A data-engine table of the columns, under the name (catalog "c", schema "s").
        Kelvo::Support::SharedPtr<EngineTestTable> DsiTable(const std::vector<TestColumnSpec>& in_columns, const char16_t* in_name = u"t")
        {
            Kelvo::Support::SharedPtr<EngineTestTable> table(new EngineTestTable(m_connection->GetSqlTypeMetadataFactory(), in_columns));
            table->m_tableName = in_name;
            return table;
        }

        /// A table leaf over a new data-engine table; out_dsiTable receives that table.
        std::unique_ptr<AE::AETable> Table(
            const std::vector<TestColumnSpec>& in_columns,
            const char16_t* in_name = u"t",
            Kelvo::Support::SharedPtr<EngineTestTable>* out_dsiTable = nullptr)
        {
            Kelvo::Support::SharedPtr<EngineTestTable> table = DsiTable(in_columns, in_name);
            if (nullptr != out_dsiTable)
            {
                *out_dsiTable = table;
            }
            return std::make_unique<AE::AETable>(Kelvo::Support::SharedPtr<AE::DSIExtResultSet>(table.Get()));
        }

        /// One VALUES row.
        static std::unique_ptr<AE::AETableConstructor> Row(std::initializer_list<AE::AEValueExprPtr> in_values)
        {
            return std::make_unique<AE::AETableConstructor>(List(in_values));
        }

        /// A VALUES row of in_count integer literals.
        static std::unique_ptr<AE::AETableConstructor> WideRow(std::size_t in_count)
        {
            auto values = std::make_unique<AE::AEValueList>();
            const AE::AEValueExprPtr one = Literal(AE::PS_LITERAL_USINT, "1");
            for (std::size_t index = 0; index < in_count; ++index)
            {
                values->AddValue(AE::AEValueExprPtr(static_cast<AE::AEValueExpr*>(one->Clone())));
            }
            return std::make_unique<AE::AETableConstructor>(std::move(values));
        }
    };
}
