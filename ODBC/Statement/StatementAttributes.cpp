/*
 * Routes ODBC statement attributes by identifier to the place that holds them, and converts
 * between the pointer-sized arguments of the ODBC calls and typed AttributeData values.
 * Construction copies starting values from the connection's set and then registers as its
 * listener, so later connection changes come in through OnAttributeChanged. That path and
 * SetAttribute meet in SetAttributeUnderLock, which validates, dispatches and finally notifies
 * this set's own listeners. Reads go through CopyAttributeToBuffer for ODBC buffers, or through
 * GetAttribute for callers inside the driver. An unsupported DSI property value may be exchanged
 * for a substitute, in which case the value it displaced waits in m_savedSettings for
 * RevertToSavedSettings.
 */
#include "ODBC/Statement/StatementAttributes.h"

#include <array>
#include <cstdint>

#include "DSI/DSIConnProperties.h"
#include "DSI/DSIStmtProperties.h"
#include "DSI/IStatement.h"
#include "DSI/ODBCSemantics.h"
#include "ODBC/Attributes/ConnectionAttributes.h"
#include "ODBC/Attributes/StatementAttributesInfo.h"
#include "ODBC/Connection/Connection.h"
#include "ODBC/Descriptor/AppDescriptor.h"
#include "ODBC/Common/DescriptorValues.h"
#include "ODBC/Descriptor/ImplParamDescriptor.h"
#include "ODBC/Descriptor/ImplRowDescriptor.h"
#include "ODBC/Driver/Driver.h"
#include "ODBC/MessageKeys.h"
#include "ODBC/ODBCDiagnostics/ODBCInternalException.h"
#include "ODBC/Statement/Statement.h"
#include "Support/Assertions.h"
#include "Support/KelvoLogging.h"
#include "Support/MessageComponents.h"

namespace Kelvo::ODBC
{
    using Support::AttributeData;
    using Support::ErrorException;
    using Support::kelvo_wstring;

    namespace
    {
        constexpr const char* STATEMENT_ATTRIBUTES_NAMESPACE = "Kelvo::ODBC";
        constexpr const char* STATEMENT_ATTRIBUTES_CLASS = "StatementAttributes";

        /// The kept attributes in the order a new statement takes them over.
        constexpr std::array<SQLINTEGER, 10> STATEMENT_KEPT_ORDER = {
            SQL_ATTR_CURSOR_SENSITIVITY, SQL_ATTR_CURSOR_SCROLLABLE, SQL_ATTR_ASYNC_ENABLE, SQL_ATTR_CURSOR_TYPE,
            SQL_ATTR_CONCURRENCY, SQL_ROWSET_SIZE, SQL_ATTR_USE_BOOKMARKS, SQL_ATTR_ROW_NUMBER,
            SQL_ATTR_ENABLE_AUTO_IPD, SQL_ATTR_METADATA_ID};

        /// The inherited attributes in the order a new statement takes them over.
        constexpr std::array<SQLINTEGER, 5> STATEMENT_INHERITED_ORDER = {
            SQL_ATTR_QUERY_TIMEOUT, SQL_ATTR_MAX_ROWS, SQL_ATTR_MAX_LENGTH, SQL_ATTR_RETRIEVE_DATA, SQL_ATTR_NOSCAN};

        // Builds the error for an identifier the application got wrong, with the number as message
        // parameter. It returns the exception, so the caller has to write the throw.
        ErrorException InvalidAttributeIdentifier(SQLINTEGER in_attribute)
        {
            return ErrorException(
                Support::DIAG_INVALID_ATTR_OPT_IDENT, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::InvalidAttrIdent),
                std::vector<Support::LocalizableString>{Support::LocalizableString(kelvo_wstring(std::to_string(in_attribute)))});
        }

        // Counterpart of InvalidAttributeIdentifier for a dispatch mistake inside the driver: an
        // identifier was sent to a helper whose switch or check has no case for it.
        ODBCInternalException InternalInvalidAttribute(SQLINTEGER in_attribute)
        {
            return ODBCInternalException(
                kelvo_wstring(MessageKeys::InvalidAttrIdent),
                std::vector<Support::LocalizableString>{Support::LocalizableString(kelvo_wstring(std::to_string(in_attribute)))});
        }

