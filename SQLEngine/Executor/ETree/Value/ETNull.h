#pragma once

#include <cstddef>

#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "SQLEngine/Executor/ETree/Value/ETValueExpr.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    /// The NULL value (a CASE without ELSE ends in it).
    class ETNull : public ETValueExpr
    {
    public:
        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_NULL;
        }

        std::size_t GetChildCount() const override
        {
            return 0;
        }

        /// SEInvalidOperationException ("GetChild").
        ETNode* GetChild(std::size_t in_index) override;

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETNull");
        }

        bool RetrieveData(ETDataRequest& io_request) override;
    };

    /// A value computed once and served from a copy until the cache is invalidated: an
    /// operand that several comparisons read for one evaluation. Each of its readers opens
    /// and closes it: the operand is opened by the first and closed by the last, as an
    /// operand holding a subquery may be open only once.
    class ETCachedValueExpr : public ETValueExpr
    {
    public:
        /// SEInvalidArgumentException for a null operand.
        explicit ETCachedValueExpr(ETValueExprPtr in_operand);

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_CACHED_VALUE_EXPR;
        }

        std::size_t GetChildCount() const override
        {
            return 1;
        }

        ETNode* GetChild(std::size_t in_index) override;

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETCachedValueExpr");
        }

        void Open() override
        {
            InvalidateCache();
            if (0 == m_openCount)
            {
                m_operand->Open();
            }
            ++m_openCount;
        }

        /// A close without an open (a failed open's cleanup) closes the operand.
        void Close() override
        {
            InvalidateCache();
            if (1 < m_openCount)
            {
                --m_openCount;
                return;
            }
            m_openCount = 0;
            m_operand->Close();
        }

        bool IsOpen() const override
        {
            return m_operand->IsOpen();
        }

        void Reset() override
        {
            InvalidateCache();
            m_operand->Reset();
        }

        /// The whole value is read from the operand on the first call after an invalidation
        /// (into a holder of the caller's type); every call serves the caller's piece.
        bool RetrieveData(ETDataRequest& io_request) override;

        void InvalidateCache()
        {
            m_isCached = false;
        }

    private:
        ETValueExprPtr m_operand;
        ETDataRequest m_cache;
        bool m_isCached = false;
        std::size_t m_openCount = 0;
    };

    /// DEFAULT: marks the request instead of giving a value.
    class ETDefault : public ETValueExpr
    {
    public:
        void AcceptVisitor(ETNodeVisitor* in_visitor) override
        {
            KELVO_ASSERT_MSG(nullptr != in_visitor, "in_visitor");
            in_visitor->DefaultVisit(*this);
        }

        ETNodeType GetNodeType() const override
        {
            return ET_NT_DEFAULT;
        }

        std::size_t GetChildCount() const override
        {
            return 0;
        }

        /// SEInvalidOperationException ("GetChild").
        ETNode* GetChild(std::size_t in_index) override;

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETDefault");
        }

        void Close() override
        {
        }

        bool IsOpen() const override
        {
            return true;
        }

        void Reset() override
        {
        }

        bool RetrieveData(ETDataRequest& io_request) override
        {
            io_request.SetDefault(true);
            return false;
        }
    };
}
