#include "DataEngine/TolvaFetchThread.h"

#include <exception>
#include <string>
#include <vector>

#include "Core/TolvaSettings.h"
#include "HiveClient/ITolvaHiveClient.h"
#include "HiveClient/TolvaQueryExecutionContext.h"
#include "HiveClient/TolvaRowSetBuffer.h"
#include "HiveClient/TolvaTCLIServiceUtils.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/LocalizableString.h"

namespace Kelvo::Tolva
{
    namespace
    {
        constexpr const char* FETCH_THREAD_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* FETCH_THREAD_CLASS = "QOFetchThread";

        [[noreturn]] void FetchThreadThrow(Support::DiagState in_state, const char16_t* in_key, const std::string& in_text)
        {
            std::vector<Support::LocalizableString> parameters;
            parameters.emplace_back(Support::kelvo_wstring::CreateFromUTF8(in_text));
            throw Support::ErrorException(in_state, 100, Support::kelvo_wstring(in_key), parameters);
        }
    }

    TolvaFetchThread::TolvaFetchThread(TolvaQueryExecutionContext* in_context,
                                       ITolvaHiveClient* in_client,
                                       Support::ILogger* in_logger,
                                       const TolvaSettings& in_settings) :
        m_context(in_context),
        m_client(in_client),
        m_logger(in_logger),
        m_settings(&in_settings)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, FETCH_THREAD_NAMESPACE, FETCH_THREAD_CLASS);
        m_buffers[0] = TolvaRowSetBuffer::CreateRowSetBuffer(m_logger, in_settings, true);
        m_buffers[1] = TolvaRowSetBuffer::CreateRowSetBuffer(m_logger, in_settings, true);
        m_free.Up();
    }

    TolvaFetchThread::~TolvaFetchThread()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, FETCH_THREAD_NAMESPACE, FETCH_THREAD_CLASS);
        Stop();
        if (m_isFetching.load())
        {
            // A server that never answers would hold the join for ever: ask it to drop the
            // operation, then break the wait on the transport.
            try
            {
                m_client->AsyncCancelQuery(*m_context);
            }
            catch (...)
            {
                // The interrupt below ends the wait whatever the cancel did.
            }
            m_client->InterruptFetch(*m_context);
        }
        Join();
    }

    void TolvaFetchThread::OnStop()
    {
        m_free.Up();
    }

    void TolvaFetchThread::Run()
    {
        while (IsRunning())
        {
            m_free.Down();
            if (!IsRunning())
            {
                break;
            }
            TolvaRowSetBuffer& buffer = *m_buffers[m_producerIndex.load()];
            m_errors[m_producerIndex.load()] = nullptr;
            if (m_context->GetCancelFlag().load())
            {
                buffer.m_hasRows = false;
            }
            else
            {
                m_isFetching = true;
                try
                {
                    if (!m_client->FetchNext(buffer, *m_context))
                    {
                        buffer.m_hasRows = false;
                    }
                }
                catch (...)
                {
                    // No exception crosses the thread: the reader raises the copy.
                    buffer.m_hasRows = false;
                    m_errors[m_producerIndex.load()] = std::current_exception();
                }
                m_isFetching = false;
            }
            if (!buffer.m_hasRows)
            {
                Stop();
            }
            else
            {
                m_producerIndex = static_cast<std::uint8_t>(1 - m_producerIndex.load());
            }
            m_filled.Up();
        }
    }

    bool TolvaFetchThread::GetNextBuffer(TolvaRowSetBuffer*& io_currentBuffer)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, FETCH_THREAD_NAMESPACE, FETCH_THREAD_CLASS);
        if (IsRunning())
        {
            m_filled.Down();
        }
        const std::uint8_t index = m_consumerIndex;
        io_currentBuffer = m_buffers[index].get();
        if (m_errors[index])
        {
            std::rethrow_exception(m_errors[index]);
        }
        ThrowOnFetchFailure(*io_currentBuffer, m_logger, m_settings);
        if (!io_currentBuffer->m_hasRows)
        {
            return false;
        }
        m_consumerIndex = static_cast<std::uint8_t>(1 - index);
        if (m_consumerIndex == m_producerIndex.load())
        {
            m_free.Up();
        }
        return true;
    }

    bool TolvaFetchThread::HasFetchFailure(const TolvaRowSetBuffer& in_buffer)
    {
        return in_buffer.HasFetchFailure() || in_buffer.m_hasBulkFetchError || !IsSuccessStatus(in_buffer.m_fetchResultsResp.status);
    }

    void TolvaFetchThread::ThrowOnFetchFailure(const TolvaRowSetBuffer& in_buffer,
                                               Support::ILogger* in_logger,
                                               const TolvaSettings* in_settings)
    {
        if (in_buffer.m_hasConnectionError)
        {
            FetchThreadThrow(Support::DIAG_COMM_LINK_FAILURE, u"TolvaConnFailedWithError",
                             in_buffer.m_connectionErrorMessage);
        }
        if (in_buffer.m_hasBulkFetchError)
        {
            throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100, Support::kelvo_wstring(u"TolvaMoveToNextRowBatchError"));
        }
        const apache::hive::service::cli::thrift::TStatus& status = in_buffer.m_fetchResultsResp.status;
        if (!IsSuccessStatus(status))
        {
            TolvaTCLIServiceUtils::ThrowOnNotSuccess(status, "FetchResults", in_logger, in_settings);
        }
        if (in_buffer.m_hasSaslBufferError || in_buffer.m_hasUnexpectedError)
        {
            FetchThreadThrow(Support::DIAG_COMM_LINK_FAILURE, u"TolvaConnFailedWithError",
                             in_buffer.m_hasSaslBufferError ? "the SASL receive buffer was exceeded"
                                                            : "an unexpected failure ended the fetch");
        }
    }
}
