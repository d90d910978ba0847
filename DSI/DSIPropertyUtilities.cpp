/*
 * Treats several connection properties as one yes/no feature, so that callers need not know which
 * keys belong together. The setters write a whole group in a fixed order, and the Has functions
 * read back the properties that decide the answer. Nothing is stored here: the state lives in the
 * connection, which must not be null. The groups are written by separate SetProperty calls, so an
 * exception in the middle leaves the earlier values changed.
 */
#include "DSI/DSIPropertyUtilities.h"

#include "DSI/DSIConnProperties.h"
#include "DSI/IConnection.h"
#include "Support/AttributeData.h"
#include "Support/Assertions.h"

namespace Kelvo::DSI
{
    using Support::AttributeData;
    using Support::kelvo_wstring;

    namespace
    {
        void SetText(IConnection* in_connection, std::int32_t in_key, const char16_t* in_text)
        {
            in_connection->SetProperty(in_key, AttributeData::MakeNewWStringAttributeData(kelvo_wstring(in_text)));
        }

        void SetEmptyText(IConnection* in_connection, std::int32_t in_key)
        {
            in_connection->SetProperty(in_key, AttributeData::MakeNewWStringAttributeData(kelvo_wstring::GetEmptyString()));
        }

        /// A NULL text counts as empty.
        bool IsEmptyText(IConnection* in_connection, std::int32_t in_key)
        {
            // Reads through the wide string getter, so it fits properties stored as wide text, as
            // SetText and SetEmptyText do.
            return 0 == in_connection->GetProperty(in_key)->GetWStringValue().GetLength();
        }

        bool IsText(IConnection* in_connection, std::int32_t in_key, const char16_t* in_text)
        {
            return kelvo_wstring(in_text) == in_connection->GetProperty(in_key)->GetWStringValue();
        }
    }

    bool DSIPropertyUtilities::HasCatalogSupport(IConnection* in_connection)
    {
        KELVO_ASSERT(in_connection);
        // The tests stop at the first one that fails, so a name of "N" answers false without
        // reading term or usage. Any name other than "N" passes the first test, even an empty one.
        return !IsText(in_connection, DSI_CONN_CATALOG_NAME, u"N") && !IsEmptyText(in_connection, DSI_CONN_CATALOG_TERM) &&
               (0 != in_connection->GetProperty(DSI_CONN_CATALOG_USAGE)->GetUInt32Value());
    }

    bool DSIPropertyUtilities::HasSchemaSupport(IConnection* in_connection)
    {
        KELVO_ASSERT(in_connection);
        // Either property alone can switch the feature off: a term with usage 0 counts as
        // unsupported, and so does an empty term with a usage of 31.
        return !IsEmptyText(in_connection, DSI_CONN_SCHEMA_TERM) &&
               (0 != in_connection->GetProperty(DSI_CONN_SCHEMA_USAGE)->GetUInt32Value());
    }

    bool DSIPropertyUtilities::HasStoredProcedureSupport(IConnection* in_connection)
    {
        KELVO_ASSERT(in_connection);
        // Stricter than the catalog test: here the flag must equal "Y", so an empty or unexpected
        // text means no support.
        return !IsEmptyText(in_connection, DSI_CONN_PROCEDURE_TERM) && IsText(in_connection, DSI_CONN_PROCEDURES, u"Y");
    }

    void DSIPropertyUtilities::SetCatalogSupport(IConnection* in_connection, bool in_isSupported)
    {
        KELVO_ASSERT_MSG(nullptr != in_connection, "%s", "NULL != in_connection");
        if (in_isSupported)
        {
            SetText(in_connection, DSI_CONN_CATALOG_NAME, u"Y");
            SetText(in_connection, DSI_CONN_CATALOG_TERM, u"catalog");
            // Written last: coming from the unsupported state, HasCatalogSupport stays false until
            // this value is stored. It must be a UInt32, the type that function reads, and must
            // not be 0.
            in_connection->SetProperty(DSI_CONN_CATALOG_USAGE, AttributeData::MakeNewUInt32AttributeData(31));
        }
        else
        {
            // This first write already makes HasCatalogSupport answer false, before term and usage
            // are cleared.
            SetText(in_connection, DSI_CONN_CATALOG_NAME, u"N");
            SetEmptyText(in_connection, DSI_CONN_CATALOG_TERM);
            in_connection->SetProperty(DSI_CONN_CATALOG_USAGE, AttributeData::MakeNewUInt32AttributeData(0));
        }
    }

