#pragma once

#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    /// A string equal to the text whose contents every copy shares: copying it allocates
    /// nothing, and a copy that changes takes a text of its own first. For the few texts a
    /// process repeats in very many records (type names, literal prefixes): each distinct text
    /// is kept once for the life of the process, up to a fixed number of texts, after which the
    /// result is an ordinary copy. NULL gives NULL. Thread-safe.
    kelvo_wstring SharedText(const kelvo_wstring& in_text);
}
