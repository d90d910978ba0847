#pragma once

#include "Support/UnsafeSharedObject.h"

namespace Kelvo::SQLEngine
{
    /// The base of the tables a data engine opens for the engine (OpenTable); shared through
    /// SharedPtr by the execution nodes that read them.
    class DSIExtResultSet : public Support::UnsafeSharedObject
    {
    protected:
        ~DSIExtResultSet() override;
    };
}
