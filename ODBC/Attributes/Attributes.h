#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "Support/AttributeData.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

namespace Kelvo::ODBC
{
    class DiagManager;

    /// The base of the environment, connection and statement attribute sets: the values a
    /// set keeps itself, the sets told of its changes, the owner's diagnostics and a lock;
    /// and the two converters that carry every attribute value across the ODBC boundary.
    class Attributes
    {
    public:
        virtual ~Attributes();

        Attributes(const Attributes&) = delete;
        Attributes& operator=(const Attributes&) = delete;

        /// Another set changed an attribute this set listens to.
        virtual void OnAttributeChanged(SQLINTEGER in_attribute, SQLPOINTER in_value, SQLINTEGER in_length) = 0;

        /// The road of SQLGet...Attr: the value into the application's buffer.
        virtual void CopyAttributeToBuffer(
            SQLINTEGER in_attribute,
            SQLPOINTER out_buffer,
            SQLINTEGER in_bufferLength,
            SQLINTEGER* out_length) = 0;

        /// The road of SQLSet...Attr.
        virtual void SetAttribute(SQLINTEGER in_attribute, SQLPOINTER in_value, SQLINTEGER in_length) = 0;

        /// Stops telling a set; nothing when it is not a listener.
        virtual void RemoveListener(Attributes* in_listener);

        /// Tells a set of every later change; a set already listening is not added twice.
        void AddListener(Attributes* in_listener);

        /// A new value of a kind (an AttributeData tag) from what the application passed:
        /// strings in the driver manager's encoding with byte lengths (or SQL_NTS),
        /// integers cut to the kind's width. An unknown kind is HY000
        /// "AttrTypeNotSupported".
        static std::unique_ptr<Support::AttributeData> MakeNewAttrData(
            SQLPOINTER in_value,
            Support::AttributeType in_kind,
            SQLINTEGER in_length);

        /// Writes a value into an application buffer by its kind: integers at their width,
        /// pointers and native integers at pointer width, strings as SQLWCHAR text with byte
        /// lengths (a truncation posts 01004 on in_diagnostics). The buffer and the length
        /// are written only when given.
        static void ExtractAttrData(
            DiagManager* in_diagnostics,
            const Support::AttributeData* in_value,
            SQLINTEGER in_bufferLength,
            SQLPOINTER out_buffer,
            SQLINTEGER* out_length);

    protected:
        explicit Attributes(DiagManager* in_diagnostics);

        /// Tells every listener, in the order they came, with the value as the application
        /// passed it.
        void NotifyAttributeChanged(SQLINTEGER in_attribute, SQLPOINTER in_value, SQLINTEGER in_length);

        /// Stores a value, deleting the one it replaces.
        void StoreValue(SQLINTEGER in_attribute, std::unique_ptr<Support::AttributeData> in_value);

        /// The stored value, shared (it stays whole while held), or null.
        Support::SharedAttributeData FindValue(SQLINTEGER in_attribute) const;

        std::map<std::int32_t, Support::SharedAttributeData> m_values;
        std::vector<Attributes*> m_listeners;
        DiagManager* m_diagnostics;
        mutable Support::CriticalSection m_lock;
    };
}
