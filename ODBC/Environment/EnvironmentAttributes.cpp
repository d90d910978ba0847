/*
 * Keeps an environment's attributes and decides where each one lives: those mapped to a DSI
 * property are read from and written to the DSI environment, the others sit in the local store
 * under m_lock. Until an ODBC version has been set, access to any other attribute is refused with
 * a sequence error. Writes go through SetAttribute, which checks, converts, stores and then
 * notifies. Reads go through GetAttributeData, which returns a shared value that can be copied out
 * after the lock is gone.
 */
#include "ODBC/Environment/EnvironmentAttributes.h"

#include "DSI/IEnvironment.h"
#include "ODBC/Common/ODBCKeyMaps.h"
#include "ODBC/Environment/Environment.h"
#include "ODBC/ODBCDiagnostics/DiagManager.h"
#include "ODBC/ODBCDiagnostics/ODBCInternalException.h"
#include "Support/KelvoLogging.h"
#include "Support/MessageComponents.h"
#include "Support/kelvo_wstring.h"
#include "ODBC/MessageKeys.h"

namespace Kelvo::ODBC
{
    using Support::AttributeData;
    using Support::kelvo_wstring;

    namespace
    {
        /// Application key and private driver location (ODBC 3.8 names without a header
        /// constant here).
        constexpr SQLINTEGER ATTR_APPLICATION_KEY = 203;
        constexpr SQLINTEGER ATTR_PRIVATE_DRIVER_LOCATION = 204;

        /// The Unicode type the driver manager uses: 1 UTF-16, 2 UTF-8, 3 UTF-32.
        std::uint32_t DriverManagerUnicodeType()
        {
            switch (kelvo_wstring::GetDriverManagerEncoding())
            {
                case Support::ENC_UTF8:
                    return 2;
                case Support::ENC_UTF16_LE:
                case Support::ENC_UTF16_BE:
                    return 1;
                case Support::ENC_UTF32_LE:
                case Support::ENC_UTF32_BE:
                    return 3;
                // An encoding outside the three families is reported as 0 instead of failing the
                // construction of the environment.
                default:
                    return 0;
            }
        }

        // The output is meaningful only when the result is true; callers then use the DSI
        // environment in place of the local store.
        bool FindDsiProperty(SQLINTEGER in_attribute, std::int32_t& out_property)
        {
            return ODBCKeyMaps::Find(ODBCKeyMaps::GetEnvironmentMaps().m_attributes, in_attribute, out_property);
        }
    }

    // m_types lists what SetAttribute accepts and how it reads the raw value. The driver's Unicode
    // type is stored below but not listed, so an application can read it but not set it.
    EnvironmentAttributes::EnvironmentAttributes(Environment& in_environment)
        : Attributes(&in_environment.GetDiagManager()),
          m_environment(in_environment),
          m_types{{SQL_ATTR_ODBC_VERSION, Support::ATTR_INT32},
                  {SQL_ATTR_OUTPUT_NTS, Support::ATTR_INT32},
                  {ATTR_APPLICATION_KEY, Support::ATTR_WSTRING},
                  {ATTR_PRIVATE_DRIVER_LOCATION, Support::ATTR_WSTRING},
                  {SQL_ATTR_CONNECTION_POOLING, Support::ATTR_UINT32},
                  {SQL_ATTR_CP_MATCH, Support::ATTR_UINT32}}
    {
        // Defaults are stored directly, since SetAttribute would refuse them while no ODBC version
        // is set. The version and SQL_ATTR_OUTPUT_NTS get no default here.
        StoreValue(SQL_ATTR_CONNECTION_POOLING, AttributeData::MakeNewUInt32AttributeData(0));
        StoreValue(SQL_ATTR_CP_MATCH, AttributeData::MakeNewUInt32AttributeData(0));
        StoreValue(ATTR_DRIVER_UNICODE_TYPE, AttributeData::MakeNewUInt32AttributeData(DriverManagerUnicodeType()));
        StoreValue(ATTR_APPLICATION_KEY, AttributeData::MakeNewWStringAttributeData(kelvo_wstring::GetEmptyString()));
        StoreValue(ATTR_PRIVATE_DRIVER_LOCATION, AttributeData::MakeNewWStringAttributeData(kelvo_wstring::GetEmptyString()));
    }

    EnvironmentAttributes::~EnvironmentAttributes() = default;

    const char* EnvironmentAttributes::GetAttributeName(SQLINTEGER in_attribute)
    {
        switch (in_attribute)
        {
            case SQL_ATTR_CONNECTION_POOLING:
                return "SQL_ATTR_CONNECTION_POOLING";
            case SQL_ATTR_CP_MATCH:
                return "SQL_ATTR_CP_MATCH";
            case SQL_ATTR_OUTPUT_NTS:
                return "SQL_ATTR_OUTPUT_NTS";
            case SQL_ATTR_ODBC_VERSION:
                return "SQL_ATTR_ODBC_VERSION";
            case 0:
                return "SQL_MAX_DRIVER_CONNECTIONS";
            case ATTR_APPLICATION_KEY:
                return "SQL_ATTR_APPLICATION_KEY";
            case ATTR_PRIVATE_DRIVER_LOCATION:
                return "SQL_ATTR_PRIVATE_DRIVER_LOCATION";
            default:
                return "Unknown Attribute";
        }
    }

