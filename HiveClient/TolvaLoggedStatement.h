#pragma once
// The form in which a statement text reaches the log.
#include <string>

namespace Kelvo::Tolva
{
    /// The statement as logged: the value of a "set key=value" statement is masked ("*****"),
    /// since server-side properties may carry secrets; every other statement is unchanged.
    std::string TolvaLoggedStatement(const std::string& in_statement);

    /// While it lives, a statement text equal to the given one is logged on this thread as
    /// the stand-in instead: the statement with parameter markers in place of the values
    /// written into it, which may be personal data. Scopes nest; each ends on the thread that
    /// began it.
    class TolvaLoggedStatementStandIn
    {
    public:
        /// Both texts are borrowed for the scope's life.
        TolvaLoggedStatementStandIn(const std::string& in_statement, const std::string& in_standIn);
        ~TolvaLoggedStatementStandIn();

        TolvaLoggedStatementStandIn(const TolvaLoggedStatementStandIn&) = delete;
        TolvaLoggedStatementStandIn& operator=(const TolvaLoggedStatementStandIn&) = delete;

        /// The stand-in of the innermost scope of this thread whose statement is the text,
        /// or null.
        static const std::string* Find(const std::string& in_statement);

    private:
        const std::string& m_statement;
        const std::string& m_standIn;
        const TolvaLoggedStatementStandIn* m_outer;
    };
}