    void DSIPropertyUtilities::SetSchemaSupport(IConnection* in_connection, bool in_isSupported)
    {
        KELVO_ASSERT_MSG(nullptr != in_connection, "%s", "NULL != in_connection");
        if (in_isSupported)
        {
            SetText(in_connection, DSI_CONN_SCHEMA_TERM, u"schema");
            in_connection->SetProperty(DSI_CONN_SCHEMA_USAGE, AttributeData::MakeNewUInt32AttributeData(31));
            // Stored as a 16-bit value, unlike the 32-bit usage. HasSchemaSupport does not look at
            // it, so it has to be kept in step with the other two here.
            in_connection->SetProperty(DSI_CONN_MAX_SCHEMA_NAME_LEN, AttributeData::MakeNewUInt16AttributeData(256));
        }
        else
        {
            SetEmptyText(in_connection, DSI_CONN_SCHEMA_TERM);
            in_connection->SetProperty(DSI_CONN_SCHEMA_USAGE, AttributeData::MakeNewUInt32AttributeData(0));
            in_connection->SetProperty(DSI_CONN_MAX_SCHEMA_NAME_LEN, AttributeData::MakeNewUInt16AttributeData(0));
        }
    }

    void DSIPropertyUtilities::SetStoredProcedureSupport(IConnection* in_connection, bool in_isSupported)
    {
        KELVO_ASSERT_MSG(nullptr != in_connection, "%s", "NULL != in_connection");
        if (in_isSupported)
        {
            SetText(in_connection, DSI_CONN_PROCEDURE_TERM, u"procedure");
            // Comes after the term, so a group that was off counts as supported once both values
            // are in place.
            SetText(in_connection, DSI_CONN_PROCEDURES, u"Y");
        }
        else
        {
            SetEmptyText(in_connection, DSI_CONN_PROCEDURE_TERM);
            SetText(in_connection, DSI_CONN_PROCEDURES, u"N");
        }
    }

    void DSIPropertyUtilities::SetReadOnly(IConnection* in_connection, bool in_isReadOnly)
    {
        KELVO_ASSERT_MSG(nullptr != in_connection, "%s", "NULL != in_connection");
        // Read-only is announced through the data source property alone: the access mode
        // stays read-write so that applications may still ask for either.
        in_connection->SetProperty(DSI_CONN_ACCESS_MODE, AttributeData::MakeNewUInt32AttributeData(0));
        // Written for both answers, so a later call with false takes back an earlier "Y".
        SetText(in_connection, DSI_CONN_DATA_SOURCE_READ_ONLY, in_isReadOnly ? u"Y" : u"N");
    }

    void DSIPropertyUtilities::SetTransactionSupport(IConnection* in_connection, std::uint16_t in_txnLevel)
    {
        KELVO_ASSERT_MSG(nullptr != in_connection, "%s", "NULL != in_connection");
        // The parameter is a plain 16-bit number and not the enumeration, so the compiler lets
        // other values through. A level of 5, for example, fails here before the property is
        // touched.
        KELVO_ASSERT((DSI_TC_NONE == in_txnLevel) || (DSI_TC_DML == in_txnLevel) || (DSI_TC_DDL_COMMIT == in_txnLevel) ||
                     (DSI_TC_DDL_IGNORE == in_txnLevel) || (DSI_TC_ALL == in_txnLevel));
        in_connection->SetProperty(DSI_CONN_TXN_CAPABLE, AttributeData::MakeNewUInt16AttributeData(in_txnLevel));
    }
}
