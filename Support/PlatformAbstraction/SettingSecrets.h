#pragma once

#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    /// Which setting names hold secrets, so that their values never reach a trace or a log:
    /// names holding PWD, PASSWD, PASSWORD, PASSPHRASE, PASS_PHRASE, SECRET or TOKEN in any
    /// letter case.
    class SettingSecrets
    {
    public:
        /// What is written in place of a secret value.
        static constexpr const char* MASK = "*****";

        /// True for names holding a secret word (PWD, PASSWORD, SECRET, TOKEN, ...), ignoring
        /// case, and for request headers ("http.header." keys).
        static bool IsSecretName(const kelvo_string& in_name);
        static bool IsSecretName(const kelvo_wstring& in_name);

        /// MASK for a secret name, else the value.
        static const char* Printable(const kelvo_wstring& in_name, const kelvo_string& in_value);
    };
}
