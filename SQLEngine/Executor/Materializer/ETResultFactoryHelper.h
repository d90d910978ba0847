#pragma once

#include <memory>

#include "Support/SharedPtr.h"

namespace Kelvo::SQLEngine
{
    class AEStatement;
    class DSIExtExecutorContext;
    class ETResultFactory;

    /// Picks the result factory of a statement's kind.
    class ETResultFactoryHelper
    {
    public:
        /// A maker of result factories for the statements it knows; null for the others.
        using Creator = std::unique_ptr<ETResultFactory> (*)(
            AEStatement& in_statement,
            const Support::SharedPtr<DSIExtExecutorContext>& in_executorContext);

        ETResultFactoryHelper() = delete;

        /// The factory of the statement. Until the materializer is part of this driver the
        /// factory comes from the installed maker; without one, or when it knows no factory
        /// for the statement, SE_ERR_OPT_FEAT_NOT_IMPL (HYC00) is raised.
        static std::unique_ptr<ETResultFactory> Create(
            AEStatement& in_statement,
            const Support::SharedPtr<DSIExtExecutorContext>& in_executorContext);

        /// Installs the maker (null removes it) and returns the previous one. Makers are
        /// plain functions, so no object outlives the process's tables.
        static Creator SetCreator(Creator in_creator);
    };
}
