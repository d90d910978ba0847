#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class SqlTypeMetadata;
}

namespace Kelvo::DSI
{
    class DSIColumnMetadata;
}

namespace Kelvo::SQLEngine
{
    class AEMetadataContext;
    class AEValueList;

    /// The scalar function id of a function known only by its name.
    inline constexpr std::int32_t AE_SCALAR_FN_BY_NAME = 76;

    /// The types of one call of a built-in scalar function: its result, its result column
    /// (may be null) and the type in which it expects each argument.
    struct AEScalarFnTypes
    {
        std::unique_ptr<Support::SqlTypeMetadata> m_result;
        std::unique_ptr<DSI::DSIColumnMetadata> m_column;
        std::vector<std::unique_ptr<Support::SqlTypeMetadata>> m_arguments;
    };

    /// The catalogue of built-in scalar functions: which names exist and how each types a
    /// call. The builder installs the full one; a smaller one serves wherever only a few
    /// functions are needed.
    class AEScalarFnCatalog
    {
    public:
        virtual ~AEScalarFnCatalog();

        virtual AEScalarFnTypes MakeNewMetadata(
            AEMetadataContext* in_context,
            const Support::kelvo_wstring& in_name,
            std::int32_t in_functionId,
            const AEValueList* in_arguments) = 0;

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
        /// Without a catalogue every function is unknown (InvalidScalarFnName).
        static AEScalarFnTypes MakeNewMetadata(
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
    };

    /// The name lookups of the function builder.
    class AEScalarOrAggrFnBuilder
    {
    public:
        /// The id of a built-in scalar function from its name, compared without regard to
        /// case; an overloaded function is told by its argument count (LOCATE with three
        /// arguments is LOCATE3). 76 for any other name.
        static std::int32_t GetScalarFnID(const Support::kelvo_wstring& in_name, std::size_t in_argumentCount);
    };
}
