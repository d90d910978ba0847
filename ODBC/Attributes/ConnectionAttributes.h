#pragma once

#include "ODBC/Attributes/Attributes.h"

namespace Kelvo::ODBC
{
    class EnvironmentAttributes;
    class IConnectionAttributesOwner;

    /// The values behind SQLSetConnectAttr and SQLGetConnectAttr of one connection: four
    /// attributes the ODBC layer keeps itself (asynchronous enable, asynchronous connection
    /// functions, metadata id, and the reset request), statement attributes set at
    /// connection level, the standard attributes a data source knows (DSI connection
    /// properties) and the data source's own (custom) attributes. Values are checked here,
    /// and every change is passed on to the listening statement attribute sets.
    ///
    /// Every operation runs under the set's lock; a refused call changes nothing.
    class ConnectionAttributes : public Attributes
    {
    public:
        /// The owner (not owned) outlives the set; stores the kept defaults.
        ConnectionAttributes(IConnectionAttributesOwner& in_owner, EnvironmentAttributes* in_environmentAttributes);
        ~ConnectionAttributes() override;

        void OnAttributeChanged(SQLINTEGER in_attribute, SQLPOINTER in_value, SQLINTEGER in_length) override;

        /// Strings in bytes of SQLWCHAR; truncation posts 01004 on the connection.
        void CopyAttributeToBuffer(
            SQLINTEGER in_attribute,
            SQLPOINTER out_buffer,
            SQLINTEGER in_bufferLength,
            SQLINTEGER* out_length) override;

        void SetAttribute(SQLINTEGER in_attribute, SQLPOINTER in_value, SQLINTEGER in_length) override;

        /// The value (of the set or the DSI connection), shared: it stays whole while held.
        Support::SharedAttributeData GetAttribute(SQLINTEGER in_attribute);

        /// The value kind of a custom attribute; HY092 for any other.
        Support::AttributeType GetCustomAttributeType(SQLINTEGER in_attribute);

        bool IsCustomAttribute(SQLINTEGER in_attribute);

        /// The kept value a statement may take from the connection, or null.
        Support::SharedAttributeData GetODBCAttribute(SQLINTEGER in_attribute);

        /// Whether a new statement takes the connection's value of the attribute.
        bool IsInheritable(SQLINTEGER in_attribute);

    private:
        Support::SharedAttributeData GetAttributeData(SQLINTEGER in_attribute);

        /// The kept attributes' defaults.
        void StoreKeptDefaults();

        /// SQL_ATTR_ASYNC_ENABLE, SQL_ATTR_ASYNC_DBC_FUNCTIONS_ENABLE, SQL_ATTR_METADATA_ID
        /// and SQL_ATTR_RESET_CONNECTION; the others of SetAttribute's steps are done.
        void SetKeptAttribute(SQLINTEGER in_attribute, std::unique_ptr<Support::AttributeData> in_value);

        /// A DSI property or a custom attribute.
        void SetDsiAttribute(SQLINTEGER in_attribute, std::unique_ptr<Support::AttributeData> in_value);

        IConnectionAttributesOwner& m_owner;
        EnvironmentAttributes* m_environmentAttributes;
        /// SQL_ATTR_CONNECTION_DEAD of a connection that is not alive.
        Support::SharedAttributeData m_deadValue;
    };
}
