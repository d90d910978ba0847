#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"

#include <algorithm>

#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Executor/ETree/ETCacheInvalidationListener.h"
#include "SQLEngine/Executor/ETree/ETTreeWalker.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    std::uint64_t ETRelationalExpr::Context::GetRowLimit() const
    {
        if (!m_hasRowLimit)
        {
            SETHROW_INVALID_OPR("GetRowLimit");
        }
        return m_rowLimit;
    }

    ETRelationalExpr::Closer::Closer(ETRelationalExpr& in_relationalExpr) : m_relationalExpr(in_relationalExpr)
    {
        KELVO_ASSERT(in_relationalExpr.IsOpen());
    }

    ETRelationalExpr::Closer::~Closer()
    {
        m_relationalExpr.Close();
    }

    ETRelationalExpr::ETRelationalExpr() = default;

    ETRelationalExpr::~ETRelationalExpr() = default;

    void ETRelationalExpr::PrepareBookmarks()
    {
        const std::size_t count = GetChildCount();
        for (std::size_t i = 0; i < count; ++i)
        {
            ETNode* child = GetChild(i);
            if (child->IsRelationalExpr())
            {
                static_cast<ETRelationalExpr*>(child)->PrepareBookmarks();
            }
        }
    }

    bool ETRelationalExpr::PassesColumnsThrough() const
    {
        const auto kind = static_cast<std::int32_t>(GetNodeType());
        return std::end(ET_MATERIALIZED_COLUMN_KINDS) !=
               std::find(std::begin(ET_MATERIALIZED_COLUMN_KINDS), std::end(ET_MATERIALIZED_COLUMN_KINDS), kind);
    }

    ETTable* ETRelationalExpr::GetAsTable()
    {
        SETHROW_INVALID_OPR("GetAsTable");
    }

    ETUpdatableRelationalExpr* ETRelationalExpr::GetAsUpdatableRelationalExpr()
    {
        SETHROW_INVALID_OPR("GetAsUpdatableRelationalExpr");
    }

    ETJoin* ETRelationalExpr::GetAsJoin()
    {
        SETHROW_INVALID_OPR("GetAsJoin");
    }

    bool ETRelationalExpr::GetDataNeeded(std::uint16_t /*in_column*/) const
    {
        return true;
    }

    void ETRelationalExpr::MarkAsNested()
    {
        if (m_isNested)
        {
            return;
        }
        for (ETTreeWalker walker(this); walker.HasMore();)
        {
            ETNode* node = walker.GetNext();
            if (node->IsRelationalExpr())
            {
                static_cast<ETRelationalExpr*>(node)->m_isNested = true;
            }
        }
    }

    bool ETRelationalExpr::Move(const ETMoveRequest& in_request)
    {
        const bool moved = DoMove(in_request);
        if (!m_listeners.empty())
        {
            NotifyCacheInvalidationListeners();
        }
        return moved;
    }

    void ETRelationalExpr::RegisterCacheInvalidationListener(ETCacheInvalidationListener* in_listener)
    {
        if (nullptr == in_listener)
        {
            SETHROW_INVALID_ARG();
        }
        if (m_listeners.end() == std::find(m_listeners.begin(), m_listeners.end(), in_listener))
        {
            m_listeners.push_back(in_listener);
        }
    }

    void ETRelationalExpr::NotifyCacheInvalidationListeners()
    {
        for (ETCacheInvalidationListener* listener : m_listeners)
        {
            listener->SetInvalidated(true);
        }
    }
}
