#pragma once

#include <cstddef>
#include <string>
#include <string_view>

/// Appends a message to a log line so that it stays one line of the log, whatever it holds:
/// every C0 control byte and DEL is written as an escape, line feed, carriage return and tab
/// as "\n", "\r" and "\t", the others as "\x" and two lower-case hexadecimal digits ("\x1b").
/// A message may carry what an application, a setting or a server sent; a raw line break
/// would let that text start a record of its own making, and a raw escape byte would rewrite
/// the terminal that shows the log.
///
/// A backslash is doubled only where it would otherwise read as the start of an escape: when
/// the next byte is 'n', 'r', 't', 'x', a backslash or a byte that is escaped. Every other
/// backslash (a SQL literal's "\'", a pattern's "\_") is written as it stands, so the common
/// text reads as sent and the written form still decodes to exactly one message. Bytes from
/// 0x80 up (UTF-8) pass unchanged.
void AppendEscapedLogText(std::string_view in_text, std::string& io_line);

/// The escaped form of a message (see AppendEscapedLogText).
std::string EscapeLogText(std::string_view in_text);
