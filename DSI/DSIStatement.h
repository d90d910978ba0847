#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "DSI/IStatement.h"

namespace Kelvo::DSI
{
    /// The base implementation of IStatement from which the driver's statement derives. It
    /// keeps the statement property store (ids and defaults: DSIStmtProperties), decides
    /// which values of a limited property are supported and which limit replaces an
    /// unsupported one, and passes the message source and the log on from the parent
    /// connection. Creating the data engine is the driver's; a driver that reacts to
    /// property changes overrides SetProperty and ends by calling the base.
    ///
    /// The ODBC layer runs one call per statement handle at a time, but the statement's
    /// workers (memory waits, the server client's time-outs) read its properties on their
    /// own threads: the property lock guards the store, and a reader leaves with a shared
    /// value that a replacement does not touch.
    class DSIStatement : public IStatement
    {
    public:
        /// With in_loadDefaults the store receives a copy of every default. The connection
        /// (not owned) outlives the statement; null is an assertion failure.
        DSIStatement(IConnection* in_parentConnection, bool in_loadDefaults);

        ~DSIStatement() override;

        /// The parent connection's message source.
        Support::SharedPtr<DSIMessageSource> GetMessageSource() override;
        Support::IWarningListener* GetWarningListener() override;
        void RegisterWarningListener(Support::IWarningListener* in_listener) override;

        void CopyProperties(std::map<std::int32_t, std::unique_ptr<Support::AttributeData>>& out_properties) override;

        /// DSIException "CustomPropNotFound" (HY092) with the key in decimal.
        const Support::AttributeData* GetCustomProperty(std::int32_t in_key) override;

        /// The type of GetCustomProperty's value (so it throws in the base).
        Support::AttributeType GetCustomPropertyType(std::int32_t in_key) override;

        /// The parent connection's log.
        Support::ILogger* GetLog() override;

        /// For a property with limits: a copy of the maximum when the value lies above it,
        /// else a copy of the minimum when the value lies below it; null when the property
        /// has no limits, the value lies within them, or the maximum equals the minimum.
        std::unique_ptr<Support::AttributeData> GetSubstituteValue(
            std::int32_t in_key,
            const Support::AttributeData& in_value) override;

        IConnection* GetParentConnection() override;

        Support::SharedAttributeData GetProperty(std::int32_t in_key) const override;

        /// False.
        bool IsCustomProperty(std::int32_t in_key) override;

        /// DSI_STMT_RETRIEVE_DATA and DSI_STMT_NOSCAN accept 0 and 1. A property with limits
        /// accepts a value (unsigned native) within its stored maximum (when present and not
        /// 0) and minimum (when present). Any other property throws DSIException
        /// "DSIStmtPropLimitNotFound".
        bool IsValueSupported(std::int32_t in_attribute, const Support::AttributeData& in_value) override;

        /// Nothing in the base.
        void SetCursorName(const Support::kelvo_wstring& in_cursorName) override;

        /// Deletes the value, then throws DSIException "CustomPropNotFound" (HY000).
        void SetCustomProperty(std::int32_t in_key, std::unique_ptr<Support::AttributeData> in_value) override;

        void SetProperty(std::int32_t in_key, std::unique_ptr<Support::AttributeData> in_value) override;

        /// Nothing in the base.
        void Cancel() override;
        void ClearCancel() override;

    private:
        /// The limits of a property that count: a maximum that is present and not 0, a
        /// minimum that is present. False when the property has no limits.
        bool FindLimits(
            std::int32_t in_key,
            Support::SharedAttributeData& out_maximum,
            Support::SharedAttributeData& out_minimum) const;

        /// The stored value, or null.
        Support::SharedAttributeData FindStored(std::int32_t in_key) const;

        /// Each value is shared with the readers that hold it and never changed: SetProperty
        /// stores a new one in its place. The defaults are the process-wide ones, shared.
        std::map<std::int32_t, Support::SharedAttributeData> m_properties;

        /// Guards m_properties; held for a look-up or a swap, never while a value is read.
        mutable std::mutex m_propertyLock;
        Support::IWarningListener* m_warningListener = nullptr;
        IConnection* m_parentConnection;
    };
}
