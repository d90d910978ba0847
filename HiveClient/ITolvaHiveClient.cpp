/*
 * Gives the behaviour a service client has for operations it does not override. Operations that
 * must deliver a result or act on the session end in RefuseCall, which throws with the call's
 * name. Optional ones, such as breaking a wait or shelving a page, do nothing or return the answer
 * that promises least, so callers may use them on every client.
 */
#include "HiveClient/ITolvaHiveClient.h"

#include "Support/ErrorException.h"
#include "Support/LocalizableString.h"

namespace Kelvo::Tolva
{
    using Support::kelvo_wstring;

    // Never returns, which is why the value-returning methods below need no return statement after
    // it. The call name becomes the message's parameter: a refused Connect raises the text with
    // "Connect" in it.
    void ITolvaHiveClient::RefuseCall(const char* in_callName)
    {
        throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100, kelvo_wstring(u"TolvaClientCallNotAvailable"),
                                      {Support::LocalizableString(kelvo_wstring::CreateFromUTF8(in_callName))});
    }

    // An override may raise a more specific reason, but it must throw as well, since the
    // declaration promises no return.
    void ITolvaHiveClient::RefuseKeyCall(const char* in_callName)
    {
        RefuseCall(in_callName);
    }

    void ITolvaHiveClient::SendRollback()
    {
        RefuseCall("SendRollback");
    }

    void ITolvaHiveClient::SetAutocommit(bool)
    {
        RefuseCall("SetAutocommit");
    }

    void ITolvaHiveClient::AddSysEnvTableRowTorBuffer(const std::string&, const std::string&, TolvaRowSetBuffer&)
    {
        RefuseCall("AddSysEnvTableRowTorBuffer");
    }

    void ITolvaHiveClient::AsyncCancelQuery(TolvaQueryExecutionContext&)
    {
        RefuseCall("AsyncCancelQuery");
    }

    TolvaTCLIServiceIf* ITolvaHiveClient::Connect()
    {
        RefuseCall("Connect");
    }

    std::unique_ptr<TolvaQueryExecutionContext> ITolvaHiveClient::CreateQueryExecutionContext(
        const std::string&, std::atomic<bool>&, bool, DSI::IStatement*, TolvaResultColumnsHolder*, const std::string*)
    {
        RefuseCall("CreateQueryExecutionContext");
    }

    void ITolvaHiveClient::Execute(TolvaQueryExecutionContext&)
    {
        RefuseCall("Execute");
    }

    bool ITolvaHiveClient::FetchNext(TolvaRowSetBuffer&, TolvaQueryExecutionContext&)
    {
        RefuseCall("FetchNext");
    }

    // False is the cautious answer: the caller must then expect the fetch to wait on the server.
    bool ITolvaHiveClient::IsNextFetchLocal(const TolvaQueryExecutionContext&)
    {
        return false;
    }

    // Does nothing rather than refuse: an exception would reach the interrupting thread, not the
    // one that is fetching.
    void ITolvaHiveClient::InterruptFetch(TolvaQueryExecutionContext&)
    {
    }

    // No value means no known bound, which differs from 0, a wait with no time left.
    std::optional<std::uint64_t> ITolvaHiveClient::FetchWaitLeftMs(TolvaQueryExecutionContext&)
    {
        return std::nullopt;
    }

    bool ITolvaHiveClient::CancelFetchOnServer(TolvaQueryExecutionContext&)
    {
        return false;
    }

    void ITolvaHiveClient::ShelvePageBytes(TolvaRowSetBuffer&)
    {
    }

    void ITolvaHiveClient::InterruptExecute(TolvaQueryExecutionContext&)
    {
    }

    void ITolvaHiveClient::InterruptCatalogCall()
    {
    }

    const std::vector<std::string>& ITolvaHiveClient::GetFunctions()
    {
        RefuseCall("GetFunctions");
    }

    DSI::DSIResultSetColumns* ITolvaHiveClient::GetResultSetSchema(TolvaQueryExecutionContext&)
    {
        RefuseCall("GetResultSetSchema");
    }

    std::string ITolvaHiveClient::GetServerSideProperty(const std::string&)
    {
        RefuseCall("GetServerSideProperty");
    }

    // Refuses instead of returning false, which a caller would take as a real statement about the
    // row format.
    bool ITolvaHiveClient::IsNullCellInfosRequired()
    {
        RefuseCall("IsNullCellInfosRequired");
    }

    bool ITolvaHiveClient::IsRowParsingRequired()
    {
        RefuseCall("IsRowParsingRequired");
    }

    void ITolvaHiveClient::ParseCurrentRow(TolvaRowSetBuffer&, std::int64_t)
    {
        RefuseCall("ParseCurrentRow");
    }

    void ITolvaHiveClient::PrepareSysEnvResultBufferForDataRetrieval(TolvaRowSetBuffer&, TolvaQueryExecutionContext&)
    {
        RefuseCall("PrepareSysEnvResultBufferForDataRetrieval");
    }

    bool ITolvaHiveClient::GetResultSetSchemaWithLimitZeroQuery(TolvaQueryExecutionContext&)
    {
        RefuseCall("GetResultSetSchemaWithLimitZeroQuery");
    }

    void ITolvaHiveClient::Reconnect(const apache::thrift::transport::TTransportException&, bool)
    {
        RefuseCall("Reconnect");
    }

    void ITolvaHiveClient::ThrowOnFetchFailure(TolvaRowSetBuffer&)
    {
        RefuseCall("ThrowOnFetchFailure");
    }

    // Forwards to the one-argument form, so a client that overrides just that one serves both.
    // With neither overridden, the call ends in the refusal above. The context goes unused, as the
    // base has no heartbeat to stop.
    void ITolvaHiveClient::ThrowOnFetchFailure(TolvaRowSetBuffer& io_buffer, TolvaQueryExecutionContext&)
    {
        ThrowOnFetchFailure(io_buffer);
    }
}
