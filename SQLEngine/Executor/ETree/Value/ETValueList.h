#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "SQLEngine/Executor/ETree/ETNode.h"
#include "SQLEngine/Executor/ETree/Value/ETNodeListT.h"
#include "SQLEngine/Executor/ETree/Value/ETValueExpr.h"

namespace Kelvo::SQLEngine
{
    /// An ordered list of value expressions (an IN list, the arguments of a function, the
    /// values of a row). A node, not an expression: its owner holds it through AutoPtr.
    class ETValueList : public ETNodeListT<ETNode, ETValueExpr>
    {
    public:
        ETValueList() = default;

        /// SEInvalidArgumentException for a null element.
        explicit ETValueList(std::vector<ETValueExprPtr> in_nodes) : ETNodeListT(std::move(in_nodes))
        {
        }

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_VALUE_LIST;
        }

        Support::kelvo_wstring GetLogString() const override;

        void Reset();

        bool IsOpen() const;
        bool IsOpen(std::size_t in_index) const;

        bool MarkCell(std::size_t in_index);

        bool RetrieveData(std::size_t in_index, ETDataRequest& io_request);

        void Update();
    };

    using ETValueListPtr = std::unique_ptr<ETValueList>;
}
