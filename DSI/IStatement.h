#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "DSI/IWarningSource.h"
#include "Support/AttributeData.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::DSI
{
    class IConnection;
    class IDataEngine;

    /// The data-source interface of one ODBC statement handle: statement properties (the DSI
    /// form of some ODBC statement attributes) with their limits and substitutes, custom
    /// properties, the cursor name, cancel notices and the statement's data engine.
    ///
    /// The ODBC layer runs one call per statement handle at a time.
    class IStatement : public IWarningSource
    {
    public:
        IStatement() = default;
        ~IStatement() override = default;

        IStatement(const IStatement&) = delete;
        IStatement& operator=(const IStatement&) = delete;

        /// Empties the map (deleting its values) and fills it with copies of every stored
        /// property.
        virtual void CopyProperties(std::map<std::int32_t, std::unique_ptr<Support::AttributeData>>& out_properties) = 0;

        /// The statement's data engine, owned by the caller.
        virtual std::unique_ptr<IDataEngine> CreateDataEngine() = 0;

        virtual const Support::AttributeData* GetCustomProperty(std::int32_t in_key) = 0;
        virtual Support::AttributeType GetCustomPropertyType(std::int32_t in_key) = 0;

        /// The statement's logger, not owned.
        virtual Support::ILogger* GetLog() = 0;

        /// The limit that replaces an unsupported value of a limited property (a new value
        /// owned by the caller), or null when there is none.
        virtual std::unique_ptr<Support::AttributeData> GetSubstituteValue(
            std::int32_t in_key,
            const Support::AttributeData& in_value) = 0;

        virtual IConnection* GetParentConnection() = 0;

        /// The stored value, still owned by the statement and valid until the property is
        /// replaced. An id without a value throws DSIException "DSIStmtPropNotFound".
        virtual const Support::AttributeData* GetProperty(std::int32_t in_key) const = 0;

        virtual bool IsCustomProperty(std::int32_t in_key) = 0;

        /// Whether the statement accepts the value for the property.
        virtual bool IsValueSupported(std::int32_t in_attribute, const Support::AttributeData& in_value) = 0;

        /// The validated cursor name, before the ODBC layer stores it itself.
        virtual void SetCursorName(const Support::kelvo_wstring& in_cursorName) = 0;

        /// Takes ownership of the value.
        virtual void SetCustomProperty(std::int32_t in_key, std::unique_ptr<Support::AttributeData> in_value) = 0;

        /// Takes ownership of the value; it replaces (and deletes) the stored one.
        virtual void SetProperty(std::int32_t in_key, std::unique_ptr<Support::AttributeData> in_value) = 0;

        /// Cancel notices of the ODBC layer.
        virtual void Cancel() = 0;
        virtual void ClearCancel() = 0;
    };
}
