#pragma once

#include "SQLEngine/AEProcessor/AEBuilder/AEScalarFnMetadataFactory.h"

namespace Kelvo::SQLEngine
{
    /// Types and checks the calls of the 92 built-in scalar functions: the result type, length,
    /// precision and scale, the result column where the function keeps its argument's, the type
    /// each argument is brought to, and the refusal of arguments the function cannot take (by
    /// type, by literal value, by domain).
    class AEBuiltInScalarFnCatalog : public AEScalarFnCatalog
    {
    public:
        AEScalarFnTypes MakeNewMetadata(
            AEMetadataContext* in_context,
            const Support::kelvo_wstring& in_name,
            std::int32_t in_functionId,
            const AEValueList* in_arguments) override;

        /// Leaves the argument types of the numeric functions of one argument's type and of MOD
        /// unmade: each is the result type or a fixed one.
        AEScalarFnTypes MakeNodeMetadata(
            AEMetadataContext* in_context,
            const Support::kelvo_wstring& in_name,
            std::int32_t in_functionId,
            const AEValueList* in_arguments) override;

        void ValidateMetadata(
            AEMetadataContext* in_context,
            const Support::kelvo_wstring& in_name,
            std::int32_t in_functionId,
            const AEValueList* in_arguments) override;

        /// The process-wide instance: made before any code runs, as it has no state.
        static constexpr AEBuiltInScalarFnCatalog& Instance()
        {
            return s_instance;
        }

    private:
        static AEBuiltInScalarFnCatalog s_instance;
    };
}
