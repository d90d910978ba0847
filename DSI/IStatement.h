#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "DSI/IWarningSource.h"
#include "Support/AttributeData.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::DSI
{
    class IBatchResult;
    class IConnection;
    class IDataEngine;
    class InterceptingWarningListener;

    /// The data-source interface of one ODBC statement handle: statement properties (the DSI
    /// form of some ODBC statement attributes) with their limits and substitutes, custom
    /// properties, the cursor name, cancel notices and the statement's data engine.
    ///
    /// The ODBC layer runs one call per statement handle at a time.
    class IStatement : public IWarningSource
    {
    public:
        IStatement();

        /// Also deletes the batch interceptor.
        ~IStatement() override;

        IStatement(const IStatement&) = delete;
        IStatement& operator=(const IStatement&) = delete;

        /// Empties the map (deleting its values) and fills it with copies of every stored
        /// property.
        virtual void CopyProperties(std::map<std::int32_t, std::unique_ptr<Support::AttributeData>>& out_properties) = 0;

        /// The statement's data engine, owned by the caller.
        virtual std::unique_ptr<IDataEngine> CreateDataEngine() = 0;

        /// Runs the texts one after another, each through a fresh data engine and executor,
        /// and returns one entry per text run (owned by the caller, before its first entry):
        /// the row count, or the errors the text raised. Errors posted while a text runs are
        /// held back and attributed to it; warnings reach the statement's listener at once.
        /// A text may have no parameters and must produce exactly one row count. With the
        /// connection's DSI_CONN_STOP_ON_ERROR set, the first failing text ends the batch.
        /// The statement must have a warning listener; it has the same one afterwards.
        virtual std::unique_ptr<IBatchResult> ExecuteBatch(const std::vector<Support::kelvo_wstring>& in_statements);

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

        /// The stored value, shared: it stays whole while the caller holds it, even when the
        /// property is replaced meanwhile (the statement's workers read properties on their
        /// own threads). An id without a value throws DSIException "DSIStmtPropNotFound".
        virtual Support::SharedAttributeData GetProperty(std::int32_t in_key) const = 0;

        virtual bool IsCustomProperty(std::int32_t in_key) = 0;

        /// Whether the statement accepts the value for the property.
        virtual bool IsValueSupported(std::int32_t in_attribute, const Support::AttributeData& in_value) = 0;

        /// The validated cursor name, before the ODBC layer stores it itself.
        virtual void SetCursorName(const Support::kelvo_wstring& in_cursorName) = 0;

        /// Takes ownership of the value.
        virtual void SetCustomProperty(std::int32_t in_key, std::unique_ptr<Support::AttributeData> in_value) = 0;

        /// Takes ownership of the value; it replaces the stored one, which is deleted once no
        /// reader holds it.
        virtual void SetProperty(std::int32_t in_key, std::unique_ptr<Support::AttributeData> in_value) = 0;

        /// Cancel notices of the ODBC layer.
        virtual void Cancel() = 0;
        virtual void ClearCancel() = 0;

        /// Told by the ODBC layer as each cancelable call of the statement begins (after a
        /// cancel of an earlier call was cleared) and as it ends: the call's query time-out
        /// counts from its beginning. Nothing by default.
        virtual void BeginCall()
        {
        }

        virtual void EndCall()
        {
        }

    private:
        /// Made by the first ExecuteBatch; attached only while a batch runs.
        std::unique_ptr<InterceptingWarningListener> m_interceptor;
    };
}
