#include "shared-driversupport/Source/SSL/DSSSLTrustStore.h"

#include <openssl/x509_vfy.h>

namespace Kelvo::DriverSupport
{
    bool DSSSLTrustStore::LoadSystemRootStore(X509_STORE* io_store)
    {
        // Expiry and key usage of the anchors are judged by the chain check itself.
        return (nullptr != io_store) && (1 == X509_STORE_set_default_paths(io_store));
    }
}