    void EnvironmentAttributes::CheckFunctionSequenceError() const
    {
        // The acquire pairs with the release in SetAttribute: a thread that sees the flag also
        // sees what was stored before it. This lets reads make the check without the lock.
        if (!m_odbcVersionSet.load(std::memory_order_acquire))
        {
            throw Support::ErrorException(Support::DIAG_FUNC_SQNCE_ERR, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::FuncSeqErr));
        }
    }

    Support::SharedAttributeData EnvironmentAttributes::GetAttributeData(SQLINTEGER in_attribute)
    {
        // The version itself is exempt, so it can be asked for before it has been set.
        if (SQL_ATTR_ODBC_VERSION != in_attribute)
        {
            CheckFunctionSequenceError();
        }
        std::int32_t property = 0;
        if (FindDsiProperty(in_attribute, property))
        {
            // The DSI environment guards its own properties.
            return m_environment.GetDSIEnvironment().GetProperty(property);
        }
        Support::SharedAttributeData value;
        {
            // Covers the lookup only. The shared pointer keeps the value alive even if another
            // thread replaces the attribute straight afterwards.
            Support::CriticalSectionLock lock(m_lock);
            value = FindValue(in_attribute);
        }
        if (nullptr == value)
        {
            // Environment turns this into SQL_NO_DATA without a diagnostic record. An attribute
            // that has neither a DSI mapping nor a stored value ends here.
            throw NoDataException(kelvo_wstring(MessageKeys::AttrValNotFound));
        }
        return value;
    }

    Support::SharedAttributeData EnvironmentAttributes::GetAttribute(SQLINTEGER in_attribute)
    {
        return GetAttributeData(in_attribute);
    }

    void EnvironmentAttributes::CopyAttributeToBuffer(
        SQLINTEGER in_attribute,
        SQLPOINTER out_buffer,
        SQLINTEGER in_bufferLength,
        SQLINTEGER* out_length)
    {
        // The value is shared and never changed: it is copied out without any lock.
        const Support::SharedAttributeData value = GetAttributeData(in_attribute);
        ExtractAttrData(m_diagnostics, value.get(), in_bufferLength, out_buffer, out_length);
    }

    void EnvironmentAttributes::OnAttributeChanged(SQLINTEGER in_attribute, SQLPOINTER in_value, SQLINTEGER in_length)
    {
        // A change reported from elsewhere takes the same path as a direct set, with the same
        // checks and the same notification.
        SetAttribute(in_attribute, in_value, in_length);
    }

    void EnvironmentAttributes::SetAttribute(SQLINTEGER in_attribute, SQLPOINTER in_value, SQLINTEGER in_length)
    {
        // Held to the end, so two threads setting attributes cannot interleave their checks,
        // stores and notifications.
        Support::CriticalSectionLock lock(m_lock);
        KELVO_LOG_FUNCTION_ENTRANCE(m_environment.GetLog(), "Kelvo::ODBC", "EnvironmentAttributes");
        if (SQL_ATTR_ODBC_VERSION != in_attribute)
        {
            CheckFunctionSequenceError();
        }
        // The type decides how in_value is read, so an attribute without an entry is refused
        // before its value is touched.
        const auto type = m_types.find(in_attribute);
        if (type == m_types.end())
        {
            throw ODBCInternalException(kelvo_wstring(MessageKeys::CannotFindAttrType));
        }
        // Both string attributes in m_types pass this test; a string attribute added there must be
        // named here too, or setting it fails.
        if ((Support::ATTR_WSTRING == type->second) && (ATTR_APPLICATION_KEY != in_attribute) &&
            (ATTR_PRIVATE_DRIVER_LOCATION != in_attribute))
        {
            throw ODBCInternalException(kelvo_wstring(MessageKeys::AttrTypeNotSupported));
        }
        std::unique_ptr<AttributeData> value = MakeNewAttrData(in_value, type->second, in_length);

        if (SQL_ATTR_ODBC_VERSION == in_attribute)
        {
            // Checked before anything is stored: a refused version leaves the environment
            // as it was.
            const std::int32_t version = value->GetInt32Value();
            // Tells the diagnostics the version as well; an exception here skips the store, the
            // flag and the notification.
            m_diagnostics->SetODBCVersion(version);
            KELVO_LOG_INFO(
                m_environment.GetLog(), "Kelvo::ODBC", "EnvironmentAttributes", "Setting ODBC version to: %u",
                static_cast<unsigned>(version));
        }

        std::int32_t property = 0;
        if (FindDsiProperty(in_attribute, property))
        {
            // The value is moved away here or in the other branch and must not be read afterwards,
            // which is why the version was copied into a local.
            m_environment.GetDSIEnvironment().SetProperty(property, std::move(value));
        }
        else
        {
            StoreValue(in_attribute, std::move(value));
        }
        // Set only after the store succeeded: if SetProperty throws on the first version, the
        // other attributes stay locked behind the sequence error.
        if (SQL_ATTR_ODBC_VERSION == in_attribute)
        {
            m_odbcVersionSet.store(true, std::memory_order_release);
        }
        // Passes on the caller's raw arguments, as the converted value has been given away. It
        // runs with m_lock still held, and only for a change that was stored.
        NotifyAttributeChanged(in_attribute, in_value, in_length);
    }
}
