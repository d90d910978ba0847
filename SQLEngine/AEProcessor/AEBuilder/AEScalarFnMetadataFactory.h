#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class SqlTypeMetadata;
    class TDWExactNumericType;
}

namespace Kelvo::DSI
{
    class DSIColumnMetadata;
}

namespace Kelvo::SQLEngine
{
    class AEMetadataContext; // AEBuilder/AEMetadataContext.h
    class AEValueList;

    /// The scalar function id of a function known only by its name.
    inline constexpr std::int32_t AE_SCALAR_FN_BY_NAME = 92;

    /// Argument types a call's node makes only when they are first read: a statement sent
    /// to the server as text never reads them, and each made one was a copy of a type record
    /// (its names included) made and freed per call. Each is a copy of the call's result type
    /// as the catalogue made it (0) or a fresh type of the SQL type given.
    struct AEScalarFnUnmadeArguments
    {
        static constexpr std::size_t MOST = 2;
        static constexpr std::int16_t COPY_OF_RESULT = 0;

        std::uint8_t m_count = 0;
        std::int16_t m_types[MOST] = {};

        void Add(std::int16_t in_type)
        {
            m_types[m_count++] = in_type;
        }

        /// The in_index-th argument type, made from the result type as the catalogue made it.
        std::unique_ptr<Support::SqlTypeMetadata> Make(std::size_t in_index, const Support::SqlTypeMetadata& in_result) const;

        /// Appends every argument type to io_arguments and leaves none unmade.
        void MakeAll(const Support::SqlTypeMetadata& in_result, std::vector<std::unique_ptr<Support::SqlTypeMetadata>>& io_arguments);
    };

    /// The types of one call of a built-in scalar function: its result, its result column
    /// (may be null) and the type in which it expects each argument. The argument types are
    /// m_arguments, or, when the catalogue left them unmade, m_unmadeArguments (then
    /// m_arguments is empty).
    struct AEScalarFnTypes
    {
        std::unique_ptr<Support::SqlTypeMetadata> m_result;
        std::unique_ptr<DSI::DSIColumnMetadata> m_column;
        std::vector<std::unique_ptr<Support::SqlTypeMetadata>> m_arguments;
        AEScalarFnUnmadeArguments m_unmadeArguments;
    };

    /// The catalogue of built-in scalar functions: how each types and checks a call. The
    /// built-in one serves unless another is installed (tests install smaller ones).
    class AEScalarFnCatalog
    {
    public:
        virtual ~AEScalarFnCatalog();

        virtual AEScalarFnTypes MakeNewMetadata(
            AEMetadataContext* in_context,
            const Support::kelvo_wstring& in_name,
            std::int32_t in_functionId,
            const AEValueList* in_arguments) = 0;

        /// MakeNewMetadata for a call's node, which may be handed argument types left unmade
        /// (see AEScalarFnUnmadeArguments). By default every type is made.
        virtual AEScalarFnTypes MakeNodeMetadata(
            AEMetadataContext* in_context,
            const Support::kelvo_wstring& in_name,
            std::int32_t in_functionId,
            const AEValueList* in_arguments);

        /// Throws on argument types the function refuses.
        virtual void ValidateMetadata(
            AEMetadataContext* in_context,
            const Support::kelvo_wstring& in_name,
            std::int32_t in_functionId,
            const AEValueList* in_arguments) = 0;
    };

    /// Types the calls of built-in scalar functions through the installed catalogue.
    class AEScalarFnMetadataFactory
    {
    public:
        /// Without an installed catalogue the built-in one types the calls. A null context
        /// answers as the plain data engine does.
        static AEScalarFnTypes MakeNewMetadata(
            AEMetadataContext* in_context,
            const Support::kelvo_wstring& in_name,
            std::int32_t in_functionId,
            const AEValueList* in_arguments);

        /// The types for a call's node: its argument types may be left unmade.
        static AEScalarFnTypes MakeNodeMetadata(
            AEMetadataContext* in_context,
            const Support::kelvo_wstring& in_name,
            std::int32_t in_functionId,
            const AEValueList* in_arguments);

        static void ValidateMetadata(
            AEMetadataContext* in_context,
            const Support::kelvo_wstring& in_name,
            std::int32_t in_functionId,
            const AEValueList* in_arguments);

        /// Installs the catalogue (not owned; null removes it) and returns the previous one.
        /// Installed once, before statements are built.
        static AEScalarFnCatalog* InstallCatalog(AEScalarFnCatalog* in_catalog);

        /// The catalogue the calls are typed by: the installed one, else the built-in one. Read
        /// in line, so that a call's building reaches the catalogue without a call of its own.
        static AEScalarFnCatalog& Catalog()
        {
            AEScalarFnCatalog* const installed = s_installed.load();
            return (nullptr == installed) ? *s_builtIn : *installed;
        }

        /// MOD's divisor: DivisionByZero for a zero, as the server refuses it. The other math
        /// functions take any value: outside their domains the server answers NaN, an
        /// infinity or NULL, and so does the engine. NaN passes.
        static void ValidateModArgs(double in_divisor);
        static void ValidateModArgs(const Support::TDWExactNumericType& in_divisor);

        /// The SQL type a CAST (or CONVERT) target keyword names. CAST tries the data source's
        /// own type names, then the SQL-92 names, then the ODBC keywords; CONVERT the ODBC
        /// keywords only. InvalidSqlDataTypeSpecified (CAST) or InvalidSecondArgForConvertFn
        /// (CONVERT) for an unknown keyword.
        static std::int16_t GetCastTargetType(
            AEMetadataContext& in_context,
            const Support::kelvo_wstring& in_keyword,
            bool in_isConvert);

        /// Refuses a CAST or CONVERT the data engine does not perform:
        /// CastConversionNotSupported or ConvertConversionNotSupported (source type name,
        /// keyword).
        static void ValidateConvert(
            AEMetadataContext& in_context,
            const Support::SqlTypeMetadata& in_source,
            std::int16_t in_targetType,
            const Support::kelvo_wstring& in_keyword,
            bool in_isConvert);

        /// The explicit length of a CAST target: a decimal number from 1 to 2147483647, else
        /// InvalidTypeParamForCastOrConvert.
        static std::int64_t ReadCastLength(const Support::kelvo_wstring& in_text);

        /// The explicit precision of a CAST target: from 1 to in_maxPrecision
        /// (MaxPrecisionExceeded above it; InvalidTypeParamForCastOrConvert for 0 or a
        /// malformed text).
        static std::int16_t ReadCastPrecision(const Support::kelvo_wstring& in_text, std::int16_t in_maxPrecision);

        /// The explicit scale of a CAST target: from 0 to the precision, else
        /// InvalidTypeParamForCastOrConvert.
        static std::int16_t ReadCastScale(const Support::kelvo_wstring& in_text, std::int16_t in_precision);

    private:
        static std::atomic<AEScalarFnCatalog*> s_installed;
        /// The built-in catalogue, made before any statement (it has no state of its own).
        static AEScalarFnCatalog* const s_builtIn;
    };

    /// The name lookups of the function builder.
    class AEScalarOrAggrFnBuilder
    {
    public:
        /// The id of a built-in scalar function from its name, compared without regard to
        /// case; an overloaded function is told by its argument count (LOCATE with three
        /// arguments is LOCATE3). 92 for any other name.
        static std::int32_t GetScalarFnID(const Support::kelvo_wstring& in_name, std::size_t in_argumentCount);
    };
}
