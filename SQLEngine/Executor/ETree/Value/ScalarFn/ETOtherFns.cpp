/*
 * Answers requests with a connection text stored at construction, or with NULL if none was stored.
 */
#include "SQLEngine/Executor/ETree/Value/ScalarFn/ETOtherFns.h"

#include "SQLEngine/Executor/ETree/Value/ScalarFn/ETStringFns.h"

namespace Kelvo::SQLEngine
{
    bool ETConnectionTextFn::RetrieveData(ETDataRequest& io_request)
    {
        if (!m_text)
        {
            return ETFnResult::Null(io_request);
        }
        // Length in bytes, two per UTF-16 unit: "sales" gives 10.
        return ETFnResult::Text(io_request, ETText::Decode(reinterpret_cast<const std::uint8_t*>(m_text->data()),
            static_cast<std::uint32_t>(m_text->size() * 2), Support::ENC_UTF16_LE));
    }
}
