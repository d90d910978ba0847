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
    /// An execution relation of a chosen kind over a list of columns.
    class TestExecutionRelation : public AE::ETRelationalExpr
    {
    public:
        TestExecutionRelation(std::int32_t in_kind, Kelvo::DSI::IColumns* in_columns) : m_kind(in_kind), m_columns(in_columns)
        {
        }

        std::int32_t GetNodeKind() const override
        {
            return m_kind;
        }

        Kelvo::DSI::IColumn* GetColumn(std::uint16_t in_column) const override
        {
            return m_columns->GetColumn(in_column);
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
