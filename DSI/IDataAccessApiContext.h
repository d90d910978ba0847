#pragma once

#include <cstdint>

#include "Support/EncodingType.h"

namespace Kelvo::DSI
{
    /// What a DSI connection learns of the API it serves: the API kind (0 for ODBC) and the
    /// encodings of the application's narrow and wide character data.
    class IDataAccessApiContext
    {
    public:
        virtual ~IDataAccessApiContext() = default;

        /// 0: ODBC.
        virtual std::int32_t GetDataAccessApiKind() const = 0;

        virtual Support::EncodingType GetNarrowCharEncoding() const = 0;
        virtual Support::EncodingType GetWideCharEncoding() const = 0;
    };
}
