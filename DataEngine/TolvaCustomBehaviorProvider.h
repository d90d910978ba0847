#pragma once

#include "SQLEngine/DSIExt/DSIExtCustomBehaviorProvider.h"

namespace Kelvo::Tolva
{
    /// The SQL engine's handlers with the driver's column factory (server column types on
    /// CREATE TABLE) and the conversions the server accepts in CONVERT.
    class TolvaCustomBehaviorProvider : public SQLEngine::DSIExtCustomBehaviorProvider
    {
    public:
        /// The connection (not owned) outlives the provider.
        explicit TolvaCustomBehaviorProvider(DSI::IConnection* in_connection);

        ~TolvaCustomBehaviorProvider() override;

        /// A TolvaSupportedConversions in place of the engine's.
        void CreateSupportedConversions() override;

    protected:
        /// A TolvaColumnFactory in place of the engine's.
        void CreateColumnFactory(SQLEngine::DSIExtDataEngineFrame* in_dataEngine) override;
    };
}
