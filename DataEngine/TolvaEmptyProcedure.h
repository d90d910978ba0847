#pragma once

#include "SQLEngine/DSIExt/DSIExtProcedure.h"

namespace Kelvo::Tolva
{
    /// A server function known only by name (from SHOW FUNCTIONS): the SQL engine can list
    /// and call it, but it has no parameters and no results of its own.
    class TolvaEmptyProcedure : public SQLEngine::DSIExtProcedure
    {
    public:
        /// An empty procedure name raises SELogicErrorException.
        TolvaEmptyProcedure(const Support::kelvo_wstring& in_catalogName,
                            const Support::kelvo_wstring& in_schemaName,
                            const Support::kelvo_wstring& in_procedureName);

        /// Nothing to run here.
        void Execute(SQLEngine::DSIExtProcedureArguments& in_arguments) override;

        /// Null: no parameters.
        std::vector<SQLEngine::DSIExtParameterMetadata>* GetParameters() override;

    protected:
        ~TolvaEmptyProcedure() override;

        /// None: the default results.
        DSI::DSIResults* GetResultsImpl() override;
    };
}
