#pragma once

#include <cstdint>

#include "Support/TypedDataWrapper/DataRequest.h"

namespace Kelvo::Support
{
    class kelvo_wstring;
}

namespace Kelvo::SQLEngine
{
    /// A request for one value or one piece of it, as the execution tree passes it around: the
    /// typed-data request itself (64-bit offset and size), under the tree's name.
    using ETDataRequest = Support::DataRequest;

    /// Fills a request from raw bytes. Character and binary holders get the piece from the
    /// request's offset, at most its maximum size (all for -1); the answer is true while more
    /// remains. Fixed-size holders get the whole value, whose length must equal the holder's
    /// (assertion failure otherwise). A null source makes the holder NULL. A request without
    /// holder raises SEInvalidOperationException ("SatisfyWith").
    bool SatisfyWith(ETDataRequest& io_toSatisfy, const void* in_data, std::uint32_t in_length);

    /// Fills a request from another value, piecewise as above: NULL makes the holder NULL; an
    /// empty value, which may hold no buffer, stays an empty value.
    bool SatisfyWith(ETDataRequest& io_toSatisfy, const Support::SqlData& in_value);

    /// Fills a character request from text, converted to the holder's encoding, piecewise as
    /// above; a NULL text makes the holder NULL.
    bool SatisfyWith(ETDataRequest& io_toSatisfy, const Support::kelvo_wstring& in_text);

    /// Readies a reused operand request for the next value: not NULL, length 0.
    void ClearRequestValue(ETDataRequest& io_request);
}
