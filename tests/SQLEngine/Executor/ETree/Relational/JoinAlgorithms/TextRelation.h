/*
 * Serves rows of nullable strings held in memory as a relation, and reads a column's value back
 * whole through the same piecewise interface. TextRelation keeps a cursor that starts before the
 * first row, so a move has to succeed before a cell is read. ReadWhole then asks for one piece
 * after another, moving the offset on by the bytes it already has, until RetrieveData answers that
 * nothing is left.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DSI/DSIResultSetColumns.h"
#include "SQLEngine/Common/ETDataRequest.h"
#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace Kelvo::SQLEngine::JoinTesting
{
    using Cell = std::optional<std::string>;
    using TextRow = std::vector<Cell>;

    /// A relation of character columns over rows of nullable strings; reads honour the
    /// request's offset and maximum size.
    class TextRelation : public ETRelationalExpr
    {
    public:
        // Takes over both the columns and the rows. Each row needs a cell for every column that is
        // read, since a missing one makes at() throw.
        TextRelation(std::unique_ptr<DSI::DSIResultSetColumns> in_columns, std::vector<TextRow> in_rows) :
            m_columns(std::move(in_columns)),
            m_rows(std::move(in_rows))
        {
        }

        void AcceptVisitor(ETNodeVisitor*) override
        {
        }
        ETNodeType GetNodeType() const override
        {
            return ET_NT_TABLE;
        }
        std::size_t GetChildCount() const override
        {
            return 0;
        }
        ETNode* GetChild(std::size_t) override
        {
            return nullptr;
        }
        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("TextRelation");
        }
        void Close() override
        {
        }
        bool IsOpen() const override
        {
            return true;
        }
        // Goes back before the first row. Open and Close leave the cursor alone, so this is what
        // allows a second pass.
        void Reset() override
        {
            m_position = -1;
        }
        void Open(const Context&) override
        {
        }
        DSI::IColumn* GetColumn(std::uint16_t in_column) const override
        {
            return m_columns->GetColumn(in_column);
        }
        DSI::IColumns* GetColumns() const override
        {
            return m_columns.get();
        }
        std::uint16_t GetColumnCount() const override
        {
            return m_columns->GetColumnCount();
        }
        bool GetRowCount(std::uint64_t& out_count) override
        {
            out_count = m_rows.size();
            return true;
        }
        bool IsOffsetSupported() const override
        {
            return false;
        }
        bool RetrieveData(std::uint16_t in_column, ETDataRequest& io_request) override
        {
            // Before the first move the position is -1, which turns into a huge index, so at()
            // throws instead of reading outside the rows. The same happens once the rows have run
            // out.
            const Cell& value = m_rows.at(static_cast<std::size_t>(m_position)).at(in_column);
            // NULL is passed as a null pointer. An empty string still has a pointer, with size 0,
            // which keeps the two apart.
            return SatisfyWith(io_request, value ? value->data() : nullptr,
                               value ? static_cast<std::uint32_t>(value->size()) : 0);
        }
        bool MarkCell(std::uint16_t) override
        {
            return false;
        }

    protected:
        // Steps one row forward whatever the request says. Two rows give true at positions 0 and
        // 1, then false at 2.
        bool DoMove(const ETMoveRequest&) override
        {
            return ++m_position < static_cast<std::int64_t>(m_rows.size());
        }

    private:
        std::unique_ptr<DSI::DSIResultSetColumns> m_columns;
        std::vector<TextRow> m_rows;
        std::int64_t m_position = -1;
    };

    /// The whole value of a column of a relation's current row, read in pieces of at most
    /// 70,000 bytes; nullopt for NULL.
    inline std::optional<std::string> ReadWhole(ETRelationalExpr& io_relation, std::uint16_t in_column, Support::SqlTypeMetadata* in_type)
    {
        ETDataRequest request(in_type, false);
        std::string read;
        bool more = true;
        while (more)
        {
            // A value of 150,000 bytes is read at offsets 0, 70,000 and 140,000, the last piece
            // having 10,000 bytes.
            request.SetOffset(static_cast<std::int64_t>(read.size()));
            request.SetMaxSize(70000);
            more = io_relation.RetrieveData(in_column, request);
            // NULL has to be ruled out before the buffer is read. An empty value passes this test
            // and comes back as an empty string, not nullopt.
            if (request.GetSqlData()->IsNull())
            {
                return std::nullopt;
            }
            read.append(static_cast<const char*>(request.GetSqlData()->GetBuffer()), request.GetSqlData()->GetLength());
        }
        return read;
    }
}
