#pragma once

#include <cstdint>
#include <memory>

#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"
#include "SQLEngine/Executor/ETree/Value/ETValueExpr.h"

namespace Kelvo::Support
{
    class SqlTypeMetadata;
}

namespace Kelvo::SQLEngine
{
    class MemScopeManager;

    /// A subquery used as one value. An uncorrelated one runs once per Open; a correlated one
    /// runs once per outer row, when its value is first asked for (offset 0), and the pieces
    /// of a long value come from the value kept from that run. More than one row raises
    /// 21000 ("InvalidValueSubQuery"); no row is NULL.
    class ETValueSubQuery : public ETValueExpr
    {
    public:
        /// Takes the subquery (null: SEInvalidArgumentException); the metadata of its column
        /// stays the caller's. A correlated subquery needs its scope manager (assertion
        /// "m_scopeManager") and marks its tree as nested.
        ETValueSubQuery(std::unique_ptr<ETRelationalExpr> in_operand, Support::SqlTypeMetadata* in_metadata, bool in_isCorrelated,
                        MemScopeManager* in_scopeManager);

        ~ETValueSubQuery() override;

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_VALUE_SUBQUERY;
        }

        std::size_t GetChildCount() const override
        {
            return 1;
        }

        ETNode* GetChild(std::size_t in_index) override;

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETValueSubQuery");
        }

        void Open() override;

        void Close() override
        {
            m_isOpen = false;
        }

        bool IsOpen() const override
        {
            return m_isOpen;
        }

        void Reset() override;

        bool RetrieveData(ETDataRequest& io_request) override;

        bool MarkCell() override
        {
            return false;
        }

    private:
        /// Runs the subquery into m_result: its one value, or NULL without a row.
        void Fetch();

        std::unique_ptr<ETRelationalExpr> m_operand;
        ETDataRequest m_result;
        bool m_isCorrelated;
        MemScopeManager* m_scopeManager;
        bool m_isOpen = false;
        /// A correlated value was fetched for the current outer row.
        bool m_hasValue = false;
    };
}
