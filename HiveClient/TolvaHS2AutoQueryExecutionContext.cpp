/*
 * Fills the Thrift requests of one HiveServer2 operation and sees that the operation is closed on
 * the server when its context goes. The context's destructor sends nothing for the execute handle
 * itself: it sets the flag and the time bound of its holder member, whose own destructor runs
 * afterwards and sends the close. A catalog context first closes the handle of its own response,
 * then the base destructor follows. They share the client's connection slot, which a close that
 * was given up on leaves empty, so a later close finds no connection and sends nothing.
 */
#include "HiveClient/TolvaHS2AutoQueryExecutionContext.h"

#include "DriverCommon/TolvaSettings.h"
#include "HiveClient/TolvaResultDownloadContext.h"
#include "DSI/DSIResultSetColumns.h"
#include "HiveClient/TolvaHiveClientUtils.h"
#include "HiveClient/TolvaHiveCxnFactory.h"
#include "HiveClient/TolvaSocketTimeoutBound.h"
#include "HiveClient/TolvaDataRetrieverFactory.h"
#include "HiveClient/TolvaHiveCxnPool.h"
#include "HiveClient/TolvaTCLIServiceIf.h"
#include "HiveClient/TolvaTCLIServiceUtils.h"
#include "Support/KelvoLogging.h"

namespace Kelvo::Tolva
{
    namespace thrift = apache::hive::service::cli::thrift;

    namespace
    {
        constexpr const char* HS2_CONTEXT_LOG_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* HS2_CONTEXT_LOG_CLASS = "TolvaHS2AutoQueryExecutionContext";

        // Leading blanks are skipped and case is ignored, so "  insert into t" counts. For a text
        // of blanks alone the remaining length is 0.
        bool ContextIsInsert(const kelvo_string& in_text)
        {
            std::size_t first = 0;
            while ((first < in_text.size()) && Support::IsBlank(in_text[first]))
            {
                ++first;
            }
            return Support::StartsWithNoCase(in_text.data() + first, in_text.size() - first, "INSERT", 6);
        }
    }

    TolvaTCLIServiceIf* GetCxnInSlot(const TolvaBackendCxnSlot* in_slot)
    {
        // A null slot pointer and an empty slot give the same null, so callers need one test for
        // both.
        return ((nullptr != in_slot) && *in_slot) ? (*in_slot)->GetCxn() : nullptr;
    }

    TolvaOperationHandleHolder::~TolvaOperationHandleHolder()
    {
        // Looked up now, not at construction: the slot may have been filled or emptied since the
        // holder was made.
        TolvaTCLIServiceIf* const cxn = GetCxnInSlot(m_slot);
        if (!m_mustClose || (nullptr == cxn))
        {
            return;
        }
        // Declared outside the block because the deadline object must end while the connection it
        // was made from is still in the slot; only then may the connection be discarded.
        bool isGivenUp = false;
        {
            // A server that holds the reply holds the application's close no longer than the
            // statement's query time-out: the transport's own deadline ends the wait, so a
            // close starts no thread. Given up only when that deadline ended it, as the
            // transport tells: another failure leaves no reply on its way.
            const TolvaReplyDeadline deadline(*cxn, m_socketTimeoutMs, m_closeBoundMs);
            isGivenUp = !CloseOperationNoThrow(m_handle, cxn, m_logger) && deadline.IsTimedOut();
        }
        if (!isGivenUp || !*m_slot)
        {
            return;
        }
        // An exception leaving a destructor would end the process, so a failing discard is
        // swallowed.
        try
        {
            // Given up: its reply may still come, so the connection carries no other request.
            TolvaHiveCxnPool& pool = (*m_slot)->GetPool();
            pool.Discard(std::move(*m_slot));
        }
        catch (...)
        {
            // Gone from the slot either way.
        }
    }

    void TolvaOperationHandleHolder::BoundBy(DSI::IStatement* in_statement, const TolvaSettings& in_settings)
    {
        // This only ever turns m_mustClose off. A caller that decides the flag itself must do so
        // before this call, or it would bring back a close that has no time left.
        const std::optional<std::uint64_t> boundMs = TolvaHiveClientUtils::GetCloseBoundMs(in_statement, in_settings, m_logger);
        if (!boundMs)
        {
            // A connect's close with no time left is not sent.
            m_mustClose = false;
        }
        // With no bound the 0 stored here is not used, since no close is sent.
        m_closeBoundMs = boundMs.value_or(0);
        m_socketTimeoutMs = SocketTimeoutMilliseconds(in_settings.m_socketTimeout);
    }

    void TolvaOperationHandleHolder::CloseWithin(const thrift::TOperationHandle& in_handle,
                                                 TolvaBackendCxnSlot* in_slot,
                                                 DSI::IStatement* in_statement,
                                                 const TolvaSettings& in_settings,
                                                 Support::ILogger* in_logger)
    {
        // The close is sent at the end of this scope by the holder's destructor; its m_mustClose
        // starts out true, so only BoundBy can prevent it.
        TolvaOperationHandleHolder close(in_handle, in_slot, in_logger);
        close.BoundBy(in_statement, in_settings);
    }

