#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DSI/DSIResults.h"
#include "SQLEngine/DSIExt/DSIExtParameterChunk.h"

namespace Kelvo::DSI
{
    class IColumns;
    class IParameterSetStatusSet;
    class IParameterSource;
}

namespace Kelvo::SQLEngine
{
    class DSIExtExecutionContext;

    /// Makes the executions of one prepared statement and collects their results: a query,
    /// row-count, modified-rows, procedure or DDL factory, chosen by the statement's kind.
    class ETResultFactory
    {
    public:
        /// One execution over the parameter sets of an Execute call.
        class Execution
        {
        public:
            Execution() = default;
            Execution(const Execution&) = delete;
            Execution& operator=(const Execution&) = delete;

            virtual ~Execution();

            /// Runs the statement with the values of one parameter set (1-based); the pushed
            /// data of the set's data-at-execution parameters, or null when it has none.
            /// Errors of the set are thrown.
            virtual void ExecuteCurrentParameterSet(
                std::uint32_t in_paramSet,
                const std::vector<DSI::IParameterSource*>& in_inputParameters,
                const std::vector<DSI::IParameterSource*>& in_outputParameters,
                const DSIExtParameterChunks* in_pushedData) = 0;
        };

        ETResultFactory() = default;
        ETResultFactory(const ETResultFactory&) = delete;
        ETResultFactory& operator=(const ETResultFactory&) = delete;

        virtual ~ETResultFactory();

        /// The result columns known at prepare time, or null; the factory keeps them.
        virtual DSI::IColumns* GetPrepareMetadata() = 0;

        /// A new execution over the number of parameter sets; the flag tells that the
        /// application changed the description of a parameter.
        virtual std::unique_ptr<Execution> Execute(
            std::uint32_t in_paramSetCount,
            bool in_hasDescriptorChanged,
            DSIExtExecutionContext& in_executionContext) = 0;

        /// The results of a finished execution (taken over), with the status set of the call.
        virtual std::vector<DSI::DSIResults::Record> GetResults(
            std::unique_ptr<Execution> in_execution,
            DSI::IParameterSetStatusSet* in_paramSetStatusSet) = 0;
    };
}
