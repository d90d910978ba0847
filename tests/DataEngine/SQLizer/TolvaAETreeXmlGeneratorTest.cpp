/*
 * Checks the XML that the generator writes for a statement tree, from one complete document down
 * to fragments for single node kinds. XmlOf builds the tree, generates the XML and masks the id
 * and ref numbers, which change from run to run, so that the result can be compared with fixed
 * text. The test of ids and references needs the real numbers and takes the unmasked copy through
 * the second parameter.
 */
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DataEngine/SQLizer/TolvaAETreeXmlGenerator.h"
#include "SQLizer/SQLizerTestSupport.h"

namespace
{
    using Kelvo::Tolva::TolvaAETreeXmlGenerator;

    class TolvaAETreeXmlGeneratorTest : public KelvoTest::SQLizerFixture
    {
    protected:
        /// The XML of the statement with every id="…" and ref="…" number replaced by #.
        std::string XmlOf(const char16_t* in_text, std::string* out_raw = nullptr)
        {
            // A statement that can't be built gives a text that no expectation matches, so the
            // comparison fails and shows the reason.
            if (!Prepare(in_text))
            {
                return "not built";
            }
            // Starting with text in the string shows that Generate replaces the content instead of
            // appending to it.
            std::string xml = "left over";
            TolvaAETreeXmlGenerator generator;
            generator.Generate(m_statementTree.get(), xml);
            // The copy is taken before masking, because the numbers can't be recovered afterwards.
            if (nullptr != out_raw)
            {
                *out_raw = xml;
            }
            // Only digits after a lower-case id or ref are masked. Values such as index="1" and
            // scalarFnID="ASIN" stay as they are, so the tests can still check them.
            return std::regex_replace(xml, std::regex("(id|ref)=\"[0-9]+\""), "$1=\"#\"");
        }
    };

    TEST_F(TolvaAETreeXmlGeneratorTest, AQueryIsOneLineOfElementsWithTheirAttributes)
    {
        // A table without an alias still reports a correlation name, its own name t. Under SELECT
        // the operand comes first and the condition second; the projected column list follows
        // after SELECT closes.
        EXPECT_EQ(
            "<QUERY id=\"#\"><PROJECT id=\"#\"><SELECT id=\"#\"><TABLE id=\"#\" catalogName=\"\" schemaName=\"\" "
            "tableName=\"t\" hasCorrelationName=\"TRUE\" correlationName=\"t\"/><COMPARISON id=\"#\" "
            "comparisonOperator=\"LT\"><VALUELIST id=\"#\"><COLUMN id=\"#\" catalogName=\"\" schemaName=\"\" "
            "tableName=\"t\" columnName=\"a\"/></VALUELIST><VALUELIST id=\"#\"><LITERAL id=\"#\" "
            "literalType=\"UNSIGNED INTEGER\" value=\"5\"/></VALUELIST></COMPARISON></SELECT>"
            "<VALUELIST id=\"#\"><COLUMN id=\"#\" catalogName=\"\" schemaName=\"\" tableName=\"t\" columnName=\"b\"/>"
            "</VALUELIST></PROJECT></QUERY>",
            XmlOf(u"SELECT b FROM t WHERE a < 5"));
    }

    // Text from the application is escaped wherever it lands, the alias too.
    TEST_F(TolvaAETreeXmlGeneratorTest, LiteralsAndAliasesAreEscaped)
    {
        // Two escapings meet here: the doubled quotes of SQL are first reduced to one, then the
        // XML escapes apply. The final ''' thus ends as &apos;, and x""<y> becomes
        // x&quot;&lt;y&gt;.
        const std::string xml = XmlOf(u"SELECT '<a & \"b\">''' AS \"x\"\"<y>\" FROM t");
        EXPECT_NE(std::string::npos, xml.find("value=\"&lt;a &amp; &quot;b&quot;&gt;&apos;\"")) << xml;
        EXPECT_NE(std::string::npos, xml.find("<RENAME id=\"#\" columnAlias=\"x&quot;&lt;y&gt;\">")) << xml;
    }

