#pragma once

#include "SQLEngine/DSIExt/DSIExtColumnFactory.h"

namespace Kelvo::Tolva
{
    /// The columns of CREATE TABLE in the server's terms: a VARCHAR column is marked as the
    /// driver's own VARCHAR (the server's VARCHAR needs its length, unlike STRING), and the
    /// type names are those of the column's final type.
    class TolvaColumnFactory : public SQLEngine::DSIExtColumnFactory
    {
    public:
        /// The engine (not owned) outlives the factory.
        explicit TolvaColumnFactory(SQLEngine::DSIExtDataEngineFrame* in_dataEngine);

        ~TolvaColumnFactory() override;

        /// The engine's column, VARCHAR marked with the custom-type marker 1 and the type
        /// names refreshed. Errors of the engine's factory pass.
        std::unique_ptr<DSI::IColumn> CreateColumn(const Support::kelvo_wstring& in_catalogName,
                                                   const Support::kelvo_wstring& in_schemaName,
                                                   const Support::kelvo_wstring& in_tableName,
                                                   const Support::kelvo_wstring& in_columnName,
                                                   const Support::kelvo_wstring& in_typeName,
                                                   const std::vector<Support::kelvo_wstring>& in_typeParameters,
                                                   std::int32_t in_nullable) override;

        static constexpr std::int16_t VARCHAR_CUSTOM_TYPE = 1;
    };
}
