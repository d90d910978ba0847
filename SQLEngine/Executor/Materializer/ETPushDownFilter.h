#pragma once

namespace Kelvo::SQLEngine
{
    class AEBooleanExpr;

    /// One offered conjunct of a filter. The receiver that evaluates it itself marks it pushed
    /// down; the flag never clears, so a filter offered to several containers stays accepted.
    class ETPushDownFilter
    {
    public:
        /// The conjunct is borrowed; null raises SEInvalidArgumentException.
        explicit ETPushDownFilter(AEBooleanExpr* in_filter);

        virtual ~ETPushDownFilter() = default;

        virtual AEBooleanExpr* GetFilter() const
        {
            return m_filter;
        }

        virtual void SetPushedDown()
        {
            m_wasPushedDown = true;
        }

        virtual bool WasPushedDown() const
        {
            return m_wasPushedDown;
        }

    private:
        AEBooleanExpr* m_filter;
        bool m_wasPushedDown = false;
    };
}
