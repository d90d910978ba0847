/*
 * Builds the exception for a refused catalog name: the constructor turns a message key and plain
 * texts into one LocalizableDiagnostic through MakeMessage and hands it to DSIException.
 */
#include "DSI/InvalidCatalogException.h"

#include "Support/LocalizableDiagnostic.h"
#include "Support/LocalizableString.h"

namespace Kelvo::DSI
{
    namespace
    {
        Support::LocalizableDiagnostic MakeMessage(
            std::int32_t in_componentId,
            const kelvo_wstring& in_messageKey,
            const std::vector<kelvo_wstring>& in_messageParams)
        {
            std::vector<Support::LocalizableString> parameters;
            parameters.reserve(in_messageParams.size());
            for (const kelvo_wstring& parameter : in_messageParams)
            {
                // Each text is wrapped as a LocalizableString in the order given; an empty list
                // gives a message without parameters.
                parameters.emplace_back(parameter);
            }
            // Moved, so the strings are not copied a second time.
            return Support::LocalizableDiagnostic(in_componentId, in_messageKey, std::move(parameters));
        }
    }

    InvalidCatalogException::InvalidCatalogException(
        std::int32_t in_componentId,
        const kelvo_wstring& in_messageKey,
        const std::vector<kelvo_wstring>& in_messageParams) :
        DSIException(Support::DIAG_INVALID_CATALOG_NAME, MakeMessage(in_componentId, in_messageKey, in_messageParams))
    {
    }

    InvalidCatalogException::~InvalidCatalogException() = default;
}
