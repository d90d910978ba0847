// The catalog calls of a client that does not serve them: each refuses, naming itself.
#include "HiveClient/ITolvaHiveClient.h"

#include "HiveClient/TolvaQueryExecutionContext.h"

namespace Kelvo::Tolva
{
    using Support::kelvo_wstring;

    namespace
    {
        /// Never reached: RefuseKeyCall throws in every client. The compiler's flow check
        /// does not follow a virtual call's [[noreturn]], so the key calls end on this.
        std::unique_ptr<TolvaQueryExecutionContext> RefusedKeys()
        {
            // The null only satisfies the return type. The header of TolvaQueryExecutionContext is
            // included above because the deleter of std::unique_ptr needs the complete class.
            return nullptr;
        }
    }

    // The vector is left as the caller passed it, not even cleared, so a caller that catches the
    // refusal still holds its earlier entries.
    void ITolvaHiveClient::GetCatalogs(std::vector<std::string>&)
    {
        RefuseCall("GetCatalogs");
    }

    void ITolvaHiveClient::GetSchemaNames(const std::string&, const std::string&, std::vector<std::string>&)
    {
        RefuseCall("GetSchemaNames");
    }

    // Both key calls refuse through RefuseKeyCall instead of RefuseCall. As it is virtual, a
    // derived client can change the refusal of both in one place, but an override must still
    // throw: if it returned, the caller would get the null of RefusedKeys in place of a context.
    std::unique_ptr<TolvaQueryExecutionContext> ITolvaHiveClient::GetPrimaryKeys(const kelvo_wstring&,
                                                                                 const kelvo_wstring&,
                                                                                 const kelvo_wstring&,
                                                                                 DSI::IColumns*)
    {
        // The name is a plain literal that the compiler does not compare with the method, so
        // renaming a method means changing its text here too.
        RefuseKeyCall("GetPrimaryKeys");
        return RefusedKeys();
    }

    std::unique_ptr<TolvaQueryExecutionContext> ITolvaHiveClient::GetForeignKeys(const kelvo_wstring&,
                                                                                 const kelvo_wstring&,
                                                                                 const kelvo_wstring&,
                                                                                 const kelvo_wstring&,
                                                                                 const kelvo_wstring&,
                                                                                 const kelvo_wstring&,
                                                                                 DSI::IColumns*)
    {
        RefuseKeyCall("GetForeignKeys");
        // Keeps a return on the path the compiler believes reachable, as in GetPrimaryKeys.
        return RefusedKeys();
    }

    void ITolvaHiveClient::GetProcedures(const kelvo_wstring&,
                                         const kelvo_wstring&,
                                         const kelvo_wstring&,
                                         const kelvo_wstring&,
                                         bool,
                                         TolvaProcedureMetadataRows&)
    {
        RefuseCall("GetProcedures");
    }

    // A bool is due, yet nothing follows RefuseCall: running off the end of a non-void function is
    // undefined behaviour, so this relies on RefuseCall never returning. GetColumns relies on the
    // same.
    bool ITolvaHiveClient::GetTables(const kelvo_wstring&, const kelvo_wstring&, const kelvo_wstring&, TolvaCatalogMetadataCache&)
    {
        RefuseCall("GetTables");
    }

    // None of the three result vectors is touched before the refusal, so no partial list can reach
    // the caller.
    void ITolvaHiveClient::GetTableNames(std::vector<TolvaTableMetadata>&,
                                         std::vector<TolvaTableMetadata>&,
                                         std::vector<TolvaTableMetadata>&,
                                         const std::string&,
                                         const std::string&,
                                         const std::string&)
    {
        RefuseCall("GetTableNames");
    }

    bool ITolvaHiveClient::GetColumns(DSI::DSIResultSetColumns&,
                                      const kelvo_wstring&,
                                      const kelvo_wstring&,
                                      const kelvo_wstring&,
                                      const kelvo_wstring&,
                                      TolvaColumnRemarksMap*)
    {
        RefuseCall("GetColumns");
    }

    // The result columns stay untouched and the remarks map is not read, so a null map makes no
    // difference here.
    void ITolvaHiveClient::GetTableSchema(DSI::DSIResultSetColumns&,
                                          const kelvo_wstring&,
                                          const std::string&,
                                          const kelvo_wstring&,
                                          const kelvo_wstring&,
                                          TolvaColumnRemarksMap*)
    {
        RefuseCall("GetTableSchema");
    }
}