    // The holder is bound to the handle inside m_executeResponse by reference, so it sees the
    // handle that the execute reply fills in later. m_executeResponse is declared before the
    // holder and so outlives it; swapping the two members would leave the close reading a
    // destroyed handle.
    TolvaHS2AutoQueryExecutionContext::TolvaHS2AutoQueryExecutionContext(TolvaBackendCxnSlot* in_slot,
                                                                         TolvaSettings& in_settings,
                                                                         const kelvo_string& in_statementText,
                                                                         std::atomic<bool>& in_cancelFlag,
                                                                         Support::ILogger* in_logger,
                                                                         DSI::IStatement* in_statement,
                                                                         bool in_isNoResultSet,
                                                                         TolvaResultColumnsHolder* in_holder,
                                                                         const kelvo_string* in_originalQuery,
                                                                         const kelvo_string* in_describeSchema,
                                                                         const kelvo_string* in_describeTable)
        : TolvaQueryExecutionContext(in_cancelFlag, in_isNoResultSet, in_statement, in_holder, in_originalQuery),
          m_operationHandle(m_executeResponse.operationHandle, in_slot, in_logger),
          m_settings(in_settings),
          m_logger(in_logger),
          m_slot(in_slot)
    {
        // The names are taken as a pair; with just one of them given, both stay empty.
        if ((nullptr != in_describeSchema) && (nullptr != in_describeTable))
        {
            m_describeSchema = *in_describeSchema;
            m_describeTable = *in_describeTable;
        }
        m_isDownloadResultFileAsync = m_settings.m_isDownloadResultFileAsync;
        // Setting the empty map marks the optional field as present, so it is sent rather than
        // left out.
        m_executeRequest.__set_confOverlay({});
        TolvaTCLIServiceUtils::SetExecStmtDirectResultReq(m_executeRequest, m_settings, m_logger);
        m_executeRequest.__set_statement(in_statementText);
        if (in_isNoResultSet)
        {
            m_isInsert = ContextIsInsert(in_statementText);
        }
        m_fetchRequest.__set_maxRows(m_settings.m_rowsFetchedPerBlock);
        // Without Arrow the byte limit stays unset and the row count alone bounds a fetch.
        if (m_settings.m_enableArrow)
        {
            m_fetchRequest.__set_maxBytes(static_cast<std::int64_t>(m_settings.m_maxBytesPerFetchReq));
        }
        m_fetchRequest.__set_orientation(thrift::TFetchOrientation::FETCH_NEXT);
    }

    TolvaHS2AutoQueryExecutionContext::~TolvaHS2AutoQueryExecutionContext()
    {
        KELVO_LOG_TRACE(m_logger, HS2_CONTEXT_LOG_NAMESPACE, HS2_CONTEXT_LOG_CLASS, "%s",
                        "~TolvaHS2AutoQueryExecutionContext");
        // When the direct results already carried the close, a second one would name an operation
        // the server no longer has.
        if (!m_hasDirectCloseOperation)
        {
            // An empty guid means that no handle was ever received. The flag is set before
            // BoundBy, which may still clear it.
            m_operationHandle.m_mustClose = !m_executeResponse.operationHandle.operationId.guid.empty() && m_isExecuted &&
                                            (nullptr != GetCxnInSlot(m_slot));
            m_operationHandle.BoundBy(BoundingStatement(), m_settings);
        }
        else
        {
            // The holder's flag starts out true, so it has to be cleared here.
            m_operationHandle.m_mustClose = false;
        }
    }

    template <typename TResponse>
    TolvaHS2AutoQueryExecutionContextForMetadata<TResponse>::TolvaHS2AutoQueryExecutionContextForMetadata(
        TolvaBackendCxnSlot* in_slot,
        TolvaSettings& in_settings,
        const kelvo_string& in_statementText,
        std::atomic<bool>& in_cancelFlag,
        Support::ILogger* in_logger)
        : TolvaHS2AutoQueryExecutionContext(in_slot, in_settings, in_statementText, in_cancelFlag, in_logger, nullptr,
                                            false, nullptr, nullptr)
    {
        KELVO_LOG_TRACE(in_logger, HS2_CONTEXT_LOG_NAMESPACE, "TolvaHS2AutoQueryExecutionContextForMetadata", "%s",
                        "TolvaHS2AutoQueryExecutionContextForMetadata");
    }

    // Runs before the base destructor, while the slot, settings and logger members still exist. It
    // closes the handle of the catalog response; the base then deals with the execute response's
    // handle, which is a separate one.
    template <typename TResponse>
    TolvaHS2AutoQueryExecutionContextForMetadata<TResponse>::~TolvaHS2AutoQueryExecutionContextForMetadata()
    {
        if (this->m_hasDirectCloseOperation || !this->m_isExecuted || (nullptr == GetCxnInSlot(this->m_slot)))
        {
            return;
        }
        // A catalog result's close is held no longer than a statement's.
        TolvaOperationHandleHolder::CloseWithin(m_response.operationHandle, this->m_slot, this->BoundingStatement(),
                                                this->m_settings, this->m_logger);
    }

    // The member definitions live in this source file, so each response type used elsewhere needs
    // its instantiation here; a new catalog call without one fails to link.
    template class TolvaHS2AutoQueryExecutionContextForMetadata<thrift::TGetCatalogsResp>;
    template class TolvaHS2AutoQueryExecutionContextForMetadata<thrift::TGetSchemasResp>;
    template class TolvaHS2AutoQueryExecutionContextForMetadata<thrift::TGetTablesResp>;
    template class TolvaHS2AutoQueryExecutionContextForMetadata<thrift::TGetColumnsResp>;
    template class TolvaHS2AutoQueryExecutionContextForMetadata<thrift::TGetPrimaryKeysResp>;
    template class TolvaHS2AutoQueryExecutionContextForMetadata<thrift::TGetCrossReferenceResp>;
}
