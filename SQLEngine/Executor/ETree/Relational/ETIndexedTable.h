#pragma once

#include <memory>

#include "SQLEngine/Executor/ETree/Relational/ETTable.h"

namespace Kelvo::SQLEngine
{
    class ETBookmarkSource;

    /// A table scan that visits only the rows whose bookmarks a bookmark source delivers
    /// (bookmarks collected from index seeks, say). The source is opened and handed to the
    /// data-engine table at the first move and detached at Close. Forward only.
    class ETIndexedTable : public ETTable
    {
    public:
        /// A null bookmark source raises SEInvalidArgumentException.
        ETIndexedTable(
            Support::SharedPtr<DSIExtResultSet> in_table,
            bool in_supplyNullRow,
            std::unique_ptr<ETBookmarkSource> in_bookmarkSource);

        ~ETIndexedTable() override;

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_INDEXED_TABLE;
        }

        std::size_t GetChildCount() const override
        {
            return 1;
        }

        /// The bookmark source; SEInvalidArgumentException otherwise.
        ETNode* GetChild(std::size_t in_index) override;

        Support::kelvo_wstring GetLogString() const override;

        /// Forward only, else SEInvalidArgumentException.
        void Open(const Context& in_context) override;
        void Close() override;

        /// Unknown.
        bool GetRowCount(std::uint64_t& out_count) override;

        bool IsOffsetSupported() const override
        {
            return false;
        }

    protected:
        /// DSI_DIR_NEXT only, else SEInvalidArgumentException.
        bool DoMove(const ETMoveRequest& in_request) override;

    private:
        std::unique_ptr<ETBookmarkSource> m_bookmarkSource;
        bool m_isPositioned = false;
    };
}
