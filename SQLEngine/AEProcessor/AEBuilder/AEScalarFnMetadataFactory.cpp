#include "SQLEngine/AEProcessor/AEBuilder/AEScalarFnMetadataFactory.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEBuiltInScalarFnCatalog.h"

#include <atomic>
#include <string>

#include "DSI/DSIColumnMetadata.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Common/SEUtilities.h"
#include "Support/KelvoStringUtils.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "SQLEngine/Common/AEScalarFnTable.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;

    namespace
    {
        std::atomic<AEScalarFnCatalog*> s_catalog{nullptr};

        AEScalarFnCatalog& Catalog()
        {
            AEScalarFnCatalog* catalog = s_catalog.load();
            return (nullptr == catalog) ? AEBuiltInScalarFnCatalog::Instance() : *catalog;
        }
    }

    AEScalarFnCatalog::~AEScalarFnCatalog() = default;

    AEScalarFnTypes AEScalarFnMetadataFactory::MakeNewMetadata(
        AEMetadataContext* in_context,
        const kelvo_wstring& in_name,
        std::int32_t in_functionId,
        const AEValueList* in_arguments)
    {
        return Catalog().MakeNewMetadata(in_context, in_name, in_functionId, in_arguments);
    }

    void AEScalarFnMetadataFactory::ValidateMetadata(
        AEMetadataContext* in_context,
        const kelvo_wstring& in_name,
        std::int32_t in_functionId,
        const AEValueList* in_arguments)
    {
        Catalog().ValidateMetadata(in_context, in_name, in_functionId, in_arguments);
    }

    AEScalarFnCatalog* AEScalarFnMetadataFactory::InstallCatalog(AEScalarFnCatalog* in_catalog)
    {
        return s_catalog.exchange(in_catalog);
    }

    // The id of a function known by name only follows the built-in ones.
    static_assert(AE_SCALAR_FN_BY_NAME == AE_SCALAR_FN_COUNT);

    std::int32_t AELookupScalarFn(std::string_view in_name, std::size_t in_argumentCount)
    {
        const AEScalarFnInfo* firstVariant = nullptr;
        for (const AEScalarFnInfo& row : AE_SCALAR_FNS)
        {
            if (row.m_name.empty() || !Support::EqualsNoCase(row.m_name.data(), row.m_name.size(), in_name.data(), in_name.size()))
            {
                continue;
            }
            if (!row.m_overloaded || (in_argumentCount >= row.m_minArgs && in_argumentCount <= row.m_maxArgs))
            {
                return row.m_id;
            }
            if (nullptr == firstVariant)
            {
                firstVariant = &row;
            }
        }
        return (nullptr == firstVariant) ? AE_SCALAR_FN_BY_NAME : firstVariant->m_id;
    }

    std::int32_t AEScalarOrAggrFnBuilder::GetScalarFnID(const kelvo_wstring& in_name, std::size_t in_argumentCount)
    {
        if (in_name.IsNull())
        {
            return AE_SCALAR_FN_BY_NAME;
        }
        return AELookupScalarFn(in_name.GetAsUTF8(), in_argumentCount);
    }
}
