#pragma once

#include <cstdint>
#include <map>

#include "SQLEngine/DSIExt/DSIExtPartiallyFilteredMetadataSource.h"
#include "Support/SharedPtr.h"

namespace Kelvo::DSI
{
    class DSIResults;
    class IColumns;
    class IResult;
}

namespace Kelvo::SQLEngine
{
    class DSIExtProcedure;
    class DSIExtDataEngineFrame;

    /// SQLProcedureColumns over the driver's metadata helper: for each matching procedure
    /// its parameters in order, then the columns of each of its result sets (numbered from 1
    /// within each). Type names come from the data engine's SQLGetTypeInfo, the first name of
    /// each type code winning.
    class DSIExtProcedureColumnsMetadataSource : public DSIExtPartiallyFilteredMetadataSource
    {
    public:
        /// Reads the type names now.
        DSIExtProcedureColumnsMetadataSource(
            const DSI::DSIMetadataRestrictions& in_restrictions,
            std::unique_ptr<DSIExtMetadataHelper> in_metadataHelper,
            DSIExtDataEngineFrame* in_dataEngine);

        ~DSIExtProcedureColumnsMetadataSource() override;

        /// Releases the current procedure.
        void CloseCursor() override;

        bool GetMetadata(
            std::int32_t in_columnTag,
            Support::SqlData* io_data,
            std::int32_t in_offset,
            std::int32_t in_maxSize) override;

        bool Move(std::int32_t in_direction, std::int64_t in_offset) override;

    private:
        void InitializeTypeNames();

        /// Opens the next matching procedure; false (and none held) when there is none.
        bool GetNextProcedure();

        /// The next column of the procedure's result sets; false when they are exhausted.
        bool StepResultWalk();

        /// Takes the current result of the list and its columns, counter at 0.
        void TakeCurrentResult();

        std::map<std::int16_t, Support::kelvo_wstring> m_typeNames;
        Support::SharedPtr<DSIExtProcedure> m_currentProcedure;
        std::size_t m_parameterPosition = 0;
        DSI::DSIResults* m_results = nullptr;
        DSI::IResult* m_currentResult = nullptr;
        DSI::IColumns* m_columns = nullptr;
        std::uint16_t m_columnCounter = 0;
        bool m_isStarted = false;
        bool m_isParameterPhase = false;
        bool m_hasReturnValue = false;
        bool m_isParameterIterating = false;
        bool m_isResultWalking = false;
    };
}
