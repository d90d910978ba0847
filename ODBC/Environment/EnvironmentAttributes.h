#pragma once

#include <atomic>

#include "ODBC/Attributes/Attributes.h"

namespace Kelvo::ODBC
{
    class Environment;

    /// The attributes of an environment. SQL_ATTR_ODBC_VERSION, SQL_ATTR_OUTPUT_NTS,
    /// SQL_ATTR_APPLICATION_KEY and SQL_ATTR_PRIVATE_DRIVER_LOCATION live in the DSI
    /// environment's properties, so the data source sees them; connection pooling, the
    /// pool match and the driver manager's Unicode type (1065, read only) are kept here.
    /// SQL_ATTR_ODBC_VERSION must be set before any other attribute is read or written.
    class EnvironmentAttributes : public Attributes
    {
    public:
        /// The driver manager's Unicode type attribute.
        static constexpr SQLINTEGER ATTR_DRIVER_UNICODE_TYPE = 1065;

        explicit EnvironmentAttributes(Environment& in_environment);
        ~EnvironmentAttributes() override;

        void OnAttributeChanged(SQLINTEGER in_attribute, SQLPOINTER in_value, SQLINTEGER in_length) override;

        void CopyAttributeToBuffer(
            SQLINTEGER in_attribute,
            SQLPOINTER out_buffer,
            SQLINTEGER in_bufferLength,
            SQLINTEGER* out_length) override;

        /// HY010 "FuncSeqErr" before the version is set (but for the version itself);
        /// HY000 "CannotFindAttrType" for an attribute the environment does not know;
        /// HY024 "InvalidAttrVal" for a version other than 2, 3 and 380, storing nothing.
        void SetAttribute(SQLINTEGER in_attribute, SQLPOINTER in_value, SQLINTEGER in_length) override;

        /// The value (owned by the set or the DSI environment). Every statement of every
        /// connection reads the ODBC version, and the driver manager reads attributes at
        /// every connect: a DSI property is read without this set's lock, the others under
        /// it only while they are looked up.
        Support::SharedAttributeData GetAttribute(SQLINTEGER in_attribute);

        /// The attribute's name for log lines ("Unknown Attribute" when none).
        static const char* GetAttributeName(SQLINTEGER in_attribute);

    private:
        /// The value; HY010 before the version is set; NoDataException "AttrValNotFound"
        /// when there is none. Takes the lock only for a value the set keeps.
        Support::SharedAttributeData GetAttributeData(SQLINTEGER in_attribute);

        void CheckFunctionSequenceError() const;

        Environment& m_environment;
        std::map<std::int32_t, Support::AttributeType> m_types;
        std::atomic<bool> m_odbcVersionSet{false};
    };
}
