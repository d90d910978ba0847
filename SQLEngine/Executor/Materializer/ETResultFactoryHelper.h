#pragma once

#include <memory>

#include "Support/SharedPtr.h"

namespace Kelvo::SQLEngine
{
    class AEStatement;
    class DSIExtExecutorContext;
    class ETResultFactory;

    /// Picks the result factory of a statement's kind: queries get the result-set factory,
    /// statements returning the rows they changed the modified-rows factory, the other
    /// data-changing and the definition statements the row-count factory.
    class ETResultFactoryHelper
    {
    public:
        /// A maker of result factories for the statements it knows; null for the others.
        using Creator = std::unique_ptr<ETResultFactory> (*)(
            AEStatement& in_statement,
            const Support::SharedPtr<DSIExtExecutorContext>& in_executorContext);

        ETResultFactoryHelper() = delete;

        /// The factory of the statement: the installed maker's when one is installed, else
        /// the one of the statement's kind. A kind without a factory (or a maker that knows
        /// none for the statement) raises SE_ERR_OPT_FEAT_NOT_IMPL (HYC00). The cumulative
        /// flags come from the connection's answers for parameter arrays.
        static std::unique_ptr<ETResultFactory> Create(
            AEStatement& in_statement,
            const Support::SharedPtr<DSIExtExecutorContext>& in_executorContext);

        /// Installs a maker that takes the place of the choice by kind (null removes it) and
        /// returns the previous one. Makers are plain functions, so no object outlives the
        /// process's tables.
        static Creator SetCreator(Creator in_creator);
    };
}
