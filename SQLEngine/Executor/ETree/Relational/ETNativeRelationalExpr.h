#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"
#include "SQLEngine/Executor/ETree/Relational/ETForwardingColumns.h"
#include "SQLEngine/Executor/ETree/Value/ETValueList.h"
#include "Support/SharedPtr.h"

namespace Kelvo::Support
{
    class SqlTypeMetadata;
}

namespace Kelvo::SQLEngine
{
    class AENativeRelationalExpr;
    class DSIExtResultSet;

    /// A query in the data source's own dialect as a leaf of an execution tree. Every Open
    /// runs it anew through the data engine with the parameter values current at that time;
    /// the rows, bookmarks and counts are those of that execution's result. The columns are
    /// the ones the algebraic node promises, even when the result has more.
    class ETNativeRelationalExpr : public ETRelationalExpr
    {
    public:
        /// The node (not owned) outlives the operator; in_params holds one value per native
        /// parameter, in the node's parameter order. A null node or list, or a list of
        /// another size, raises SEInvalidArgumentException.
        ETNativeRelationalExpr(const AENativeRelationalExpr* in_node, ETValueListPtr in_params);

        ~ETNativeRelationalExpr() override;

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_NATIVE_RELATIONAL_EXPR;
        }

        std::size_t GetChildCount() const override
        {
            return m_params->GetChildCount();
        }

        /// The parameter value of the index (assertion "in_index < m_nodes.size()").
        ETNode* GetChild(std::size_t in_index) override
        {
            return m_params->GetChild(in_index);
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETNativeRelationalExpr");
        }

        /// Whether the query's own column types differ from those the node promises; when
        /// they do, GetTargetTypes holds the type each column converts to. A native query
        /// that answers yes without one entry per column raises SELogicErrorException.
        bool NeedsConversion();

        /// One entry per column, null for a column that needs no conversion; the types stay
        /// the operator's. Empty before NeedsConversion answered yes.
        std::vector<Support::SqlTypeMetadata*> GetTargetTypes() const;

        /// SELogicErrorException when already open. Executes with the current parameter
        /// values; a result that disagrees with the node raises SELogicErrorException. A
        /// failed Open leaves the operator closed.
        void Open(const Context& in_context) override;

        void Close() override;

        bool IsOpen() const override
        {
            return !m_result.IsNull();
        }

        /// Rewinds the same execution; SELogicErrorException when not open.
        void Reset() override;

        DSI::IColumn* GetColumn(std::uint16_t in_column) const override;

        DSI::IColumns* GetColumns() const override
        {
            return &m_columns;
        }

        std::uint16_t GetColumnCount() const override;

        /// False when not open.
        bool GetRowCount(std::uint64_t& out_count) override;

        /// SELogicErrorException when not open.
        bool IsOffsetSupported() const override;

        /// SEInvalidOperationException ("RetrieveData") when not open; a column the node
        /// does not have raises SEInvalidArgumentException.
        bool RetrieveData(std::uint16_t in_column, ETDataRequest& io_request) override;

        /// SEInvalidOperationException ("MarkCell") when not open.
        bool MarkCell(std::uint16_t in_column) override;

        std::uint32_t GetBookmarkSize() override
        {
            return m_bookmarkSize;
        }

        /// SELogicErrorException when not open.
        const void* GetBookmark() override;
        bool GotoBookmark(const void* in_bookmark) override;

    protected:
        /// SEInvalidOperationException ("DoMove") when not open.
        bool DoMove(const ETMoveRequest& in_request) override;

    private:
        /// Runs the query with the current parameter values and checks its result.
        void Execute();

        const AENativeRelationalExpr* m_node;
        ETValueListPtr m_params;
        Support::SharedPtr<DSIExtResultSet> m_result;
        std::uint32_t m_bookmarkSize = 0;
        std::vector<std::unique_ptr<Support::SqlTypeMetadata>> m_targetTypes;
        mutable ETForwardingColumns m_columns;
    };
}
