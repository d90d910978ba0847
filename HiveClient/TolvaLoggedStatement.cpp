#include "HiveClient/TolvaLoggedStatement.h"

namespace Kelvo::Tolva
{
    namespace
    {
        /// The innermost stand-in scope of the thread.
        thread_local const TolvaLoggedStatementStandIn* t_standIn = nullptr;
    }

    TolvaLoggedStatementStandIn::TolvaLoggedStatementStandIn(const std::string& in_statement, const std::string& in_standIn) :
        m_statement(in_statement),
        m_standIn(in_standIn),
        m_outer(t_standIn)
    {
        t_standIn = this;
    }

    TolvaLoggedStatementStandIn::~TolvaLoggedStatementStandIn()
    {
        // Scopes must end in reverse order of their creation: if an outer one ended first, the
        // inner one would put back a pointer to a destroyed scope.
        t_standIn = m_outer;
    }

    const std::string* TolvaLoggedStatementStandIn::Find(const std::string& in_statement)
    {
        for (const TolvaLoggedStatementStandIn* scope = t_standIn; nullptr != scope; scope = scope->m_outer)
        {
            if (scope->m_statement == in_statement)
            {
                return &scope->m_standIn;
            }
        }
        return nullptr;
    }

    std::string TolvaLoggedStatement(const std::string& in_statement)
    {
        const std::string* const standIn = TolvaLoggedStatementStandIn::Find(in_statement);
        const std::string& statement = (nullptr == standIn) ? in_statement : *standIn;
        std::size_t position = statement.find_first_not_of(" \t\r\n");
        // The tests below read three letters and the character after them, so a shorter rest, such
        // as a bare "set", leaves here.
        if ((std::string::npos == position) || (statement.size() - position < 4))
        {
            return statement;
        }
        const std::string word = statement.substr(position, 3);
        const bool isSet = ((word[0] == 's') || (word[0] == 'S')) && ((word[1] == 'e') || (word[1] == 'E')) &&
                           ((word[2] == 't') || (word[2] == 'T'));
        const char after = statement[position + 3];
        if (!isSet || ((' ' != after) && ('\t' != after) && ('\r' != after) && ('\n' != after)))
        {
            return statement;
        }
        // The first equals sign ends the part that is kept, so " SET a=b=c" becomes " SET
        // a=*****".
        const std::size_t equals = statement.find('=', position + 3);
        if (std::string::npos == equals)
        {
            return statement;
        }
        return statement.substr(0, equals + 1) + "*****";
    }
}
