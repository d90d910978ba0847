#pragma once

#include "Support/EncodingType.h"
#include "Support/KelvoStringUtils.h"

namespace Kelvo::Support
{
    /// Lookups between encoding numbers and ICU converter names.
    class ICUUtils
    {
    public:
        /// The ICU converter name of an encoding (0 to ENC_MAX; anything else is an assertion).
        static const char* GetEncoding(EncodingType in_encType);

        /// The same name, for log texts.
        static const char* GetEncodingName(EncodingType in_encType);

        /// The encoding of a converter name or of any alias ICU knows for it, ignoring ASCII
        /// case. Fails with "EncodingNotRecog".
        static EncodingType GetEncodingEnum(const kelvo_string& in_name);

        /// The encoding of the process locale's code set; the C and POSIX locales (whose code
        /// set is ASCII) count as UTF-8. Fails with "EncodingNotRecog" for a code set no
        /// converter handles.
        static EncodingType GetDefaultAnsiEncoding();

        /// True when ICU can open the converter of the encoding.
        static bool CanOpenConverter(EncodingType in_encType);
    };

    /// The encoding named by the application ANSI encoding setting: "UTF-8", "UTF-16" (read
    /// as UTF-16LE) and "UTF-32" (UTF-32LE) in any letter case, else any name ICUUtils
    /// resolves.
    EncodingType AppCharEncodingFromName(const kelvo_string& in_name);
}
