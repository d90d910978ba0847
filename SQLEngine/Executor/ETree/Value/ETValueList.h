#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "SQLEngine/Executor/ETree/ETNode.h"
#include "SQLEngine/Executor/ETree/Value/ETValueExpr.h"

namespace Kelvo::SQLEngine
{
    /// An ordered list of value expressions (an IN list, the arguments of a function, the
    /// values of a row). A node, not an expression: its owner holds it through AutoPtr.
    class ETValueList : public ETNode
    {
    public:
        ETValueList() = default;

        explicit ETValueList(std::vector<ETValueExprPtr> in_nodes) : m_nodes(std::move(in_nodes))
        {
        }

        void AddNode(ETValueExprPtr in_node);

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_VALUE_LIST;
        }

        std::size_t GetChildCount() const override
        {
            return m_nodes.size();
        }

        /// An index at or above the size is an assertion failure "in_index < m_nodes.size()".
        ETNode* GetChild(std::size_t in_index) override;

        Support::kelvo_wstring GetLogString() const override;

        bool IsEmpty() const
        {
            return m_nodes.empty();
        }

        /// Opens the elements in order; when one fails, the ones already opened are closed
        /// again, latest first, and the error goes on.
        void Open();

        /// Closes every element that is open.
        void Close();

        void Reset();

        bool IsOpen() const;
        bool IsOpen(std::size_t in_index) const;

        bool MarkCell(std::size_t in_index);

        bool RetrieveData(std::size_t in_index, ETDataRequest& io_request);

        void Update();

    private:
        std::vector<ETValueExprPtr> m_nodes;
    };

    using ETValueListPtr = std::unique_ptr<ETValueList>;
}
