#include "DSI/DSIDefaultCollation.h"

#include "DSI/Client/DSIBinaryCollation.h"

namespace Kelvo::DSI
{
    Support::SharedPtr<ICollation> DSIDefaultCollation::Get()
    {
        // The holder takes a reference of its own that it never gives back.
        static ICollation* const s_collation = []()
        {
            ICollation* collation = new DSIBinaryCollation();
            collation->Retain();
            return collation;
        }();
        return Support::SharedPtr<ICollation>(s_collation);
    }
}
