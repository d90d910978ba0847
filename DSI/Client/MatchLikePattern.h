#pragma once

namespace Kelvo::DSI
{
    /// The SQL LIKE test that drivers apply to catalog search-pattern arguments on narrow
    /// (UTF-8) text: "%" stands for any run of characters, "_" for exactly one character
    /// (a whole UTF-8 sequence, not one byte), every other character must be equal
    /// (case-sensitive). Trailing spaces of the subject are ignored.
    ///
    /// in_escape points to one escape byte, or is null for none. An escape followed by "%",
    /// "_" or itself makes that character literal; an escape followed by anything else (or
    /// ending the pattern) stands for itself. Unlike the compiled matcher of the binary
    /// collation, such a lone escape is therefore no error, and the escape may even be "%"
    /// or "_". A subject that runs out where the rest of the pattern is nothing but "%"
    /// characters matches, also when "%" is the escape.
    ///
    /// Both texts are NUL-terminated. Runs in time bounded by subject length x pattern
    /// length whatever the pattern, so applications cannot stall it with runs of "%".
    bool MatchLikePattern(const char* in_subject, const char* in_pattern, const char* in_escape);
}
