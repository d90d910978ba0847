#pragma once

#include "Support/kelvo_wstring.h"

namespace Kelvo::SQLEngine
{
    /// A new 30-character name of digits and upper-case letters that begins with a letter,
    /// for the relations the AE builder generates. One process-wide generator, seeded once
    /// from the system's random source, serves every thread under one lock; the names differ
    /// from one process run to the next. They are names, not secrets.
    Support::kelvo_wstring GenerateRandomIdentifier();
}
