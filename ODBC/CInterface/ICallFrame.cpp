#include "ODBC/CInterface/ICallFrame.h"

#include <atomic>

#include "ODBC/CInterface/CallFrame.h"

namespace Kelvo::ODBC
{
    namespace
    {
        // Never destroyed: exports may run while the process exits.
        std::atomic<CallFrame*> s_installedFrame{nullptr};

        CallFrame& DefaultFrame()
        {
            static auto* const s_frame = new CallFrame();
            return *s_frame;
        }
    }

    CallFrame& GetCallFrame()
    {
        CallFrame* const installed = s_installedFrame.load(std::memory_order_acquire);
        return (nullptr == installed) ? DefaultFrame() : *installed;
    }

    CallFrame* SetCallFrame(CallFrame* in_frame)
    {
        return s_installedFrame.exchange(in_frame, std::memory_order_acq_rel);
    }
}
