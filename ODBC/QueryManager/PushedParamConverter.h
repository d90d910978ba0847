#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "ODBC/DataProcessing/ParamValueConverter.h"
#include "Support/EncodingType.h"

namespace Kelvo::DSI
{
    class IQueryExecutor;
}

namespace Kelvo::Support
{
    class SqlCData;
    class SqlData;
    class TypeConversionInfo;
}

namespace Kelvo::ODBC
{
    class ParameterSets;
    class PreConvertedPushedParameterData;
    class PushParamSource;
    class Statement;
    class SingleShotConverter;
    class StreamingConverter;
    class StringCodePageConverter;

    /// A data-at-execution parameter of one parameter set: the data source's set number
    /// (1-based, counting the sets sent) and the parameter number (1-based).
    struct PushedParamCoordinate
    {
        std::uint32_t ParamSet = 0;
        std::uint16_t Param = 0;
    };

    /// Where the converted chunks of a pushed value go.
    class IPushedDataSink
    {
    public:
        virtual ~IPushedDataSink() = default;

        /// One chunk of the current value; null for the default value. in_continuesValue is
        /// true when the chunk extends what the parameter already delivered for this set.
        virtual void Deliver(PushParamSource& io_source, const PushedParamCoordinate& in_coordinate, Support::SqlData* in_chunk, bool in_continuesValue) = 0;
    };

    /// Pushed straight to the data source's executor (the execution context exists).
    class PushSink : public IPushedDataSink
    {
    public:
        explicit PushSink(DSI::IQueryExecutor& in_executor) : m_executor(in_executor)
        {
        }

        void Deliver(PushParamSource& io_source, const PushedParamCoordinate& in_coordinate, Support::SqlData* in_chunk, bool in_continuesValue) override;

    private:
        DSI::IQueryExecutor& m_executor;
    };

    /// Stored in the pre-converted data that the input iterator reads at execution time.
    class PreConvertedSink : public IPushedDataSink
    {
    public:
        explicit PreConvertedSink(PreConvertedPushedParameterData& in_data) : m_data(in_data)
        {
        }

        void Deliver(PushParamSource& io_source, const PushedParamCoordinate& in_coordinate, Support::SqlData* in_chunk, bool in_continuesValue) override;

    private:
        PreConvertedPushedParameterData& m_data;
    };

    /// Converts the pieces an application sends with SQLPutData for the current
    /// data-at-execution parameter, chunk by chunk, and hands every chunk to a sink: the
    /// pieces are checked against what came before (NULL or default followed by more data,
    /// a second piece of a value that is neither character nor binary), measured against the
    /// parameter's largest value, and never held whole.
    class PushedParamConverter
    {
    public:
        /// The statement and the executor are borrowed; in_chunkSize above 0 (the driver's
        /// pushed-chunk size).
        PushedParamConverter(Statement& in_statement, DSI::IQueryExecutor& in_executor, std::uint32_t in_chunkSize);
        ~PushedParamConverter();

        PushedParamConverter(const PushedParamConverter&) = delete;
        PushedParamConverter& operator=(const PushedParamConverter&) = delete;

        /// Makes the coordinate current: the same parameter's next set restarts its converter,
        /// another parameter gets a converter of its own. in_discard converts the pieces but
        /// delivers nothing. 07006 "DataConvNotSupported" when the C type cannot become the
        /// SQL type.
        void OnNewPushedParam(const PushedParamCoordinate& in_coordinate, const ParameterSets& in_sets, bool in_discard);

        /// Converts one piece of the current parameter into the sink. A failure leaves the
        /// parameter current and its state unchanged.
        void PutData(SQLPOINTER in_data, SQLLEN in_lengthOrIndicator, IPushedDataSink& io_sink);

        /// No parameter follows: a re-encoded value may not end inside a character
        /// (ODBCInternalException "FlushFailed"), or its last bytes would be lost.
        void OnAllPiecesSent();

        /// True when the current parameter received a piece for its current set.
        bool HasReceivedPiece() const;

        bool HasCurrentParam() const
        {
            return m_current.has_value();
        }

        /// The current coordinate (a parameter must be current).
        const PushedParamCoordinate& GetCurrentCoordinate() const;

        /// The conversion state of the current parameter (0 to 12); for tests and checks.
        std::uint8_t GetState() const
        {
            return m_state;
        }

        /// The chunk size of a driver property value: the default for none or 0.
        static std::uint32_t ChunkSizeFromProperty(std::int32_t in_value);

        /// The largest byte length of a value of the SQL type: no limit (all bits, for
        /// character types whole code units) when the length is 0 or too large.
        static std::uint64_t GetMaxByteLength(std::int64_t in_length, bool in_isCharacter, Support::EncodingType in_encoding);

    private:
        struct Current
        {
            PushParamSource* Source = nullptr;
            PushedParamCoordinate Coordinate;
            bool Discard = false;
        };

        PushParamSource& GetPushSource(std::uint16_t in_param);
        Support::SqlCData& GetCData(std::uint16_t in_param);
        void ChooseConverter();
        void DropConverter();
        void RestartConverter();
        void PutPiece(SQLPOINTER in_data, SQLLEN in_length, IPushedDataSink& io_sink);
        void PutSingleShot(SQLPOINTER in_data, SQLLEN in_length, IPushedDataSink& io_sink);
        [[noreturn]] void ThrowPieceError(bool in_isConcatOfNullOrDefault) const;
        StringCodePageConverter& GetCodePageConverter(Support::EncodingType in_source, Support::EncodingType in_target);

        Statement& m_statement;
        DSI::IQueryExecutor& m_executor;
        const Support::TypeConversionInfo* m_conversions;
        ParamValueConverter m_paramConverter;
        const std::uint32_t m_chunkSize;
        std::map<std::pair<Support::EncodingType, Support::EncodingType>, std::unique_ptr<StringCodePageConverter>> m_codePageConverters;
        std::vector<std::unique_ptr<Support::SqlCData>> m_cData;
        std::vector<std::unique_ptr<PushParamSource>> m_pushSources;
        std::optional<Current> m_current;
        std::unique_ptr<StreamingConverter> m_streamingConverter;
        std::unique_ptr<SingleShotConverter> m_singleShotConverter;
        std::uint8_t m_state = 0;
    };
}
