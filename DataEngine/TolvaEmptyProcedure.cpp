/*
 * Implements a procedure that is nothing but its three names: the constructor hands them to the
 * base class, Execute leaves its arguments untouched, and both getters return null, so a call
 * creates nothing that would need an owner.
 */
#include "DataEngine/TolvaEmptyProcedure.h"

namespace Kelvo::Tolva
{
    TolvaEmptyProcedure::TolvaEmptyProcedure(const Support::kelvo_wstring& in_catalogName,
                                             const Support::kelvo_wstring& in_schemaName,
                                             const Support::kelvo_wstring& in_procedureName)
        : DSIExtProcedure(in_catalogName, in_schemaName, in_procedureName)
    {
    }

    TolvaEmptyProcedure::~TolvaEmptyProcedure() = default;

    void TolvaEmptyProcedure::Execute(SQLEngine::DSIExtProcedureArguments& /* in_arguments */)
    {
    }

    std::vector<SQLEngine::DSIExtParameterMetadata>* TolvaEmptyProcedure::GetParameters()
    {
        return nullptr;
    }

    DSI::DSIResults* TolvaEmptyProcedure::GetResultsImpl()
    {
        return nullptr;
    }
}
