#pragma once

#include "Support/KelvoStringUtils.h"

namespace Kelvo::Tolva
{
    /// What the driver core needs of a first-generation server session's client: run a
    /// statement text, and release the server's resources of the last statement.
    class ITolvaHS1Executor
    {
    public:
        virtual ~ITolvaHS1Executor() = default;

        virtual void execute(const kelvo_string& in_statement) = 0;

        virtual void clean() = 0;
    };
}
