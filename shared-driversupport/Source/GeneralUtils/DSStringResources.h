#pragma once

#include <cstdint>

#include "Support/kelvo_wstring.h"

namespace Kelvo::DriverSupport
{
    using Support::kelvo_wstring;

    class DSSetupException;

    /// The string-table texts of the driver: a table compiled into the library, by resource
    /// id.
    class DSStringResources
    {
    public:
        /// The text of the id, or "Error loading the string." when the table has none.
        static kelvo_wstring& LoadStringResource(kelvo_wstring& out_text, std::uint32_t in_resourceId);

        /// The text of the id; a missing id throws "DSStringResourceError" with the id.
        static void LoadStringById(std::uint32_t in_resourceId, kelvo_wstring& out_text);

        /// The text of the exception's setup error code, followed by its detail when it has one.
        static kelvo_wstring& GetTextForEnumValue(const DSSetupException& in_exception, kelvo_wstring& out_text);
    };
}
