#pragma once

#include "Support/KelvoStringUtils.h"

namespace Kelvo::Tolva
{
    class TolvaSessionManager;

    /// The connection whose current catalog and schema a TolvaCurrentDatabaseManager keeps:
    /// the manager stores the catalog it settles on there and hands the changes to the
    /// connection's sessions.
    class ITolvaCurrentDatabaseOwner
    {
    public:
        virtual ~ITolvaCurrentDatabaseOwner() = default;

        /// Stores the current catalog in the connection's catalog property.
        virtual void SetCurrentCatalog(const Support::kelvo_string& in_catalog) = 0;

        /// The sessions of the connection, which open with the current catalog and schema.
        virtual TolvaSessionManager* GetSessionManager() = 0;
    };
}
