#include "Support/PlatformAbstraction/SettingSecrets.h"

#include <array>

namespace Kelvo::Support
{
    namespace
    {
        constexpr std::array<const char*, 7> SECRET_PARTS = {
            "PWD", "PASSWD", "PASSWORD", "PASSPHRASE", "PASS_PHRASE", "SECRET", "TOKEN"};
    }

    bool SettingSecrets::IsSecretName(const kelvo_string& in_name)
    {
        kelvo_string name(in_name);
        ToUpperAscii(name);
        // Request headers carry bearer tokens and keys whatever their names.
        if (0 == name.rfind("HTTP.HEADER.", 0))
        {
            return true;
        }
        for (const char* part : SECRET_PARTS)
        {
            if (kelvo_string::npos != name.find(part))
            {
                return true;
            }
        }
        return false;
    }

    bool SettingSecrets::IsSecretName(const kelvo_wstring& in_name)
    {
        return IsSecretName(in_name.GetAsUTF8());
    }

    const char* SettingSecrets::Printable(const kelvo_wstring& in_name, const kelvo_string& in_value)
    {
        return IsSecretName(in_name) ? MASK : in_value.c_str();
    }
}
