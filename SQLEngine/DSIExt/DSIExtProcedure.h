#pragma once

#include <memory>
#include <vector>

#include "SQLEngine/DSIExt/DSIExtParameterMetadata.h"
#include "Support/UnsafeSharedObject.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::DSI
{
    class DSIResults;
}

namespace Kelvo::SQLEngine
{
    class DSIExtParameterValue;

    /// The values of a procedure call, one entry per parameter in parameter order, as the
    /// executor's procedure node builds them.
    using DSIExtProcedureArguments = std::vector<DSIExtParameterValue*>;

    /// A stored procedure that the data engine opened: its names, its parameters and the
    /// results of its last run. Shared (SharedPtr) between the metadata sources and the
    /// executor that use it.
    class DSIExtProcedure : public Support::UnsafeSharedObject
    {
    public:
        /// An empty procedure name raises SELogicErrorException.
        DSIExtProcedure(
            const Support::kelvo_wstring& in_catalogName,
            const Support::kelvo_wstring& in_schemaName,
            const Support::kelvo_wstring& in_procedureName);

        /// Closes every result, then rewinds the list; the procedure stays usable.
        virtual void Close();

        /// Runs the procedure with the values of a call.
        virtual void Execute(DSIExtProcedureArguments& in_arguments) = 0;

        virtual void GetCatalogName(Support::kelvo_wstring& out_catalogName) const;

        /// The parameters in order, or null when the procedure has none.
        virtual std::vector<DSIExtParameterMetadata>* GetParameters() = 0;

        virtual void GetProcedureName(Support::kelvo_wstring& out_procedureName) const;

        /// The subclass's results when it has them, else one row count of -1 (unknown),
        /// made on first demand and kept. The procedure keeps the list.
        virtual DSI::DSIResults* GetResults();

        virtual void GetSchemaName(Support::kelvo_wstring& out_schemaName) const;

        /// True when the first parameter is a return value (kind 5).
        virtual bool HasReturnValue();

    protected:
        ~DSIExtProcedure() override;

        /// The subclass's results, or null to fall back on the default ones.
        virtual DSI::DSIResults* GetResultsImpl() = 0;

    private:
        Support::kelvo_wstring m_catalogName;
        Support::kelvo_wstring m_schemaName;
        Support::kelvo_wstring m_procedureName;
        std::unique_ptr<DSI::DSIResults> m_defaultResults;
    };
}
