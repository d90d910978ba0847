#include "SQLEngine/AEProcessor/AEBuilder/AEScalarFnMetadataFactory.h"

#include <atomic>
#include <string>

#include "DSI/DSIColumnMetadata.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/DSIExt/SESqlErrorException.h"
#include "SQLEngine/DSIExt/SEUtilities.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;

    namespace
    {
        std::atomic<AEScalarFnCatalog*> s_catalog{nullptr};

        /// The id with no name of its own (EXTRACT).
        constexpr std::int32_t UNNAMED_SCALAR_FN = 30;

        constexpr std::int32_t LAST_NAMED_SCALAR_FN = 75;

        AEScalarFnCatalog& Catalog(const kelvo_wstring& in_name)
        {
            AEScalarFnCatalog* catalog = s_catalog.load();
            if (nullptr == catalog)
            {
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_INVALID_SCALAR_FN_NAME), AEMakeTextParams({in_name}));
            }
            return *catalog;
        }
    }

    AEScalarFnCatalog::~AEScalarFnCatalog() = default;

    AEScalarFnTypes AEScalarFnMetadataFactory::MakeNewMetadata(
        AEMetadataContext* in_context,
        const kelvo_wstring& in_name,
        std::int32_t in_functionId,
        const AEValueList* in_arguments)
    {
        return Catalog(in_name).MakeNewMetadata(in_context, in_name, in_functionId, in_arguments);
    }

    void AEScalarFnMetadataFactory::ValidateMetadata(
        AEMetadataContext* in_context,
        const kelvo_wstring& in_name,
        std::int32_t in_functionId,
        const AEValueList* in_arguments)
    {
        Catalog(in_name).ValidateMetadata(in_context, in_name, in_functionId, in_arguments);
    }

    AEScalarFnCatalog* AEScalarFnMetadataFactory::InstallCatalog(AEScalarFnCatalog* in_catalog)
    {
        return s_catalog.exchange(in_catalog);
    }

    std::int32_t AEScalarOrAggrFnBuilder::GetScalarFnID(const kelvo_wstring& in_name, std::size_t in_argumentCount)
    {
        if (in_name.IsNull())
        {
            return AE_SCALAR_FN_BY_NAME;
        }
        // The overloaded functions are named with their argument count appended.
        const kelvo_wstring counted = in_name + kelvo_wstring(std::to_string(in_argumentCount));
        for (std::int32_t id = 0; id <= LAST_NAMED_SCALAR_FN; ++id)
        {
            if (UNNAMED_SCALAR_FN == id)
            {
                continue;
            }
            const kelvo_wstring known = SEGetStringForScalarFn(id);
            if (AEUtils::NamesEqual(known, in_name, false) || AEUtils::NamesEqual(known, counted, false))
            {
                return id;
            }
        }
        return AE_SCALAR_FN_BY_NAME;
    }
}
