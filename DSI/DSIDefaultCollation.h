#pragma once

#include "Support/SharedPtr.h"

namespace Kelvo::DSI
{
    class ICollation;

    /// The process-wide default collation: the binary collation "BINARY", which column
    /// metadata without a collation of its own and the catalog pattern filters use.
    ///
    /// The collation is immutable and made once by thread-safe static initialisation; it is
    /// never destroyed (its holder's reference is never released), so threads still working
    /// while the process exits keep a valid object. Any thread may call Get.
    class DSIDefaultCollation
    {
    public:
        DSIDefaultCollation() = delete;

        /// The default collation with one more reference for the caller.
        static Support::SharedPtr<ICollation> Get();
    };
}
