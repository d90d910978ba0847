#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "Setup/TolvaConfigDSN.h"

namespace
{
    /// The installer's last error, read through the installer library as an application
    /// reads it.
    std::string LastInstallerError(unsigned int& out_code)
    {
        void* const library = dlopen("libodbcinst.so.2", RTLD_NOW);
        if (nullptr == library)
        {
            return "<no installer library>";
        }
        using InstallerError = short (*)(unsigned short, unsigned int*, char*, unsigned short, unsigned short*);
        const auto read = reinterpret_cast<InstallerError>(dlsym(library, "SQLInstallerError"));
        char text[512] = {};
        unsigned short length = 0;
        out_code = 0;
        if ((nullptr == read) || (read(1, &out_code, text, sizeof(text), &length) < 0))
        {
            return "<no error>";
        }
        return text;
    }

    TEST(TolvaConfigDSNTest, EveryRequestIsRefusedAtOnceWithAnInstallerError)
    {
        const unsigned short ADD_DSN = 1;
        const unsigned short CONFIG_DSN = 2;
        EXPECT_EQ(0, Kelvo::Tolva::ConfigDSNFromAnsi(nullptr, ADD_DSN, "Quarventis", "DSN=x\0\0"));
        unsigned int code = 0;
        EXPECT_EQ(Kelvo::Tolva::GetConfigDSNUnavailableText(), LastInstallerError(code));
        EXPECT_EQ(11u, code);

        const unsigned short wide[] = {'Q', 0};
        EXPECT_EQ(0, Kelvo::Tolva::ConfigDSNFromWide(nullptr, CONFIG_DSN, wide, nullptr));
        EXPECT_EQ(Kelvo::Tolva::GetConfigDSNUnavailableText(), LastInstallerError(code));
    }
}
