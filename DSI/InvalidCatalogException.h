#pragma once

#include <cstdint>
#include <vector>

#include "DSI/DSIException.h"

namespace Kelvo::DSI
{
    /// A catalog name that the data source refuses (DIAG_INVALID_CATALOG_NAME, 3D000), such
    /// as a current catalog it does not have ("InvalidCurrentCatalog").
    class InvalidCatalogException : public DSIException
    {
    public:
        /// A message of the component with its parameters (literal texts); row and column -1.
        InvalidCatalogException(
            std::int32_t in_componentId,
            const kelvo_wstring& in_messageKey,
            const std::vector<kelvo_wstring>& in_messageParams = {});

        ~InvalidCatalogException() override;
    };
}
