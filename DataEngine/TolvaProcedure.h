#pragma once

#include <optional>
#include <string>
#include <vector>

#include "DataEngine/TolvaParameterMetadata.h"
#include "SQLEngine/DSIExt/DSIExtProcedure.h"

namespace Kelvo::Tolva
{
    class TolvaSettings;
    struct TolvaStoredProcedureDescription;

    /// A stored procedure the server lists in its information_schema, with its parameters
    /// in the server's order. SQLProcedures and SQLProcedureColumns read it; the SQL engine
    /// reads its parameters to bind a {call}. A call itself goes to the server as native
    /// text, so the procedure never runs here.
    class TolvaProcedure : public SQLEngine::DSIExtProcedure
    {
    public:
        /// The description is the metadata cache's (copied from); the settings decide how
        /// server type names map to SQL types. An empty procedure name raises
        /// SELogicErrorException.
        TolvaProcedure(const Support::kelvo_wstring& in_catalogName,
                       const Support::kelvo_wstring& in_schemaName,
                       const TolvaStoredProcedureDescription& in_description,
                       const TolvaSettings& in_settings);

        /// Null for a procedure without parameters; otherwise the list, built on the first
        /// request and kept.
        std::vector<SQLEngine::DSIExtParameterMetadata>* GetParameters() override;

        /// Calls are sent to the server as native text: "FuncNotSupported".
        void Execute(SQLEngine::DSIExtProcedureArguments& in_arguments) override;

        /// The parameters as SQLProcedureColumns reports them.
        const std::vector<TolvaParameterMetadata>& GetTolvaParameters() const
        {
            return m_parameters;
        }

        /// The procedure's comment; NULL when the server gave none.
        const Support::kelvo_wstring& GetRemarks() const
        {
            return m_remarks;
        }

        /// One row of the server's parameters answer (catalog, schema and name first, then
        /// the parameter's columns); NULL numbers are 0, NULL or empty texts absent.
        static TolvaProcedureParameter ReadParameterRecord(const std::vector<std::optional<std::string>>& in_row);

    protected:
        ~TolvaProcedure() override;

        /// None: the default results.
        DSI::DSIResults* GetResultsImpl() override;

    private:
        std::vector<TolvaParameterMetadata> m_parameters;
        std::vector<SQLEngine::DSIExtParameterMetadata> m_baseParameters;
        Support::kelvo_wstring m_remarks;
    };
}
