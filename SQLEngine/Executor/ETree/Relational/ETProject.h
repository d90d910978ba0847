#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "SQLEngine/Common/ETDataRequest.h"
#include "SQLEngine/Executor/ETree/Relational/ETUnaryRelationalExpr.h"
#include "SQLEngine/Executor/ETree/Value/ETValueList.h"

namespace Kelvo::SQLEngine
{
    /// The SELECT list: for each row of the operand, the values of the projection list.
    class ETProject : public ETUnaryRelationalExpr
    {
    public:
        /// Takes the operand and the list; the column descriptions (the AE projection list)
        /// stay the caller's. A null operand or list raises SEInvalidArgumentException.
        ETProject(std::unique_ptr<ETRelationalExpr> in_operand, ETValueListPtr in_projectionList, DSI::IColumns* in_columns);

        /// The list goes first, then the operand.
        ~ETProject() override;

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_PROJECT;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETProject");
        }

        std::size_t GetChildCount() const override
        {
            return 2;
        }

        /// 0 the operand, 1 the projection list; others raise SEInvalidArgumentException.
        ETNode* GetChild(std::size_t in_index) override;

        /// The list first; when the operand fails to open, the list is closed again.
        void Open(const Context& in_context) override;
        bool IsOpen() const override;
        void Close() override;
        /// Assertion "IsOpen()".
        void Reset() override;

        DSI::IColumn* GetColumn(std::uint16_t in_column) const override;
        DSI::IColumns* GetColumns() const override;
        /// A list longer than 65535 raises the number-cast error.
        std::uint16_t GetColumnCount() const override;

        /// Every output column is computed here: needed.
        bool GetDataNeeded(std::uint16_t /*in_column*/) const override
        {
            return true;
        }

        bool RetrieveData(std::uint16_t in_column, ETDataRequest& io_request) override
        {
            if ((in_column < m_keptValues.size()) && m_keptValues[in_column]) [[unlikely]]
            {
                return RetrieveKeptValue(in_column, io_request);
            }
            return m_projectionList->RetrieveData(in_column, io_request);
        }

        bool MarkCell(std::uint16_t in_column) override
        {
            return m_projectionList->MarkCell(in_column);
        }

        /// The items computed once when the projection opens (the statement's execution),
        /// so that one which fails (a cast of a literal the type refuses) fails the execution
        /// as the server's does, not the first fetch; the value is kept and handed to every
        /// row asked for it in that type until the projection closes (each opening computes
        /// it anew). Each item with the type it is read as; the types stay the caller's.
        void SetValuesOfTheExecution(std::vector<std::pair<std::uint16_t, Support::SqlTypeMetadata*>> in_items)
        {
            m_valuesOfTheExecution = std::move(in_items);
        }

    protected:
    private:
        /// The kept value of the item, piecewise as asked; an item asked for in another type
        /// is computed as any other.
        bool RetrieveKeptValue(std::uint16_t in_column, ETDataRequest& io_request);

        ETValueListPtr m_projectionList;
        DSI::IColumns* m_columns;
        std::vector<std::pair<std::uint16_t, Support::SqlTypeMetadata*>> m_valuesOfTheExecution;
        /// By column, the value computed at the opening; null for every other column.
        std::vector<std::unique_ptr<ETDataRequest>> m_keptValues;
    };
}
