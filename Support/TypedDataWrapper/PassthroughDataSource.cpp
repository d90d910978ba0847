/*
 * Lends the caller's holder to the upstream for one request at a time. Each call points the
 * wrapper at that holder, copies the offset and size limit into a private request built around the
 * wrapper, lets the upstream fill it, and then finalizes or detaches. The wrapper and the private
 * request are reused from call to call, so calls on one object must not overlap.
 */
#include "Support/TypedDataWrapper/PassthroughDataSource.h"

#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/ISqlDataWrapper.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::Support
{
    PassthroughDataSource::PassthroughDataSource(
        IDataSource* in_upstream,
        std::unique_ptr<SqlData> in_wrapperHolder,
        ISqlDataWrapper* in_wrapper) :
        m_upstream(in_upstream),
        m_wrapperHolder(std::move(in_wrapperHolder)),
        m_wrapper(in_wrapper)
    {
        KELVO_ASSERT(in_upstream);
        KELVO_ASSERT(m_wrapperHolder);
        KELVO_ASSERT(in_wrapper);
        m_request.SetSqlData(m_wrapperHolder.get());
    }

    PassthroughDataSource::~PassthroughDataSource() = default;

    std::int64_t PassthroughDataSource::RetrieveData(DataRequest& io_dataRequest)
    {
        KELVO_ASSERT(io_dataRequest.GetSqlData());
        m_wrapper->SetWrapped(io_dataRequest.GetSqlData());
        m_request.SetOffset(io_dataRequest.GetOffset());
        m_request.SetMaxSize(io_dataRequest.GetMaxSize());
        // The holder and the private request outlive the call, so a null or default flag left by
        // the previous value would otherwise be taken for this one's.
        m_wrapperHolder->SetNull(false);
        m_request.SetDefault(false);

        std::int64_t answer = 0;
        try
        {
            answer = m_upstream->RetrieveData(m_request);
        }
        catch (...)
        {
            m_wrapper->DoFinalize();
            KELVO_RETHROW();
        }
        if (m_request.IsDefault())
        {
            // The default value has no bytes: nothing to hand over.
            m_wrapper->Detach();
            io_dataRequest.SetDefault(true);
            return 0;
        }
        m_wrapper->DoFinalize();
        return answer;
    }
}
