/*
 * Validates ODBC connection attributes and routes them to where they live. When one is set, its
 * number is sought in the connection table, then the statement table, then among the driver's
 * custom properties, and the match decides whether the value goes into this set's map or to the
 * DSI connection. Setting checks, converts, stores and then notifies listeners. The entries that
 * read or set values take m_lock, and some call others while holding it, so it must be re-entrant;
 * GetAttributeData, SetKeptAttribute and SetDsiAttribute rely on the caller's lock.
 */
#include "ODBC/Attributes/ConnectionAttributes.h"

#include <string>

#include "DSI/DSIDriverSingleton.h"
#include "DSI/IConnection.h"
#include "DSI/IDriver.h"
#include "ODBC/Attributes/ConnectionAttributesInfo.h"
#include "ODBC/Attributes/IConnectionAttributesOwner.h"
#include "ODBC/Attributes/StatementAttributesInfo.h"
#include "ODBC/Common/ODBCUtilities.h"
#include "ODBC/Task/ODBCTaskContainer.h"
#include "ODBC/ODBCDiagnostics/DiagManager.h"
#include "ODBC/ODBCDiagnostics/ODBCInternalException.h"
#include "Support/KelvoLogging.h"
#include "Support/LocalizableString.h"
#include "Support/MessageComponents.h"
#include "Support/PlatformAbstraction/ICU/ODBCStringConverter.h"
#include "ODBC/MessageKeys.h"

namespace Kelvo::ODBC
{
    using Support::AttributeData;
    using Support::CriticalSectionLock;
    using Support::ErrorException;
    using Support::kelvo_wstring;

    namespace
    {
        constexpr const char* LOG_NAMESPACE = "Kelvo::ODBC";
        constexpr const char* LOG_CLASS = "ConnectionAttributes";

        /// DSI driver property that allows the translation attributes.
        constexpr std::int32_t DSI_DRIVER_ALLOW_TRANSLATION = 37;

        Support::LocalizableString Param(const std::string& in_text)
        {
            return Support::LocalizableString(kelvo_wstring::CreateFromUTF8(in_text));
        }

        // The text becomes the message's parameter and shows which attribute was refused. Being
        // noreturn, the call can end a method that returns a value.
        [[noreturn]] void ThrowInvalidAttribute(const std::string& in_parameter)
        {
            throw ErrorException(
                Support::DIAG_INVALID_ATTR_OPT_IDENT, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::InvalidAttrIdent),
                {Param(in_parameter)});
        }

        [[noreturn]] void ThrowInvalidAttribute(SQLINTEGER in_attribute)
        {
            ThrowInvalidAttribute(std::to_string(in_attribute));
        }

        [[noreturn]] void ThrowState(Support::DiagState in_state, const char16_t* in_key)
        {
            throw ErrorException(in_state, Support::ODBC_ERROR, kelvo_wstring(in_key));
        }

        bool IsTranslationAllowed()
        {
            DSI::IDriver* const driver = DSI::DSIDriverSingleton::GetDSIDriver();
            if (nullptr == driver)
            {
                return false;
            }
            try
            {
                const AttributeData* const value = driver->GetProperty(DSI_DRIVER_ALLOW_TRANSLATION);
                // The property may come as an unsigned or a signed 32-bit value; only 1 allows
                // translation.
                return (Support::ATTR_UINT32 == value->GetAttributeType()) ? (1 == value->GetUInt32Value())
                                                                            : (1 == value->GetInt32Value());
            }
            catch (const ErrorException&)
            {
                // A driver that answers with ErrorException counts as one that does not allow
                // translation; other exceptions pass through.
                return false;
            }
        }

        // SQL_ATTR_ASYNC_ENABLE has its default at native width and SQL_ATTR_METADATA_ID in 32
        // bits, so the value is read by its tag. 0 and 1 pass, 2 fails.
        bool IsSwitchValue(const AttributeData& in_value)
        {
            const std::uintptr_t value = (Support::ATTR_UINT_NATIVE == in_value.GetAttributeType())
                                             ? in_value.GetUIntNativeValue()
                                             : in_value.GetUInt32Value();
            return value <= 1;
        }