        ErrorException InvalidAttributeValue()
        {
            return ErrorException(Support::DIAG_INVALID_ATTR_VAL, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::InvalidAttrVal));
        }

        /// The descriptor and header field behind a descriptor header attribute.
        struct HeaderAttributeTarget
        {
            // Not owned. It points at a descriptor reached through the statement and is meant for
            // the one call that looked it up, because the application can exchange the current
            // descriptors.
            Descriptor* m_descriptor;
            SQLSMALLINT m_field;
            /// The attribute is an integer (an SQLULEN at the ODBC boundary).
            bool m_integer;
        };

        // Application-side attributes resolve to the statement's current ARD or APD, so they
        // follow a descriptor installed by SetDescHandleAttr. Implementation-side attributes
        // resolve to the implicit IRD or IPD. The lookup is repeated on each access; a cached
        // result could point at a descriptor that is no longer the current one.
        HeaderAttributeTarget FindHeaderAttributeTarget(Statement& in_statement, SQLINTEGER in_attribute)
        {
            switch (in_attribute)
            {
                case SQL_ATTR_ROW_BIND_TYPE:
                    return {&in_statement.GetCurrentARD(), SQL_DESC_BIND_TYPE, true};
                case SQL_ATTR_PARAM_BIND_OFFSET_PTR:
                    return {&in_statement.GetCurrentAPD(), SQL_DESC_BIND_OFFSET_PTR, false};
                case SQL_ATTR_PARAM_BIND_TYPE:
                    return {&in_statement.GetCurrentAPD(), SQL_DESC_BIND_TYPE, true};
                // The operation and status arrays share the field SQL_DESC_ARRAY_STATUS_PTR and
                // differ only in the descriptor: the application descriptor carries the operation
                // array, the implementation descriptor the status array. Mixing up the descriptors
                // would compile and overwrite the other pointer.
                case SQL_ATTR_PARAM_OPERATION_PTR:
                    return {&in_statement.GetCurrentAPD(), SQL_DESC_ARRAY_STATUS_PTR, false};
                case SQL_ATTR_PARAM_STATUS_PTR:
                    return {&in_statement.GetImplicitIPD(), SQL_DESC_ARRAY_STATUS_PTR, false};
                case SQL_ATTR_PARAMS_PROCESSED_PTR:
                    return {&in_statement.GetImplicitIPD(), SQL_DESC_ROWS_PROCESSED_PTR, false};
                case SQL_ATTR_PARAMSET_SIZE:
                    return {&in_statement.GetCurrentAPD(), SQL_DESC_ARRAY_SIZE, true};
                case SQL_ATTR_ROW_BIND_OFFSET_PTR:
                    return {&in_statement.GetCurrentARD(), SQL_DESC_BIND_OFFSET_PTR, false};
                case SQL_ATTR_ROW_OPERATION_PTR:
                    return {&in_statement.GetCurrentARD(), SQL_DESC_ARRAY_STATUS_PTR, false};
                case SQL_ATTR_ROW_STATUS_PTR:
                    return {&in_statement.GetImplicitIRD(), SQL_DESC_ARRAY_STATUS_PTR, false};
                case SQL_ATTR_ROWS_FETCHED_PTR:
                    return {&in_statement.GetImplicitIRD(), SQL_DESC_ROWS_PROCESSED_PTR, false};
                case SQL_ATTR_ROW_ARRAY_SIZE:
                    return {&in_statement.GetCurrentARD(), SQL_DESC_ARRAY_SIZE, true};
                default:
                    throw InternalInvalidAttribute(in_attribute);
            }
        }

        /// The text of a value for a log line; a failure is logged and leaves it empty.
        std::string DescribeAttributeValue(Support::ILogger* in_log, const AttributeData& in_value)
        {
            try
            {
                return in_value.ToString().GetAsUTF8();
            }
            catch (...)
            {
                // Only the text of a log line: empty, as documented above.
                KELVO_LOG_ERROR(in_log, STATEMENT_ATTRIBUTES_NAMESPACE, STATEMENT_ATTRIBUTES_CLASS, "Exception thrown during %s", "describing a value");
                return std::string();
            }
        }

        std::string DescribeProperty(std::int32_t in_property)
        {
            try
            {
                return DSI::DSIStmtProperties::GetPropertyName(in_property).GetAsUTF8();
            }
            catch (...)
            {
                // Only the text of a log line: the number stands in for the name.
                return std::to_string(in_property);
            }
        }
    }

    // The order matters: kept values first, then the DSI properties, then the listener
    // registration, and last the connection's default query timeout, which goes through
    // SetAttribute and therefore needs the earlier values in place.
    StatementAttributes::StatementAttributes(Statement& in_statement)
        : Attributes(&in_statement.GetDiagManager()),
          m_statement(in_statement),
          m_connectionAttributes(in_statement.GetConnection().GetAttributes())
    {
        InitializeFromConnection();
        DSI::IStatement& dsiStatement = m_statement.GetDSIStatement();
        // An inherited attribute is skipped without a diagnostic when it maps to no DSI property,
        // is not inheritable, has no value on the connection or is not supported by the DSI
        // statement. The DSI statement then keeps the value it already had.
        for (const SQLINTEGER attribute : STATEMENT_INHERITED_ORDER)
        {
            std::int32_t property = 0;
            if (!DSI::DSIStmtProperties::FindProperty(attribute, property) || !m_connectionAttributes.IsInheritable(attribute))
            {
                continue;
            }
            const Support::SharedAttributeData value = m_connectionAttributes.GetAttribute(attribute);
            if (nullptr == value)
            {
                continue;
            }
            // SetProperty takes ownership through a unique_ptr, while the connection's value is
            // shared, so the statement needs a copy of its own.
            std::unique_ptr<AttributeData> clone = value->Clone();
            if (dsiStatement.IsValueSupported(property, *clone))
            {
                dsiStatement.SetProperty(property, std::move(clone));
            }
        }
        m_connectionAttributes.AddListener(this);
        try
        {
            const std::uint32_t timeout = m_statement.GetConnection().GetDefaultQueryTimeout();
            // Zero means no default is configured, and the timeout inherited above stays. Any
            // other number overrides it: 30 is passed as the pointer value 30, the way an
            // application passes an integer attribute, and gets the same checks.
            if (0 != timeout)
            {
                SetAttribute(SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(timeout)), 0);
            }
        }
        catch (...)
        {
            // A constructor that throws never runs its destructor, so the registration is undone
            // here. Otherwise the connection's set would go on notifying an object that no longer
            // exists.
            m_connectionAttributes.RemoveListener(this);
            throw;
        }
    }

    // Ends the registration made in the constructor. The connection's attribute set is held by
    // reference and must still be alive at this point.
    StatementAttributes::~StatementAttributes()
    {
        m_connectionAttributes.RemoveListener(this);
    }

    // Gives each kept attribute a value, so that later lookups find one. Values go straight to
    // StoreValue and bypass the checks in SetAttributeUnderLock; only IsSupportedValue is applied.
    void StatementAttributes::InitializeFromConnection()
    {
        for (const SQLINTEGER attribute : STATEMENT_KEPT_ORDER)
        {
            if (SQL_ATTR_ENABLE_AUTO_IPD == attribute)
            {
                // Off until the application turns it on, whatever the connection supports:
                // the IPD then holds what the application bound.
                StoreValue(attribute, GetNewODBCSpecDefaultValue(attribute));
                continue;
            }
            // A missing or unsupported connection value falls back to the ODBC default instead of
            // failing the creation of the statement.
            const Support::SharedAttributeData inherited = m_connectionAttributes.GetODBCAttribute(attribute);
            if ((nullptr == inherited) || !IsSupportedValue(attribute, *inherited))
            {
                StoreValue(attribute, GetNewODBCSpecDefaultValue(attribute));
            }
            else if ((SQL_ATTR_METADATA_ID == attribute) && (Support::ATTR_UINT32 == inherited->GetAttributeType()))
            {
                // The connection may hold the metadata id as a 32-bit integer; it is widened here
                // to the native width. The other kept values are cloned with the type they have,
                // which is why GetUIntNativeAttribute reads through ReadInteger.
                StoreValue(attribute, AttributeData::MakeNewUIntNativeAttributeData(inherited->GetUInt32Value()));
            }
            else
            {
                StoreValue(attribute, inherited->Clone());
            }
        }
    }

    void StatementAttributes::OnAttributeChanged(SQLINTEGER in_attribute, SQLPOINTER in_value, SQLINTEGER in_length)
    {
        // Drops changes to attributes that a statement neither keeps nor inherits; an identifier
        // unknown here would otherwise end in an invalid-identifier error. Asynchronous enable is
        // dropped too, so switching it on the connection does not change the execution mode of a
        // statement that already exists.
        if ((!StatementAttributesInfo::IsKept(in_attribute) && !StatementAttributesInfo::IsInherited(in_attribute)) ||
            (SQL_ATTR_ASYNC_ENABLE == in_attribute))
        {
            return;
        }
        const bool hasOpenCursor = m_statement.HasOpenCursor();
        Support::CriticalSectionLock lock(m_lock);
        SetAttributeUnderLock(in_attribute, in_value, in_length, hasOpenCursor);
    }

    // Descriptor attributes are taken out first because GetAttributeData has no branch for them.
    // in_bufferLength matters only on the last path; header fields and handles are written at a
    // fixed width.
    void StatementAttributes::CopyAttributeToBuffer(
        SQLINTEGER in_attribute,
        SQLPOINTER out_buffer,
        SQLINTEGER in_bufferLength,
        SQLINTEGER* out_length)
    {
        Support::CriticalSectionLock lock(m_lock);
        if (StatementAttributesInfo::IsDescriptorHeader(in_attribute))
        {
            GetDescHeaderAttr(in_attribute, out_buffer, out_length);
            return;
        }
        if (StatementAttributesInfo::IsDescriptorHandle(in_attribute))
        {
            GetDescHandleAttr(in_attribute, out_buffer, out_length);
            return;
        }
        // The temporary shared pointer lives until the end of this full expression, so the raw
        // pointer from get() stays valid for the whole call.
        ExtractAttrData(m_diagnostics, GetAttributeData(in_attribute).get(), in_bufferLength, out_buffer, out_length);
    }

    // The lock covers the lookup only. The caller goes on using the returned shared pointer after
    // the lock is released.
    Support::SharedAttributeData StatementAttributes::GetAttribute(SQLINTEGER in_attribute)
    {
        Support::CriticalSectionLock lock(m_lock);
        return GetAttributeData(in_attribute);
    }

    std::uintptr_t StatementAttributes::GetUIntNativeAttribute(SQLINTEGER in_attribute)
    {
        Support::CriticalSectionLock lock(m_lock);
        // A value taken over from the connection may be of another integer width.
        return static_cast<std::uintptr_t>(Connection::ReadInteger(*GetAttributeData(in_attribute)));
    }

    // Takes no lock itself; the callers hold it. The lookup order is kept values, then DSI
    // properties, then custom properties, so a custom property cannot shadow an identifier that
    // one of the first two recognises.
    Support::SharedAttributeData StatementAttributes::GetAttributeData(SQLINTEGER in_attribute)
    {
        if (StatementAttributesInfo::IsKept(in_attribute))
        {
            const Support::SharedAttributeData value = FindValue(in_attribute);
            if (nullptr == value)
            {
                throw NoDataException(kelvo_wstring(MessageKeys::AttrValNotFound));
            }
            return value;
        }
        std::int32_t property = 0;
        if (DSI::DSIStmtProperties::FindProperty(in_attribute, property))
        {
            return m_statement.GetDSIStatement().GetProperty(property);
        }
        if (m_statement.GetDSIStatement().IsCustomProperty(in_attribute))
        {
            // A custom value is the driver's, kept as long as the statement.
            return Support::ShareUnreplaced(m_statement.GetDSIStatement().GetCustomProperty(in_attribute));
        }
        throw InvalidAttributeIdentifier(in_attribute);
    }

    // Pointer fields are written by the descriptor directly into the application's buffer. Integer
    // fields are first read into a local, so that the width written does not depend on the width
    // the descriptor uses.
    void StatementAttributes::GetDescHeaderAttr(SQLINTEGER in_attribute, SQLPOINTER out_buffer, SQLINTEGER* out_length)
    {
        const HeaderAttributeTarget target = FindHeaderAttributeTarget(m_statement, in_attribute);
        if (!target.m_integer)
        {
            target.m_descriptor->GetHeaderField(target.m_field, out_buffer, out_length);
            return;
        }
        // The bind type is 4 bytes in the descriptor but an SQLULEN as a statement
        // attribute; every integer attribute goes out at that width.
        SQLULEN wide = 0;
        if (SQL_DESC_BIND_TYPE == target.m_field)
        {
            // Reading the 4-byte field straight into the SQLULEN would fill only part of it. The
            // cast through SQLUINTEGER prevents sign extension: with a 64-bit SQLULEN, a stored -1
            // goes out as 0xFFFFFFFF and not as 0xFFFFFFFFFFFFFFFF.
            SQLINTEGER narrow = 0;
            target.m_descriptor->GetHeaderField(target.m_field, &narrow, nullptr);
            wide = static_cast<SQLULEN>(static_cast<SQLUINTEGER>(narrow));
        }
        else
        {
            target.m_descriptor->GetHeaderField(target.m_field, &wide, nullptr);
        }
        WriteDescriptorValue(wide, out_buffer, out_length);
    }

    // Application handles come from the current descriptors, so the application reads back a
    // descriptor it has set itself. Implementation handles come from the implicit descriptors.
    void StatementAttributes::GetDescHandleAttr(SQLINTEGER in_attribute, SQLPOINTER out_buffer, SQLINTEGER* out_length)
    {
        Descriptor* descriptor = nullptr;
        switch (in_attribute)
        {
            case SQL_ATTR_APP_ROW_DESC:
                descriptor = &m_statement.GetCurrentARD();
                break;
            case SQL_ATTR_APP_PARAM_DESC:
                descriptor = &m_statement.GetCurrentAPD();
                break;
            case SQL_ATTR_IMP_ROW_DESC:
                descriptor = &m_statement.GetImplicitIRD();
                break;
            case SQL_ATTR_IMP_PARAM_DESC:
                descriptor = &m_statement.GetImplicitIPD();
                break;
            default:
                throw InternalInvalidAttribute(in_attribute);
        }
        // A whole handle: the driver manager reads these into a pointer-sized variable it
        // does not clear and passes the value back on every descriptor call.
        WriteDescriptorValue(descriptor->GetHandle(), out_buffer, out_length);
    }

    // For a pointer attribute, in_value is the field's value and is handed on unchanged. For an
    // integer attribute, ODBC puts the number in the pointer argument itself, and it must not be
    // dereferenced.
    void StatementAttributes::SetDescHeaderAttr(SQLINTEGER in_attribute, SQLPOINTER in_value)
    {
        const HeaderAttributeTarget target = FindHeaderAttributeTarget(m_statement, in_attribute);
        if (!target.m_integer)
        {
            target.m_descriptor->SetHeaderField(target.m_field, in_value);
            return;
        }
        // The number is unpacked into a local because SetHeaderField gets the address of an
        // integer here: a parameter set size of 100 arrives as the pointer value 100 and is passed
        // on as the address of an SQLULEN holding 100.
        SQLULEN value = static_cast<SQLULEN>(reinterpret_cast<std::uintptr_t>(in_value));
        target.m_descriptor->SetHeaderField(target.m_field, &value);
    }

    // Installs an application descriptor as the current ARD or APD. All checks run before SetARD
    // or SetAPD, so a refused handle leaves the current descriptor in place.
    void StatementAttributes::SetDescHandleAttr(SQLINTEGER in_attribute, SQLPOINTER in_handle)
    {
        if ((SQL_ATTR_APP_ROW_DESC != in_attribute) && (SQL_ATTR_APP_PARAM_DESC != in_attribute))
        {
            throw InternalInvalidAttribute(in_attribute);
        }
        const bool rows = (SQL_ATTR_APP_ROW_DESC == in_attribute);
        // A null handle returns the slot to the statement's own implicit descriptor, which undoes
        // an earlier explicit assignment.
        if (nullptr == in_handle)
        {
            rows ? m_statement.SetARD(&m_statement.GetImplicitARD()) : m_statement.SetAPD(&m_statement.GetImplicitAPD());
            return;
        }
        AppDescriptor* const descriptor = DriverSingleton::GetInstanceUnlocked()->GetAppDescriptor<AppDescriptor>(in_handle);
        if (nullptr == descriptor)
        {
            // Not a descriptor of this driver: the handle is refused as a value.
            throw InvalidAttributeValue();
        }
        if (descriptor->IsUserAllocated())
        {
            // An explicitly allocated descriptor may serve several statements, but only on its own
            // connection. The comparison is by address, and the cast makes both sides pointers to
            // the same base type.
            if (&descriptor->GetConnection() != static_cast<IConnectionContext*>(&m_statement.GetConnection()))
            {
                throw ErrorException(Support::DIAG_INVALID_ATTR_VAL, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::ExplAppDescHandleNotFromSameConn));
            }
        }
        else if (rows ? !m_statement.IsImplicitARD(descriptor) : !m_statement.IsImplicitAPD(descriptor))
        {
            // An implicitly allocated descriptor is accepted only in the slot it was created for.
            // The implicit ARD of another statement is refused, and so is this statement's
            // implicit ARD when offered as its APD.
            throw ErrorException(
                Support::DIAG_INVALID_USE_AUTO_DSCPTR_HANDLE, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::ImplicitAppDescHandleNotOrig));
        }
        rows ? m_statement.SetARD(descriptor) : m_statement.SetAPD(descriptor);
    }

    void StatementAttributes::SetAttribute(SQLINTEGER in_attribute, SQLPOINTER in_value, SQLINTEGER in_length)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_statement.GetLog(), STATEMENT_ATTRIBUTES_NAMESPACE, STATEMENT_ATTRIBUTES_CLASS);
        const bool hasOpenCursor = m_statement.HasOpenCursor();
        Support::CriticalSectionLock lock(m_lock);
        SetAttributeUnderLock(in_attribute, in_value, in_length, hasOpenCursor);
    }

    // The checks run from special cases to general ones, and each branch relies on those before
    // it. Descriptor attributes return early and do not reach the notification at the end, so
    // listeners hear nothing of them from here.
    void StatementAttributes::SetAttributeUnderLock(SQLINTEGER in_attribute,
                                                    SQLPOINTER in_value,
                                                    SQLINTEGER in_length,
                                                    bool in_hasOpenCursor)
    {
        Connection& connection = m_statement.GetConnection();
        // Only switching on is checked; switching off is possible on any connection. A missing
        // SQL_ASYNC_MODE or the value 0 (SQL_AM_NONE) means that asynchronous execution is not
        // available.
        if ((SQL_ATTR_ASYNC_ENABLE == in_attribute) && (SQL_ASYNC_ENABLE_ON == reinterpret_cast<std::uintptr_t>(in_value)))
        {
            const Support::SharedAttributeData mode = connection.GetInfoValue(SQL_ASYNC_MODE);
            if ((nullptr == mode) || (0 == Connection::ReadInteger(*mode)))
            {
                throw ErrorException(Support::DIAG_OPTL_FEAT_NOT_IMPLD, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::SetAsyncEnabNotSupported));
            }
        }
        // Has to come before the descriptor handle branch: an implementation descriptor handle
        // that got as far as SetDescHandleAttr would raise an internal error instead of the
        // diagnostic chosen here. The row number is told apart because the second message speaks
        // of descriptor handles.
        if (StatementAttributesInfo::IsReadOnly(in_attribute))
        {
            if (SQL_ATTR_ROW_NUMBER == in_attribute)
            {
                throw ErrorException(Support::DIAG_INVALID_ATTR_OPT_IDENT, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::CannotSetReadOnlyAttr));
            }
            throw ErrorException(Support::DIAG_INVALID_USE_AUTO_DSCPTR_HANDLE, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::CannotSetImpDescHandle));
        }
        if (StatementAttributesInfo::IsDescriptorHeader(in_attribute))
        {
            SetDescHeaderAttr(in_attribute, in_value);
            return;
        }
        if (StatementAttributesInfo::IsDescriptorHandle(in_attribute))
        {
            SetDescHandleAttr(in_attribute, in_value);
            return;
        }
        // Enabling needs both a nonzero connection property and the consent of the semantics
        // object. Disabling needs neither, but the property must exist in both cases. The value
        // itself is then stored like any other kept attribute.
        if (SQL_ATTR_ENABLE_AUTO_IPD == in_attribute)
        {
            const Support::SharedAttributeData autoIpd = connection.FindDSIProperty(DSI::DSI_CONN_AUTO_IPD);
            if (nullptr == autoIpd)
            {
                throw ODBCInternalException(kelvo_wstring(MessageKeys::ObtainCheckingConnAttrFailed));
            }
            if ((1 == reinterpret_cast<std::uintptr_t>(in_value)) &&
                ((0 == Connection::ReadInteger(*autoIpd)) ||
                 !DriverSingleton::GetInstanceUnlocked()->GetSemantics().CanEnableAutoIPD(&connection.GetDSIConnection())))
            {
                throw ErrorException(Support::DIAG_OPTL_FEAT_NOT_IMPLD, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::AutoPopIpdNotSupported));
            }
        }
        DSI::IStatement& dsiStatement = m_statement.GetDSIStatement();
        // The initial value is a placeholder: the branches below either assign the type or throw.
        // The type decides how MakeNewAttrData reads in_value, so it must be settled before the
        // value is built.
        Support::AttributeType kind = Support::ATTR_UINT_NATIVE;
        if (StatementAttributesInfo::IsKnown(in_attribute))
        {
            kind = StatementAttributesInfo::GetAttributeType(in_attribute);
        }
        else if (dsiStatement.IsCustomProperty(in_attribute))
        {
            kind = dsiStatement.GetCustomPropertyType(in_attribute);
        }
        else
        {
            KELVO_LOG_INFO(
                m_statement.GetLog(), STATEMENT_ATTRIBUTES_NAMESPACE, STATEMENT_ATTRIBUTES_CLASS, "Invalid attribute: %ld",
                static_cast<long>(in_attribute));
            throw InvalidAttributeIdentifier(in_attribute);
        }
        std::unique_ptr<AttributeData> value = MakeNewAttrData(in_value, kind, in_length);
        std::int32_t property = 0;
        // Stays true for a custom property, whose setter reports nothing back. The two helpers
        // return false when they leave the current value untouched.
        bool notify = true;
        if (StatementAttributesInfo::IsKept(in_attribute))
        {
            notify = SetKeptAttribute(in_attribute, std::move(value));
        }
        else if (DSI::DSIStmtProperties::FindProperty(in_attribute, property))
        {
            notify = SetPropertyAttribute(in_attribute, property, std::move(value), in_hasOpenCursor);
        }
        else
        {
            dsiStatement.SetCustomProperty(in_attribute, std::move(value));
        }
        if (notify)
        {
            // Listeners get the caller's raw arguments, since the typed value has been moved into
            // its holder by now.
            NotifyAttributeChanged(in_attribute, in_value, in_length);
        }
    }

    // An unsupported cursor type is softened to a warning: the current type stays, the call
    // succeeds with a changed-value diagnostic, and listeners are not told. For the other kept
    // attributes, an unsupported value is an error.
    bool StatementAttributes::SetKeptAttribute(SQLINTEGER in_attribute, std::unique_ptr<AttributeData> in_value)
    {
        if (!IsSupportedValue(in_attribute, *in_value))
        {
            if (SQL_ATTR_CURSOR_TYPE == in_attribute)
            {
                m_diagnostics->PostWarning(Support::DIAG_OPT_VAL_CHANGED, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::OptAttrValChangedWarn), -1, -1);
                return false;
            }
            throw InvalidAttributeValue();
        }
        if (SQL_ATTR_ASYNC_ENABLE != in_attribute)
        {
            StoreValue(in_attribute, std::move(in_value));
            return true;
        }
        // Read before in_value is moved into StoreValue below; afterwards the pointer is empty.
        const bool wanted = (SQL_ASYNC_ENABLE_ON == in_value->GetUIntNativeValue());
        const bool previous = m_statement.IsAsynchronous();
        const bool switched = (previous != wanted);
        // The statement's execution mode and the stored attribute must agree. The mode is switched
        // first and put back if storing fails: going from off to on, a throwing StoreValue leaves
        // both off. When the mode already matched, there is nothing to switch or to restore.
        if (switched)
        {
            m_statement.SetExecutionModeAtomic(wanted);
        }
        try
        {
            StoreValue(in_attribute, std::move(in_value));
        }
        catch (...)
        {
            if (switched)
            {
                m_statement.SetExecutionModeAtomic(previous);
            }
            KELVO_LOG_DEBUG(m_statement.GetLog(), STATEMENT_ATTRIBUTES_NAMESPACE, STATEMENT_ATTRIBUTES_CLASS, "%s", "Rethrowing current exception");
            throw;
        }
        return true;
    }

    // The order of the checks decides what the application sees: an equal value ends silently, an
    // open cursor may give a warning, and only then is an unsupported value replaced or refused.
    bool StatementAttributes::SetPropertyAttribute(
        SQLINTEGER in_attribute,
        std::int32_t in_property,
        std::unique_ptr<AttributeData> in_value,
        bool in_hasOpenCursor)
    {
        DSI::IStatement& dsiStatement = m_statement.GetDSIStatement();
        Support::ILogger* const log = m_statement.GetLog();
        // The shared pointer keeps the present value available for the comparison and for the copy
        // saved below.
        const Support::SharedAttributeData current = dsiStatement.GetProperty(in_property);
        KELVO_ASSERT_MSG(nullptr != current, "%s", "originalValue");
        // Tested before the cursor check, so setting the present value again while a cursor is
        // open succeeds without a warning.
        if (*current == *in_value)
        {
            KELVO_LOG_DEBUG(
                log, STATEMENT_ATTRIBUTES_NAMESPACE, STATEMENT_ATTRIBUTES_CLASS,
                "Attribute %s already has the value which was requested to be set (%s)", DescribeProperty(in_property).c_str(),
                DescribeAttributeValue(log, *in_value).c_str());
            return false;
        }
        // An open cursor alone does not block the change; the semantics object decides by property
        // and value. A refusal is a warning, not an error, and the old value stays.
        if (in_hasOpenCursor &&
            !DriverSingleton::GetInstanceUnlocked()->GetSemantics().CanBeChangedWhileCursorOpened(&dsiStatement, in_property, in_value.get()))
        {
            KELVO_LOG_DEBUG(
                log, STATEMENT_ATTRIBUTES_NAMESPACE, STATEMENT_ATTRIBUTES_CLASS,
                "ODBCSemantics::CanBeChangedWhileCursorOpened(%s, %s) returned false, returning 01S02 to application",
                DescribeProperty(in_property).c_str(), DescribeAttributeValue(log, *in_value).c_str());
            m_diagnostics->PostWarning(
                Support::DIAG_OPT_VAL_CHANGED, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::CannotModifyAttrWhileCursorOpenWarn), -1, -1);
            return false;
        }
        if (!dsiStatement.IsValueSupported(in_property, *in_value))
        {
            // Only attributes marked for nearest values may be replaced. For the others, and when
            // the DSI statement offers no substitute, the call fails and the property is
            // unchanged.
            if (!StatementAttributesInfo::IsNearestValue(in_attribute))
            {
                throw InvalidAttributeValue();
            }
            std::unique_ptr<AttributeData> nearest = dsiStatement.GetSubstituteValue(in_property, *in_value);
            if (nullptr == nearest)
            {
                throw InvalidAttributeValue();
            }
            in_value = std::move(nearest);
            // Must precede SetProperty, which replaces the present value. Example: with 0 current,
            // 5000 requested and 1000 offered, 0 is saved, 1000 is set and the warning is posted;
            // RevertToSavedSettings later sets 0 again. The key is the ODBC identifier, not the
            // DSI property number.
            m_savedSettings[in_attribute] = current->Clone();
            m_diagnostics->PostWarning(Support::DIAG_OPT_VAL_CHANGED, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::OptAttrValChangedWarn), -1, -1);
        }
        dsiStatement.SetProperty(in_property, std::move(in_value));
        return true;
    }

    // Confirms that the DSI statement claims the identifier before asking for its type, so an
    // unknown one ends in the usual invalid-identifier error.
    Support::AttributeType StatementAttributes::GetCustomAttributeType(SQLINTEGER in_attribute)
    {
        bool custom = false;
        {
            Support::CriticalSectionLock lock(m_lock);
            custom = m_statement.GetDSIStatement().IsCustomProperty(in_attribute);
        }
        if (!custom)
        {
            throw InvalidAttributeIdentifier(in_attribute);
        }
        return m_statement.GetDSIStatement().GetCustomPropertyType(in_attribute);
    }

    bool StatementAttributes::IsCustomAttribute(SQLINTEGER in_attribute)
    {
        Support::CriticalSectionLock lock(m_lock);
        return m_statement.GetDSIStatement().IsCustomProperty(in_attribute);
    }

    // Writes straight to the holders, without the support and cursor checks, warnings or
    // notifications of SetAttributeUnderLock. With nothing saved, it does nothing.
    void StatementAttributes::RevertToSavedSettings()
    {
        Support::CriticalSectionLock lock(m_lock);
        for (auto& saved : m_savedSettings)
        {
            if (StatementAttributesInfo::IsKept(saved.first))
            {
                if (nullptr == FindValue(saved.first))
                {
                    throw ODBCInternalException(kelvo_wstring(MessageKeys::RevertAttrValueToOrigFailed));
                }
                StoreValue(saved.first, std::move(saved.second));
                continue;
            }
            // The map is keyed by ODBC identifier, so the DSI property number has to be looked up
            // again before the value can go back.
            std::int32_t property = 0;
            if (!DSI::DSIStmtProperties::FindProperty(saved.first, property))
            {
                throw ODBCInternalException(kelvo_wstring(MessageKeys::RevertAttrValueToOrigFailed));
            }
            m_statement.GetDSIStatement().SetProperty(property, std::move(saved.second));
        }
        // The loop has moved the values out and left empty pointers behind. Clearing the map keeps
        // a second call from handing those to the DSI statement.
        m_savedSettings.clear();
    }

    bool StatementAttributes::IsSupportedValue(SQLINTEGER in_attribute, const AttributeData& in_value)
    {
        return StatementAttributesInfo::IsSupportedValue(in_attribute, in_value);
    }

    // Covers all attributes in the kept and inherited order lists. One added to the kept list
    // needs a case here as well; otherwise InitializeFromConnection throws as soon as the
    // connection has no usable value, and the statement cannot be created.
    std::unique_ptr<AttributeData> StatementAttributes::GetNewODBCSpecDefaultValue(SQLINTEGER in_attribute)
    {
        switch (in_attribute)
        {
            case SQL_ATTR_CONCURRENCY:
            case SQL_ROWSET_SIZE:
            case SQL_ATTR_RETRIEVE_DATA:
                // One stands for SQL_CONCUR_READ_ONLY, a rowset of a single row and SQL_RD_ON
                // respectively.
                return AttributeData::MakeNewUIntNativeAttributeData(1);
            case SQL_ATTR_CURSOR_SENSITIVITY:
            case SQL_ATTR_CURSOR_SCROLLABLE:
            case SQL_ATTR_QUERY_TIMEOUT:
            case SQL_ATTR_MAX_ROWS:
            case SQL_ATTR_NOSCAN:
            case SQL_ATTR_MAX_LENGTH:
            case SQL_ATTR_ASYNC_ENABLE:
            case SQL_ATTR_CURSOR_TYPE:
            case SQL_ATTR_USE_BOOKMARKS:
            case SQL_ATTR_ROW_NUMBER:
            case SQL_ATTR_ENABLE_AUTO_IPD:
            case SQL_ATTR_METADATA_ID:
                // Zero is the off, unspecified or unlimited setting for these:
                // SQL_CURSOR_FORWARD_ONLY for the cursor type, no time limit for the query
                // timeout, no row limit for the maximum rows.
                return AttributeData::MakeNewUIntNativeAttributeData(0);
            default:
                throw ODBCInternalException(kelvo_wstring(MessageKeys::ObtainDefaultStmtAttrValueFailed));
        }
    }

    // A plain classification by identifier that needs no statement. It says nothing about where a
    // value is held: SQL_ATTR_SIMULATE_CURSOR is listed here but is in neither of the two order
    // lists and has no default above.
    bool StatementAttributes::IsCursorAttribute(SQLINTEGER in_attribute)
    {
        switch (in_attribute)
        {
            case SQL_ATTR_CURSOR_TYPE:
            case SQL_ATTR_CONCURRENCY:
            case SQL_ATTR_SIMULATE_CURSOR:
            case SQL_ATTR_USE_BOOKMARKS:
            case SQL_ATTR_CURSOR_SENSITIVITY:
            case SQL_ATTR_CURSOR_SCROLLABLE:
                return true;
            default:
                return false;
        }
    }
}
