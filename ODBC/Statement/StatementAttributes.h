#pragma once

#include <map>
#include <memory>

#include "ODBC/Attributes/Attributes.h"

namespace Kelvo::ODBC
{
    class ConnectionAttributes;
    class Statement;

    /// The values behind SQLSetStmtAttr and SQLGetStmtAttr of one statement. Each
    /// attribute lives in one place: this set's own map (cursor settings, asynchronous
    /// enable, metadata id ...), a header field of one of the statement's current
    /// descriptors, the statement's descriptor slots, a DSI statement property (the
    /// attributes a statement inherits from its connection) or the DSI statement's own
    /// (custom) attributes. A value the DSI statement replaced by its nearest supported
    /// value is remembered and put back when the cursor closes.
    ///
    /// Every public operation takes the set's lock; the connection's attribute set calls
    /// in with its own lock held (connection attributes before statement attributes).
    class StatementAttributes : public Attributes
    {
    public:
        /// Takes the connection's values over and listens to the connection's set.
        explicit StatementAttributes(Statement& in_statement);
        ~StatementAttributes() override;

        void OnAttributeChanged(SQLINTEGER in_attribute, SQLPOINTER in_value, SQLINTEGER in_length) override;

        /// Descriptor handles are written at the width of a handle, with that length.
        void CopyAttributeToBuffer(
            SQLINTEGER in_attribute,
            SQLPOINTER out_buffer,
            SQLINTEGER in_bufferLength,
            SQLINTEGER* out_length) override;

        void SetAttribute(SQLINTEGER in_attribute, SQLPOINTER in_value, SQLINTEGER in_length) override;

        /// The value, owned by its holder; NoDataException "AttrValNotFound" for a kept
        /// attribute without one, HY092 for an attribute nobody knows.
        Support::SharedAttributeData GetAttribute(SQLINTEGER in_attribute);

        /// A kept attribute read as an unsigned integer.
        std::uintptr_t GetUIntNativeAttribute(SQLINTEGER in_attribute);

        /// HY092 "InvalidAttrIdent" unless the DSI statement claims the attribute.
        Support::AttributeType GetCustomAttributeType(SQLINTEGER in_attribute);

        bool IsCustomAttribute(SQLINTEGER in_attribute);

        /// Puts back every value the DSI statement replaced by a nearest value.
        void RevertToSavedSettings();

        /// The values this layer accepts (any, for an attribute not listed).
        static bool IsSupportedValue(SQLINTEGER in_attribute, const Support::AttributeData& in_value);

        /// The ODBC default of a kept or inherited attribute; HY000
        /// "ObtainDefaultStmtAttrValueFailed" for another.
        static std::unique_ptr<Support::AttributeData> GetNewODBCSpecDefaultValue(SQLINTEGER in_attribute);

        /// The attributes that define a cursor.
        static bool IsCursorAttribute(SQLINTEGER in_attribute);

    private:
        Support::SharedAttributeData GetAttributeData(SQLINTEGER in_attribute);

        void InitializeFromConnection();

        void GetDescHeaderAttr(SQLINTEGER in_attribute, SQLPOINTER out_buffer, SQLINTEGER* out_length);
        void GetDescHandleAttr(SQLINTEGER in_attribute, SQLPOINTER out_buffer, SQLINTEGER* out_length);
        void SetDescHeaderAttr(SQLINTEGER in_attribute, SQLPOINTER in_value);
        void SetDescHandleAttr(SQLINTEGER in_attribute, SQLPOINTER in_handle);

        /// Steps of SetAttribute for the set's own values and for DSI properties; false
        /// when the call ends without telling the listeners.
        bool SetKeptAttribute(SQLINTEGER in_attribute, std::unique_ptr<Support::AttributeData> in_value);
        /// in_hasOpenCursor: read before the set's lock was taken (see SetAttributeUnderLock).
        bool SetPropertyAttribute(SQLINTEGER in_attribute,
                                  std::int32_t in_property,
                                  std::unique_ptr<Support::AttributeData> in_value,
                                  bool in_hasOpenCursor);

        /// SetAttribute with the set's lock held. Whether the statement has an open cursor is
        /// read by the caller before it takes the lock: the statement's own calls hold the
        /// statement's cancel lock while they take this one, so taking the cancel lock under
        /// this one (as a connection passing a change down would) deadlocks with them.
        void SetAttributeUnderLock(SQLINTEGER in_attribute, SQLPOINTER in_value, SQLINTEGER in_length, bool in_hasOpenCursor);

        Statement& m_statement;
        ConnectionAttributes& m_connectionAttributes;
        std::map<std::int32_t, std::unique_ptr<Support::AttributeData>> m_savedSettings;
    };
}
