#pragma once

#include "SQLEngine/Executor/Materializer/IPushDownFilter.h"

namespace Kelvo::SQLEngine
{
    /// One offered conjunct of a filter, with its own mark; a filter offered to several
    /// containers stays accepted once one receiver took it.
    class ETPushDownFilter : public IPushDownFilter
    {
    public:
        /// The conjunct is borrowed; null raises SEInvalidArgumentException.
        explicit ETPushDownFilter(AEBooleanExpr* in_filter);

        ~ETPushDownFilter() override = default;

        AEBooleanExpr* GetFilter() const override
        {
            return m_filter;
        }

        void SetPushedDown() override
        {
            m_wasPushedDown = true;
        }

        bool WasPushedDown() const override
        {
            return m_wasPushedDown;
        }

    private:
        AEBooleanExpr* m_filter;
        bool m_wasPushedDown = false;
    };
}