        // Only 1 is on. Unlike IsSwitchValue, this does not refuse other numbers but reads them as
        // off.
        bool IsOn(const AttributeData& in_value)
        {
            const std::uintptr_t value = (Support::ATTR_UINT_NATIVE == in_value.GetAttributeType())
                                             ? in_value.GetUIntNativeValue()
                                             : in_value.GetUInt32Value();
            return 1 == value;
        }
    }

    // The base gets the address of the owner's diagnostics manager, so the owner must have built
    // it already. The owner is kept by reference and must outlive this set. m_deadValue is made
    // once here and shared by later reads.
    ConnectionAttributes::ConnectionAttributes(IConnectionAttributesOwner& in_owner, EnvironmentAttributes* in_environmentAttributes)
        : Attributes(&in_owner.GetDiagManager()),
          m_owner(in_owner),
          m_environmentAttributes(in_environmentAttributes),
          m_deadValue(AttributeData::MakeNewUInt32AttributeData(SQL_CD_TRUE))
    {
        StoreKeptDefaults();
    }

    ConnectionAttributes::~ConnectionAttributes() = default;

    // Runs at construction and again after a connection reset.
    void ConnectionAttributes::StoreKeptDefaults()
    {
        StoreValue(SQL_ATTR_ASYNC_ENABLE, AttributeData::MakeNewUIntNativeAttributeData(SQL_ASYNC_ENABLE_OFF));
        StoreValue(SQL_ATTR_METADATA_ID, AttributeData::MakeNewUInt32AttributeData(SQL_FALSE));
        StoreValue(SQL_ATTR_ASYNC_DBC_FUNCTIONS_ENABLE, AttributeData::MakeNewUInt32AttributeData(SQL_ASYNC_DBC_ENABLE_OFF));
    }

    void ConnectionAttributes::OnAttributeChanged(SQLINTEGER in_attribute, SQLPOINTER in_value, SQLINTEGER in_length)
    {
        // Goes the whole way of a direct set: the value is checked again, a refusal throws back
        // into the set that notified, and this set's own listeners are told too.
        SetAttribute(in_attribute, in_value, in_length);
    }

    // Resolves in a fixed order: attributes that may not be read, the kept map, the DSI property
    // behind the attribute, then a custom property.
    Support::SharedAttributeData ConnectionAttributes::GetAttributeData(SQLINTEGER in_attribute)
    {
        switch (in_attribute)
        {
            case SQL_ATTR_ANSI_APP:
                ThrowInvalidAttribute(in_attribute);
            case ConnectionAttributesInfo::ATTR_CREDENTIALS:
                // Reading it would hand out the connection string with its password.
                ThrowInvalidAttribute(in_attribute);
            case SQL_ATTR_ENLIST_IN_DTC:
            case SQL_ATTR_ENLIST_IN_XA:
                ThrowState(Support::DIAG_OPTL_FEAT_NOT_IMPLD, MessageKeys::DTCNotSupported);
            case SQL_ATTR_CONNECTION_DEAD:
                // A dead connection is answered from m_deadValue, without the lookup below. A live
                // one leaves the switch and is looked up like other attributes.
                if (!m_owner.IsConnectionAlive())
                {
                    return m_deadValue;
                }
                break;
            default:
                break;
        }
        if (ConnectionAttributesInfo::IsKept(in_attribute))
        {
            const Support::SharedAttributeData value = FindValue(in_attribute);
            // A kept attribute without a value is known but unset, which is reported as no data
            // and not as an invalid identifier.
            if (nullptr == value)
            {
                throw NoDataException(kelvo_wstring(MessageKeys::AttrValNotFound));
            }
            return value;
        }
        DSI::IConnection& connection = m_owner.GetDSIConnection();
        std::int32_t property = 0;
        if (ConnectionAttributesInfo::FindProperty(in_attribute, property))
        {
            const Support::SharedAttributeData value = connection.GetProperty(property);
            if (nullptr == value)
            {
                throw NoDataException(kelvo_wstring(MessageKeys::AttrValNotFound));
            }
            return value;
        }
        if (connection.IsCustomProperty(in_attribute))
        {
            // A custom value is the driver's, kept as long as the connection.
            return Support::ShareUnreplaced(connection.GetCustomProperty(in_attribute));
        }
        ThrowInvalidAttribute(in_attribute);
    }

    Support::SharedAttributeData ConnectionAttributes::GetAttribute(SQLINTEGER in_attribute)
    {
        CriticalSectionLock lock(m_lock);
        // A reset is an action: SetKeptAttribute performs it and returns without storing a value,
        // so there is nothing to read back.
        if (SQL_ATTR_RESET_CONNECTION == in_attribute)
        {
            ThrowInvalidAttribute("SQL_ATTR_RESET_CONNECTION");
        }
        // A statement-only attribute set on the connection lies in the map. When it was never set,
        // the general lookup below decides.
        if (StatementAttributesInfo::IsKnown(in_attribute) && !ConnectionAttributesInfo::IsKnown(in_attribute))
        {
            const Support::SharedAttributeData value = FindValue(in_attribute);
            if (nullptr != value)
            {
                return value;
            }
        }
        return GetAttributeData(in_attribute);
    }

    void ConnectionAttributes::CopyAttributeToBuffer(
        SQLINTEGER in_attribute,
        SQLPOINTER out_buffer,
        SQLINTEGER in_bufferLength,
        SQLINTEGER* out_length)
    {
        CriticalSectionLock lock(m_lock);
        // The shared pointer from GetAttribute is a temporary that lives to the end of this
        // statement, so the value cannot be freed while it is copied out.
        ExtractAttrData(m_diagnostics, GetAttribute(in_attribute).get(), in_bufferLength, out_buffer, out_length);
    }

    Support::AttributeType ConnectionAttributes::GetCustomAttributeType(SQLINTEGER in_attribute)
    {
        CriticalSectionLock lock(m_lock);
        DSI::IConnection& connection = m_owner.GetDSIConnection();
        if (!connection.IsCustomProperty(in_attribute))
        {
            ThrowInvalidAttribute(in_attribute);
        }
        return connection.GetCustomPropertyType(in_attribute);
    }

    bool ConnectionAttributes::IsCustomAttribute(SQLINTEGER in_attribute)
    {
        CriticalSectionLock lock(m_lock);
        return m_owner.GetDSIConnection().IsCustomProperty(in_attribute);
    }

    // Looks only at values kept in this set. Null means that the attribute is known but not kept
    // here, or has no value yet, so callers must test for it; a number in neither table throws.
    Support::SharedAttributeData ConnectionAttributes::GetODBCAttribute(SQLINTEGER in_attribute)
    {
        CriticalSectionLock lock(m_lock);
        if (ConnectionAttributesInfo::IsKnown(in_attribute))
        {
            return ConnectionAttributesInfo::IsKept(in_attribute) ? FindValue(in_attribute) : nullptr;
        }
        if (StatementAttributesInfo::IsKnown(in_attribute))
        {
            return StatementAttributesInfo::IsKept(in_attribute) ? FindValue(in_attribute) : nullptr;
        }
        ThrowInvalidAttribute(in_attribute);
    }

    // A statement-only attribute counts once it has been set here. A connection attribute counts
    // when it is kept and has a value, or when the driver lists it as custom. A number in neither
    // table gives false without asking the driver.
    bool ConnectionAttributes::IsInheritable(SQLINTEGER in_attribute)
    {
        CriticalSectionLock lock(m_lock);
        if (StatementAttributesInfo::IsKnown(in_attribute) && !ConnectionAttributesInfo::IsKnown(in_attribute))
        {
            return nullptr != FindValue(in_attribute);
        }
        if (ConnectionAttributesInfo::IsKnown(in_attribute))
        {
            return (ConnectionAttributesInfo::IsKept(in_attribute) && (nullptr != FindValue(in_attribute))) ||
                   m_owner.GetDSIConnection().IsCustomProperty(in_attribute);
        }
        return false;
    }

    // The checks before the conversion only read state or throw, so an attribute refused there
    // leaves the map, the driver and the listeners untouched.
    void ConnectionAttributes::SetAttribute(SQLINTEGER in_attribute, SQLPOINTER in_value, SQLINTEGER in_length)
    {
        CriticalSectionLock lock(m_lock);
        KELVO_LOG_FUNCTION_ENTRANCE(m_owner.GetLog(), LOG_NAMESPACE, LOG_CLASS);
        const auto integer = reinterpret_cast<std::uintptr_t>(in_value);

        // Only switching on is refused when the capability is not reported; switching off goes on
        // to the normal path.
        if ((SQL_ATTR_ASYNC_DBC_FUNCTIONS_ENABLE == in_attribute) && (SQL_ASYNC_DBC_ENABLE_ON == integer) &&
            (SQL_ASYNC_DBC_CAPABLE != m_owner.GetInfoValueUInt32(SQL_ASYNC_DBC_FUNCTIONS)))
        {
            ThrowState(Support::DIAG_OPTL_FEAT_NOT_IMPLD, MessageKeys::SetAsyncEnabNotSupported);
        }
        if (m_diagnostics->IsODBCVersion(SQL_OV_ODBC3) &&
            ((SQL_ATTR_ENABLE_AUTO_IPD == in_attribute) || (SQL_ATTR_APP_ROW_DESC == in_attribute) ||
             (SQL_ATTR_APP_PARAM_DESC == in_attribute)))
        {
            ThrowInvalidAttribute(in_attribute);
        }
        // A SQL_ASYNC_MODE of 0 is SQL_AM_NONE, no asynchronous support, and again only the
        // request to switch on fails.
        if ((SQL_ATTR_ASYNC_ENABLE == in_attribute) && (SQL_ASYNC_ENABLE_ON == integer) &&
            (0 == m_owner.GetInfoValueUInt32(SQL_ASYNC_MODE)))
        {
            ThrowState(Support::DIAG_OPTL_FEAT_NOT_IMPLD, MessageKeys::SetAsyncEnabNotSupported);
        }
        if ((SQL_ATTR_TRANSLATE_LIB == in_attribute) || (SQL_ATTR_TRANSLATE_OPTION == in_attribute))
        {
            if (!IsTranslationAllowed())
            {
                ThrowInvalidAttribute(in_attribute);
            }
            // A null library name skips this test. Otherwise an empty name is refused in both
            // forms: a length of 0, or SQL_NTS with text whose first character is the terminator.
            if ((SQL_ATTR_TRANSLATE_LIB == in_attribute) && (nullptr != in_value))
            {
                const bool empty = (0 == in_length) ||
                                   ((SQL_NTS == in_length) &&
                                    (0 == ODBCUtilities::GetODBCStringConverter().GetLengthAsSQLWCHARString(
                                              MakeNewAttrData(in_value, Support::ATTR_WSTRING, SQL_NTS)->GetWStringValue(), false)));
                if (empty)
                {
                    ThrowState(Support::DIAG_INVALID_ATTR_VAL, MessageKeys::InvalidAttrVal);
                }
            }
        }
        if ((SQL_ATTR_ENLIST_IN_DTC == in_attribute) || (SQL_ATTR_ENLIST_IN_XA == in_attribute))
        {
            ThrowState(Support::DIAG_OPTL_FEAT_NOT_IMPLD, MessageKeys::DTCNotSupported);
        }
        if (ConnectionAttributesInfo::IsReadOnly(in_attribute))
        {
            throw ErrorException(Support::DIAG_INVALID_ATTR_OPT_IDENT, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::CannotSetReadOnlyAttr));
        }
        // The two excepted attributes have defaults in this set and a path of their own in
        // SetKeptAttribute, so the statement table's read-only answer must not block them.
        if ((SQL_ATTR_ASYNC_ENABLE != in_attribute) && (SQL_ATTR_METADATA_ID != in_attribute) &&
            StatementAttributesInfo::IsReadOnly(in_attribute))
        {
            throw ErrorException(Support::DIAG_INVALID_ATTR_OPT_IDENT, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::CannotSetReadOnlyAttr));
        }

        DSI::IConnection& connection = m_owner.GetDSIConnection();
        bool isStatementAttribute = false;
        Support::AttributeType kind = Support::ATTR_POINTER;
        // The first match fixes both the type used for the conversion and the place of storage. An
        // attribute in both tables is treated as a connection attribute, and isStatementAttribute
        // stays false for it.
        if (ConnectionAttributesInfo::IsKnown(in_attribute))
        {
            kind = ConnectionAttributesInfo::GetAttributeType(in_attribute);
        }
        else if (StatementAttributesInfo::IsKnown(in_attribute))
        {
            kind = StatementAttributesInfo::GetAttributeType(in_attribute);
            isStatementAttribute = true;
        }
        else if (connection.IsCustomProperty(in_attribute))
        {
            kind = connection.GetCustomPropertyType(in_attribute);
        }
        else
        {
            KELVO_LOG_INFO(m_owner.GetLog(), LOG_NAMESPACE, LOG_CLASS, "Invalid attribute: %ld", static_cast<long>(in_attribute));
            ThrowInvalidAttribute(in_attribute);
        }

        std::unique_ptr<AttributeData> value = MakeNewAttrData(in_value, kind, in_length);
        if (isStatementAttribute)
        {
            if (!StatementAttributesInfo::IsSupportedValue(in_attribute, *value))
            {
                // An unsupported cursor type is not an error: the application gets a warning, the
                // value in place stays, and the return skips storing and notifying. Other
                // statement attributes with an unsupported value throw.
                if (SQL_ATTR_CURSOR_TYPE == in_attribute)
                {
                    m_diagnostics->PostWarning(
                        Support::DIAG_OPT_VAL_CHANGED, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::OptAttrValChangedWarn), {}, -1, -1);
                    return;
                }
                ThrowState(Support::DIAG_INVALID_ATTR_VAL, MessageKeys::InvalidAttrVal);
            }
            StoreValue(in_attribute, std::move(value));
        }
        else if (ConnectionAttributesInfo::IsKept(in_attribute))
        {
            SetKeptAttribute(in_attribute, std::move(value));
        }
        else
        {
            SetDsiAttribute(in_attribute, std::move(value));
        }
        // Comes last, so that listeners hear of a change only after the steps above succeeded.
        // They get the raw arguments, and m_lock is still held while they run.
        NotifyAttributeChanged(in_attribute, in_value, in_length);
    }

    void ConnectionAttributes::SetKeptAttribute(SQLINTEGER in_attribute, std::unique_ptr<AttributeData> in_value)
    {
        if (SQL_ATTR_RESET_CONNECTION == in_attribute)
        {
            if (SQL_RESET_CONNECTION_YES != in_value->GetUInt32Value())
            {
                ThrowState(Support::DIAG_INVALID_ATTR_VAL, MessageKeys::InvalidAttrVal);
            }
            // The application has to free its statements first; with any left, the driver's
            // connection is not reset.
            if (m_owner.HasStatements())
            {
                throw ODBCInternalException(
                    kelvo_wstring(MessageKeys::GenErr1), {Param("SQL_ATTR_RESET_CONNECTION set when the connection has active statements.")});
            }
            // The driver goes first: if Reset throws, the kept values stay as they were.
            m_owner.GetDSIConnection().Reset();
            StoreKeptDefaults();
            return;
        }
        // Checked before the owner is touched, so a value such as 2 changes nothing.
        if (((SQL_ATTR_ASYNC_ENABLE == in_attribute) || (SQL_ATTR_METADATA_ID == in_attribute)) && !IsSwitchValue(*in_value))
        {
            ThrowState(Support::DIAG_INVALID_ATTR_VAL, MessageKeys::InvalidAttrVal);
        }

        // A switch made here is undone when a later step fails.
        bool modeChanged = false;
        bool previousMode = false;
        bool stateChanged = false;
        bool previousState = false;
        try
        {
            if (SQL_ATTR_ASYNC_DBC_FUNCTIONS_ENABLE == in_attribute)
            {
                const bool wanted = IsOn(*in_value);
                previousMode = m_owner.IsAsynchronous();
                if (wanted != previousMode)
                {
                    m_owner.SetExecutionModeAtomic(wanted);
                    // Set only after the switch returned, so a switch that throws is not undone.
                    modeChanged = true;
                }
            }
            if (SQL_ATTR_ASYNC_ENABLE == in_attribute)
            {
                const bool wanted = IsOn(*in_value);
                previousState = m_owner.GetAsyncEnableForStatements();
                if (wanted)
                {
                    // Runs before the statement switch is touched: if it throws, stateChanged is
                    // still false and the handler leaves that switch alone.
                    ODBCTaskContainer::CheckAsyncExecutionAllowed(m_owner.GetLog());
                }
                // Set before the call, so that a failure inside the setter is undone as well.
                // Going from off to on gives true; setting on again gives false, and there is
                // nothing to put back.
                stateChanged = (wanted != previousState);
                m_owner.SetAsyncEnableForStatements(wanted);
            }
            // If storing throws after a change from off to on, the handler below sets the owner
            // back to off, in step with the value still in the map.
            StoreValue(in_attribute, std::move(in_value));
        }
        catch (...)
        {
            if (modeChanged)
            {
                m_owner.SetExecutionModeAtomic(previousMode);
            }
            if (stateChanged)
            {
                m_owner.SetAsyncEnableForStatements(previousState);
            }
            if (modeChanged || stateChanged)
            {
                KELVO_LOG_INFO(m_owner.GetLog(), LOG_NAMESPACE, LOG_CLASS, "%s", "Rethrowing current exception");
            }
            // Rethrown whether or not something was undone, so SetAttribute ends here too and does
            // not notify listeners.
            throw;
        }
    }

    void ConnectionAttributes::SetDsiAttribute(SQLINTEGER in_attribute, std::unique_ptr<AttributeData> in_value)
    {
        DSI::IConnection& connection = m_owner.GetDSIConnection();
        std::int32_t property = 0;
        // A number without a DSI property goes to the driver as a custom one. The validity test
        // and the substitution below apply to mapped properties only.
        if (!ConnectionAttributesInfo::IsKnown(in_attribute) || !ConnectionAttributesInfo::FindProperty(in_attribute, property))
        {
            connection.SetCustomProperty(in_attribute, std::move(in_value));
            return;
        }
        if (!connection.IsValidPropertyValue(property, *in_value))
        {
            // With no substitute the set fails; with one it goes on with a warning. If a driver
            // took only multiples of 10 and offered 30 for 25, the property would be set to 30.
            std::unique_ptr<AttributeData> nearest = connection.GetNearestSupportedValue(property, *in_value);
            if (!nearest)
            {
                ThrowState(Support::DIAG_INVALID_ATTR_VAL, MessageKeys::InvalidAttrVal);
            }
            in_value = std::move(nearest);
            m_diagnostics->PostWarning(
                Support::DIAG_OPT_VAL_CHANGED, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::OptAttrValChangedWarn), {}, -1, -1);
        }
        // Reached with either the application's value or the substitute, and ownership passes on
        // with the move.
        connection.SetProperty(property, std::move(in_value));
    }
}
