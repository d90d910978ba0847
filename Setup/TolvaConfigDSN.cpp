#include "Setup/TolvaConfigDSN.h"

#include <dlfcn.h>

namespace Kelvo::Tolva
{
    namespace
    {
        /// The installer's "request failed" error code.
        constexpr unsigned int CONFIG_DSN_REQUEST_FAILED = 11;

        using PostInstallerErrorFunction = short (*)(unsigned int, const char*);

        /// The installer library's error poster, looked up at run time: the driver links
        /// no installer library, and a process without one simply gets no error text.
        PostInstallerErrorFunction FindPostInstallerError()
        {
            // The handle stays open for the life of the process.
            static const PostInstallerErrorFunction s_function = []() -> PostInstallerErrorFunction {
                void* handle = dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_NOLOAD);
                if (nullptr == handle)
                {
                    handle = dlopen("libodbcinst.so.2", RTLD_NOW);
                }
                if (nullptr == handle)
                {
                    return nullptr;
                }
                return reinterpret_cast<PostInstallerErrorFunction>(dlsym(handle, "SQLPostInstallerError"));
            }();
            return s_function;
        }

        int RefuseConfigDSN()
        {
            const PostInstallerErrorFunction post = FindPostInstallerError();
            if (nullptr != post)
            {
                post(CONFIG_DSN_REQUEST_FAILED, GetConfigDSNUnavailableText());
            }
            return 0;
        }
    }

    const char* GetConfigDSNUnavailableText()
    {
        return "The data source configuration dialog is not available; add or change the data source in "
               "odbc.ini.";
    }

    int ConfigDSNFromAnsi(void* /* in_parentWindow */, unsigned short /* in_request */,
                          const char* /* in_driverDescription */, const char* /* in_attributes */)
    {
        return RefuseConfigDSN();
    }

    int ConfigDSNFromWide(void* /* in_parentWindow */, unsigned short /* in_request */,
                          const unsigned short* /* in_driverDescription */, const unsigned short* /* in_attributes */)
    {
        return RefuseConfigDSN();
    }
}