    TEST_F(TolvaAETreeXmlGeneratorTest, SortWritesItsSpecsBeforeItsOperand)
    {
        const std::string xml = XmlOf(u"SELECT a, b FROM t ORDER BY b DESC, a");
        const std::string::size_type sort = xml.find("<SORT id=\"#\">");
        // Must stop the test on failure, since the offset computed next would mean nothing from
        // npos.
        ASSERT_NE(std::string::npos, sort) << xml;
        // The opening tag <SORT id="#"> is 13 characters long, so the specs must follow it
        // directly. Column numbers count from 0 in the select list: b is 1 and a is 0, listed in
        // ORDER BY order.
        EXPECT_EQ(sort + 13, xml.find("<SortSpecs><SortSpec columnNumber=\"1\" sortDirection=\"Descending\"/>"
                                      "<SortSpec columnNumber=\"0\" sortDirection=\"Ascending\"/></SortSpecs><PROJECT",
                                      sort))
            << xml;
    }

    TEST_F(TolvaAETreeXmlGeneratorTest, FunctionsJoinsAndSetOperationsCarryTheirNames)
    {
        struct Row
        {
            const char16_t* m_text;
            const char* m_expected;
        };
        const std::vector<Row> rows = {
            {u"SELECT {fn ASIN(a)} FROM t", "<SCALARFN id=\"#\" scalarFnID=\"ASIN\" scalarFnName=\"ASIN\">"},
            {u"SELECT MOD(a, b) FROM t", "scalarFnID=\"MOD\""},
            {u"SELECT COUNT(DISTINCT a) FROM t", "<AGGR_FN id=\"#\" function=\"COUNT\" setQuantifier=\"DISTINCT\">"},
            {u"SELECT COUNT(*) FROM t", "<COUNTSTAR id=\"#\"/>"},
            {u"SELECT a FROM t LEFT OUTER JOIN u ON a = c", "<JOIN id=\"#\" joinType=\"LEFT OUTER\">"},
            {u"SELECT a FROM t UNION ALL SELECT c FROM u", "<UNION id=\"#\" isAllOptPresent=\"TRUE\">"},
            {u"SELECT a FROM t WHERE a = ?", "<PARAMETER id=\"#\" index=\"1\" useDefaultValue=\"FALSE\"/>"},
            {u"SELECT x.a FROM t x", "hasCorrelationName=\"TRUE\" correlationName=\"x\""},
            {u"SELECT TOP 3 a FROM t", "<TOP id=\"#\" isPercent=\"FALSE\"><LITERAL id=\"#\" literalType=\"UNSIGNED INTEGER\" value=\"3\"/>"},
            {u"SELECT a FROM t WHERE a > ALL (SELECT c FROM u)", "comparisonOperator=\"GT\" quantifierType=\"ALL\""},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.m_expected);
            const std::string xml = XmlOf(row.m_text);
            EXPECT_NE(std::string::npos, xml.find(row.m_expected)) << xml;
        }
    }

    // Ids are the nodes' full 64-bit addresses: no two elements share one, and a proxy
    // column's ref names an element of the same tree.
    TEST_F(TolvaAETreeXmlGeneratorTest, IdsAreUniqueAndReferencesResolve)
    {
        std::string raw;
        // Only the unmasked copy is used. If the statement were not built, raw would stay empty
        // and the element count below would fail.
        XmlOf(u"SELECT a, COUNT(*) FROM t GROUP BY a HAVING COUNT(*) > 1 ORDER BY a", &raw);
        std::set<std::string> ids;
        const std::regex id(" id=\"([0-9]+)\"");
        std::size_t elements = 0;
        for (std::sregex_iterator it(raw.begin(), raw.end(), id), end; it != end; ++it)
        {
            ++elements;
            // insert reports false in second when the id is already in the set.
            EXPECT_TRUE(ids.insert((*it)[1]).second) << "id twice: " << (*it)[1];
        }
        // Guards against a pattern that matches nothing, with which the loop above would pass
        // without checking a single id.
        EXPECT_LT(5u, elements);
        const std::regex ref(" ref=\"([0-9]+)\"");
        std::size_t references = 0;
        // A second pass is needed because a reference may stand before the element it names; the
        // set of ids has to be complete first.
        for (std::sregex_iterator it(raw.begin(), raw.end(), ref), end; it != end; ++it)
        {
            ++references;
            EXPECT_EQ(1u, ids.count((*it)[1])) << raw;
        }
        // The grouped columns above the aggregation are proxies of the ones below it.
        EXPECT_LT(0u, references) << raw;
    }

    TEST(TolvaAETreeXmlGenerator, NoTreeGivesNoText)
    {
        // The old content must be gone afterwards: a null tree clears the text and doesn't leave
        // it untouched.
        std::string xml = "left over";
        TolvaAETreeXmlGenerator generator;
        generator.Generate(nullptr, xml);
        EXPECT_EQ("", xml);
    }
}
